#!/usr/bin/env python3
"""Holds tools/install-deps.sh's two sets to what they are for.

- The client's set (what the run command installs) is a strict subset of the
  full one (what the test command installs).
- It holds none of the test tools a player never needs.
- It holds every package the release configure asks for: the owner of each
  pkg-config module of a pkg_check_modules call and of each library of a
  find_library call, and the package of each find_package, in every
  CMakeLists.txt and cmake/*.cmake outside tests/, bench/ and fuzz/ (so a
  module added to the build without its package fails here, not on a
  player's machine).

Usage: check_install_sets.py SOURCE_ROOT
       check_install_sets.py --self-test
"""
import os
import re
import subprocess
import sys

TEST_TOOLS = ["googletest", "clang", "tiled", "xdotool", "imagemagick", "python3-websockets"]
# find_package names and the Debian package each stands for; None: the C
# library's own.
FIND_PACKAGES = {"PkgConfig": "pkg-config", "Python3": "python3", "Threads": None}
LEFT_OUT_DIRS = {"tests", "bench", "fuzz", "build", ".git"}


def cmake_files(root):
    for dirpath, dirnames, filenames in os.walk(root):
        rel = os.path.relpath(dirpath, root)
        if rel != "." and rel.split(os.sep)[0] in LEFT_OUT_DIRS:
            dirnames[:] = []
            continue
        for name in filenames:
            if name == "CMakeLists.txt" or name.endswith(".cmake"):
                yield os.path.join(dirpath, name)


def calls(text, command):
    """The argument words of every call of command in a CMake text."""
    text = re.sub(r"#[^\n]*", "", text)
    for match in re.finditer(r"\b" + command + r"\s*\(([^)]*)\)", text, re.IGNORECASE):
        yield match.group(1).split()


def asked_for(root):
    """(what, kind) of everything the release configure asks for: pkg-config
    modules, libraries and find_package names."""
    asked = []
    for path in cmake_files(root):
        with open(path, encoding="utf-8") as f:
            text = f.read()
        rel = os.path.relpath(path, root)
        for words in calls(text, "pkg_check_modules"):
            keywords = {"REQUIRED", "QUIET", "IMPORTED_TARGET", "GLOBAL", "NO_CMAKE_PATH", "NO_CMAKE_ENVIRONMENT_PATH"}
            for module in words[1:]:
                if module not in keywords:
                    asked.append((re.split(r"[<>=]", module)[0], "module", rel))
        for words in calls(text, "find_library"):
            names = [w for w in words[1:] if w not in ("REQUIRED", "NAMES")]
            if names:
                asked.append((names[0], "library", rel))
        for words in calls(text, "find_package"):
            asked.append((words[0], "package", rel))
    return asked


def owner(path):
    """The Debian package that installed the file, or None."""
    r = subprocess.run(["dpkg", "-S", path], capture_output=True, text=True)
    if r.returncode != 0:
        return None
    return r.stdout.split(":", 1)[0].strip()


def package_of(what, kind):
    """The package that gives what, or an error text."""
    if kind == "package":
        if what not in FIND_PACKAGES:
            return None, f"find_package({what}) has no package in this check's table"
        return FIND_PACKAGES[what], None
    if kind == "module":
        r = subprocess.run(["pkg-config", "--variable=pcfiledir", what], capture_output=True, text=True)
        directory = r.stdout.strip()
        if r.returncode != 0 or not directory:
            return None, f"the pkg-config module {what} is not installed"
        found = owner(os.path.join(directory, what + ".pc"))
        return (found, None) if found else (None, f"no package owns {what}.pc")
    for directory in ("/usr/lib/x86_64-linux-gnu", "/usr/lib", "/lib/x86_64-linux-gnu"):
        path = os.path.join(directory, f"lib{what}.so")
        if os.path.exists(path):
            found = owner(path)
            if found:
                return found, None
    return None, f"no package owns lib{what}.so"


def problems(client, full, needed):
    """What is wrong with the two sets, given (package, where) pairs that the
    configure needs."""
    found = []
    if not set(client) < set(full):
        extra = sorted(set(client) - set(full))
        found.append(f"the client's set is not a strict subset of the full one (only in the client's: {extra})"
                     if extra else "the client's set is the full one")
    for tool in TEST_TOOLS:
        if tool in client:
            found.append(f"the client's set holds the test tool {tool}")
    for package, where in needed:
        if package not in client:
            found.append(f"{where} needs {package}, which the client's set does not hold")
    return found


def self_test():
    full = ["cmake", "libsdl2-dev", "googletest", "tiled"]
    rows = [
        ("a strict subset holding what is needed", ["cmake", "libsdl2-dev"], 0),
        ("the whole set", full, 3),
        ("a package the configure needs left out", ["cmake"], 1),
        ("a test tool in the client's set", ["cmake", "libsdl2-dev", "tiled"], 1),
        ("a package the full set lacks", ["cmake", "libsdl2-dev", "zip"], 1),
    ]
    wrong = 0
    for what, client, expected in rows:
        got = problems(client, full, [("libsdl2-dev", "engine/CMakeLists.txt: sdl2")])
        if len(got) != expected:
            wrong += 1
            print(f"{what}: {expected} problems expected, got {got}")
    texts = "pkg_check_modules(X REQUIRED IMPORTED_TARGET sdl2 egl>=1.4)\n# find_package(Commented)\n" \
            "find_library(CHIP chipmunk REQUIRED)\nfind_package(Threads REQUIRED)\n"
    parsed = [w for w in calls(texts, "pkg_check_modules")] + [w for w in calls(texts, "find_package")]
    if parsed != [["X", "REQUIRED", "IMPORTED_TARGET", "sdl2", "egl>=1.4"], ["Threads", "REQUIRED"]]:
        wrong += 1
        print(f"the calls were read as {parsed}")
    print(f"self-test: {len(rows) + 1 - wrong} of {len(rows) + 1} cases right")
    return 1 if wrong else 0


def main(argv):
    if argv == ["--self-test"]:
        return self_test()
    if len(argv) != 1:
        print(__doc__, file=sys.stderr)
        return 2
    root = argv[0]
    script = os.path.join(root, "tools", "install-deps.sh")

    def listed(name):
        r = subprocess.run(["bash", script, name, "--print"], capture_output=True, text=True, timeout=60)
        if r.returncode != 0:
            raise SystemExit(f"FAIL: install-deps.sh {name} --print: exit {r.returncode}: {r.stderr}")
        return r.stdout.split()

    client, full = listed("client"), listed("all")
    needed, errors = [], []
    for what, kind, where in asked_for(root):
        package, error = package_of(what, kind)
        if error:
            errors.append(f"{where}: {error}")
        elif package:
            needed.append((package, f"{where} ({what})"))
    found = errors + problems(client, full, needed)
    for line in found:
        print("FAIL: " + line)
    if found:
        return 1
    print(f"the client's set ({len(client)} packages) holds the {len({p for p, _ in needed})} packages the release "
          f"configure asks for and none of the test tools; the full set holds {len(full)}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
