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
that reaches a system header passes. The self-test, given the build, also
plants an include of a header above into a real source of a walled library
(a shell header in a platform service, a root header in the shell) and
compiles it with that library's own compile command, from its view: it must
fail for that header alone; and it plants the spellings that reach past a
view by ".." in angle brackets (a shell header from a platform service, the
director from the render layer), which the rule must refuse, beside system
headers it must let pass.

README.md's map of the build is tools/check_map.py's.

    check_layers.py COMPILER BUILD_DIR SOURCE_DIR
    check_layers.py --self-test [BUILD_DIR SOURCE_DIR]
"""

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
    targets, sources, systems = {}, defaultdict(set), {}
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
        if "/Unity/unity_" not in entry["file"]:
            sources[os.path.realpath(os.path.join(entry["directory"], entry["file"]))].add(target)
    unity = os.path.join(build, "velmo_unity_sources.txt")
    if os.path.isfile(unity):
        with open(unity, encoding="utf-8") as f:
            for line in f:
                target, _, files = line.strip().partition(" ")
                for file in filter(None, files.split(";")):
                    sources[os.path.realpath(file)].add(target)
    return SearchPaths(targets, dict(sources))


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
            {service: {"velmo_service"}, texture: {"velmo_render"}})
        files = [
            (service, "#include <../Classes/VNativeUtils.h>\n"  # by ".." from engine/, a whole folder
                      "#include <sys/x.h>\n"
                      "#include <../sys/x.h>\n"  # a system header by ".."
                      '#include "Service.h"\n'
                      f'#include "{src}/Classes/VNativeUtils.h"\n'
                      f"#include <{system}/sys/x.h>\n"
                      "#include <../engine/CCDirector.h>\n"),  # a file engine/ shows
            (texture, "#include <../../../../engine/CCDirector.h>\n"  # from the view up to the checkout
                      "#include <platform/../textures/Tex.h>\n"  # after a link, to a file the view shows
                      "#include <platform/../CCDirector.h>\n"  # after a link, to one it does not
                      "#include <../../../../engine/Missing.h>\n"),
            (os.path.join(src, "engine/textures/Tex.h"), "#include <../../../../Classes/VNativeUtils.h>\n"),
        ]
        found = escaping_includes(src, search, files)
    expected = [
        "proj.linux/Service.cpp:1: #include <../Classes/VNativeUtils.h> reaches Classes/VNativeUtils.h",
        f'proj.linux/Service.cpp:5: #include "{src}/Classes/VNativeUtils.h" reaches Classes/VNativeUtils.h',
        "engine/textures/Tex.cpp:1: #include <../../../../engine/CCDirector.h> reaches engine/CCDirector.h",
        "engine/textures/Tex.cpp:3: #include <platform/../CCDirector.h> reaches engine/CCDirector.h",
        "engine/textures/Tex.h:1: #include <../../../../Classes/VNativeUtils.h> reaches Classes/VNativeUtils.h",
    ]
    if len(found) != len(expected) or not all(f.startswith(e) for f, e in zip(found, expected)):
        return [f"the rule for angle brackets: expected {expected}, found {found}"]
    return []


def planted_spellings_self_test(build: str, source: str) -> list[str]:
    """The two spellings that compile past a view by ".." in angle brackets,
    planted into real sources of this build and read with their libraries'
    own include directories: a shell header from a platform service (the
    services see engine/ whole) and the director from the render layer
    (whose view stands four steps below the checkout's root). Both are
    found; a system header reached by ".." is not."""
    search = read_search_paths(build)
    root = os.path.realpath(source)
    plants = [("proj.linux/ServiceRecord.cpp", "velmo_platform_services",
               ["#include <../Classes/VNativeUtils.h>", "#include <sys/types.h>", "#include <SDL2/../stdio.h>"]),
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
    for f in found:
        print("check_layers self-test: planted:", f)
    return failures


def library_command(build: str, library: str):
    """The compile command of one of the library's sources (every source of a
    library compiles with the same flags), as a syntax-only pass without its
    source, output and dependency file; None when the build has none."""
    path = os.path.join(build, "compile_commands.json")
    if not os.path.isfile(path):
        return None
    with open(path, encoding="utf-8") as f:
        entries = json.load(f)
    for entry in entries:
        args = shlex.split(entry["command"])
        if f"CMakeFiles/{library}.dir/" not in entry["command"]:
            continue
        kept, skip = [], False
        for arg in args:
            if skip:
                skip = False
            elif arg in ("-o", "-c", "-MT", "-MF"):
                skip = True
            elif arg != "-MD" and arg != entry["file"]:
                kept.append(arg)
        if kept and os.path.basename(kept[0]) == "ccache":
            kept = kept[1:]
        return kept + ["-fsyntax-only"], entry["directory"]
    return None


def planted_self_test(build: str) -> list[str]:
    """Each source of PLANTS compiles from its library's view with the
    library's own command, and with an include of a header above planted
    after its first line fails, for that header alone."""
    failures = []
    build = os.path.abspath(build)
    for library, source_name, header in PLANTS:
        found = library_command(build, library)
        view = None
        for root in ("proj.linux", "Classes"):
            candidate = os.path.join(build, f"{root}-views", library)
            if os.path.isdir(candidate):
                view = candidate
        if found is None or view is None or not os.path.exists(os.path.join(view, source_name)):
            failures.append(f"{library}: no compile command or view with {source_name} in {build}")
            continue
        command, directory = found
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
        failures += planted_self_test(args[0])
        failures += planted_spellings_self_test(args[0], args[1])
    for f in failures:
        print("check_layers self-test:", f)
    if failures:
        return 1
    print("check_layers self-test: the '..' rule finds exactly the two reaches, the rule for angle brackets "
          "exactly the five, and the map check finds each change of the fixture" +
          (" and of this tree, and each planted include fails" if args else ""))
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
    escapes = escaping_includes(source, read_search_paths(build), files)
    for f in failures:
        print("check_layers:", f)
    for r in reaches:
        print("check_layers: an include reaches past the views by '..':", r)
    for e in escapes:
        print("check_layers: an include reaches past its library's include directories:", e)
    print(f"check_layers: {len(CASES) - len(failures)} of {len(CASES)} cases hold; "
          f"{len(reaches)} quoted includes name '..'; {len(escapes)} includes reach past their library's view")
    return 1 if failures or reaches or escapes else 0


if __name__ == "__main__":
    sys.exit(main())
