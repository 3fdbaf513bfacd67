#!/usr/bin/env python3
"""The harness of the client runs (the ctest entries client.*): every script
of tests/render/ but this one registers its cases here, and ctest reads them
from the script (cmake/VelmoClientCases.cmake runs `SCRIPT --list-cases`
whenever a script is newer than the list), so a case written in a script is
always run and nothing else lists it.

    from client_support import Cases, check, headless_env, run_client

    CASES = Cases("client.alert-")           # the ctest names' prefix

    @CASES.case("headless")                   # client.alert-headless
    def headless(tmp):                        # tmp: a directory of the run's own
        r = run_client(["--resources", bundle, "--headless"])
        check(r.returncode == 0, f"exit {r.returncode}")

    CASES.add("row-" + name, run_row, row)   # a table's rows: one case each

    if __name__ == "__main__":
        CASES.main()

A case's properties: its time-out (seconds, 120 unless it says), whether it
runs alone (serial), its labels (render and client) and what of the build it
needs, given on the command line: the client (--velmo, needed unless the
case says otherwise), the script test runner (--script-runner), the python3
that imports websockets (--websocket-python), cmake and the build tree
(--cmake, --build-tree). By hand:

    python3 tests/render/alert_run.py --velmo build/asan/proj.linux/velmo window
    python3 tests/render/client_messages.py --velmo ... messages require-missing

(words after the case go to its function: a table's rows by name).

What a run shares besides: the check and its report (check, fail, skip; the
failures are printed as "FAIL ..." lines at the end, exit code 1), bundle
writing, the client run to its end within a bound (run_client) or followed
as it runs (Client; WindowClient in a window), the lines it printed
(check_lines) and its sanitizer reports, the client's PNG frames read back
(read_shot, compare_with_golden, within_one_step), a private Xvfb display
with xdotool to find the client's window, click, drag and type into it and
ImageMagick to grab it, a window's close as a window manager asks for it,
the page peer (PagePeer: the pages a game's web view opens), the loopback
update server (UpdateServer: its packages and what it offers), OpenAL
Soft's wave output read back, the processes a run leaves behind, and the
notification server on a session bus of its own (NotificationServer).

    with Xvfb() as x:
        client = WindowClient(x, title, ["--resources", bundle])
        x.click(client.window, 100, 200, client.env)
        close_window(x.display, int(client.window))

`client_support.py --check-ctest CTEST BUILD_TREE` holds every script's
cases against the client.* entries ctest lists in the build tree, with
their properties (harness.client_cases), and `client_support.py --self-test
CTEST` writes scratch scripts, has the CMake module register their cases
and ctest run them: a case added to a script alone is listed and run, a
failing one fails, a script that lists none and two cases of one name fail
(harness.self_test).
"""
import argparse
import ctypes
import functools
import http.server
import io
import json
import os
import re
import select
import shutil
import struct
import subprocess
import sys
import tempfile
import threading
import time
import urllib.request
import zlib

SOURCE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
SAMPLES = os.path.join(SOURCE, "samples")
FIXTURES = os.path.join(SOURCE, "tests", "fixtures")
PEERS = os.path.join(SOURCE, "tests", "peers")
# The markers of a sanitizer's report: AddressSanitizer's, LeakSanitizer's
# and UndefinedBehaviorSanitizer's ("runtime error:" a line, and its summary
# or its report of a signal).
SANITIZER_REPORTS = ("ERROR: AddressSanitizer", "runtime error:", "LeakSanitizer", "UndefinedBehaviorSanitizer")
# A frame limit no run reaches: the run ends by a signal, a close or the game.
NO_FRAME_LIMIT = "100000000"


# -- the cases and their registration ---------------------------------------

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
            print(json.dumps({"cases": [c.listing() for c in self.cases.values()]}, indent=1))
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
        try:
            with tempfile.TemporaryDirectory(prefix="velmo-" + case.case + "-", ignore_cleanup_errors=True) as tmp:
                case.function(tmp, *case.bound, *args.words)
        except Skip as skipped:
            print(f"SKIP: {skipped}")
        finally:
            for f in _failures:
                print("FAIL", f)
        sys.exit(1 if _failures else 0)


# -- the check and its report --------------------------------------------------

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


# -- bundles ----------------------------------------------------------------------

def write_files(directory, files):
    """Writes files (name below directory -> text or bytes), making the
    directories they need; directory."""
    os.makedirs(directory, exist_ok=True)
    for name, content in files.items():
        path = os.path.join(directory, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(content.encode() if isinstance(content, str) else content)
    return directory


def touch_scene(colour):
    """The opening of a main.js: a scene of one colour filling the window,
    whose first touch logs "scene: touch X,Y" and ends the client; the rest
    of the script follows it (director, size, scene and layer are its
    names)."""
    return """
var director = cc.Director.getInstance();
var size = director.getWinSize();
var scene = cc.Scene.create();
var layer = cc.LayerColor.create({r: %d, g: %d, b: %d, a: 255}, size.width, size.height);
scene.addChild(layer);
layer.setTouchEnabled(true);
layer.onTouchesBegan = function (touches) {
    var at = touches[0].getLocation();
    log('scene: touch ' + Math.round(at.x) + ',' + Math.round(at.y));
    director.end();
    return true;
};""" % tuple(colour)


def scrambled_core(script, key):
    """A core.velmo: the script and its spare last byte, XORed with the
    8-byte key (the bundle's velmo.settings names it as shell.core.key)."""
    data = (script + "\n").encode()
    return bytes(b ^ ord(key[i % len(key)]) for i, b in enumerate(data))


# -- the client's runs ----------------------------------------------------------

def headless_env(extra=None, keep_settings=True):
    """This process's environment without a display (the client then runs
    headless or fails to open a window), and without VELMO_ settings unless
    keep_settings, with extra added."""
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY") and
           (keep_settings or not k.startswith("VELMO_"))}
    env.update(extra or {})
    return env


def run_client(args, env=None, timeout=100, merged=False, **options):
    """The client run with args to its end within timeout seconds (a
    TimeoutExpired past them), its output read as text: stdout and stderr
    apart, or merged into stdout; env is headless_env() unless given."""
    streams = {"stdout": subprocess.PIPE, "stderr": subprocess.STDOUT} if merged else {"capture_output": True}
    return subprocess.run([build.velmo] + args, text=True, timeout=timeout, env=headless_env() if env is None else env,
                          **streams, **options)


class Client:
    """The client started with args, its output read as it comes: stdout and
    stderr as one stream into lines, or (apart) stderr into err_lines; each
    line of lines has its arrival (time.monotonic()) in times. env is
    headless_env() unless given."""

    def __init__(self, args, env=None, apart=False, program=None, **options):
        self.began = time.monotonic()
        self.process = subprocess.Popen([program or build.velmo] + args, stdout=subprocess.PIPE,
                                        stderr=subprocess.PIPE if apart else subprocess.STDOUT,
                                        env=headless_env() if env is None else env, **options)
        self.lines, self.times, self.err_lines = [], [], []
        self.took = None
        self.readers = [threading.Thread(target=self._read, args=(self.process.stdout, self.lines, self.times),
                                         daemon=True)]
        if apart:
            self.readers.append(threading.Thread(target=self._read, args=(self.process.stderr, self.err_lines, []),
                                                 daemon=True))
        for reader in self.readers:
            reader.start()

    @staticmethod
    def _read(stream, lines, times):
        for line in io.TextIOWrapper(stream, encoding="utf-8", errors="replace"):
            times.append(time.monotonic())
            lines.append(line)

    @property
    def pid(self):
        return self.process.pid

    @property
    def code(self):
        return self.process.returncode

    def running(self):
        return self.process.poll() is None

    def read_whole(self):
        """Whether all of the output has been read (the client has closed it)."""
        return not any(reader.is_alive() for reader in self.readers)

    def count(self, text):
        return sum(text in line for line in list(self.lines))

    def seen(self, text):
        return self.count(text) > 0

    def wait_for(self, text, seconds=60, times=1):
        """Waits until text has come in times lines, at most seconds and no
        longer than the output lasts; whether it has."""
        until(lambda: self.count(text) >= times or self.read_whole(), seconds, interval=0.02)
        return self.count(text) >= times

    def last(self, text):
        """When the last line holding text came, or None."""
        found = [t for t, line in zip(list(self.times), list(self.lines)) if text in line]
        return found[-1] if found else None

    def output(self):
        return "".join(self.lines)

    def signal(self, sig):
        self.process.send_signal(sig)

    def end(self, seconds=60):
        """Waits up to seconds for the end, killing the client past them;
        whether it ended by itself (took: the seconds waited). The output is
        read to its end."""
        waited = time.monotonic()
        ended = wait_or_kill(self.process, seconds)
        self.took = time.monotonic() - waited
        self.read_to_end()
        return ended

    def read_to_end(self, seconds=10):
        """Waits up to seconds for the rest of the output (a process the
        client left behind may hold it open)."""
        for reader in self.readers:
            reader.join(timeout=seconds)

    def kill(self):
        """Kills the client if it still runs (a case's clean-up)."""
        if self.running():
            self.process.kill()
            self.process.wait()

    def maps(self):
        """The client's memory map (/proc/PID/maps), or "" once it has ended."""
        try:
            with open(f"/proc/{self.process.pid}/maps") as f:
                return f.read()
        except OSError:
            return ""


class WindowClient(Client):
    """The client started with args in a window of the display xvfb, titled
    title (VELMO_VIEW__TITLE), with no frame limit unless frames gives one;
    env is the display's environment with extra added, window the window's
    id once it shows (None, and a failure noted, when it never does)."""

    def __init__(self, xvfb, title, args, extra=None, frames=NO_FRAME_LIMIT, **options):
        self.xvfb = xvfb
        self.env = xvfb.env(VELMO_VIEW__TITLE=title, **(extra or {}))
        super().__init__(args + ["--frames", str(frames)], self.env, **options)
        self.window = xvfb.find_window(title, self.env)
        check(self.window is not None, f"no window titled {title}")


def until(condition, seconds=60, interval=0.05):
    """Polls condition until it holds or the seconds pass; its last answer."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if condition():
            return True
        time.sleep(interval)
    return condition()


def wait_or_kill(process, seconds):
    """Waits up to seconds for the process to end, and kills it past that:
    whether it ended by itself."""
    try:
        process.wait(timeout=seconds)
        return True
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()
        return False


def sanitizer_reports(output):
    """The sanitizer reports' markers that output holds."""
    return [r for r in SANITIZER_REPORTS if r in output]


def become_subreaper():
    """The processes this one's children leave behind (WebKit's, say) come
    to it, so processes_below() sees them."""
    ctypes.CDLL(None).prctl(36, 1, 0, 0, 0)  # PR_SET_CHILD_SUBREAPER


def processes_below(known=()):
    """Processes below this one (a subreaper) that it did not start itself,
    nor one of the known pids did ("PID command" each); ended ones are
    reaped first."""
    while True:
        try:
            pid, _ = os.waitpid(-1, os.WNOHANG)
        except ChildProcessError:
            break
        if pid == 0:
            break
    parents = {}
    names = {}
    for name in os.listdir("/proc"):
        if not name.isdigit():
            continue
        try:
            with open(f"/proc/{name}/stat") as f:
                stat = f.read()
        except OSError:
            continue
        fields = stat[stat.rindex(")") + 2:].split()
        if fields[0] != "Z":
            parents[int(name)] = int(fields[1])
            names[int(name)] = stat[stat.index("(") + 1:stat.rindex(")")]
    me = os.getpid()
    left = []
    for pid in parents:
        up = pid
        while up in parents and up != me and up not in known:
            up = parents[up]
        if up == me and pid != up and pid not in known:
            try:
                with open(f"/proc/{pid}/cmdline", "rb") as f:
                    command = f.read().replace(b"\0", b" ").decode("utf-8", "replace").strip()
            except OSError:
                command = names[pid]
            left.append(f"{pid} {command[:200]}")
    return left


# -- pictures -----------------------------------------------------------------------

def near(pixel, colour, tolerance=6):
    """Whether each channel of pixel is within tolerance of colour's (no
    pixel is near anything)."""
    return pixel is not None and all(abs(a - b) <= tolerance for a, b in zip(pixel, colour))


def read_png(path, alpha=False):
    """Decodes an 8-bit, non-interlaced RGB or RGBA PNG into (width, height,
    rows of (r, g, b)), rows top first; with alpha, an RGBA file's rows hold
    (r, g, b, a)."""
    with open(path, "rb") as f:
        data = f.read()
    pos, idat, width, height, channels = 8, b"", 0, 0, 0
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
            assert depth == 8 and colour in (2, 6), "unexpected PNG kind"
            channels = 3 if colour == 2 else 4
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, prev = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            left = line[i - channels] if i >= channels else 0
            up = prev[i]
            corner = prev[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + left) & 255
            elif kind == 2:
                line[i] = (line[i] + up) & 255
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 255
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                line[i] = (line[i] + (left if pa <= pb and pa <= pc else up if pb <= pc else corner)) & 255
        kept = channels if alpha else 3
        rows.append([tuple(line[x * channels:x * channels + kept]) for x in range(width)])
        prev = line
    return width, height, rows


def read_shot(path, what=None):
    """The rows of the run's screenshot at path (read_png's), or None with
    the failure "WHAT: no screenshot" noted when it was not written."""
    if os.path.exists(path):
        return read_png(path)[2]
    fail(f"{what}: no screenshot" if what else "no screenshot")
    return None


def middle(rows):
    """The pixel at the middle of a picture's rows."""
    return rows[len(rows) // 2][len(rows[0]) // 2]


def write_png(path, width, height, rgb):
    """Writes a solid RGB PNG."""
    write_rgb_png(path, width, height, [[rgb] * width for _ in range(height)])


def write_rgb_png(path, width, height, pixels):
    """Writes an RGB PNG of rows of (r, g, b), rows top first."""
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)
    rows = b"".join(b"\0" + bytes(c for p in row for c in p) for row in pixels)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
                chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


def compare_with_golden(shot, golden, tolerance, name):
    """Every pixel of the screenshot within tolerance of the golden's, per
    channel (a screenshot not written is a failure); on a difference the
    actual, expected and diff pictures go to build/render-failures/ (as the
    C++ render tests write theirs); VELMO_UPDATE_GOLDEN=1 writes the golden
    instead."""
    if not os.path.exists(shot):
        fail("no screenshot")
        return
    if os.environ.get("VELMO_UPDATE_GOLDEN") == "1":
        os.makedirs(os.path.dirname(golden), exist_ok=True)
        shutil.copyfile(shot, golden)
        return
    if not os.path.exists(golden):
        check(False, f"no golden picture {golden} (VELMO_UPDATE_GOLDEN=1 writes it)")
        return
    width, height, actual = read_png(shot)
    golden_width, golden_height, expected = read_png(golden)
    if (width, height) != (golden_width, golden_height):
        check(False, f"{name}: {width}x{height}, the golden is {golden_width}x{golden_height}")
        return
    differing, first = 0, None
    diff = []
    for y in range(height):
        row = []
        for x in range(width):
            near_ = all(abs(a - b) <= tolerance for a, b in zip(actual[y][x], expected[y][x]))
            row.append((0, 0, 0) if near_ else (255, 255, 255))
            if not near_:
                differing += 1
                first = first or (x, y)
        diff.append(row)
    if differing:
        out = os.path.join(os.getcwd(), "build", "render-failures")
        os.makedirs(out, exist_ok=True)
        shutil.copyfile(shot, os.path.join(out, name + "-actual.png"))
        shutil.copyfile(golden, os.path.join(out, name + "-expected.png"))
        write_rgb_png(os.path.join(out, name + "-diff.png"), width, height, diff)
        x, y = first
        check(False, f"{name}: {differing} pixels differ by more than {tolerance}; first at {x},{y} (top-left "
                     f"origin): {actual[y][x]} instead of {expected[y][x]}; pictures in {out}")


def within_one_step(name, pixels):
    """Every drawn pixel within one step of the one wanted, per channel:
    pixels yields (where, got, wanted), where a tuple naming the pixel in
    the failure. Prints how many are off by more than one step."""
    off, count, worst = 0, 0, (0, None)
    for where, got, want in pixels:
        d = max(abs(a - b) for a, b in zip(got, want))
        count += 1
        off += d > 1
        if d > worst[0]:
            worst = (d, tuple(where) + (got, want))
    print(f"{name}: {off} of {count} pixels off by more than one step, at most {worst[0]}")
    check(worst[0] <= 1, f"{name}: pixel {worst[1]} differs by {worst[0]}")


# -- what a run prints ------------------------------------------------------------------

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


# -- sound ------------------------------------------------------------------------------

def wave_device(directory, name):
    """OpenAL Soft's wave backend writing what the client mixes to
    directory/name.wav: (that path, the environment that makes it so)."""
    wav = os.path.join(directory, name + ".wav")
    conf = os.path.join(directory, name + ".conf")
    with open(conf, "w") as f:
        f.write(f"[general]\ndrivers = wave\n[wave]\nfile = {wav}\n")
    return wav, {"ALSOFT_DRIVERS": "wave", "ALSOFT_CONF": conf}


def wave_samples(path):
    """(rate, samples) of the first channel of a wave file, each within
    -1 to 1; (0, []) for a file that is no wave."""
    with open(path, "rb") as f:
        data = f.read()
    pos, fmt, body = 12, None, b""
    while pos + 8 <= len(data):
        kind, length = struct.unpack("<4sI", data[pos:pos + 8])
        if kind == b"fmt ":
            fmt = struct.unpack("<HHIIHH", data[pos + 8:pos + 24])
        elif kind == b"data":
            body = data[pos + 8:pos + 8 + length]
        pos += 8 + length + (length & 1)
    if not fmt:
        return 0, []
    channels, rate, bits = fmt[1], fmt[2], fmt[5]
    code, scale = {32: ("f", 1.0), 16: ("h", 32768.0)}[bits]
    count = len(body) // (bits // 8)
    samples = struct.unpack("<%d%s" % (count, code), body[:count * (bits // 8)])[::channels]
    return rate, [s / scale for s in samples]


# -- windows --------------------------------------------------------------------------------

class XClientMessageEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]


class XEvent(ctypes.Union):
    _fields_ = [("xclient", XClientMessageEvent), ("pad", ctypes.c_long * 24)]


def close_window(display_name, window):
    """Asks the window to close as a window manager does: the client message
    WM_PROTOCOLS with WM_DELETE_WINDOW."""
    x11 = ctypes.CDLL("libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.POINTER(XEvent)]
    x11.XFlush.argtypes = [ctypes.c_void_p]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    display = x11.XOpenDisplay(display_name.encode())
    if not display:
        return False
    event = XEvent()
    event.xclient.type = 33  # ClientMessage
    event.xclient.window = window
    event.xclient.message_type = x11.XInternAtom(display, b"WM_PROTOCOLS", 0)
    event.xclient.format = 32
    event.xclient.data[0] = x11.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
    event.xclient.data[1] = 0  # CurrentTime
    sent = x11.XSendEvent(display, window, 0, 0, ctypes.byref(event))
    x11.XFlush(display)
    x11.XCloseDisplay(display)
    return sent != 0


def window_tools():
    return bool(shutil.which("Xvfb") and shutil.which("xdotool"))


class Xvfb:
    """A display of the test's own, 1280x800, gone when the block ends. The
    server picks a free display number itself (-displayfd), so displays
    started at once never race for one."""

    def __enter__(self):
        read, write = os.pipe()
        try:
            self.process = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "1280x800x24",
                                             "-nolisten", "tcp"], pass_fds=(write,), stdout=subprocess.DEVNULL,
                                            stderr=subprocess.DEVNULL)
        finally:
            os.close(write)
        # The number comes once the server takes connections; nothing (the
        # end of the pipe) when it failed to start.
        number = b""
        with os.fdopen(read, "rb") as reported:
            while not number.endswith(b"\n") and select.select([reported], [], [], 30)[0]:
                piece = os.read(reported.fileno(), 16)
                if not piece:
                    break
                number += piece
        if not number.strip().isdigit():
            self.process.kill()
            self.process.wait()
            raise RuntimeError(f"Xvfb reported no display: {number!r}")
        self.display = ":" + number.strip().decode()
        return self

    def __exit__(self, *exc):
        self.process.terminate()
        self.process.wait()

    def env(self, **extra):
        env = dict(os.environ, DISPLAY=self.display, **extra)
        env.pop("WAYLAND_DISPLAY", None)
        return env

    def find_window(self, title, env):
        """The id of the visible window titled title, waiting for it up to
        a minute; None."""
        try:
            found = subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--name", title],
                                   capture_output=True, text=True, env=env, timeout=60)
        except subprocess.TimeoutExpired:
            return None
        ids = found.stdout.split()
        return ids[0] if ids else None

    def windows(self, name, env):
        """The ids of the visible windows whose name matches the regular
        expression name, now."""
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", name], capture_output=True,
                               text=True, env=env, timeout=30)
        return found.stdout.split()

    def click(self, window, x, y, env):
        """A left click at window coordinates (origin top-left)."""
        subprocess.run(["xdotool", "mousemove", "--window", window, str(x), str(y), "click", "1"], env=env,
                       timeout=30)

    def drag(self, window, start, end, env, steps=6):
        """A press at start, moves in steps to end and the release there
        (window coordinates, origin top-left), so what is dragged sees moves
        between the press and the release."""
        def at(x, y):
            return ["mousemove", "--window", window, str(x), str(y)]
        moves = at(*start) + ["mousedown", "1"]
        for n in range(1, steps + 1):
            moves += at(start[0] + (end[0] - start[0]) * n // steps, start[1] + (end[1] - start[1]) * n // steps)
        subprocess.run(["xdotool"] + moves + ["mouseup", "1"], env=env, timeout=30)

    def type(self, window, text, env):
        """Types text into the window, a key each 50 ms."""
        subprocess.run(["xdotool", "type", "--window", window, "--delay", "50", text], env=env, timeout=30)

    def key(self, window, key, env):
        """Presses and releases the key named (xdotool's name: Return)."""
        subprocess.run(["xdotool", "key", "--window", window, key], env=env, timeout=30)

    def grab(self, window, path, env):
        """The window's pixels as the X server holds them, written to path by
        ImageMagick's import: their rows of (r, g, b), top first, or None."""
        r = subprocess.run(["import", "-window", window, "-depth", "8", "PNG24:" + path], env=env,
                           capture_output=True, timeout=30)
        return read_png(path)[2] if r.returncode == 0 and os.path.exists(path) else None

    def pixel(self, window, x, y, env):
        """The (r, g, b) of the window (or "root", the screen) at x, y (origin
        top-left) as the X server holds it, read by ImageMagick's import;
        None."""
        out = subprocess.run(["import", "-window", window, "-crop", "1x1+%d+%d" % (x, y), "-depth", "8", "txt:-"],
                             capture_output=True, text=True, env=env, timeout=30).stdout
        # "0,0: (200,30,60)  #C81E3C  srgb(200,30,60)"
        for line in out.splitlines():
            if line.startswith("0,0:"):
                return tuple(int(float(v)) for v in line.split("(")[1].split(")")[0].split(",")[:3])
        return None


@functools.lru_cache(maxsize=None)
def dbus_python():
    """A python3 that imports dbus and gi (Debian's python3-dbus and
    python3-gi), for the notification server, or None."""
    for candidate in ("/usr/bin/python3", sys.executable):
        if subprocess.run([candidate, "-c", "import dbus, gi"], capture_output=True).returncode == 0:
            return candidate
    return None


# -- peers -------------------------------------------------------------------------------------

class LargePage:
    """A page body of head, then line count times, sent a thousand lines at
    a time."""

    def __init__(self, head, line, count):
        self.head, self.line, self.count = head, line, count

    def length(self):
        return len(self.head) + self.count * len(self.line)

    def pieces(self):
        yield self.head
        for _ in range(self.count // 1000):
            yield self.line * 1000
        yield self.line * (self.count % 1000)


class PagePeer(http.server.ThreadingHTTPServer):
    """The web server of a run's pages, on 127.0.0.1 (base is its address):
    pages maps a path to its page (text, bytes or a LargePage; a function of
    the path giving one, or None for a 404), served as text/html. It notes
    every path asked for but /next, and answers three of its own as
    text/plain: /seen (a page's script asks for it synchronously: the page's
    web process is running it), /seen-yet ("yes" once /seen was asked, else
    "no") and /next (the next of the orders given, or "none"). stop() ends
    it."""

    daemon_threads = True

    def __init__(self, pages=None):
        super().__init__(("127.0.0.1", 0), PageHandler)
        self.pages = pages or {}
        self.base = "http://127.0.0.1:%d" % self.server_address[1]
        self.lock = threading.Lock()
        self.paths = []
        self.orders = []
        self.sent = set()
        threading.Thread(target=self.serve_forever, daemon=True).start()

    def order(self, text):
        with self.lock:
            self.orders.append(text)

    def seen(self, path):
        """Whether path was asked for."""
        with self.lock:
            return path in self.paths

    def sent_whole(self, path):
        """Whether the page of path was sent to its end."""
        with self.lock:
            return path in self.sent

    def stop(self):
        self.shutdown()
        self.server_close()


class PageHandler(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        peer = self.server
        if self.path == "/next":
            with peer.lock:
                return self.answer(200, peer.orders.pop(0) if peer.orders else "none", "text/plain")
        with peer.lock:
            peer.paths.append(self.path)
            seen = "/seen" in peer.paths
        if self.path == "/seen":
            return self.answer(200, "seen", "text/plain")
        if self.path == "/seen-yet":
            return self.answer(200, "yes" if seen else "no", "text/plain")
        page = peer.pages(self.path) if callable(peer.pages) else peer.pages.get(self.path)
        if not isinstance(page, LargePage):
            return self.answer(200 if page is not None else 404, page or "", "text/html")
        self.send_response(200)
        self.send_header("Content-Type", "text/html")
        self.send_header("Content-Length", str(page.length()))
        self.end_headers()
        try:
            for piece in page.pieces():
                self.wfile.write(piece)
        except OSError:
            return
        with peer.lock:
            peer.sent.add(self.path)

    def answer(self, code, body, content_type):
        data = body.encode() if isinstance(body, str) else body
        self.send_response(code)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        try:
            self.wfile.write(data)
        except OSError:
            pass

    def log_message(self, *args):
        pass


class UpdateServer:
    """tests/peers/update_server.py on 127.0.0.1 over its scenario file
    (directory/scenario.json, first what offer(versions=versions) writes),
    and the settings file directory/update.settings (settings) that points
    the client's update check at it, with the lines of more added; stop()
    ends it."""

    def __init__(self, directory, more="", versions=None):
        self.directory = directory
        self.scenario = os.path.join(directory, "scenario.json")
        self.offer(versions=versions)
        self.peer = subprocess.Popen([sys.executable, "-u", os.path.join(PEERS, "update_server.py"), self.scenario],
                                     stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        self.port = int(self.peer.stdout.readline())
        self.settings = os.path.join(directory, "update.settings")
        with open(self.settings, "w") as f:
            f.write(f'update.version_host = "http://127.0.0.1:{self.port}"\n'
                    f'update.base_url = "http://127.0.0.1:{self.port}/"\n' + more)

    def package(self, name, entries):
        """The package directory/name.zip of entries (tools/make_update_zip.py's
        list: name, data, ...); its path."""
        spec = os.path.join(self.directory, name + ".json")
        with open(spec, "w") as f:
            json.dump(entries, f)
        path = os.path.join(self.directory, name + ".zip")
        subprocess.run([sys.executable, os.path.join(SOURCE, "tools", "make_update_zip.py"), spec, path], check=True,
                       timeout=60)
        return path

    def offer(self, package=None, versions=None):
        """What the server answers from now on: the answers to the versions
        (A is offered B, B is the last, unless versions says), and B's
        package entry (update_server.py's: {"file": path}, a mode...), or no
        package. The scenario is replaced at once: a request reads the old
        one or the new one whole."""
        with open(self.scenario + ".new", "w") as f:
            json.dump({"versions": versions or {"A": "B", "B": "B"}, "packages": {"B": package} if package else {}},
                      f)
        os.replace(self.scenario + ".new", self.scenario)

    def requests(self, prefix=""):
        """The requests the server logged whose "METHOD path" starts with
        prefix."""
        with urllib.request.urlopen(f"http://127.0.0.1:{self.port}/_log", timeout=5) as answer:
            lines = [json.loads(l) for l in answer.read().decode().splitlines()]
        return [r for r in lines if (r["method"] + " " + r["path"]).startswith(prefix)]

    def stop(self):
        self.peer.kill()
        self.peer.wait()


class NotificationServer:
    """tests/peers/notification_server.py under a session bus of its own
    (dbus-run-session), logging to log, with the arguments given (the
    capabilities it offers, --never-answer METHOD, --listen-only); address
    is the bus's, or None (a failure noted) when the server gave none.
    stop() ends the server and its bus. available() tells whether it can
    run here."""

    def __init__(self, log, arguments):
        self.log = log
        self.peer = subprocess.Popen(["dbus-run-session", "--", dbus_python(), "-u",
                                      os.path.join(PEERS, "notification_server.py"), log] + list(arguments),
                                     stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                                     text=True)
        address = self.peer.stdout.readline().strip()
        self.address = address if address.startswith("unix:") else None
        check(self.address, f"the notification server gave no bus address: {address!r}")

    @staticmethod
    def available():
        return bool(dbus_python() and shutil.which("dbus-run-session"))

    def calls(self, name=None):
        """The calls the server logged (whole lines), of method name or all."""
        if not os.path.exists(self.log):
            return []
        with open(self.log, encoding="utf-8") as f:
            entries = [json.loads(l) for l in f if l.endswith("\n")]
        return [e for e in entries if name is None or e["call"] == name]

    def stop(self):
        """Its standard input closed, the server ends, and its bus with it."""
        self.peer.stdin.close()
        wait_or_kill(self.peer, 30)


# -- the harness's own checks ----------------------------------------------------

HERE = os.path.dirname(os.path.abspath(__file__))
MODULE = os.path.join(SOURCE, "cmake", "VelmoClientCases.cmake")


def case_scripts(directory=HERE):
    """The scripts of directory whose cases ctest runs (all but the harness)."""
    return sorted(f for f in os.listdir(directory) if f.endswith(".py") and f != os.path.basename(__file__))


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
    need, and the time-out, labels, RUN_SERIAL and directory it lists."""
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


def self_test(ctest):
    """The CMake module and ctest over scratch scripts: what a script lists
    is what ctest holds and runs, as the scripts change."""
    with tempfile.TemporaryDirectory(prefix="velmo-harness-") as tmp:
        src, tree, marks = (os.path.join(tmp, d) for d in ("src", "build", "marks"))
        for d in (src, tree, marks):
            os.mkdir(d)
        shutil.copy(__file__, src)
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
