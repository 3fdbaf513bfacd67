"""The cases of a script and their registration: Cases (add, case, main, the
command line a ctest entry runs), what a case may need of the build
(INPUTS) and what the command line gave of it (build)."""
import argparse
import ctypes
import json
import os
import signal
import sys
import tempfile
import traceback

from .report import SKIP_CODE, Skip, _failures, read_record, record_skip, record_to, verdict


# What a case may need of the build, by the option that gives it.
INPUTS = {"velmo": "--velmo", "script_runner": "--script-runner", "websocket_python": "--websocket-python",
          "cmake": "--cmake", "build_tree": "--build-tree"}


class Build:
    """What the command line gave of the build (None where it gave nothing)."""

    def __init__(self):
        for name in INPUTS:
            setattr(self, name, None)


build = Build()


class Case:
    def __init__(self, name, case, function, bound, timeout, serial, needs, labels):
        self.name, self.case, self.function, self.bound = name, case, function, bound
        self.timeout, self.serial, self.needs, self.labels = timeout, serial, list(needs), list(labels)

    def listing(self):
        return {"name": self.name, "case": self.case, "timeout": self.timeout, "serial": self.serial,
                "needs": self.needs, "labels": self.labels}


class Cases:
    """The cases of one script; prefix begins each one's ctest name."""

    def __init__(self, prefix):
        self.prefix = prefix
        self.cases = {}

    def add(self, case, function, *bound, timeout=120, serial=False, needs=("velmo",), labels=("render", "client")):
        """Registers function(tmp, *bound) as the case named case."""
        if case in self.cases:
            raise ValueError(f"the case {case} is registered twice")
        unknown = [n for n in needs if n not in INPUTS]
        if unknown:
            raise ValueError(f"the case {case} needs {unknown}, which no option gives (there are {list(INPUTS)})")
        self.cases[case] = Case(self.prefix + case, case, function, bound, timeout, serial, needs, labels)

    def case(self, case, **properties):
        """A decorator: add() of the function it decorates."""
        def register(function):
            self.add(case, function, **properties)
            return function
        return register

    def main(self, argv=None):
        parser = argparse.ArgumentParser(description=(sys.modules["__main__"].__doc__ or "").split("\n")[0])
        parser.add_argument("--list-cases", action="store_true", help="print the cases as JSON (for ctest)")
        for name, option in INPUTS.items():
            parser.add_argument(option, dest=name)
        parser.add_argument("case", nargs="?", help="one of --list-cases")
        parser.add_argument("words", nargs="*", help="given to the case (a table's rows by name)")
        args = parser.parse_args(argv)
        if args.list_cases:
            if not self.cases:
                sys.exit(f"{sys.argv[0]} registers no case: a script of tests/render/ runs only through its cases")
            print(json.dumps({"cases": [c.listing() for c in self.cases.values()], "skip_return_code": SKIP_CODE},
                             indent=1))
            return
        case = self.cases.get(args.case)
        if case is None:
            print(f"FAIL unknown case {args.case}; the cases are {', '.join(self.cases)}")
            sys.exit(1)
        missing = [INPUTS[n] for n in case.needs if n != "websocket_python" and not getattr(args, n)]
        if missing:
            parser.error(f"the case {case.case} needs {' '.join(missing)}")
        for name in INPUTS:
            setattr(build, name, getattr(args, name))
        sys.exit(run_apart(case, args.words))


# PR_SET_PDEATHSIG of prctl(2): the signal a child gets when its parent ends.
PR_SET_PDEATHSIG = 1


def run_apart(case, words):
    """Runs the case in a child process and gives the verdict on what it
    checked, from the record its checks wrote: however the child ends
    (sys.exit or os._exit included, which no handler of its own sees), a
    case that made no check fails, and so does one that ended with another
    exit status than 0 or by a signal."""
    fd, record = tempfile.mkstemp(prefix="velmo-verdict-")
    try:
        with tempfile.TemporaryDirectory(prefix="velmo-" + case.case + "-", ignore_cleanup_errors=True) as tmp:
            sys.stdout.flush()
            sys.stderr.flush()
            parent = os.getpid()
            child = os.fork()
            if child == 0:
                run_child(case, words, tmp, fd, parent)
            os.close(fd)
            _, status = os.waitpid(child, 0)
        skipped = read_record(record)
    finally:
        os.remove(record)
    if os.WIFSIGNALED(status):
        _failures.append(f"{case.name} was ended by signal {signal.Signals(os.WTERMSIG(status)).name}")
    elif os.waitstatus_to_exitcode(status) != 0:
        _failures.append(f"{case.name} ended with exit code {os.waitstatus_to_exitcode(status)}")
    return verdict(case.name, skipped)


def run_child(case, words, tmp, fd, parent):
    """The case's child: runs it, noting what it checks in the record, and
    ends with the exit status the case's end gives, never returning into
    the entry's own frames."""
    status = 1
    try:
        # A child the entry's end would leave running ends with it.
        ctypes.CDLL(None, use_errno=True).prctl(PR_SET_PDEATHSIG, signal.SIGTERM)
        if os.getppid() != parent:
            os._exit(1)
        record_to(fd)
        try:
            case.function(tmp, *case.bound, *words)
        except Skip as why:
            record_skip(str(why))
        status = 0
    except SystemExit as end:
        status = end.code if isinstance(end.code, int) else 0 if end.code is None else 1
        if not isinstance(end.code, (int, type(None))):
            print(end.code, file=sys.stderr)
    except BaseException:
        traceback.print_exc()
    finally:
        sys.stdout.flush()
        sys.stderr.flush()
        os._exit(status & 0xFF)
