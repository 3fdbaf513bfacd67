#!/usr/bin/env python3
"""Proves the layering holds at compile time: through a library's include
view, a header of a library below compiles and a header of a library above
is not there at all (the engine's layers, the extensions' libraries over
the engine, and the platform services, the game shell and the client's root
over them). Then the tree rules that keep the views honest, since ".."
from any directory on a library's include path reaches every folder of the
checkout by the file system: no quoted include of our own code names a
path with ".."; and an include in angle brackets that names "..", or an
absolute path, is resolved as the compiler resolves it, against the
include directories of the library that compiles the file (its compile
command in BUILD_DIR/compile_commands.json, then the compiler's own system
directories): one that reaches a file of this checkout that the library's
include directories do not show fails, however it is spelled, while one
that reaches a system header passes. A computed include (`#include
FT_FREETYPE_H`) is resolved by the compiler itself with that compile
command: its macro expanded after the file's lines before it, then the
file the compiler's dependency output names for that header name, held to
the same rule; one the compiler cannot resolve fails. The self-test, given the build, also
plants an include of a header above into a real source of a walled library
(a shell header in a platform service, a root header in the shell) and
compiles it with that library's own compile command, from its view: it must
fail for that header alone; and it plants the spellings that reach past a
view by ".." in angle brackets (a shell header from a platform service, the
director from the render layer) and by a computed include (a shell header
from a platform service), which the rules must refuse, beside system
headers and FreeType's macro they must let pass.

README.md's map of the build is tools/check_map.py's.

    check_layers.py COMPILER BUILD_DIR SOURCE_DIR
    check_layers.py --self-test [BUILD_DIR SOURCE_DIR]
"""

import ast
import dataclasses
import json
import os
import re
import shlex
import subprocess
import sys
import tempfile
from collections import defaultdict
from concurrent.futures import ThreadPoolExecutor

# (views, library, header, whether it must compile)
CASES = [
    ("engine", "velmo_foundation", "cocoa/CCObject.h", True),
    ("engine", "velmo_foundation", "support/Checks.h", True),
    ("engine", "velmo_foundation", "platform/CCFileUtils.h", False),  # files are the render layer's
    ("engine", "velmo_foundation", "CCDirector.h", False),
    ("engine", "velmo_render", "textures/CCTexture2D.h", True),
    ("engine", "velmo_render", "platform/Stage.h", True),
    ("engine", "velmo_render", "CCDirector.h", False),  # the platform layer reaching up to the director
    ("engine", "velmo_render", "base_nodes/CCNode.h", False),
    ("engine", "velmo_render", "sprite_nodes/CCSprite.h", False),
    ("engine", "velmo_render", "text_input_node/CCIMEDispatcher.h", True),
    ("engine", "velmo_render", "text_input_node/CCTextFieldTTF.h", False),  # a label: the scene's
    ("extensions", "velmo_gui", "GUI/CCControlExtension/CCControlButton.h", True),
    ("extensions", "velmo_gui", "GUI/CCScrollView/CCTableView.h", True),
    ("extensions", "velmo_gui", "CCBReader/CCBReader.h", False),  # the builder reader stands above
    ("extensions", "velmo_ccb", "CCBReader/CCNodeLoaderLibrary.h", True),
    ("extensions", "velmo_ccb", "GUI/CCEditBox/CCEditBox.h", True),
    ("extensions", "velmo_ccb", "Studio/Json/DictionaryHelper.h", False),
    ("extensions", "velmo_studio_data", "Studio/Json/DictionaryHelper.h", True),
    ("extensions", "velmo_studio_data", "Studio/Armature/datas/CCArmatureData.h", True),
    ("extensions", "velmo_studio_data", "Studio/Trigger/ObjectFactory.h", True),  # the factory below all
    ("extensions", "velmo_studio_data", "Studio/Trigger/TriggerMng.h", False),  # the triggers themselves are not
    ("extensions", "velmo_studio_data", "Studio/Armature/CCArmature.h", False),
    ("extensions", "velmo_studio_armature", "Studio/Armature/CCArmature.h", True),
    ("extensions", "velmo_studio_armature", "Studio/GUI/Widget.h", False),
    ("extensions", "velmo_studio_widgets", "Studio/GUI/Button.h", True),
    ("extensions", "velmo_studio_widgets", "GUI/CCControlExtension/CCScale9Sprite.h", True),
    ("extensions", "velmo_studio_widgets", "Studio/Components/ComponentTypes.h", False),  # the factory's old reach
    ("extensions", "velmo_studio_widgets", "Studio/Reader/GUIReader.h", False),
    ("extensions", "velmo_studio_action", "Studio/Action/CCActionManager.h", True),
    ("extensions", "velmo_studio_action", "Studio/Reader/GUIReader.h", False),
    ("extensions", "velmo_studio_trigger", "Studio/Trigger/TriggerMng.h", True),
    ("extensions", "velmo_studio_trigger", "Studio/GUI/Widget.h", False),
    ("extensions", "velmo_studio_components", "Studio/Components/CCComRender.h", True),
    ("extensions", "velmo_studio_components", "Studio/Reader/GUIReader.h", False),  # the render component's old reach
    ("extensions", "velmo_studio_reader", "Studio/Reader/SceneReader.h", True),
    ("extensions", "velmo_studio_reader", "CCBReader/CCData.h", True),
    ("extensions", "velmo_studio_reader", "network/HttpClient.h", False),
    ("extensions", "velmo_physics_nodes", "physics_nodes/CCPhysicsSprite.h", True),
    ("extensions", "velmo_physics_nodes", "GUI/CCControlExtension/CCControl.h", False),
    ("extensions", "velmo_network", "network/WebSocket.h", True),
    ("extensions", "velmo_network", "storage/LocalStorage.h", False),
    ("extensions", "velmo_storage", "storage/LocalStorage.h", True),
    ("extensions", "velmo_storage", "network/HttpClient.h", False),
    ("extensions", "velmo_assets", "AssetsManager/AssetsManager.h", True),
    ("extensions", "velmo_assets", "network/HttpClient.h", False),
    ("proj.linux", "velmo_platform_services", "PlatformRegistration.h", True),
    ("proj.linux", "velmo_platform_services", "ViOSHelper.h", True),
    ("proj.linux", "velmo_platform_services", "VNativeUtils.h", False),  # the shell's facade stands above
    ("proj.linux", "velmo_platform_services", "ShellRegistration.h", False),
    ("proj.linux", "velmo_platform_services", "AppDelegate.h", False),  # and the root above the shell
    ("proj.linux", "velmo_platform_services", "ClientRegistration.h", False),
    ("Classes", "velmo_shell", "ShellRegistration.h", True),
    ("Classes", "velmo_shell", "ViOSHelper.h", True),  # the services' headers, below
    ("Classes", "velmo_shell", "PlatformRegistration.h", True),
    ("Classes", "velmo_shell", "AppDelegate.h", False),  # the root stands above
    ("Classes", "velmo_shell", "ClientRegistration.h", False),
    ("Classes", "velmo_shell", "ClientEnd.h", False),
    ("Classes", "velmo_client_root", "ClientRegistration.h", True),
    ("Classes", "velmo_client_root", "ClientEnd.h", True),
    ("Classes", "velmo_client_root", "ShellRegistration.h", True),
    ("Classes", "velmo_client_root", "ViOSHelper.h", True),
]

# The views a library's users get besides its own: those of the walled
# libraries it links (the extensions' are not needed by any case).
LINKED_VIEWS = {
    "velmo_shell": [("proj.linux", "velmo_platform_services")],
    "velmo_client_root": [("Classes", "velmo_shell"), ("proj.linux", "velmo_platform_services")],
}

# (library, a source of its own, a header above it): the include planted in
# the source by the self-test, which must not compile.
PLANTS = [
    ("velmo_platform_services", "ServiceRecord.cpp", "VNativeUtils.h"),  # a service reaching the shell
    ("velmo_platform_services", "ViOSHelper.cpp", "ShellRegistration.h"),
    ("velmo_shell", "VNativeUtils.cpp", "AppDelegate.h"),  # the shell reaching the root
]

# The directories of our own code; build trees and third-party code are not.
OWN_TREES = ["engine", "extensions", "audio", "media", "webview", "scripting", "Classes", "proj.linux", "tests",
             "bench", "fuzz"]
SOURCE_SUFFIXES = (".h", ".hpp", ".c", ".cc", ".cpp", ".mm")
INCLUDE = re.compile(r'^\s*#\s*(?:include|include_next|import)\s*(?:"([^"]*)"|<([^>]*)>)')
# An include of what a macro expands to (`#include FT_FREETYPE_H`).
COMPUTED = re.compile(r'^\s*#\s*(?:include|include_next|import)\s+([A-Za-z_][^/]*?)\s*(?:(?://|/\*).*)?$')


def compiles(compiler: str, includes: list[str], header: str) -> tuple[bool, str]:
    with tempfile.TemporaryDirectory() as tmp:
        probe = os.path.join(tmp, "probe.cpp")
        with open(probe, "w") as f:
            f.write(f'#include "{header}"\n')
        args = [compiler, "-std=c++20", "-fsyntax-only"]
        for inc in includes:
            args += ["-I", inc]
        r = subprocess.run(args + [probe], capture_output=True, text=True)
        return r.returncode == 0, r.stderr


def check_views(compiler: str, build: str, source: str) -> list[str]:
    def probe(case):
        views, library, header, _ = case
        view = os.path.join(build, f"{views}-views", library)
        if not os.path.isdir(view):
            return None
        # The extensions see the engine and the sound engine whole.
        includes = [view] + [os.path.join(build, f"{root}-views", below) for root, below in
                             LINKED_VIEWS.get(library, [])]
        if views != "engine":
            includes += [os.path.join(source, d) for d in ("engine", "audio", "media")]
        return compiles(compiler, includes, header)

    # Two compilers at a time: each probe parses a layer's headers.
    with ThreadPoolExecutor(max_workers=2) as pool:
        results = list(pool.map(probe, CASES))
    failures = []
    for (views, library, header, wanted), result in zip(CASES, results):
        if result is None:
            failures.append(f"{library}: no view at {os.path.join(build, f'{views}-views', library)}")
            continue
        ok, err = result
        if ok != wanted:
            failures.append(f"{header} through {library}: {'compiled' if ok else 'failed'}\n{err[:800]}")
        elif not wanted and f"{header}: No such file" not in err and f"'{header}' file not found" not in err:
            failures.append(f"{header} through {library} failed for another reason:\n{err[:800]}")
    return failures


def own_files(root: str):
    """(path, text) of every source and header of our own trees below root."""
    for tree in OWN_TREES:
        for dirpath, dirnames, filenames in os.walk(os.path.join(root, tree)):
            dirnames.sort()
            for name in sorted(filenames):
                if name.endswith(SOURCE_SUFFIXES):
                    path = os.path.join(dirpath, name)
                    with open(path, encoding="utf-8", errors="replace") as f:
                        yield path, f.read()


def includes_of(text: str):
    """(line number, quoted, the path it names) of each include of text."""
    for number, line in enumerate(text.split("\n"), 1):
        m = INCLUDE.match(line)
        if m:
            yield number, m.group(1) is not None, m.group(1) if m.group(1) is not None else m.group(2)


def names_parent(spelled: str) -> bool:
    return ".." in spelled.replace("\\", "/").split("/")


def parent_includes(root: str, files=None) -> list[str]:
    """Every quoted include of our own trees below root (or of files, (path,
    text) each) that names a ".." component."""
    found = []
    for path, text in own_files(root) if files is None else files:
        for number, quoted, spelled in includes_of(text):
            if quoted and names_parent(spelled):
                found.append(f"{os.path.relpath(path, root)}:{number}: #include \"{spelled}\"")
    return found


@dataclasses.dataclass
class SearchPaths:
    """Where the compiler looks for an include in angle brackets, by the
    library (or program) that compiles a file."""
    targets: dict  # target -> its include directories in the compiler's order, the system's last
    sources: dict  # the real path of a source -> the targets that compile it
    shown: dict = dataclasses.field(default_factory=dict)  # directory -> the real files below it (a cache)
    folders: dict = dataclasses.field(default_factory=dict)  # folder -> the targets of its sources (a cache)
    commands: dict = dataclasses.field(default_factory=dict)  # target -> (its compile command bare, its directory)
    compiled_as: dict = dataclasses.field(default_factory=dict)  # the real path of a source -> the path compiled

    def targets_of(self, path: str) -> list:
        """The targets whose include directories a file is read with: those
        that compile it, or (a header) those that compile a source of its
        folder or of the nearest folder above with one; every target when
        none does."""
        real = os.path.realpath(path)
        if real in self.sources:
            return sorted(self.sources[real])
        if not self.folders:
            for source, targets in self.sources.items():
                self.folders.setdefault(os.path.dirname(source), set()).update(targets)
        folders = self.folders
        folder = os.path.dirname(real)
        while True:
            if folder in folders:
                return sorted(folders[folder])
            if os.path.dirname(folder) == folder:
                return sorted(self.targets)
            folder = os.path.dirname(folder)

    def files_below(self, directory: str, root: str) -> set:
        """The real paths of the files below directory, its links followed
        (an include view is a directory of links), as names without ".."
        reach them; nothing for a directory outside the checkout."""
        if directory not in self.shown:
            files, seen = set(), set()
            if os.path.realpath(directory).startswith(root + os.sep):
                for dirpath, dirnames, filenames in os.walk(directory, followlinks=True):
                    real = os.path.realpath(dirpath)
                    if real in seen:
                        dirnames[:] = []
                        continue
                    seen.add(real)
                    files |= {os.path.realpath(os.path.join(dirpath, name)) for name in filenames}
            self.shown[directory] = files
        return self.shown[directory]


def search_options(args: list, directory: str) -> tuple[list, list]:
    """The include directories a compile command gives for angle brackets,
    in the compiler's order: those before the system's (-I, then -isystem)
    and those after them (-idirafter)."""
    kinds = {"-I": [], "-isystem": [], "-idirafter": []}
    k = 0
    while k < len(args):
        arg = args[k]
        for option, found in kinds.items():
            if arg == option and k + 1 < len(args):
                found.append(args[k + 1])
                k += 1
                break
            if arg.startswith(option) and len(arg) > len(option):
                found.append(arg[len(option):])
                break
        k += 1
    absolute = {kind: [os.path.join(directory, d) for d in dirs] for kind, dirs in kinds.items()}
    return absolute["-I"] + absolute["-isystem"], absolute["-idirafter"]


def system_directories(compiler: str) -> list:
    """The compiler's own include directories for angle brackets, in order."""
    r = subprocess.run([compiler, "-xc++", "-E", "-v", os.devnull], capture_output=True, text=True)
    lines = r.stderr.split("\n")
    try:
        start = lines.index("#include <...> search starts here:") + 1
        end = lines.index("End of search list.")
    except ValueError:
        return []
    return [line.strip().split(" (")[0] for line in lines[start:end]]


def read_search_paths(build: str) -> SearchPaths:
    """Each target's include directories, from the build's compile commands
    (every source of a target compiles with its flags), and the targets of
    each source (the unity groups' sources from the build's list of them)."""
    with open(os.path.join(build, "compile_commands.json"), encoding="utf-8") as f:
        entries = json.load(f)
    targets, sources, systems, commands, compiled_as = {}, defaultdict(set), {}, {}, {}
    for entry in entries:
        args = entry.get("arguments") or shlex.split(entry["command"])
        found = re.search(r"CMakeFiles/([^/]+)\.dir/", " ".join(args))
        if not found:
            continue
        target = found.group(1)
        compiler = args[1] if os.path.basename(args[0]) == "ccache" else args[0]
        if compiler not in systems:
            systems[compiler] = system_directories(compiler)
        if target not in targets:
            before, after = search_options(args, entry["directory"])
            targets[target] = before + systems[compiler] + after
            commands[target] = (bare_command(args, entry["file"]), entry["directory"])
        if "/Unity/unity_" not in entry["file"]:
            file = os.path.join(entry["directory"], entry["file"])
            sources[os.path.realpath(file)].add(target)
            compiled_as[os.path.realpath(file)] = file
    unity = os.path.join(build, "velmo_unity_sources.txt")
    if os.path.isfile(unity):
        with open(unity, encoding="utf-8") as f:
            for line in f:
                target, _, files = line.strip().partition(" ")
                for file in filter(None, files.split(";")):
                    sources[os.path.realpath(file)].add(target)
                    compiled_as[os.path.realpath(file)] = file
    return SearchPaths(targets, dict(sources), commands=commands, compiled_as=compiled_as)


def bare_command(args: list, source: str) -> list:
    """A compile command without its launcher (ccache), source, output and
    dependency file: the compiler and the flags its sources share."""
    kept, skip = [], False
    for arg in args:
        if skip:
            skip = False
        elif arg in ("-o", "-c", "-MT", "-MF", "-MQ"):
            skip = True
        elif arg not in ("-MD", "-MMD") and arg != source:
            kept.append(arg)
    if kept and os.path.basename(kept[0]) == "ccache":
        kept = kept[1:]
    return kept


def resolve(spelled: str, directories: list):
    """The real path of the file an include in angle brackets names, as the
    compiler finds it: the first of directories where it names a file, its
    ".." taken by the file system (after a link, from where the link
    leads); an absolute path as it is. None when there is none."""
    candidates = [spelled] if os.path.isabs(spelled) else [os.path.join(d, spelled) for d in directories]
    return next((os.path.realpath(c) for c in candidates if os.path.isfile(c)), None)


def escaping_includes(root: str, search: SearchPaths, files=None) -> list[str]:
    """Every include of our own trees below root (or of files, (path, text)
    each) in angle brackets with "..", or of an absolute path, that reaches
    a file of the checkout which the include directories of a target
    compiling it do not show, resolved as that target's compiler resolves
    it: the first of its directories (the system's last) where the path
    names a file."""
    root = os.path.realpath(root)
    found = []
    for path, text in own_files(root) if files is None else files:
        for number, quoted, spelled in includes_of(text):
            absolute = os.path.isabs(spelled)
            if not absolute and (quoted or not names_parent(spelled)):
                continue
            shown = f'"{spelled}"' if quoted else f"<{spelled}>"
            for target in search.targets_of(path):
                directories = search.targets.get(target, [])
                reached = resolve(spelled, directories)
                if reached is None or not reached.startswith(root + os.sep):
                    continue  # a system header, or none: the compiler says so
                if any(reached in search.files_below(d, root) for d in directories):
                    continue
                found.append(f"{os.path.relpath(path, root)}:{number}: #include {shown} reaches "
                             f"{os.path.relpath(reached, root)}, which {target}'s include directories do not show")
                break
    return found


def computed_includes_of(text: str):
    """(line number, the macro) of each computed include of text."""
    for number, line in enumerate(text.split("\n"), 1):
        m = COMPUTED.match(line)
        if m and not INCLUDE.match(line):
            yield number, m.group(1)


# What a computed include's macro is stringized by, so the header name comes
# back as the compiler spells it when it includes it (the spaces between its
# tokens as they stand, which the preprocessor's own output would not keep).
EXPANSION_PROBE = ["#define VELMO_STRING_OF(...) #__VA_ARGS__",
                   "#define VELMO_EXPANDED(...) VELMO_STRING_OF(__VA_ARGS__)"]
EXPANSION_MARK = "velmo_computed_include_is"


def preprocess(command: list, directory: str, where: str, text: str, suffix: str, extra: list):
    """The compiler's command run on text as a file of where (its quoted
    includes found beside the file first, as the compiler finds them), with
    the extra options and no warnings: (exit code, output, errors)."""
    with tempfile.TemporaryDirectory(prefix="velmo-include-") as tmp:
        probe = os.path.join(tmp, "probe" + suffix)
        with open(probe, "w", encoding="utf-8") as f:
            f.write(text)
        args = command[:1] + ["-iquote", where] + command[1:] + ["-w"] + extra + [probe]
        r = subprocess.run(args, capture_output=True, text=True, cwd=directory)
        return r.returncode, r.stdout, r.stderr.replace(probe, "the file")


def without_forced_includes(command: list) -> list:
    """The command without the headers it includes before every source (a
    precompiled header's): what an include alone brings in is then all
    the dependency output names."""
    kept, k = [], 0
    while k < len(command):
        if command[k] == "-include" and k + 1 < len(command):
            k += 2
            continue
        if command[k] != "-Winvalid-pch" and not command[k].startswith("-include"):
            kept.append(command[k])
        k += 1
    return kept


def resolve_computed(command: list, directory: str, path: str, where: str, text: str, number: int, macro: str):
    """The header name a computed include at line number of text expands to
    and the real path of the file it reaches, as the file's compiler takes
    them: the macro expanded after the file's lines before it, and the file
    the compiler's dependency output (-M) gives for an include of that name.
    (spelled, reached, None), or (spelled or None, None, why) when the
    compiler does not resolve it."""
    suffix = os.path.splitext(path)[1] if path.endswith((".c", ".cc", ".cpp", ".mm")) else ".cpp"
    lines = text.split("\n")[:number - 1] + EXPANSION_PROBE + [f"{EXPANSION_MARK} VELMO_EXPANDED({macro})", ""]
    code, out, err = preprocess(command, directory, where, "\n".join(lines), suffix, ["-E", "-P"])
    expanded = [line for line in out.split("\n") if line.startswith(EXPANSION_MARK + " ")]
    if code != 0 or not expanded:
        return None, None, f"the compiler does not expand it: {err.strip()[:600]}"
    literal = expanded[-1][len(EXPANSION_MARK) + 1:].strip()
    try:
        spelled = ast.literal_eval(literal)
    except (SyntaxError, ValueError):
        return None, None, f"it expands to {literal}"
    if spelled == macro:
        return None, None, f"no macro {macro} is defined there"
    if not (len(spelled) > 2 and (spelled[0], spelled[-1]) in (('"', '"'), ("<", ">"))):
        return None, None, f"it expands to {spelled}, which names no header"
    alone = without_forced_includes(command)
    code, out, err = preprocess(alone, directory, where, f"#include {spelled}\n", suffix, ["-M"])
    # The first dependency is the probe; the compiler's own implicit
    # includes (stdc-predef.h), which an empty file has too, come before
    # what the include reaches.
    implicit = set(dependencies(preprocess(alone, directory, where, "", suffix, ["-M"])[1]))
    reached = [d for d in dependencies(out)[1:] if d not in implicit]
    if code != 0 or not reached:
        return spelled, None, f"the compiler finds no file for it: {err.strip()[:600]}"
    return spelled, os.path.realpath(os.path.join(directory, reached[0])), None


def dependencies(rule: str) -> list:
    """The files a make rule of the compiler's dependency output names."""
    return rule.replace("\\\n", " ").partition(":")[2].split()


def computed_includes(root: str, search: SearchPaths, files=None) -> tuple[list, int]:
    """Every computed include of our own trees below root (or of files,
    (path, text) each) resolved with the compile command of each target
    compiling it: one that reaches a file of the checkout which the
    target's include directories do not show (nor its own folder, for a
    quoted name), that names ".." in quotes, or that the compiler does not
    resolve, is named; one that reaches a system header passes. Also how
    many were resolved."""
    root = os.path.realpath(root)
    found, resolved = [], 0
    for path, text in own_files(root) if files is None else files:
        refused = []
        for number, macro in computed_includes_of(text):
            # What a refused include stops is left out of those after it.
            lines = text.split("\n")
            for line in refused:
                lines[line - 1] = ""
            text = "\n".join(lines)
            real = os.path.realpath(path)
            where = os.path.dirname(search.compiled_as.get(real, path))
            shown = f"{os.path.relpath(path, root)}:{number}: #include {macro}"
            targets = [t for t in search.targets_of(path) if t in search.commands]
            if not targets:
                found.append(f"{shown}: no compile command of the build reads {os.path.relpath(path, root)}")
            tried = set()
            for target in targets:
                command, directory = search.commands[target]
                if (tuple(command), directory) in tried:
                    continue
                tried.add((tuple(command), directory))
                spelled, reached, why = resolve_computed(command, directory, path, where, text, number, macro)
                if why:
                    found.append(f"{shown} cannot be resolved with {target}'s compile command: {why}")
                    refused.append(number)
                    break
                resolved += 1
                if spelled.startswith('"') and names_parent(spelled[1:-1]):
                    found.append(f"{shown} expands to {spelled}, a quoted include naming '..'")
                    break
                if not reached.startswith(root + os.sep):
                    continue  # a system header
                if any(reached in search.files_below(d, root) for d in search.targets.get(target, [])):
                    continue
                if spelled.startswith('"') and os.path.dirname(reached) == os.path.realpath(where):
                    continue  # beside the file, as a quoted include finds it
                found.append(f"{shown} expands to {spelled} and reaches {os.path.relpath(reached, root)}, which "
                             f"{target}'s include directories do not show")
                break
    return found, resolved


def include_self_test() -> list[str]:
    """The ".." rule on a fixture tree: it finds the reach past a wall, and
    only it."""
    with tempfile.TemporaryDirectory() as tmp:
        files = {
            "engine/platform/Reach.cpp": '#include "../CCDirector.h"\n',
            "tests/unit/a/Deep.h": '  #  include "../../support/X.h"\n',
            "engine/platform/Fine.cpp": '#include "CCDirector.h"\n#include <../sys/x.h>\n// #include "../not.h" in a comment\n',
            "engine/Dotted.h": '#include "a..b/c.h"\n',
            "build/asan/Generated.cpp": '#include "../engine/x.h"\n',
            "tests/unit/a/notes.txt": '#include "../x.h"\n',
        }
        for rel, text in files.items():
            path = os.path.join(tmp, rel)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w") as f:
                f.write(text)
        found = parent_includes(tmp)
        expected = ['engine/platform/Reach.cpp:1: #include "../CCDirector.h"',
                    'tests/unit/a/Deep.h:1: #include "../../support/X.h"']
        if found != expected:
            return [f"the '..' rule: expected {expected}, found {found}"]
    return []


def resolution_self_test() -> list[str]:
    """The rule for angle brackets and absolute paths on a fixture checkout
    with views of links and a system directory of its own: what reaches a
    file of the checkout that the target's directories do not show is
    found, by ".." from a whole folder, from a view, after a view's link,
    in a header (read with its folder's target) and by an absolute path;
    system headers, files a view shows and paths that name nothing pass."""
    with tempfile.TemporaryDirectory() as tmp:
        tmp = os.path.realpath(tmp)
        src, system = os.path.join(tmp, "src"), os.path.join(tmp, "sys")
        for rel in ("engine/CCDirector.h", "engine/platform/CCGL.h", "engine/textures/Tex.h", "Classes/VNativeUtils.h",
                    "proj.linux/Service.h"):
            os.makedirs(os.path.dirname(os.path.join(src, rel)), exist_ok=True)
            open(os.path.join(src, rel), "w").close()
        for rel in ("include/sys/x.h", "sys/x.h"):
            os.makedirs(os.path.dirname(os.path.join(system, rel)), exist_ok=True)
            open(os.path.join(system, rel), "w").close()
        with open(os.path.join(system, "include/sysmacros.h"), "w") as f:
            f.write("#define SYS_X_H <sys/x.h>\n")
        service_view = os.path.join(src, "build/asan/proj.linux-views/velmo_service")
        render_view = os.path.join(src, "build/asan/engine-views/velmo_render")
        os.makedirs(service_view)
        os.makedirs(render_view)
        os.symlink(os.path.join(src, "proj.linux/Service.h"), os.path.join(service_view, "Service.h"))
        for entry in ("platform", "textures"):
            os.symlink(os.path.join(src, "engine", entry), os.path.join(render_view, entry))
        service, texture = os.path.join(src, "proj.linux/Service.cpp"), os.path.join(src, "engine/textures/Tex.cpp")
        search = SearchPaths(
            {"velmo_service": [service_view, os.path.join(src, "engine"), os.path.join(system, "include")],
             "velmo_render": [render_view, os.path.join(system, "include")]},
            {service: {"velmo_service"}, texture: {"velmo_render"}},
            commands={"velmo_service": ([os.environ.get("CXX", "c++"), "-std=c++20", "-I", service_view, "-I",
                                         os.path.join(src, "engine"), "-isystem", os.path.join(system, "include")],
                                        src)})
        files = [
            (service, "#include <../Classes/VNativeUtils.h>\n"  # by ".." from engine/, a whole folder
                      "#include <sys/x.h>\n"
                      "#include <../sys/x.h>\n"  # a system header by ".."
                      '#include "Service.h"\n'
                      f'#include "{src}/Classes/VNativeUtils.h"\n'
                      f"#include <{system}/sys/x.h>\n"
                      "#include <../engine/CCDirector.h>\n"  # a file engine/ shows
                      # Computed: a reach past the view, a system header's
                      # macro, a file the view shows, no macro, ".." quoted.
                      "#define VELMO_REACH <../Classes/VNativeUtils.h>\n"
                      "#include VELMO_REACH\n"
                      "#include <sysmacros.h>\n"
                      "#include SYS_X_H\n"
                      "#define VELMO_OWN \"Service.h\"\n"
                      "#include VELMO_OWN // its own header\n"
                      "#include VELMO_UNDEFINED\n"
                      "#define VELMO_UP \"../Classes/VNativeUtils.h\"\n"
                      "#include VELMO_UP\n"),
            (texture, "#include <../../../../engine/CCDirector.h>\n"  # from the view up to the checkout
                      "#include <platform/../textures/Tex.h>\n"  # after a link, to a file the view shows
                      "#include <platform/../CCDirector.h>\n"  # after a link, to one it does not
                      "#include <../../../../engine/Missing.h>\n"),
            (os.path.join(src, "engine/textures/Tex.h"), "#include <../../../../Classes/VNativeUtils.h>\n"),
        ]
        found = escaping_includes(src, search, files)
        computed, resolved = computed_includes(src, search, files)
    failures = []
    expected_computed = [
        "proj.linux/Service.cpp:9: #include VELMO_REACH expands to <../Classes/VNativeUtils.h> and reaches "
        "Classes/VNativeUtils.h, which velmo_service's",
        "proj.linux/Service.cpp:14: #include VELMO_UNDEFINED cannot be resolved with velmo_service's compile command: "
        "no macro VELMO_UNDEFINED is defined there",
        "proj.linux/Service.cpp:16: #include VELMO_UP expands to \"../Classes/VNativeUtils.h\", a quoted include naming",
    ]
    if resolved != 4 or len(computed) != len(expected_computed) or \
            not all(f.startswith(e) for f, e in zip(computed, expected_computed)):
        failures.append(f"computed includes: expected {expected_computed} of 4 resolved, found {computed} of {resolved}")
    expected = [
        "proj.linux/Service.cpp:1: #include <../Classes/VNativeUtils.h> reaches Classes/VNativeUtils.h",
        f'proj.linux/Service.cpp:5: #include "{src}/Classes/VNativeUtils.h" reaches Classes/VNativeUtils.h',
        "engine/textures/Tex.cpp:1: #include <../../../../engine/CCDirector.h> reaches engine/CCDirector.h",
        "engine/textures/Tex.cpp:3: #include <platform/../CCDirector.h> reaches engine/CCDirector.h",
        "engine/textures/Tex.h:1: #include <../../../../Classes/VNativeUtils.h> reaches Classes/VNativeUtils.h",
    ]
    if len(found) != len(expected) or not all(f.startswith(e) for f, e in zip(found, expected)):
        failures.append(f"the rule for angle brackets: expected {expected}, found {found}")
    return failures


def planted_spellings_self_test(build: str, source: str, search: SearchPaths) -> list[str]:
    """The two spellings that compile past a view by ".." in angle brackets,
    planted into real sources of this build and read with their libraries'
    own include directories: a shell header from a platform service (the
    services see engine/ whole) and the director from the render layer
    (whose view stands four steps below the checkout's root), and a
    shell header by a computed include in the service. The three are
    found; a system header reached by "..", and one a system header's macro
    names (FreeType's), are not."""
    root = os.path.realpath(source)
    plants = [("proj.linux/ServiceRecord.cpp", "velmo_platform_services",
               ["#include <../Classes/VNativeUtils.h>", "#include <sys/types.h>", "#include <SDL2/../stdio.h>",
                "#define VELMO_PLANTED <../Classes/VNativeUtils.h>", "#include VELMO_PLANTED", "#include <ft2build.h>",
                "#include FT_FREETYPE_H"]),
              ("engine/platform/CCFileUtils.cpp", "velmo_render", ["#include <../../../../engine/CCDirector.h>"])]
    failures, files = [], []
    for rel, target, lines in plants:
        path = os.path.join(root, rel)
        if search.targets_of(path) != [target]:
            failures.append(f"{rel} is read with {search.targets_of(path)}'s include directories, not {target}'s")
        with open(path, encoding="utf-8") as f:
            text = f.read().split("\n")
        files.append((path, "\n".join(text[:1] + lines + text[1:])))
    system = resolve("SDL2/../stdio.h", search.targets.get("velmo_platform_services", []))
    if system is None or system.startswith(root + os.sep):
        failures.append(f"<SDL2/../stdio.h> reaches {system}, not a system header: the plant shows nothing")
    found = escaping_includes(root, search, files)
    expected = ["proj.linux/ServiceRecord.cpp:2: #include <../Classes/VNativeUtils.h> reaches Classes/VNativeUtils.h, "
                "which velmo_platform_services's",
                "engine/platform/CCFileUtils.cpp:2: #include <../../../../engine/CCDirector.h> reaches "
                "engine/CCDirector.h, which velmo_render's"]
    if len(found) != len(expected) or not all(f.startswith(e) for f, e in zip(found, expected)):
        failures.append(f"the planted spellings: expected {expected}, found {found}")
    computed, resolved = computed_includes(root, search, files)
    expected = ["proj.linux/ServiceRecord.cpp:6: #include VELMO_PLANTED expands to <../Classes/VNativeUtils.h> and "
                "reaches Classes/VNativeUtils.h, which velmo_platform_services's"]
    if resolved != 2 or len(computed) != len(expected) or not all(f.startswith(e) for f, e in zip(computed, expected)):
        failures.append(f"the planted computed includes: expected {expected} of 2 resolved, found {computed} of "
                        f"{resolved}")
    for f in found + computed:
        print("check_layers self-test: planted:", f)
    return failures


def planted_self_test(build: str, search: SearchPaths) -> list[str]:
    """Each source of PLANTS compiles from its library's view with the
    library's own command, and with an include of a header above planted
    after its first line fails, for that header alone."""
    failures = []
    build = os.path.abspath(build)
    for library, source_name, header in PLANTS:
        # Every source of a library compiles with the same flags: one
        # source's command, as a syntax-only pass, serves.
        found = search.commands.get(library)
        view = None
        for root in ("proj.linux", "Classes"):
            candidate = os.path.join(build, f"{root}-views", library)
            if os.path.isdir(candidate):
                view = candidate
        if found is None or view is None or not os.path.exists(os.path.join(view, source_name)):
            failures.append(f"{library}: no compile command or view with {source_name} in {build}")
            continue
        command, directory = found[0] + ["-fsyntax-only"], found[1]
        with open(os.path.join(view, source_name), encoding="utf-8") as f:
            lines = f.read().split("\n")
        stem = os.path.splitext(source_name)[0]
        results = {}
        for planted in (False, True):
            # Beside the library's own files, as they compile.
            probe = os.path.join(view, f"{stem}.planted-{os.getpid()}-{int(planted)}.cpp")
            text = lines[:1] + ([f'#include "{header}"'] if planted else []) + lines[1:]
            try:
                with open(probe, "w", encoding="utf-8") as f:
                    f.write("\n".join(text))
                r = subprocess.run(command + [probe], capture_output=True, text=True, cwd=directory)
            finally:
                os.remove(probe)
            results[planted] = r
        clean, planted = results[False], results[True]
        what = f'{source_name} of {library} with #include "{header}" planted'
        if clean.returncode != 0:
            failures.append(f"{source_name} of {library} does not compile as it stands:\n{clean.stderr[:800]}")
        elif planted.returncode == 0:
            failures.append(f"{what} compiled: the wall does not hold")
        elif f"{header}: No such file" not in planted.stderr and f"'{header}' file not found" not in planted.stderr:
            failures.append(f"{what} failed for another reason:\n{planted.stderr[:800]}")
        else:
            print(f"check_layers self-test: {what}: {header}: No such file or directory")
    return failures


def self_test(args: list[str]) -> int:
    failures = include_self_test() + resolution_self_test()
    if args:
        search = read_search_paths(args[0])
        failures += planted_self_test(args[0], search)
        failures += planted_spellings_self_test(args[0], args[1], search)
    for f in failures:
        print("check_layers self-test:", f)
    if failures:
        return 1
    print("check_layers self-test: the '..' rule finds exactly the two reaches, the rule for angle brackets "
          "exactly the five, the rule for computed includes exactly the three" +
          (", and each include planted in this tree fails" if args else ""))
    return 0


def main() -> int:
    if sys.argv[1:2] == ["--self-test"] and len(sys.argv) in (2, 4):
        return self_test(sys.argv[2:])
    if len(sys.argv) != 4:
        print(__doc__)
        return 2
    compiler, build, source = sys.argv[1], sys.argv[2], sys.argv[3]
    failures = check_views(compiler, build, source)
    files = list(own_files(source))
    reaches = parent_includes(source, files)
    search = read_search_paths(build)
    escapes = escaping_includes(source, search, files)
    computed, resolved = computed_includes(source, search, files)
    for f in failures:
        print("check_layers:", f)
    for r in reaches:
        print("check_layers: an include reaches past the views by '..':", r)
    for e in escapes:
        print("check_layers: an include reaches past its library's include directories:", e)
    for c in computed:
        print("check_layers: a computed include:", c)
    print(f"check_layers: {len(CASES) - len(failures)} of {len(CASES)} cases hold; "
          f"{len(reaches)} quoted includes name '..'; {len(escapes)} includes reach past their library's view; "
          f"{resolved} computed includes resolved by the compiler, {len(computed)} refused")
    return 1 if failures or reaches or escapes or computed else 0


if __name__ == "__main__":
    sys.exit(main())
