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

    tools/ctest_once.py BUILD_DIR [ctest arguments...]

The exit code is 0 when every test passed (or was such a crash that passed
when run again), 1 otherwise.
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


def run_ctest(build_dir, args):
    """Runs ctest with args; gives its exit code and {test name: output} of the failed tests."""
    with tempfile.TemporaryDirectory() as scratch:
        junit = os.path.join(scratch, "results.xml")
        command = ["ctest", "--test-dir", build_dir, "--output-junit", junit] + OUTPUT_ARGS + args
        code = subprocess.call(command)
        failed = {}
        if os.path.exists(junit):
            for case in ElementTree.parse(junit).getroot().iter("testcase"):
                if case.get("status") == "fail":
                    out = case.find("system-out")
                    failed[case.get("name")] = out.text if out is not None and out.text else ""
        return code, failed


def main(argv):
    if len(argv) < 2:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    build_dir, args = argv[1], argv[2:]
    code, failed = run_ctest(build_dir, args)
    if code == 0:
        return 0
    if not failed:
        print("ctest failed without a failed test in its report", file=sys.stderr)
        return 1
    real = [name for name, output in failed.items() if not is_known_crash(output)]
    known = []
    for name in sorted(set(failed) - set(real)):
        print(f"{name}: the leak checker's tracer crashed at exit; running it once more")
        again, _ = run_ctest(build_dir, ["--output-on-failure", "-R", "^" + re.escape(name) + "$"])
        (known if again == 0 else real).append(name)
    for name in known:
        print(f"{KNOWN_CRASH}: {name}")
    for name in sorted(real):
        print(f"failed: {name}")
    return 1 if real else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
