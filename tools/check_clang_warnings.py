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
ignored (a gcc-only suppression has no clang meaning), gcc's --param
options are left out, and the bindings' precompiled header, which clang cannot read, is included as the header text
it wraps. Prints the commands checked and the CPU seconds spent.

    check_clang_warnings.py BUILD_DIR [-j JOBS]
    check_clang_warnings.py --self-test BUILD_DIR

--self-test shows the check failing: a copy of a real source of ours, with
va_start on an enum parameter added (clang's -Wvarargs), is refused under
that source's own compile command, and the copy without it passes.
"""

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


def clang_args(args, pch_dir):
    """The syntax-only clang command of a gcc compile command, through
    ccache where it is installed (a warning is kept with the cached result
    and shown again on a hit; a failed compile is never cached)."""
    out = ([CCACHE] if CCACHE else []) + [CLANG, "-fsyntax-only", "-Wno-unknown-warning-option", "-Werror"]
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
            out += ["-include", readable_pch(args[i + 1], pch_dir)]
            i += 2
            continue
        out.append(a)
        i += 1
    return out


def readable_pch(header, pch_dir):
    """A copy of CMake's precompiled-header wrapper with no gcc .gch beside it."""
    name = re.sub(r"[^A-Za-z0-9_.]", "_", header)
    copy = os.path.join(pch_dir, name)
    with open(header) as f:
        text = f.read()
    if not os.path.exists(copy) or open(copy).read() != text:
        with open(copy, "w") as f:
            f.write(text)
    return copy


def check(commands, jobs, pch_dir):
    """(failures as text, CPU seconds of the compiles). The header copies go
    to pch_dir, a fixed place, so a compile's command stays the same from
    run to run (ccache's direct hits)."""
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    pch_dir = os.path.abspath(pch_dir)
    os.makedirs(pch_dir, exist_ok=True)

    # Made before the compiles start: the header copies are written here.
    runs = [(directory, source, clang_args(args, pch_dir)) for directory, source, args in commands]

    def one(run):
        directory, source, args = run
        r = subprocess.run(args, cwd=directory, capture_output=True, text=True)
        text = r.stdout + r.stderr
        if r.returncode != 0 or DIAGNOSTIC.search(text):
            return f"{source}:\n{text.strip()}"
        return None

    with ThreadPoolExecutor(max_workers=jobs) as pool:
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
    commands = own_commands(build_dir)
    target = next((c for c in commands if c[1].endswith("/engine/platform/linux/CurlLibrary.cpp")), None)
    if target is None:
        print("self-test: no compile command of CurlLibrary.cpp in", build_dir)
        return 1
    directory, source, args = target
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
            if failed != should_fail:
                problems.append(f"{name}: {'failed' if failed else 'passed'}: {failures}")
            elif should_fail and "-Wvarargs" not in failures[0]:
                problems.append(f"{name}: failed, but not on -Wvarargs: {failures[0]}")
    for p in problems:
        print("FAIL", p)
    if not problems:
        print("self-test: a reintroduced -Wvarargs fails the check, the clean copy passes")
    return 1 if problems else 0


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
