"""The check and its report: check and fail note a failure, printed at the
case's end as a "FAIL ..." line with exit code 1; skip ends a case early,
with SKIP_CODE, which ctest shows as Skipped. Each check and fail counts:
a case passes only when it made one, and its last line says how many it
made ("NAME: N checks made"). A case runs in a child process of its entry,
and each check, failure and skip is also written to the record the entry
reads once the child has gone (record_to, read_record): a case that ends
its process early (sys.exit, os._exit) is judged on what it had checked."""
import json
import os
import shutil
import threading

# The exit code of a skipped case: the generated ctest entries hold it as
# their SKIP_RETURN_CODE (automake's code for a test that did not run).
SKIP_CODE = 77

_failures = []
# The checks made so far (a peer's thread may check too).
_made = [0]
_lock = threading.Lock()
# The file descriptor of the record the case's entry reads, once set.
_record = [None]


class Skip(Exception):
    pass


def _write(entry):
    if _record[0] is not None:
        os.write(_record[0], (json.dumps(entry) + "\n").encode())


def _count(failure=None):
    with _lock:
        _made[0] += 1
        if failure is not None:
            _failures.append(failure)
        _write(["check"] if failure is None else ["fail", failure])


def check(cond, message):
    """Notes message as a failure when cond does not hold; cond. One check
    made."""
    _count(None if cond else message)
    return cond


def fail(message):
    """Notes message as a failure: one check made, which failed."""
    _count(message)


def record_to(fd):
    """From now on each check, failure and skip is also written to fd."""
    _record[0] = fd


def record_skip(reason):
    """Writes the skip that ended the case to the record."""
    with _lock:
        _write(["skip", reason])


def read_record(path):
    """What a record says, taken as this process's own: the checks and
    failures it noted are counted here, and the reason of the skip that
    ended the case (None when none did) is returned."""
    skipped = None
    with open(path, encoding="utf-8") as f:
        for line in f:
            try:
                kind, *text = json.loads(line)
            except ValueError:
                continue  # a line the child's end cut short
            if kind == "skip":
                skipped = text[0]
            else:
                _made[0] += 1
                if kind == "fail":
                    _failures.append(text[0])
    return skipped


def checks_made():
    """How many checks (check, fail) the case has made."""
    with _lock:
        return _made[0]


def failed():
    """Whether a failure has been noted."""
    return bool(_failures)


def skip(reason):
    """Ends the case here with the line "SKIP: reason": Skipped in ctest,
    and a fault of the test command, which installs every tool a case
    needs. A failure noted before still fails the case."""
    raise Skip(reason)


def verdict(name, skipped=None):
    """The case's verdict, printed (its SKIP line, its FAIL lines, how many
    checks it made) as the exit code: 1 when a failure was noted or no
    check was made, SKIP_CODE when it was skipped (the reason) and made no
    failure, else 0."""
    if skipped is None and not _failures and not checks_made():
        _failures.append(f"{name} made no check: a case passes only on what it checked")
    if skipped is not None:
        print(f"SKIP: {skipped}")
    for f in _failures:
        print("FAIL", f)
    made = checks_made()
    print(f"{name}: {made} check{'' if made == 1 else 's'} made")
    if _failures:
        return 1
    return SKIP_CODE if skipped is not None else 0


def skip_without_window_tools(*more):
    """Skips the case unless Xvfb, xdotool and the programs named in more
    are installed."""
    missing = [tool for tool in ("Xvfb", "xdotool") + more if not shutil.which(tool)]
    if missing:
        named = missing[0] if len(missing) == 1 else ", ".join(missing[:-1]) + " and " + missing[-1]
        skip(f"{named} {'is' if len(missing) == 1 else 'are'} not installed")
