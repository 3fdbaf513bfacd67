"""The harness's own checks: every script's cases against the client.* entries
ctest lists (check_ctest, harness.client_cases), and scratch scripts'
cases listed and run by ctest through the CMake module as they change
(self_test, harness.self_test)."""
import argparse
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ElementTree

from .cases import INPUTS
from .places import SOURCE
from .report import SKIP_CODE, _failures, check, fail


# The harness (this package) and the scripts beside it.
PACKAGE = os.path.dirname(os.path.abspath(__file__))
HERE = os.path.dirname(PACKAGE)
MODULE = os.path.join(SOURCE, "cmake", "VelmoClientCases.cmake")


def case_scripts(directory=HERE):
    """The scripts of directory whose cases ctest runs (every *.py there: the
    harness is a package beside them)."""
    return sorted(f for f in os.listdir(directory) if f.endswith(".py"))


def listed_cases(path):
    """What `path --list-cases` prints: the script's cases, by name."""
    r = subprocess.run([sys.executable, path, "--list-cases"], capture_output=True, text=True, timeout=60)
    if r.returncode != 0:
        fail(f"{path} --list-cases: exit {r.returncode}: {r.stderr[-1500:]}")
        return {}
    return {c["name"]: c for c in json.loads(r.stdout)["cases"]}


def ctest_entries(ctest, tree):
    """The entries ctest lists in tree, by name: (command, properties)."""
    r = subprocess.run([ctest, "--show-only=json-v1"], cwd=tree, capture_output=True, text=True, timeout=300)
    if r.returncode != 0:
        fail(f"ctest --show-only in {tree}: exit {r.returncode}: {r.stderr[-1500:]}")
        return {}
    return {t["name"]: (t.get("command", []), {p["name"]: p["value"] for p in t.get("properties", [])})
            for t in json.loads(r.stdout)["tests"]}


def held_by_ctest(cases, entries, script, working_dir):
    """Checks each of a script's listed cases against ctest's entry of its
    name: the script runs the case, with an option for nothing it does not
    need, and the time-out, labels, RUN_SERIAL and directory it lists, and
    the harness's code of a skipped case as its SKIP_RETURN_CODE."""
    for name, case in cases.items():
        if not check(name in entries, f"{name} ({script}) is no ctest entry"):
            continue
        command, properties = entries[name]
        check(len(command) >= 3 and command[1] == script and command[-1] == case["case"],
              f"{name}: ctest runs {command}, not {script} ... {case['case']}")
        options = dict(zip(command[2:-1:2], command[3:-1:2]))
        given = {n for n, o in INPUTS.items() if o in options}
        check(set(options) <= set(INPUTS.values()) and given <= set(case["needs"]),
              f"{name}: options {options} beyond what it needs, {case['needs']}")
        check("velmo" not in case["needs"] or "--velmo" in options, f"{name}: no --velmo in {command}")
        check(properties.get("TIMEOUT") == case["timeout"],
              f"{name}: ctest's time-out {properties.get('TIMEOUT')}, the script's {case['timeout']}")
        check(sorted(properties.get("LABELS", [])) == sorted(case["labels"]),
              f"{name}: ctest's labels {properties.get('LABELS')}, the script's {case['labels']}")
        check(bool(properties.get("RUN_SERIAL")) == case["serial"],
              f"{name}: RUN_SERIAL {properties.get('RUN_SERIAL')}, the script's serial {case['serial']}")
        check(properties.get("WORKING_DIRECTORY") == working_dir,
              f"{name}: runs in {properties.get('WORKING_DIRECTORY')}, not {working_dir}")
        check(properties.get("SKIP_RETURN_CODE") == SKIP_CODE,
              f"{name}: SKIP_RETURN_CODE {properties.get('SKIP_RETURN_CODE')}, the harness's {SKIP_CODE}: a skip "
              f"would show as passed or failed")


def check_ctest(ctest, tree):
    """Every script's cases are the client.* entries of tree, and nothing
    else is."""
    entries = ctest_entries(ctest, tree)
    working_dir = os.path.join(os.path.abspath(tree), "tests", "render")
    all_cases = {}
    for script in case_scripts():
        path = os.path.join(HERE, script)
        cases = listed_cases(path)
        check(cases, f"{script} lists no case")
        held_by_ctest(cases, entries, path, working_dir)
        all_cases.update(cases)
    stray = sorted(n for n in entries if n.startswith("client.") and n not in all_cases)
    check(not stray, f"client.* entries of no script's case: {stray}")
    print(f"{len(all_cases)} cases of {len(case_scripts())} scripts; ctest lists "
          f"{sum(n.startswith('client.') for n in entries)} client.* entries of {len(entries)}")


# The scratch scripts of the self-test: each case marks that it ran, and
# checks that --velmo reached it.
SCRATCH_HEAD = """import os
import sys
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from client_support import Cases, build, check  # noqa: E402

CASES = Cases("client.scratch-")


def mark(tmp, name):
    check(build.velmo == "/velmo/of/the/test", f"--velmo {build.velmo}")
    open(os.path.join(os.environ["SCRATCH_MARKS"], name), "w").close()
"""
SCRATCH_MAIN = """

if __name__ == "__main__":
    CASES.main()
"""
SCRATCH_FAILING = """
@CASES.case("three")
def three(tmp):
    check(False, "three fails on purpose")
"""
# Cases of the scratch script and their verdicts: (case, its body, ctest's
# verdict, a line it prints). A case passes only on a check it made, and a
# skip is ctest's Skipped, never Passed, and hides no failure.
VERDICTS = [
    ("nothing", 'open(os.path.join(os.environ["SCRATCH_MARKS"], "nothing"), "w").close()', "Failed",
     "FAIL client.scratch-nothing made no check: a case passes only on what it checked"),
    ("skipped", 'skip("the window tools are not installed")', "Skipped",
     "SKIP: the window tools are not installed"),
    ("failed-then-skipped", 'check(False, "noted before the skip")\n    skip("too late")', "Failed",
     "FAIL noted before the skip"),
    ("checked", 'check(True, "holds")\n    check(1 + 1 == 2, "adds")', "Passed",
     "client.scratch-checked: 2 checks made"),
    # Ending the process before any check: as a case that checked nothing,
    # though no handler of the case's process sees os._exit.
    ("exits", "sys.exit(0)", "Failed", "FAIL client.scratch-exits made no check: a case passes only on what it checked"),
    ("exits-at-once", "os._exit(0)", "Failed",
     "FAIL client.scratch-exits-at-once made no check: a case passes only on what it checked"),
    ("failed-then-exits-at-once", 'check(False, "noted before the exit")\n    os._exit(0)', "Failed",
     "FAIL noted before the exit"),
]
POLICY = os.path.join(SOURCE, "tools", "ctest_once.py")


def verdict_cases():
    """The scratch script's cases of VERDICTS."""
    return "\nfrom client_support import skip  # noqa: E402\n" + "".join(
        f'\n\n@CASES.case("{case}")\ndef verdict_{n}(tmp):\n    {body}\n'
        for n, (case, body, _, _) in enumerate(VERDICTS))


def ctest_verdicts(ctest, tree, env):
    """ctest run in tree: its exit code and output, and each entry's verdict
    as ctest shows it (Passed, Failed, Skipped) with what the entry
    printed."""
    junit = os.path.join(tree, "verdicts.xml")
    r = subprocess.run([ctest, "--output-junit", junit], cwd=tree, env=env, capture_output=True, text=True,
                       timeout=300)
    output = r.stdout + r.stderr
    shown = dict(re.findall(r"Test +#\d+: (\S+) \.+\s*\**(\w+)", output))
    printed = {}
    if os.path.exists(junit):
        for entry in ElementTree.parse(junit).getroot().iter("testcase"):
            out = entry.find("system-out")
            printed[entry.get("name")] = out.text or "" if out is not None else ""
    return r.returncode, output, {name: (shown[name], printed.get(name, "")) for name in shown}


def self_test(ctest):
    """The CMake module and ctest over scratch scripts: what a script lists
    is what ctest holds and runs, as the scripts change."""
    with tempfile.TemporaryDirectory(prefix="velmo-harness-") as tmp:
        src, tree, marks = (os.path.join(tmp, d) for d in ("src", "build", "marks"))
        for d in (src, tree, marks):
            os.mkdir(d)
        shutil.copytree(PACKAGE, os.path.join(src, os.path.basename(PACKAGE)),
                        ignore=shutil.ignore_patterns("__pycache__"))
        ctest_file = os.path.join(tree, "client_cases.cmake")
        include = os.path.join(tree, "client_cases_include.cmake")
        with open(include, "w") as f:
            for name, value in [("PYTHON", sys.executable), ("DIR", src), ("CTEST_FILE", ctest_file),
                                ("WORKING_DIR", tree), ("INPUT_velmo", "/velmo/of/the/test"),
                                ("INPUT_websocket_python", "")]:
                f.write(f"set(VELMO_CASES_{name} [==[{value}]==])\n")
            f.write(f"include([==[{MODULE}]==])\n")
        with open(os.path.join(tree, "CTestTestfile.cmake"), "w") as f:
            f.write(f"include([==[{include}]==])\n")
        env = dict(os.environ, SCRATCH_MARKS=marks)
        script = os.path.join(src, "scratch_run.py")

        def write(path, body):
            with open(path, "w") as f:
                f.write(SCRATCH_HEAD + body + SCRATCH_MAIN)

        def run():
            for mark in os.listdir(marks):
                os.remove(os.path.join(marks, mark))
            r = subprocess.run([ctest, "--output-on-failure"], cwd=tree, env=env, capture_output=True, text=True,
                               timeout=300)
            return r.returncode, r.stdout + r.stderr, sorted(os.listdir(marks))

        # One case: listed with its properties, and run.
        cases = 'CASES.add("one", mark, "one", timeout=77)\n'
        write(script, cases)
        entries = ctest_entries(ctest, tree)
        check(sorted(entries) == ["client.scratch-one"], f"one case: ctest lists {sorted(entries)}")
        held_by_ctest(listed_cases(script), entries, script, tree)
        code, output, ran = run()
        check(code == 0 and ran == ["one"], f"one case: ctest exit {code}, ran {ran}: {output[-1500:]}")
        # Listed once: no script changed, no listing again.
        listing = os.stat(ctest_file).st_mtime_ns
        ctest_entries(ctest, tree)
        check(os.stat(ctest_file).st_mtime_ns == listing, "the cases were listed again though no script changed")
        # A module of the harness newer than the list: listed again, since
        # every listing runs through it.
        module = os.path.join(src, os.path.basename(PACKAGE), "report.py")
        later = os.stat(ctest_file).st_mtime + 10
        os.utime(module, (later, later))
        ctest_entries(ctest, tree)
        check(os.stat(ctest_file).st_mtime_ns != listing, "a module of the harness changed: the cases were not "
                                                          "listed again")

        # A case added to the script alone: listed and run, serial as it says.
        cases += 'CASES.add("two", mark, "two", timeout=33, serial=True)\n'
        write(script, cases)
        entries = ctest_entries(ctest, tree)
        check(sorted(entries) == ["client.scratch-one", "client.scratch-two"],
              f"a case added: ctest lists {sorted(entries)}")
        held_by_ctest(listed_cases(script), entries, script, tree)
        code, output, ran = run()
        check(code == 0 and ran == ["one", "two"], f"a case added: ctest exit {code}, ran {ran}: {output[-1500:]}")

        # A failing case fails under ctest with its FAIL line.
        write(script, cases + SCRATCH_FAILING)
        code, output, ran = run()
        check(code != 0 and "FAIL three fails on purpose" in output and ran == ["one", "two"],
              f"a failing case: ctest exit {code}, ran {ran}: {output[-1500:]}")
        write(script, cases)

        # Verdicts: a case that checks nothing fails, a skip is Skipped (and
        # a failure noted before it fails the case), a case that checked
        # passes; each says how many checks it made.
        write(script, cases + verdict_cases())
        code, output, verdicts = ctest_verdicts(ctest, tree, env)
        check(code != 0, f"verdicts: ctest exit {code}: {output[-1500:]}")
        for case, _, wanted, line in VERDICTS:
            name = "client.scratch-" + case
            shown, printed = verdicts.get(name, (None, ""))
            check(shown == wanted and line in printed.splitlines(),
                  f"{name}: {shown} (not {wanted}), printing {printed[-800:]!r} (not {line!r})")
            check(re.search(r"^" + re.escape(name) + r": \d+ checks? made$", printed, re.M),
                  f"{name} did not say how many checks it made: {printed[-800:]!r}")
        # The test command's summary: a skip fails it, named, as a failure
        # does, though ctest passes a run that only skipped.
        policy_env = dict(env, PATH=os.path.dirname(os.path.abspath(ctest)) + os.pathsep + env.get("PATH", ""))
        for run_only, failed, skipped in [("^client.scratch-(checked|skipped)$", [], ["skipped"]),
                                          ("^client.scratch-", ["nothing", "failed-then-skipped", "exits",
                                                                "exits-at-once", "failed-then-exits-at-once"],
                                           ["skipped"])]:
            policy = subprocess.run([sys.executable, POLICY, tree, "-R", run_only], env=policy_env,
                                    capture_output=True, text=True, timeout=300)
            said = policy.stdout + policy.stderr
            lines = said.splitlines()
            check(policy.returncode == 1 and
                  all(any(l.startswith(f"skipped: client.scratch-{c}") for l in lines) for c in skipped) and
                  all(f"failed: client.scratch-{c}" in lines for c in failed),
                  f"the test command over {run_only}: exit {policy.returncode}, naming {skipped} skipped and "
                  f"{failed} failed? {said[-1500:]}")
        write(script, cases)

        # A script that registers no case, one that cannot be imported, and
        # a case of a name already taken: each an entry that fails.
        others = {"empty_run.py": SCRATCH_HEAD + SCRATCH_MAIN, "broken_run.py": "import no_such_module_here\n",
                  "twice_run.py": SCRATCH_HEAD + 'CASES.add("one", mark, "again")\n' + SCRATCH_MAIN}
        for name, body in others.items():
            with open(os.path.join(src, name), "w") as f:
                f.write(body)
        entries = ctest_entries(ctest, tree)
        failing = ["client.list-cases.broken_run", "client.list-cases.duplicates", "client.list-cases.empty_run"]
        check(sorted(entries) == failing + ["client.scratch-one", "client.scratch-two"],
              f"broken scripts: ctest lists {sorted(entries)}")
        code, output, ran = run()
        check(code != 0, f"broken scripts: ctest exit {code}")
        for name in failing:
            check(re.search(re.escape(name) + r" \.+\**Failed", output), f"{name} did not fail: {output[-2500:]}")

        # Scripts gone, their entries are gone.
        for name in others:
            os.remove(os.path.join(src, name))
        entries = ctest_entries(ctest, tree)
        check(sorted(entries) == ["client.scratch-one", "client.scratch-two"],
              f"scripts removed: ctest lists {sorted(entries)}")
    print("the scratch scripts' cases were listed and run as they changed")


def harness_main():
    parser = argparse.ArgumentParser(description="The harness's own checks.")
    parser.add_argument("--check-ctest", nargs=2, metavar=("CTEST", "BUILD_TREE"),
                        help="every script's cases against the client.* entries ctest lists in BUILD_TREE")
    parser.add_argument("--self-test", metavar="CTEST", help="scratch scripts' cases registered and run by ctest")
    args = parser.parse_args()
    if args.check_ctest:
        check_ctest(*args.check_ctest)
    elif args.self_test:
        self_test(args.self_test)
    else:
        parser.error("the cases are the other scripts'; this one has --check-ctest and --self-test")
    for f in _failures:
        print("FAIL", f)
    sys.exit(1 if _failures else 0)


if __name__ == "__main__":
    harness_main()
