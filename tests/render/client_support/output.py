"""What a run prints: its failure lines, and the lines a run must print once,
keep or leave out."""
import re

from .places import SOURCE
from .report import check

# What counts as a failure line in what a run prints: the lines of a file
# that is not there or an image that is not read ("Get data from file(...)
# failed!", ">>>>>>>>>>>>>>> CCIMAGE FAILED: ...", "... the file cannot be
# read"), a frame not in the cache ("no frame ..."), and any other line
# saying something failed, cannot be done, is missing or is an error.
FAILURE_LINE = re.compile(r"fail|cannot|can't|couldn't|no frame|not found|missing|error|refused|unsupported",
                          re.IGNORECASE)
# Lines every start prints for a failure that is expected here, not a fault:
# the push registration fails (there is no push service) with its one line.
EXPECTED_FAILURES = ("Engine: Register Remote Notifications error:{",)


def failure_lines(output):
    """The failure lines of output; the checkout's own path, which the lines
    naming a bundle's files hold, is no failure of the run ("error" in a
    directory's name)."""
    return [l for l in output.splitlines()
            if FAILURE_LINE.search(l.replace(SOURCE, "")) and not l.startswith(EXPECTED_FAILURES)]


def check_lines(label, output, once=(), kept=(), absent=()):
    """What a run printed: each regular expression of once matches exactly
    one line (over stdout and stderr together), each text of kept is still
    there, each of absent is not (a text, or a compiled pattern searched
    for); a failure names label."""
    for pattern in once:
        found = re.findall(pattern, output, re.MULTILINE)
        check(len(found) == 1, f"{label}: wanted /{pattern}/ once, found {len(found)}: {output[-3000:]}")
    for text in kept:
        check(text in output, f"{label}: the text {text!r} is gone: {output[-3000:]}")
    for text in absent:
        if isinstance(text, re.Pattern):
            check(not text.search(output), f"{label}: /{text.pattern}/ is printed: {output[-3000:]}")
        else:
            check(text not in output, f"{label}: the text {text!r} is printed: {output[-3000:]}")
