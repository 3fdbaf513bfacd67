"""The test command's failure policy (tools/ctest_once.py) on a fake test tree.

Each case writes a CTestTestfile.cmake of small shell tests into a temporary
directory and runs the policy over it: a test that fails, one that passes
only on its second run, one whose output is the leak checker's tracer crash
(passing or not when run again), the crash text next to a failure of the
test's own, and tests that did not run (skipped by their exit code, or not
found).
"""

import os
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
POLICY = os.path.join(HERE, "ctest_once.py")

CRASH_TEXT = (
    "Tracer caught signal 11: addr=0x0 pc=0x7f0000000000 sp=0x7f0000001000\n"
    "==4242==LeakSanitizer has encountered a fatal error.\n"
    "==4242==HINT: For debugging, try setting environment variable LSAN_OPTIONS=verbosity=1:log_threads=1\n"
)


def shell_test(name, script, properties=""):
    test = f'add_test({name} "/bin/sh" "-c" "{script}")\n'
    return test + (f"set_tests_properties({name} PROPERTIES {properties})\n" if properties else "")


def skipping(name, reason):
    """A test that says why it skips and exits with its SKIP_RETURN_CODE, as
    a client case does."""
    return (name, f"echo SKIP: {reason}; exit 77", "SKIP_RETURN_CODE 77")


def fails_first_time(marker, first_output):
    """A script that prints first_output and fails on its first run, then passes."""
    return (
        f"if [ -e {marker} ]; then echo second run; exit 0; fi; "
        f"touch {marker}; printf '%s' '{first_output}'; exit 1"
    )


class CtestOnceTest(unittest.TestCase):
    def run_policy(self, tests):
        with tempfile.TemporaryDirectory() as tree:
            body = "".join(shell_test(name, script.replace("@", tree), *more) for name, script, *more in tests)
            with open(os.path.join(tree, "CTestTestfile.cmake"), "w") as f:
                f.write(body)
            run = subprocess.run(
                [sys.executable, POLICY, tree], stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True
            )
            return run.returncode, run.stdout

    def test_outcomes(self):
        crash = CRASH_TEXT.replace("\n", "\\n")
        cases = [
            ("all pass", [("ok.a", "exit 0"), ("ok.b", "echo fine")], 0, [], [], []),
            ("a failure fails the run", [("ok.a", "exit 0"), ("bad.b", "echo broken; exit 1")], 1, ["bad.b"], [], []),
            ("passing only on a retry fails", [("flaky.a", fails_first_time("@/flaky", "boom"))], 1, ["flaky.a"], [],
             []),
            (
                "the tracer crash passing when run again is reported",
                [("ok.a", "exit 0"), ("gl.crash", fails_first_time("@/crash", crash))],
                0,
                [],
                ["gl.crash"],
                [],
            ),
            (
                "the tracer crash every time fails",
                [("gl.crash", f"printf '{crash}'; exit 1")],
                1,
                ["gl.crash"],
                [],
                [],
            ),
            (
                "the crash text beside a test failure fails without a rerun",
                [("gl.fail", fails_first_time("@/both", "[  FAILED  ] Suite.Case\\n" + crash))],
                1,
                ["gl.fail"],
                [],
                [],
            ),
            (
                "the crash text beside a sanitizer report fails",
                [("gl.asan", fails_first_time("@/asan", "==1==ERROR: AddressSanitizer: heap-use-after-free\\n" + crash))],
                1,
                ["gl.asan"],
                [],
                [],
            ),
            (
                "a skip fails the run, named with its reason, though ctest passes it",
                [("ok.a", "exit 0"), skipping("window.b", "xdotool is not installed")],
                1,
                [],
                [],
                [("window.b", "xdotool is not installed")],
            ),
            (
                "a skip and a failure are both named",
                [skipping("window.b", "Xvfb is not installed"), ("bad.c", "exit 1")],
                1,
                ["bad.c"],
                [],
                [("window.b", "Xvfb is not installed")],
            ),
            (
                "a test whose program is missing is named as not run",
                [("ok.a", "exit 0"), ("gone.b", "exit 0", "REQUIRED_FILES @/no-such-file")],
                1,
                [],
                [],
                [("gone.b", "Required Files Missing")],
            ),
        ]
        for title, tests, code, failed, known, skipped in cases:
            with self.subTest(title):
                got, out = self.run_policy(tests)
                self.assertEqual(got, code, out)
                for name in failed:
                    self.assertIn(f"failed: {name}", out)
                for name in known:
                    self.assertIn(f"known leak-checker crash at exit: {name}", out)
                if not known:
                    self.assertNotIn("known leak-checker crash at exit", out)
                if "without a rerun" in title:
                    self.assertNotIn("running it once more", out)
                for name, reason in skipped:
                    self.assertIn(f"skipped: {name}: {reason}", out)
                if not skipped:
                    self.assertNotIn("skipped:", out)


if __name__ == "__main__":
    unittest.main()
