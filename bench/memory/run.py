#!/usr/bin/env python3
"""Memory of a long session: resets of the script host and physics records.

Runs the release client headless on bundles written here, each case a game a
studio ships, and reads its memory as the kernel counts it:

  update-empty    a main.js that makes a scene and calls util.showUpdate()
                  three frames later, booted --boots-empty times (300)
  update-200k     the same with 200,000 small objects kept in a global,
                  booted --boots-200k times (40)
  restart-empty   the first with __restartVM() called before
                  util.showUpdate(): the restart's reset leaves the new
                  global empty (nothing else boots after __restartVM), so
                  the update scene boots the game again and resets once more
  restart-200k    the second with __restartVM() the same way
  userdata-cycle  --rounds rounds (60) of 40 spaces of 200 bodies, each body
                  with a shape and the user data {body, shape, sprite} that
                  leads back to it, each space dropped and forceGC() run
                  twice a round
  userdata-id     the same rounds with the user data {id: n}
  userdata-space  the same rounds with the user data {space: s, id: n}, which
                  leads back to the body's space

A boot case runs the game for one boot and for all its boots, each to its
end by SIGTERM once the last boot asks for its reset: the peak RSS of each
(the kernel's, from wait4) and their ratio, which the case wants within 1.10;
the RSS at the first, middle and last boot; and the median time from a
boot's call (util.showUpdate or __restartVM) to the next boot's first line,
which holds the frames between and the reset itself. A round case reads the
RSS after rounds 1, 10, 30 and the last, and wants the growth from round 10
to the last within 5 %. Each reading stops the client (SIGSTOP) while /proc
is read, so it is the memory of that moment.

The reset alone is timed by bench_ResetBench (bench/memory/ResetBench.cpp,
built with -DVELMO_BENCH=ON): the host's reset of a global holding nothing
and one holding the 200,000 objects.

--baseline OTHER/proj.linux/velmo runs a second client (a build of main, say)
on the same bundles, case by case after this one, for a before-and-after.

  python3 bench/memory/run.py                     # builds build/release first
  python3 bench/memory/run.py --no-build --cases update-200k,userdata-cycle
  python3 bench/memory/run.py --no-build --baseline /work/wt/base/build/release/proj.linux/velmo
"""
import argparse
import os
import re
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import threading

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "support"))
import bench_support as bench  # noqa: E402

ROOT = bench.ROOT
TIMEOUT = 1800
LINE = re.compile(r"^bench (boot|reset|round|done) ([0-9]+)")

BOOT_JS = """
var KEEP = %(keep)d, HOW = '%(how)s';
var keep = [];
for (var i = 0; i < KEEP; i++) keep.push({i: i, name: 'object ' + i});
log('bench boot ' + Date.now());
var director = cc.Director.getInstance();
var scene = cc.Scene.create();
if (director.getRunningScene()) director.replaceScene(scene); else director.runWithScene(scene);
var frames = 0;
scene.schedule(function () {
    if (++frames !== 3) return;
    log('bench reset ' + Date.now());
    // __restartVM leaves the new global empty: the game boots again
    // through the update scene, as one that restarts per level does.
    if (HOW === 'restart') __restartVM();
    util.showUpdate();
}, 0);
"""

ROUNDS_JS = """
var ROUNDS = %(rounds)d, SPACES = 40, BODIES = 200, RECORD = '%(record)s';
var director = cc.Director.getInstance();
var scene = cc.Scene.create();
if (director.getRunningScene()) director.replaceScene(scene); else director.runWithScene(scene);
var v0 = {x: 0, y: 0}, round = 0;
function play() {
    for (var s = 0; s < SPACES; s++) {
        var space = new cp.Space();
        space.setGravity({x: 0, y: -100});
        for (var i = 0; i < BODIES; i++) {
            var body = space.addBody(new cp.Body(1, cp.momentForCircle(1, 0, 4, v0)));
            body.setPos({x: (i %% 20) * 10, y: Math.floor(i / 20) * 10});
            var shape = space.addShape(new cp.CircleShape(body, 4, v0));
            var sprite = cc.Sprite.create();
            var id = s * BODIES + i;
            body.setUserData(RECORD === 'cycle' ? {body: body, shape: shape, sprite: sprite} :
                             RECORD === 'space' ? {space: space, id: id} : {id: id});
        }
        space.step(1 / 60);
    }
    forceGC();
    forceGC();
}
scene.schedule(function () {
    if (round < ROUNDS) {
        play();
        log('bench round ' + (++round));
    } else if (round++ === ROUNDS) {
        log('bench done 0');
    }
}, 0);
"""


class Case:
    def __init__(self, name, kind, count, script):
        self.name = name
        self.kind = kind  # "boots" or "rounds"
        self.count = count
        self.script = script


def cases(args):
    table = []
    for how in ("update", "restart"):
        for keep, boots, label in ((0, args.boots_empty, "empty"), (200000, args.boots_200k, "200k")):
            table.append(Case(f"{how}-{label}", "boots", boots, BOOT_JS % {"keep": keep, "how": how}))
    for record in ("cycle", "id", "space"):
        table.append(Case(f"userdata-{record}", "rounds", args.rounds,
                          ROUNDS_JS % {"rounds": args.rounds, "record": record}))
    return table


def rss_mb(pid):
    """VmRSS of a stopped process, in MB (None once it is gone)."""
    try:
        with open(f"/proc/{pid}/status") as f:
            for line in f:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1]) / 1024
    except OSError:
        pass
    return None


def run(binary, bundle, writable, stop_after, kind):
    """Runs the client until the stop_after-th reset (boots) or round line;
    returns (peak MB, [(n, MB)] read at each boot or round line, [ms from
    each reset call to the next boot], exit code)."""
    env = dict(os.environ, ALSOFT_DRIVERS="null")
    env.pop("DISPLAY", None)
    env.pop("WAYLAND_DISPLAY", None)
    command = [binary, "--resources", bundle, "--headless", "--writable", writable,
               "--frames", str(10 ** 8)]
    process = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    watchdog = threading.Timer(TIMEOUT, process.kill)
    watchdog.start()
    readings, waits, tail = [], [], []
    called = None
    ended = False
    try:
        for line in process.stderr:
            match = LINE.match(line)
            if not match:
                tail = (tail + [line.rstrip()])[-5:]
                continue
            what, stamp = match.group(1), int(match.group(2))
            if what == "reset":
                called = stamp
                if kind == "boots" and len(readings) >= stop_after:
                    process.send_signal(signal.SIGTERM)
                    ended = True
                    break
                continue
            if what == "boot" and called is not None:
                waits.append(stamp - called)
            if what in ("boot", "round"):
                os.kill(process.pid, signal.SIGSTOP)
                readings.append((len(readings) + 1, rss_mb(process.pid)))
                os.kill(process.pid, signal.SIGCONT)
                if kind == "rounds" and len(readings) >= stop_after:
                    process.send_signal(signal.SIGTERM)
                    ended = True
                    break
        process.stderr.read()
        _, status, usage = os.wait4(process.pid, 0)
        process.returncode = os.waitstatus_to_exitcode(status)
    finally:
        watchdog.cancel()
        if process.poll() is None:
            process.kill()
            process.wait()
    if not ended:
        print(f"  the client ended before its last {'boot' if kind == 'boots' else 'round'} "
              f"(exit {process.returncode}): {' '.join(command)}", file=sys.stderr)
        for line in tail:
            print("    " + line, file=sys.stderr)
        return None
    return usage.ru_maxrss / 1024, readings, waits, process.returncode


def at(readings, n):
    for k, mb in readings:
        if k == n:
            return mb
    return None


def show(value, width=8, digits=1):
    return f"{value:{width}.{digits}f}" if value is not None else " " * (width - 3) + "n/a"


def measure(name, binary, case, work):
    bundle = os.path.join(work, case.name, "bundle")
    if not os.path.isdir(bundle):
        os.makedirs(bundle)
        with open(os.path.join(bundle, "main.js"), "w") as f:
            f.write(case.script)
    writable = os.path.join(work, case.name, f"writable-{name}")
    if case.kind == "boots":
        one = run(binary, bundle, writable, 1, "boots")
        many = run(binary, bundle, writable, case.count, "boots")
        if not one or not many:
            return None
        peak_one, peak_many = one[0], many[0]
        readings = many[1]
        middle = at(readings, (case.count + 1) // 2)
        wait = statistics.median(many[2]) if many[2] else None
        ratio = peak_many / peak_one
        print(f"{case.name:15s} {name:9s} boots {case.count:4d}  peak MB one {show(peak_one)}  all {show(peak_many)}"
              f"  ratio {ratio:5.2f} ({'within' if ratio <= 1.10 else 'past'} 1.10)"
              f"  RSS MB boot 1 {show(at(readings, 1))} middle {show(middle)} last {show(readings[-1][1])}"
              f"  ms call to boot {show(wait, 6, 0)}", flush=True)
        return ratio <= 1.10
    result = run(binary, bundle, writable, case.count, "rounds")
    if not result:
        return None
    readings = result[1]
    r10, last = at(readings, 10), readings[-1][1]
    growth = (last - r10) / r10 * 100 if r10 else None
    print(f"{case.name:15s} {name:9s} rounds {case.count:3d}  RSS MB round 1 {show(at(readings, 1))}"
          f"  10 {show(r10)}  30 {show(at(readings, 30))}  {case.count} {show(last)}"
          f"  growth 10-{case.count} {show(growth, 6)} % ({'within' if growth is not None and growth <= 5 else 'past'} 5 %)"
          f"  peak MB {show(result[0])}", flush=True)
    return growth is not None and growth <= 5


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build-dir", default=os.path.join(ROOT, "build", "release"))
    parser.add_argument("--client", help="the client binary (default: the build dir's)")
    parser.add_argument("--baseline", help="another client binary, run on the same bundles after this one")
    parser.add_argument("--cases", help="a comma list of case names (default: all)")
    parser.add_argument("--boots-empty", type=int, default=300)
    parser.add_argument("--boots-200k", type=int, default=40)
    parser.add_argument("--rounds", type=int, default=60)
    parser.add_argument("--jobs", type=int, default=3, help="build jobs")
    parser.add_argument("--no-build", action="store_true", help="measure what the build dir holds")
    parser.add_argument("--keep", action="store_true", help="keep the temporary directory")
    args = parser.parse_args()

    if not args.no_build and not args.client:
        bench.build_release(args.build_dir, args.jobs)
    binary = args.client or os.path.join(args.build_dir, "proj.linux", "velmo")
    clients = [("client", binary)] + ([("baseline", args.baseline)] if args.baseline else [])
    for _, path in clients:
        if not os.access(path, os.X_OK):
            sys.exit(f"missing {path}: build the release preset")
    table = cases(args)
    if args.cases:
        wanted = args.cases.split(",")
        unknown = [w for w in wanted if w not in {c.name for c in table}]
        if unknown:
            sys.exit(f"unknown cases {', '.join(unknown)}; there are {', '.join(c.name for c in table)}")
        table = [c for c in table if c.name in wanted]

    work = tempfile.mkdtemp(prefix="velmo-memory-")
    print(f"headless, one client at a time; load {bench.load()} before", flush=True)
    verdicts = []
    try:
        for case in table:
            for name, path in clients:
                verdict = measure(name, path, case, work)
                if name == "client":
                    verdicts.append(verdict)
    finally:
        if args.keep:
            print(f"kept in {work}")
        else:
            shutil.rmtree(work, ignore_errors=True)
    print(f"load {bench.load()} after")
    return 0 if all(v is not None for v in verdicts) else 1


if __name__ == "__main__":
    sys.exit(main())
