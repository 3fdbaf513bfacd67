#!/usr/bin/env python3
"""Runs a test tree's ctest once and fails on every failed test.

A test that passes only when run again is a fault, so nothing is retried,
with one exception: the leak checker's tracer can crash while the GL
driver's worker threads exit, after the test itself has passed. Its output
then ends with the tracer's signal line and the leak checker's fatal-error
line, and carries no other failure (no test-framework failure, no sanitizer
report). Such a test, and only such a test, is run once more on its own; when
that run passes it is reported by name as a "known leak-checker crash at
exit" and does not fail the run. Anything else that failed fails the run.

A test that did not run (ctest's Skipped: a client case that found a tool
missing; or Not Run) fails the run too, named with its reason: the test
command installs every tool the tests need, so a skip there is a fault of
the set-up, not a pass.

    tools/ctest_once.py BUILD_DIR [ctest arguments...]

The exit code is 0 when every test ran and passed (or was such a crash that
passed when run again), 1 otherwise.
"""

import os
import re
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ElementTree

# What the leak checker prints when its tracer crashes: both lines must be
# there.
TRACER_CRASH = re.compile(r"Tracer caught signal \d+")
LEAK_CHECKER_FATAL = re.compile(r"LeakSanitizer has encountered a fatal error")

# Any of these means the test failed on its own account.
REAL_FAILURE = [
    re.compile(p, re.MULTILINE)
    for p in (
        r"\[  FAILED  \]",  # GoogleTest
        r"^\d+ passed, [1-9]\d* failed",  # the script test runner
        r"ERROR: (Address|Leak|Thread|Memory)Sanitizer",
        r"WARNING: ThreadSanitizer",
        r"runtime error:",  # UndefinedBehaviorSanitizer
        r"detected memory leaks",
        r"Traceback \(most recent call last\)",  # Python tests
    )
]

KNOWN_CRASH = "known leak-checker crash at exit"

# Failed tests keep their whole output in the report, so the classification
# sees the end of it.
OUTPUT_ARGS = ["--test-output-size-failed", str(8 << 20), "--test-output-truncation", "middle"]


def is_known_crash(output):
    """True when output shows the tracer crash and no failure of the test's own."""
    if not (TRACER_CRASH.search(output) and LEAK_CHECKER_FATAL.search(output)):
        return False
    return not any(p.search(output) for p in REAL_FAILURE)


def not_run_reason(case):
    """The reason ctest gives for a test it did not run: the last "SKIP: ..."
    line the test printed (a client case's), or ctest's own."""
    out = case.find("system-out")
    said = [line[len("SKIP: "):] for line in (out.text or "" if out is not None else "").splitlines()
            if line.startswith("SKIP: ")]
    skipped = case.find("skipped")
    return said[-1] if said else skipped.get("message", "") if skipped is not None else ""


def run_ctest(build_dir, args):
    """Runs ctest with args; gives its exit code, {test name: output} of the
    failed tests and {test name: reason} of those it did not run."""
    with tempfile.TemporaryDirectory() as scratch:
        junit = os.path.join(scratch, "results.xml")
        command = ["ctest", "--test-dir", build_dir, "--output-junit", junit] + OUTPUT_ARGS + args
        code = subprocess.call(command)
        failed, not_run = {}, {}
        if os.path.exists(junit):
            for case in ElementTree.parse(junit).getroot().iter("testcase"):
                if case.get("status") == "fail":
                    out = case.find("system-out")
                    failed[case.get("name")] = out.text if out is not None and out.text else ""
                elif case.get("status") == "notrun":
                    not_run[case.get("name")] = not_run_reason(case)
        return code, failed, not_run


def main(argv):
    if len(argv) < 2:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    build_dir, args = argv[1], argv[2:]
    code, failed, not_run = run_ctest(build_dir, args)
    if code == 0 and not not_run:
        return 0
    if not failed and not not_run:
        print("ctest failed without a failed test in its report", file=sys.stderr)
        return 1
    real = [name for name, output in failed.items() if not is_known_crash(output)]
    known = []
    for name in sorted(set(failed) - set(real)):
        print(f"{name}: the leak checker's tracer crashed at exit; running it once more")
        again, _, _ = run_ctest(build_dir, ["--output-on-failure", "-R", "^" + re.escape(name) + "$"])
        (known if again == 0 else real).append(name)
    for name in known:
        print(f"{KNOWN_CRASH}: {name}")
    for name, why in sorted(not_run.items()):
        print(f"skipped: {name}: {why}")
    if not_run:
        print(f"{len(not_run)} tests did not run: the test command installs every tool they need "
              "(tools/install-deps.sh all), so a skip is a fault of the set-up")
    for name in sorted(real):
        print(f"failed: {name}")
    return 1 if real or not_run else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
