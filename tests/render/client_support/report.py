"""The check and its report: check and fail note a failure, printed at the
case's end as a "FAIL ..." line with exit code 1; skip ends a case early."""
import shutil


_failures = []


class Skip(Exception):
    pass


def check(cond, message):
    """Notes message as a failure when cond does not hold; cond."""
    if not cond:
        _failures.append(message)
    return cond


def fail(message):
    _failures.append(message)


def failed():
    """Whether a failure has been noted."""
    return bool(_failures)


def skip(reason):
    """Ends the case here, passing, with the line "SKIP: reason"."""
    raise Skip(reason)


def skip_without_window_tools(*more):
    """Skips the case unless Xvfb, xdotool and the programs named in more
    are installed."""
    missing = [tool for tool in ("Xvfb", "xdotool") + more if not shutil.which(tool)]
    if missing:
        named = missing[0] if len(missing) == 1 else ", ".join(missing[:-1]) + " and " + missing[-1]
        skip(f"{named} {'is' if len(missing) == 1 else 'are'} not installed")
