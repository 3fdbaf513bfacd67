"""The client's runs: to its end within a bound (run_client), or followed as
it prints (Client; WindowClient in a window of a display), waits and kills
within bounds, its sanitizer reports, and the processes a run leaves
behind."""
import ctypes
import io
import os
import subprocess
import threading
import time

from .cases import build
from .report import check

# The markers of a sanitizer's report: AddressSanitizer's, LeakSanitizer's
# and UndefinedBehaviorSanitizer's ("runtime error:" a line, and its summary
# or its report of a signal).
SANITIZER_REPORTS = ("ERROR: AddressSanitizer", "runtime error:", "LeakSanitizer", "UndefinedBehaviorSanitizer")
# A frame limit no run reaches: the run ends by a signal, a close or the game.
NO_FRAME_LIMIT = "100000000"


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

    def count(self, text, since=0):
        """How many lines after the first since hold text."""
        return sum(text in line for line in list(self.lines)[since:])

    def seen(self, text):
        return self.count(text) > 0

    def wait_for(self, text, seconds=60, times=1, since=0):
        """Waits until text has come in times lines after the first since
        (a mark, len(lines), taken before what should bring them: a line
        the run printed earlier is no answer to it), at most seconds and no
        longer than the output lasts; whether it has."""
        until(lambda: self.count(text, since) >= times or self.read_whole(), seconds, interval=0.02)
        return self.count(text, since) >= times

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
