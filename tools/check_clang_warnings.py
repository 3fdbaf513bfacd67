#!/usr/bin/env python3
"""Holds our own code to clang's warnings, as the fuzz tree of HACKING.md
builds it (clang, the project's warnings, warnings as errors), in every
test run: each compile command of the sanitizer tree that carries the
project's warning flags (BUILD_DIR/compile_commands.json) and that the fuzz
tree builds too (the libraries, the generated bindings, the client, the
fuzz targets; not the tests and benchmarks) is run again through clang++.
Any warning or error fails the check and is printed with its file and
line. The clang tree itself is built only by tools/fuzz_all.sh, so without
this check a warning that only clang gives breaks the documented fuzz build
unseen.

The pass goes through ccache where it is installed (as the test build
does), so an unchanged file costs a cache hit and its warnings are still
shown. The sanitizer tree's flags are gcc's: warning options clang does not know are
ignored (a gcc-only suppression has no clang meaning) and gcc's --param
options are left out. The bindings' precompiled header is gcc's, which clang
cannot read: it is built again as clang's own, once per set of flags (its
warnings are checked as a source's are), and the commands that included
gcc's take clang's instead, which makes the bindings' pass several times
cheaper than parsing the header text in each. Prints the commands checked and
the CPU seconds spent.

    check_clang_warnings.py BUILD_DIR [-j JOBS]
    check_clang_warnings.py --self-test BUILD_DIR

--self-test shows the check failing: a copy of a real source of ours, with
va_start on an enum parameter added (clang's -Wvarargs), is refused under
that source's own compile command, and the copy without it passes.
"""

import filecmp
import hashlib
import json
import os
import re
import resource
import shlex
import shutil
import subprocess
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor

CLANG = os.environ.get("VELMO_CLANG", "clang++")
CCACHE = shutil.which("ccache")
# The flags of velmo_flags: a command holding them compiles our own code.
OWN_CODE_FLAGS = ("-Wshadow", "-Wmissing-declarations")
# ccache takes a command with a precompiled header only when told that the
# header's macros and times need no check of their own: it hashes the
# header's bytes, which change whenever what it was built from changes.
CCACHE_ENV = dict(os.environ)
CCACHE_ENV["CCACHE_SLOPPINESS"] = ",".join(
    filter(None, [os.environ.get("CCACHE_SLOPPINESS", ""), "pch_defines", "time_macros"]))
DIAGNOSTIC = re.compile(r"^[^:\n]+:\d+:\d+: (warning|error): .*$", re.MULTILINE)


def own_commands(build_dir):
    """The compile commands of our own code that the fuzz tree builds too:
    the libraries, the generated bindings, the client and the fuzz targets;
    not the tests and benchmarks (the fuzz tree has none)."""
    with open(os.path.join(build_dir, "compile_commands.json")) as f:
        entries = json.load(f)
    build = os.path.realpath(build_dir)
    source_root = os.path.dirname(os.path.dirname(os.path.realpath(__file__)))
    test_only = tuple(os.path.join(root, d) + os.sep for root in (source_root, build) for d in ("tests", "bench"))
    out = []
    for e in entries:
        args = e["arguments"] if "arguments" in e else shlex.split(e["command"])
        source = os.path.realpath(os.path.join(e["directory"], e["file"]))
        if all(flag in args for flag in OWN_CODE_FLAGS) and not source.startswith(test_only):
            out.append((e["directory"], e["file"], args))
    return out


def clang_args(args, source, pch_dir):
    """(the syntax-only clang command of a gcc compile command, the gcc
    precompiled-header wrapper it included or None). The command goes
    through ccache where it is installed (a warning is kept with the cached
    result and shown again on a hit; a failed compile is never cached)."""
    out = ([CCACHE] if CCACHE else []) + [CLANG, "-fsyntax-only", "-Wno-unknown-warning-option", "-Werror"]
    wrapper = None
    i = 1
    while i < len(args):
        a = args[i]
        if a == "-o":
            i += 2
            continue
        # gcc's code generation parameters (the tests' stack checks off)
        # mean nothing to a syntax pass, and clang rejects them.
        if a == "-c" or a.startswith("--param"):
            i += 1
            continue
        if a == "-include" and i + 1 < len(args) and args[i + 1].endswith("cmake_pch.hxx"):
            wrapper = args[i + 1]
            i += 2
            continue
        out.append(a)
        i += 1
    return out, wrapper


# The library headers most of our sources include, parsed once per set of
# flags instead of once per source: the standard library's, and the script
# engine's where the flags reach it. Only outside headers: they guard
# themselves and mean the same whatever comes before them. A source that
# forgets one of them is still refused by the gcc build.
STD_PRELUDE = ("algorithm", "atomic", "cerrno", "chrono", "climits", "cmath", "condition_variable", "cstddef",
               "cstdint", "cstdio", "cstdlib", "cstring", "deque", "functional", "map", "memory", "mutex",
               "optional", "set", "string", "thread", "unordered_map", "utility", "vector")
SCRIPT_ENGINE_PRELUDE = ("jsapi.h", "jsfriendapi.h")
SCRIPT_ENGINE_INCLUDE = "/usr/include/mozjs-"
# Below this many sources of one set of flags the header costs more than it
# saves.
PRELUDE_MIN_SOURCES = 4


def with_headers(runs, pch_dir):
    """Puts clang precompiled headers into the commands: the bindings' gcc
    header, which clang cannot read, built again as clang's own, and the
    standard prelude for every other set of flags shared by enough C++
    sources. (runs, the header builds as {output: (directory, command)})"""
    groups = {}
    for n, (directory, source, args, wrapper) in enumerate(runs):
        if wrapper is None and not source.endswith((".cpp", ".cc", ".cxx")):
            continue
        # The header's command is the source's with the source left out:
        # clang refuses a precompiled header built under other macros or
        # options.
        flags = [a for a in args if a != source]
        key = (directory, wrapper, tuple(flags))
        groups.setdefault(key, []).append(n)
    preludes = {}
    for name, headers in (("std", STD_PRELUDE), ("script", STD_PRELUDE + SCRIPT_ENGINE_PRELUDE)):
        preludes[name] = os.path.join(pch_dir, f"{name}-prelude.h")
        text = "".join(f"#include <{h}>\n" for h in headers)
        if not os.path.exists(preludes[name]) or open(preludes[name]).read() != text:
            with open(preludes[name], "w") as f:
                f.write(text)
    builds = {}
    out = [(d, s, a) for d, s, a, _ in runs]
    for (directory, wrapper, flags), members in groups.items():
        if wrapper is None and len(members) < PRELUDE_MIN_SOURCES:
            continue
        header = wrapper or preludes["script" if any(a.startswith(SCRIPT_ENGINE_INCLUDE) for a in flags) else "std"]
        digest = hashlib.sha1("\0".join(list(flags) + [header]).encode()).hexdigest()[:16]
        built = os.path.join(pch_dir, f"{digest}.pch")
        # Built directly: ccache would take the header's output for an
        # object. CMake's wrapper marks itself a system header, which clang
        # refuses in a header compiled on its own; without a timestamp
        # inside, an unchanged header builds to the same bytes and the
        # commands using it stay ccache hits.
        command = [a for a in flags if a not in ("-fsyntax-only", CCACHE)]
        command += ["-Wno-pragma-system-header-outside-header", "-Xclang", "-fno-pch-timestamp",
                    "-x", "c++-header", header, "-o", built]
        builds[built] = (directory, command)
        for n in members:
            d, s, a = out[n]
            at = a.index("-fsyntax-only") + 1
            out[n] = (d, s, a[:at] + ["-include-pch", built] + a[at:])
    return out, builds


def build_pch(built, directory, args):
    """Builds a precompiled header into a new file and moves it over the old
    one only when its bytes changed, so an unchanged header keeps the time
    ccache saw. (failure text or None)"""
    fresh = built + ".new"
    args = args[:-1] + [fresh]
    r = subprocess.run(args, cwd=directory, capture_output=True, text=True, env=CCACHE_ENV)
    text = r.stdout + r.stderr
    if r.returncode != 0 or DIAGNOSTIC.search(text):
        return f"{args[-3]}:\n{text.strip()}"
    if os.path.exists(built) and filecmp.cmp(built, fresh, shallow=False):
        os.remove(fresh)
    else:
        os.replace(fresh, built)
    return None


def check(commands, jobs, pch_dir):
    """(failures as text, CPU seconds of the compiles). The headers go to
    pch_dir, a fixed place, so a compile's command stays the same from run
    to run (ccache's direct hits)."""
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    pch_dir = os.path.abspath(pch_dir)
    os.makedirs(pch_dir, exist_ok=True)

    runs, headers = with_headers(
        [(directory, source) + clang_args(args, source, pch_dir) for directory, source, args in commands], pch_dir)

    def one(run):
        directory, source, args = run
        r = subprocess.run(args, cwd=directory, capture_output=True, text=True, env=CCACHE_ENV)
        text = r.stdout + r.stderr
        if r.returncode != 0 or DIAGNOSTIC.search(text):
            return f"{source}:\n{text.strip()}"
        return None

    with ThreadPoolExecutor(max_workers=jobs) as pool:
        failures = [f for f in pool.map(lambda h: build_pch(h[0], *h[1]), headers.items()) if f]
        # A header that failed is reported once, not again by every source.
        if not failures:
            failures = [f for f in pool.map(one, runs) if f]
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    cpu = (after.ru_utime + after.ru_stime) - (before.ru_utime + before.ru_stime)
    return failures, cpu


VARARGS = """
#include <cstdarg>
namespace {
enum CheckKind { kOne = 1, kTwo = 2 };
}
int velmoClangCheckVarargs(CheckKind kind, ...);
int velmoClangCheckVarargs(CheckKind kind, ...) {
    va_list args;
    va_start(args, kind);
    const int value = va_arg(args, int);
    va_end(args);
    return value + static_cast<int>(kind);
}
"""


def self_test(build_dir):
    """A source of each kind: one compiled on its own and one of the
    bindings, which takes clang's precompiled header."""
    commands = own_commands(build_dir)
    problems = []
    for wanted in ("/engine/platform/linux/CurlLibrary.cpp", "/scripting/javascript/bindings/host/jsb_call.cpp"):
        target = command_of(commands, wanted)
        if target is None:
            problems.append(f"no compile command of {wanted} in {build_dir}")
            continue
        problems += self_test_one(*target)
    for p in problems:
        print("FAIL", p)
    if not problems:
        print("self-test: a reintroduced -Wvarargs fails the check, the clean copy passes, "
              "with and without the precompiled header")
    return 1 if problems else 0


def command_of(commands, wanted):
    """The compile command of the source whose path ends with `wanted`: its
    own, or that of the unity group holding it."""
    for c in commands:
        if c[1].endswith(wanted):
            return c
    for c in commands:
        if re.search(r"/Unity/unity_[^/]*$", c[1]):
            with open(os.path.join(c[0], c[1])) as f:
                if any(line.rstrip().endswith(wanted + '"') for line in f):
                    return c
    return None


def self_test_one(directory, source, args):
    problems = []
    with tempfile.TemporaryDirectory() as tmp:
        with open(source) as f:
            text = f.read()
        for name, extra, should_fail in (("clean", "", False), ("varargs", VARARGS, True)):
            # Outside the tree; the original's directory still resolves its
            # quoted includes.
            copy = os.path.join(tmp, f"{name}-{os.path.basename(source)}")
            with open(copy, "w") as f:
                f.write(text + extra)
            swapped = [copy if a == source else a for a in args] + ["-iquote", os.path.dirname(source)]
            failures, _ = check([(directory, copy, swapped)], 1, os.path.join(tmp, "pch"))
            failed = bool(failures)
            label = f"{os.path.basename(source)} {name}"
            if failed != should_fail:
                problems.append(f"{label}: {'failed' if failed else 'passed'}: {failures}")
            elif should_fail and "-Wvarargs" not in failures[0]:
                problems.append(f"{label}: failed, but not on -Wvarargs: {failures[0]}")
    return problems


def main(argv):
    if len(argv) >= 2 and argv[0] == "--self-test":
        return self_test(argv[1])
    if not argv:
        print(__doc__)
        return 2
    build_dir = argv[0]
    jobs = 2
    if len(argv) >= 3 and argv[1] == "-j":
        jobs = max(1, int(argv[2]))
    if shutil.which(CLANG) is None:
        print(f"FAIL {CLANG} is not installed (tools/install-deps.sh installs it)")
        return 1
    commands = own_commands(build_dir)
    if not commands:
        print("FAIL no compile command of our own code in", build_dir)
        return 1
    failures, cpu = check(commands, jobs, os.path.join(build_dir, "clang-check"))
    for f in failures:
        print("FAIL", f)
    print(f"clang syntax pass: {len(commands)} compile commands, {len(failures)} with a diagnostic, "
          f"{cpu:.0f} CPU seconds")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
