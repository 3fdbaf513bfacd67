#!/usr/bin/env python3
"""Start-up time of the client, against the peer's empty game.

Runs, in turn and --repeat times:
  - the release client on the sample game (samples/), headless at 800x600,
    with the setting bench.startup_stamps on: it writes when main began, when
    its first frame (the shell's update scene) was drawn, and when the first
    frame of the game's own scene (the first scene main.js runs) was drawn
    (proj.linux/StartupStamps.h), and is then ended with SIGTERM;
  - with --baseline, a second client binary (a build of main, say) on the
    same bundle, in the same turn;
  - the peer's empty game: an empty main.lua in LÖVE (Debian package `love`,
    installed with apt-get when missing) at its default 800x600 with SDL's
    off-screen driver, into which first_frame.c is preloaded: its first swap
    is fenced as bench/sprites fences the bunnymark (bench/support/
    fence_swap.c), waits until the GL has drawn the frame, stamps and ends
    the process.
Every time is from just before the program is started (the monotonic clock,
read here) to the stamp; a frame counts once the GL has finished it, on both
sides. Each program runs once untimed first (its files in the page cache,
the client's writable directory made), so the figures are of a warm start.

The programs of one repeat run back to back in an order that turns with each
repeat, so load from elsewhere falls on them alike; the table gives the
median times and the median (min-max) of the paired ratios, with the load
average before and after. Start-up is short and the machine is shared: use
20 or more repeats, and compare the ratios of one run, not figures across
runs.

  python3 bench/startup/run.py                    # builds build/release first
  python3 bench/startup/run.py --no-build --repeat 30 --baseline /work/wt/base/build/release/proj.linux/velmo
  python3 bench/startup/run.py --no-build --libraries --repeat 0

--libraries also lists the shared libraries of each binary (ldd: count and
total size of the files) and those the client has mapped when it shows the
game's first scene (its /proc maps, which include what it loaded itself,
such as the GL driver).
"""
import argparse
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "support"))
import bench_support as bench  # noqa: E402

ROOT = bench.ROOT
HERE = os.path.dirname(os.path.abspath(__file__))
WIDTH, HEIGHT = bench.WIDTH, bench.HEIGHT  # the peer's default window
FRAME_LIMIT = 120  # the client ends by itself here when no stamp ends it first
TIMEOUT = 60
STAMP = re.compile(r"^startup-stamp ([a-z-]+) ([0-9]+) ([0-9]+)$")
MILESTONES = ("main", "first-frame", "first-scene")


def build_hook(work):
    """The peer's first-frame stamp; exits when it cannot be built."""
    out = os.path.join(work, "first_frame.so")
    result = subprocess.run(["cc", "-shared", "-fPIC", "-O2", "-I", os.path.join(ROOT, "bench", "support"),
                             "-o", out, os.path.join(HERE, "first_frame.c"), "-ldl", "-lEGL", "-lGLESv2"],
                            capture_output=True, text=True)
    if result.returncode != 0:
        sys.exit("cannot build the peer's first-frame hook:\n" + result.stderr)
    return out


def stamped(command, env, last, on_last=None):
    """Starts the command and reads the stamps it writes to standard error
    until `last`: {milestone: (ms since the start, frame)}. A program still
    running then gets SIGTERM; on_last(pid) runs first."""
    stamps = {}
    begin = time.monotonic_ns()
    tail = []
    with bench.watched(command, env, TIMEOUT) as process:
        for line in process.stderr:
            line = line.rstrip("\n")
            match = STAMP.match(line)
            if not match:
                tail = (tail + [line])[-5:]
                continue
            name, micros, frame = match.group(1), int(match.group(2)), int(match.group(3))
            if name not in stamps:
                stamps[name] = ((micros * 1000 - begin) / 1e6, frame)
            if name == last:
                if on_last:
                    on_last(process.pid)
                if process.poll() is None:
                    process.send_signal(signal.SIGTERM)
                break
        process.stderr.read()
        process.wait()
    if last not in stamps:
        bench.failed(f"no {last} stamp from {' '.join(command)} (exit {process.returncode}):", tail)
    return stamps


class Client:
    def __init__(self, binary, work, name):
        self.binary = binary
        self.writable = os.path.join(work, f"writable-{name}")
        os.makedirs(self.writable)
        self.env = dict(os.environ, VELMO_BENCH__STARTUP_STAMPS="1")
        self.env.pop("DISPLAY", None)
        self.env.pop("WAYLAND_DISPLAY", None)

    def command(self):
        return [self.binary, "--resources", os.path.join(ROOT, "samples"), "--headless", "--size",
                f"{WIDTH}x{HEIGHT}", "--frames", str(FRAME_LIMIT), "--writable", self.writable]

    def run(self, on_last=None):
        return stamped(self.command(), self.env, "first-scene", on_last)


class Peer:
    def __init__(self, work, hook):
        self.game = os.path.join(work, "empty-game")
        os.makedirs(self.game)
        open(os.path.join(self.game, "main.lua"), "w").close()
        self.env = dict(os.environ, SDL_VIDEODRIVER="offscreen", LD_PRELOAD=hook)

    def run(self):
        return stamped(["love", self.game], self.env, "first-frame")


def ldd(binary):
    """The shared libraries the loader maps for a binary: [(path, bytes)]."""
    result = subprocess.run(["ldd", binary], capture_output=True, text=True)
    found = []
    for line in result.stdout.splitlines():
        match = re.search(r"(/\S+) \(0x", line)
        if match:
            path = match.group(1)
            found.append((path, os.path.getsize(os.path.realpath(path))))
    return found


def mapped(pid):
    """The shared objects a running process has mapped: [(path, bytes)]."""
    paths = set()
    try:
        with open(f"/proc/{pid}/maps") as f:
            for line in f:
                fields = line.split(None, 5)
                if len(fields) == 6 and re.search(r"\.so(\.[0-9.]+)?$", fields[5].strip()):
                    paths.add(fields[5].strip())
    except OSError:
        return []
    return [(p, os.path.getsize(p)) for p in sorted(paths) if os.path.exists(p)]


def summary(libraries):
    return f"{len(libraries)} files, {sum(size for _, size in libraries) / 1e6:.1f} MB"


def show_libraries(clients, peer_binary):
    for name, client in clients:
        listed = ldd(client.binary)
        print(f"{name} {client.binary}: ldd {summary(listed)}")
        for path, size in sorted(listed, key=lambda entry: -entry[1]):
            print(f"  {size / 1e6:8.2f} MB  {path}")
        at_scene = []
        client.run(on_last=lambda pid: at_scene.extend(mapped(pid)))
        print(f"{name}: mapped at the game's first scene: {summary(at_scene)}")
    if peer_binary:
        print(f"peer {peer_binary}: ldd {summary(ldd(peer_binary))}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build-dir", default=os.path.join(ROOT, "build", "release"))
    parser.add_argument("--client", help="the client binary (default: the build dir's)")
    parser.add_argument("--baseline", help="another client binary to run in the same turns")
    parser.add_argument("--repeat", type=int, default=30)
    parser.add_argument("--jobs", type=int, default=3, help="build jobs")
    parser.add_argument("--no-build", action="store_true", help="measure what the build dir holds")
    parser.add_argument("--no-peer", action="store_true")
    parser.add_argument("--libraries", action="store_true", help="also list the binaries' shared libraries")
    parser.add_argument("--keep", action="store_true", help="keep the temporary directories")
    args = parser.parse_args()

    if not args.no_build and not args.client:
        bench.build_release(args.build_dir, args.jobs)
    binary = args.client or os.path.join(args.build_dir, "proj.linux", "velmo")
    for path in [binary] + ([args.baseline] if args.baseline else []):
        if not os.access(path, os.X_OK):
            sys.exit(f"missing {path}: build the release preset")
    with_peer = not args.no_peer and bench.ensure_love()
    if not args.no_peer and not with_peer:
        print("the peer cannot run here (no love): its column stays empty", file=sys.stderr)

    work = tempfile.mkdtemp(prefix="velmo-startup-")
    try:
        clients = [("client", Client(binary, work, "client"))]
        if args.baseline:
            clients.append(("baseline", Client(args.baseline, work, "baseline")))
        peer = Peer(work, build_hook(work)) if with_peer else None
        if args.libraries:
            show_libraries(clients, shutil.which("love") if with_peer else None)
        # Untimed: the files in the page cache, the writable directories made.
        runs = [client.run for _, client in clients] + ([peer.run] if peer else [])
        for run in runs:
            run()
        started = bench.load()
        figures = {name: [] for name, _ in clients}
        figures["peer"] = []
        names = [name for name, _ in clients] + (["peer"] if peer else [])
        for r in range(args.repeat):
            for i in range(len(runs)):
                k = (i + r) % len(runs)
                figures[names[k]].append(runs[k]())
        finished = bench.load()
    finally:
        if args.keep:
            print(f"kept in {work}")
        else:
            shutil.rmtree(work, ignore_errors=True)
    if args.repeat == 0:
        return 0

    def times(name, milestone):
        return [s[milestone][0] if milestone in s else None for s in figures[name]]

    frames = sorted({s["first-scene"][1] for s in figures["client"] if "first-scene" in s})
    print()
    print(f"start-up, ms from exec: median of {args.repeat} runs; ratios: median (min-max) of the paired runs; "
          f"{WIDTH}x{HEIGHT} off-screen; load {started} before, {finished} after")
    print(f"the game's first scene is frame {', '.join(map(str, frames)) or 'n/a'}")
    print("               main   first frame   first scene")
    for name in names:
        columns = [bench.median(times(name, m)) for m in MILESTONES]
        print(f"{name:10s} " + "  ".join(bench.show(c) + "    " for c in columns))
    rows = []
    peer_frame = times("peer", "first-frame") if peer else None
    for name, _ in clients:
        if peer:
            rows.append((f"{name} first frame / peer", bench.paired(times(name, "first-frame"), peer_frame)))
            rows.append((f"{name} first scene / peer", bench.paired(times(name, "first-scene"), peer_frame)))
    if args.baseline:
        for milestone in MILESTONES:
            rows.append((f"client / baseline, {milestone}",
                         bench.paired(times("client", milestone), times("baseline", milestone))))
    for label, ratios in rows:
        print(f"{label:36s} {bench.spread(ratios)}")
    return 0 if bench.median(times("client", "first-scene")) is not None else 1


if __name__ == "__main__":
    sys.exit(main())
