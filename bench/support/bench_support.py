"""What the bench runners (bench/*/run.py) share: the release build they
measure, the peer's runtime (LÖVE, installed with apt-get when missing) and
its swap hook (fence_swap.c: the peer's off-screen swap then ends on a fence,
as the client's frames do), the images drawn (an opaque square and a
soft-edged disc with alpha), a command run for the figure it prints, a
process's RSS at one moment, the pinning of every program alike (taskset's
CPUs and the software rasteriser's threads) and two programs run at the same
time on two sets, and the summary: medians, paired ratios as median
(min-max), and the load average.
A runner imports it as a module:

    sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "support"))
    import bench_support as bench  # noqa: E402
"""
import contextlib
import math
import os
import re
import resource
import shutil
import signal
import statistics
import struct
import subprocess
import sys
import threading
import zlib

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
HERE = os.path.dirname(os.path.abspath(__file__))
# The off-screen view of the frame runners (and the peer's default window).
WIDTH, HEIGHT = 800, 600
MEASURED = 200
FRAMES = 230  # 20 warm-up + 200 measured, and a few to spare
FIGURE = re.compile(r"ms/frame=([0-9]+(?:\.[0-9]+)?)")


# -- what is measured ----------------------------------------------------------

def build_release(build_dir, jobs, targets=("velmo",)):
    """The release preset with the benchmarks, configured and its targets built."""
    subprocess.run(["cmake", "--preset", "release", "-DVELMO_BENCH=ON"], cwd=ROOT, check=True,
                   stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", build_dir, f"-j{jobs}", "--target", *targets], cwd=ROOT, check=True,
                   stdout=subprocess.DEVNULL)


def add_client_options(parser, jobs=3):
    """--build-dir, --client, --baseline, --jobs and --no-build: the client a
    runner measures and a second build it measures the same way."""
    parser.add_argument("--build-dir", default=os.path.join(ROOT, "build", "release"))
    parser.add_argument("--client", help="the client binary (default: the build dir's)")
    parser.add_argument("--baseline", help="another client binary (a build of main, say), measured the same way")
    parser.add_argument("--jobs", type=int, default=jobs, help="build jobs")
    parser.add_argument("--no-build", action="store_true", help="measure what the build dir holds")


def client_binaries(args):
    """[("client", path)] and ("baseline", path) when given, the release
    tree built first unless --no-build or --client; exits when one is not
    there."""
    if not args.no_build and not args.client:
        build_release(args.build_dir, args.jobs)
    binary = args.client or os.path.join(args.build_dir, "proj.linux", "velmo")
    clients = [("client", binary)] + ([("baseline", args.baseline)] if args.baseline else [])
    for _, path in clients:
        if not os.access(path, os.X_OK):
            sys.exit(f"missing {path}: build the release preset")
    return clients


def apt_install(package, what=None):
    """Installs a Debian package with apt-get (updating the lists once if
    the first try fails); whether it was installed."""
    print(f"installing {what or package} with apt-get", flush=True)
    env = dict(os.environ, DEBIAN_FRONTEND="noninteractive")
    for attempt in range(2):
        if attempt:
            subprocess.run(["apt-get", "update"], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.STDOUT)
        result = subprocess.run(["apt-get", "install", "-y", package], env=env,
                                stdout=subprocess.DEVNULL, stderr=subprocess.STDOUT)
        if result.returncode == 0:
            return True
    return False


def ensure_love():
    """Whether the peer's runtime is there, installed when missing."""
    if shutil.which("love"):
        return True
    apt_install("love", "the peer's runtime (Debian package love)")
    return shutil.which("love") is not None


def build_fence(work):
    """The peer's swap hook (an LD_PRELOAD library); None when it cannot be
    built."""
    out = os.path.join(work, "fence_swap.so")
    result = subprocess.run(["cc", "-shared", "-fPIC", "-O2", "-o", out, os.path.join(HERE, "fence_swap.c"),
                             "-ldl", "-lEGL", "-lGLESv2"], capture_output=True, text=True)
    if result.returncode != 0:
        print("cannot build the peer's fence hook:\n" + result.stderr, file=sys.stderr)
        return None
    return out


def png(width, height, pixel):
    """An 8-bit RGBA image; pixel(x, y) gives the 4 bytes."""
    raw = b"".join(b"\x00" + b"".join(pixel(x, y) for x in range(width)) for y in range(height))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b"")


def square_png(side):
    """An opaque red square, 8-bit RGBA."""
    return png(side, side, lambda x, y: b"\xff\x00\x00\xff")


def disc_png(side):
    """A red disc with a soft edge, as most game art is: opaque out to half
    its radius, then alpha falling smoothly to 0 at the rim (and 0 in the
    corners). The alpha is straight, as PNG's is: the client's loader
    premultiplies it, the peer blends by it."""
    radius = side / 2.0

    def pixel(x, y):
        out = math.hypot(x + 0.5 - radius, y + 0.5 - radius) / radius  # 1 at the rim
        t = min(1.0, max(0.0, (out - 0.5) / 0.5))
        return bytes((255, 0, 0, round(255 * (1 - t * t * (3 - 2 * t)))))  # smoothstep
    return png(side, side, pixel)


# The images a sprite runner draws, by name: what it writes for a side.
IMAGES = {"square": square_png, "disc": disc_png}


# -- a run and its figure ----------------------------------------------------------

def figure(command, cwd, env=None, timeout=600, pattern=FIGURE):
    """Runs a command and returns the figure it printed (ms/frame unless
    another pattern is given), or None."""
    try:
        result = subprocess.run(command, cwd=cwd, env=env, capture_output=True, text=True, timeout=timeout)
    except subprocess.TimeoutExpired:
        print(f"  timed out: {' '.join(command)}", file=sys.stderr)
        return None
    match = pattern.search(result.stdout + "\n" + result.stderr)
    if not match:
        failed(f"no figure from {' '.join(command)} (exit {result.returncode}):",
               (result.stdout + result.stderr).strip().splitlines()[-5:])
        return None
    return float(match.group(1))


def failed(what, tail):
    """Says on standard error that a run failed, and the last lines it wrote."""
    print("  " + what, file=sys.stderr)
    for line in tail:
        print("    " + line, file=sys.stderr)


@contextlib.contextmanager
def watched(command, env, timeout):
    """The command running with its standard error read as text (standard
    output dropped), killed once timeout seconds have passed and, when still
    running, on leaving the block."""
    process = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    watchdog = threading.Timer(timeout, process.kill)
    watchdog.start()
    try:
        yield process
    finally:
        watchdog.cancel()
        if process.poll() is None:
            process.kill()
            process.wait()


def faults_of(command, cwd, env=None, timeout=600):
    """The minor page faults of one run of a command (None when it fails)."""
    before = resource.getrusage(resource.RUSAGE_CHILDREN).ru_minflt
    try:
        result = subprocess.run(command, cwd=cwd, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                timeout=timeout)
    except subprocess.TimeoutExpired:
        return None
    if result.returncode != 0:
        return None
    return resource.getrusage(resource.RUSAGE_CHILDREN).ru_minflt - before


def rss_mb(pid):
    """The VmRSS of a running process at one moment, in MB (None once it is
    gone): the process is stopped (SIGSTOP) while /proc is read."""
    try:
        os.kill(pid, signal.SIGSTOP)
    except OSError:
        return None
    try:
        with open(f"/proc/{pid}/status") as f:
            for line in f:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1]) / 1024
    except OSError:
        pass
    finally:
        try:
            os.kill(pid, signal.SIGCONT)
        except OSError:
            pass
    return None


def together(calls):
    """Runs the calls at the same time and waits for them all."""
    threads = [threading.Thread(target=call) for call in calls]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()


# -- pinning ------------------------------------------------------------------------

class Pinning:
    """The same cores and rasteriser threads for every program of a run."""

    def __init__(self, cpus, threads):
        self.prefix = ["taskset", "-c", cpus] if cpus else []
        self.threads = threads

    def command(self, command):
        return self.prefix + command

    def env(self, extra=None):
        env = dict(os.environ, **(extra or {}))
        if self.threads:
            env["LP_NUM_THREADS"] = str(self.threads)
        return env


def add_pinning_options(parser, cpus, threads, beside, beside_cpus=None):
    """--cpus, --threads and --beside, with a runner's defaults and the text
    of what --beside runs at the same time."""
    parser.add_argument("--cpus", default=cpus, help="taskset's CPU list for every program ('' for none)")
    parser.add_argument("--threads", type=int, default=threads, help="LP_NUM_THREADS for every program (0: unset)")
    parser.add_argument("--beside", metavar="CPUS", default=beside_cpus,
                        help=f"run {beside} at the same time, one on --cpus and one on these CPUs, swapped each repeat"
                             + (f" (default {beside_cpus}; '' runs them one after the other)" if beside_cpus else ""))


class Pinnings:
    """A run's pinning and, with --beside, the other set of the pairs."""

    def __init__(self, args):
        if args.beside and not args.cpus:
            sys.exit("--beside needs --cpus")
        self.args = args
        self.pin = Pinning(args.cpus, args.threads)
        self.other = Pinning(args.beside, args.threads) if args.beside else None

    def turn(self, r):
        """The two sets of repeat r: swapped each repeat."""
        return (self.pin, self.other) if r % 2 == 0 else (self.other, self.pin)

    def pair(self, r, first, second):
        """Runs first(pin) and second(pin) at the same time, on the two sets
        of repeat r; their figures."""
        here, there = self.turn(r)
        figures = [None, None]
        together([lambda: figures.__setitem__(0, first(here)), lambda: figures.__setitem__(1, second(there))])
        return figures

    def describe(self, beside):
        args = self.args
        return ((f"taskset -c {args.cpus}" if args.cpus else "unpinned")
                + (f", {beside} at the same time beside {args.beside}" if args.beside else "")
                + (f", LP_NUM_THREADS={args.threads}" if args.threads else ""))


# -- the summary ------------------------------------------------------------------------

def median(values):
    values = [v for v in values if v is not None]
    return statistics.median(values) if values else None


def show(value):
    return f"{value:8.3f}" if value is not None else "     n/a"


def spread(values, digits=2):
    """Median (min-max) of the values that exist, as text."""
    values = [v for v in values if v is not None]
    if not values:
        return "          n/a"
    return f"{statistics.median(values):5.{digits}f} ({min(values):.{digits}f}-{max(values):.{digits}f})"


def paired(first, second):
    """The ratios of the runs of one repeat, first / second (None where
    either has no figure)."""
    return [a / b if a is not None and b else None for a, b in zip(first, second)]


def load():
    """The load average (1, 5 and 15 minutes), as text."""
    return "/".join(f"{x:.1f}" for x in os.getloadavg())
