"""The check and its report: check and fail note a failure, printed at the
case's end as a "FAIL ..." line with exit code 1; skip ends a case early,
with SKIP_CODE, which ctest shows as Skipped. Each check and fail counts:
a case passes only when it made one, and its last line says how many it
made ("NAME: N checks made")."""
import shutil
import threading

# The exit code of a skipped case: the generated ctest entries hold it as
# their SKIP_RETURN_CODE (automake's code for a test that did not run).
SKIP_CODE = 77

_failures = []
# The checks made so far (a peer's thread may check too).
_made = [0]
_lock = threading.Lock()


class Skip(Exception):
    pass


def _count():
    with _lock:
        _made[0] += 1


def check(cond, message):
    """Notes message as a failure when cond does not hold; cond. One check
    made."""
    _count()
    if not cond:
        _failures.append(message)
    return cond


def fail(message):
    """Notes message as a failure: one check made, which failed."""
    _count()
    _failures.append(message)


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
