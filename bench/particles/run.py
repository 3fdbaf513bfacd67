#!/usr/bin/env python3
"""Particle throughput against the fill floor, side by side with the peer engine.

For each case (N particles of S x S pixels) runs, in turn and --repeat times:
  - the particle scene (scene.js) in the release client, headless at 800x600:
    one standalone quad emitter;
  - the fill floor (floor.c, built here with cc): the same N quads drawn
    from one static vertex buffer by a plain GL program, with the client's
    surface, texture, filtering, blend function, fence and shader
    precision, and nothing else; what the driver cannot do faster for this
    scene;
  - the same scene in the peer's particle system (peer/main.lua), with SDL's
    off-screen driver;
  - with --baseline, a second client binary (say, a build from before a
    change) on the same scene, in the same turn;
  - with --part OPTIONS (repeatable), the floor with those options
    (floor.c lists them: --matrix, --stride 24, --index 16|32, --update
    sub|data|orphan|double, --chunk Q, --state, --still T, --declared), so
    each part of the client's draw shows its cost against the floor in the
    same turns; the floor also prints the processor time per frame of its
    main thread and of all its threads, which moves less with the load than
    ms/frame.
Each prints ms/frame over 200 frames after 20 warm-up frames. The scenes
share the count, the particle size (the image is S x S, drawn at its size),
alpha blending and the motion law: all N born at the start in the middle of
the view, living for the whole run, every direction, speed 40 to 60 px/s,
gravity 10 px/s^2 downward; the floor's quads move by the same law in its
vertex shader (the rasteriser shares a frame out by 64-pixel tiles, so the
first second, with the particles close together, costs more per frame than
the same quads spread out: `--part='--still 2'` shows how much). The
client's bundle raises the particle cap (particle.max_particles, 65,536 by
default) to the count, as a game with more particles would.

The floor compiles its shaders at the client's precision: highp floats and
a highp sampler where the GL's fragment stage offers highp floats, as the
client compiles its built-in programs (engine/platform/linux/
ShaderPrecision.h), which this driver does. --declared compiles the table's
floor at the lowp and mediump its sources declare, the sampler at GLSL's
lowp, instead, which this driver runs slower: such a floor flatters the
client (`--part=--declared` gave that floor over the client's precision as
1.05, 1.03 and 1.05 at 10,000, 50,000 and 100,000, in the same turns as the
client at 0.97-1.01 of the floor at its own precision). The table's header
names the floor's precision.

Every program of a run is pinned alike: `taskset -c 4-7` and
LP_NUM_THREADS=4 (the software rasteriser's threads) by default, so builds
kept on the other cores fall on none of them (--cpus, --threads; --cpus ''
leaves them unpinned). --beside 8-11 runs each program at the same time as a
floor run of its own, one on --cpus and one on these CPUs, the sets swapped
each repeat, and pairs each with its own floor: on a virtual machine a
program's figure moves by half from one minute to the next, and programs run
one after the other can land in different phases (bench/sprites/run.py says
more).

The client and the floor end each frame on a fence, the peer through
bench/support/fence_swap.c, as in bench/sprites/run.py; the fence hook,
the peer's runtime, the pinning and the pairing are bench/support/
bench_support.py's, as for every runner. The programs of a case
run back to back in an order that turns with each repeat; the table gives
the median of ms/frame and, per case, the median (min-max) of the paired
ratios over the floor, with the load average before and after.

  python3 bench/particles/run.py                # builds build/release first
  python3 bench/particles/run.py --cases 10000:8 --repeat 5 --no-build
  python3 bench/particles/run.py --no-build --baseline /tmp/before/velmo
  python3 bench/particles/run.py --no-build --no-peer --part=--matrix --part='--update sub'
  python3 bench/particles/run.py --no-build --cases 10000:8,50000:8 --repeat 8 --beside 8-11

The default series is 1k, 10k, 50k and 100k particles of 8 px. The peer needs the
Debian package `love` (installed with apt-get when missing). The GL work runs
on the software rasteriser's threads, so the figures move with the machine's
load: compare the ratios of one run, not figures across runs.
"""
import argparse
import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "support"))
import bench_support as bench  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = bench.ROOT
WIDTH, HEIGHT = bench.WIDTH, bench.HEIGHT
SERIES = "1000:8,10000:8,50000:8,100000:8"


def build_floor(work):
    """The floor program; None when it cannot be built."""
    out = os.path.join(work, "floor")
    result = subprocess.run(["cc", "-O2", "-o", out, os.path.join(HERE, "floor.c"), "-lEGL", "-lGLESv2", "-lm"],
                            capture_output=True, text=True)
    if result.returncode != 0:
        print("cannot build the floor program:\n" + result.stderr, file=sys.stderr)
        return None
    return out


def floor_precision(program, options, pin):
    """The precision the floor's shaders are compiled at (it says so)."""
    result = subprocess.run(pin.command([program, "1", "8", *options]), capture_output=True, text=True,
                            env=pin.env())
    match = re.search(r"precision: (\S+)", result.stdout)
    return match.group(1) if match else "unknown"


class Case:
    def __init__(self, count, side, work, pin, floor_options=()):
        self.count = count
        self.floor_options = list(floor_options)
        self.side = side
        self.pin = pin
        self.dir = os.path.join(work, f"n{count}_s{side}")
        self.bundle = os.path.join(self.dir, "bundle")
        self.peer = os.path.join(self.dir, "peer")
        os.makedirs(self.bundle)
        # Opaque, so the blend leaves the same pixels on both sides.
        png = bench.square_png(side)
        with open(os.path.join(self.bundle, "particle.png"), "wb") as f:
            f.write(png)
        with open(os.path.join(HERE, "scene.js")) as f:
            scene = f.read()
        with open(os.path.join(self.bundle, "main.js"), "w") as f:
            f.write(f"var BENCH = {{count: {count}, size: {side}, width: {WIDTH}, height: {HEIGHT}, "
                    f"image: 'particle.png'}};\n")
            f.write(scene)
        with open(os.path.join(self.bundle, "velmo.settings"), "w") as f:
            f.write(f"particle.max_particles = {count}\n")
        shutil.copytree(os.path.join(HERE, "peer"), self.peer)
        with open(os.path.join(self.peer, "particle.png"), "wb") as f:
            f.write(png)

    def client(self, binary, pin=None):
        pin = pin or self.pin
        return bench.figure(pin.command([binary, "--resources", self.bundle, "--headless", "--size",
                                              f"{WIDTH}x{HEIGHT}", "--frames", str(bench.FRAMES),
                                              "--writable", os.path.join(self.dir, "writable")]),
                            self.dir, env=pin.env())

    def floor(self, program, options=(), pin=None):
        pin = pin or self.pin
        return bench.figure(pin.command([program, str(self.count), str(self.side), *self.floor_options, *options]),
                            self.dir, env=pin.env())

    def love(self, fence, pin=None):
        pin = pin or self.pin
        extra = {"SDL_VIDEODRIVER": "offscreen", "N": str(self.count)}
        if fence:
            extra["LD_PRELOAD"] = fence
        return bench.figure(pin.command(["love", "."]), self.peer, env=pin.env(extra))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build-dir", default=os.path.join(ROOT, "build", "release"))
    parser.add_argument("--cases", default=SERIES, help="N:side,... (default: the whole series)")
    parser.add_argument("--repeat", type=int, default=5)
    parser.add_argument("--no-build", action="store_true", help="measure what build/release holds")
    parser.add_argument("--no-peer", action="store_true")
    parser.add_argument("--no-client", action="store_true", help="the floor (and its parts) alone")
    parser.add_argument("--baseline", help="another client binary to run in the same turns")
    parser.add_argument("--part", action="append", default=[], metavar="OPTIONS",
                        help="the floor with these options, in the same turns (repeatable)")
    parser.add_argument("--declared", action="store_true",
                        help="the floor at its sources' declared lowp/mediump, not the client's precision")
    bench.add_pinning_options(parser, "4-7", 4, "each program and a floor of its own")
    parser.add_argument("--keep", action="store_true", help="keep the temporary bundles")
    args = parser.parse_args()

    if not args.no_build and not args.no_client:
        bench.build_release(args.build_dir, 2)
    client = None if args.no_client else os.path.join(args.build_dir, "proj.linux", "velmo")
    for path in ([client] if client else []) + ([args.baseline] if args.baseline else []):
        if not os.access(path, os.X_OK):
            sys.exit(f"missing {path}: build the release preset")
    with_peer = not args.no_peer and bench.ensure_love()
    if not args.no_peer and not with_peer:
        print("the peer cannot run here (no love); its column stays empty", file=sys.stderr)
    pins = bench.Pinnings(args)
    parts = [shlex.split(p) for p in args.part]

    cases = []
    for item in args.cases.split(","):
        count, side = item.split(":")
        cases.append((int(count), int(side)))

    work = tempfile.mkdtemp(prefix="velmo-particles-")
    floor = build_floor(work)
    if floor is None:
        shutil.rmtree(work, ignore_errors=True)
        return 1
    floor_options = ["--declared"] if args.declared else []
    precision = floor_precision(floor, floor_options, pins.pin)
    fence = bench.build_fence(work) if with_peer else None
    if with_peer and not fence:
        print("the peer runs without the fence hook: its figures leave out drawing", file=sys.stderr)
    rows = []
    ok = True
    started = bench.load()
    try:
        for count, side in cases:
            case = Case(count, side, work, pins.pin, floor_options)
            flat = []
            # Each program: its name, its figures, the floor figures they are
            # paired with (one floor run a turn; with --beside one beside each
            # of its runs, the client's being the table's floor column) and
            # its run on a given pinning.
            programs = []

            def program(name, run):
                own = flat if not args.beside or name == "client" else []
                programs.append((name, [], own, run))
            if client:
                program("client", lambda p: case.client(client, p))
            if args.baseline:
                program("baseline", lambda p: case.client(args.baseline, p))
            if with_peer:
                program("peer", lambda p: case.love(fence, p))
            for i, options in enumerate(parts):
                program(i, lambda p, o=options: case.floor(floor, o, p))
            for r in range(args.repeat):
                if args.beside:
                    for i in range(len(programs)):
                        _, figures, floors, run = programs[(i + r) % len(programs)]
                        beside, figure = pins.pair(r, lambda p: case.floor(floor, pin=p), run)
                        floors.append(beside)
                        figures.append(figure)
                    continue
                # Back to back, the order turning each repeat, so load from
                # elsewhere falls on all of them alike.
                runs = [lambda: flat.append(case.floor(floor))]
                runs += [lambda f=figures, g=run: f.append(g(None)) for _, figures, _, run in programs]
                for i in range(len(runs)):
                    runs[(i + r) % len(runs)]()
            results = {name: values for name, values, _, _ in programs}
            over = {name: bench.paired(values, floors) for name, values, floors, _ in programs}
            ok = ok and all(bench.median(values) is not None and bench.median(floors) is not None
                            for _, values, floors, _ in programs) and (args.beside or bench.median(flat) is not None)
            rows.append((count, side, flat, results, over))
            print(f"N={count} {side}x{side}: floor {flat}"
                  + "".join((f" [{' '.join(parts[name])}]" if isinstance(name, int) else f" {name}") + f" {values}"
                            for name, values in results.items())
                  + f" load {bench.load()}", flush=True)
    finally:
        if args.keep:
            print(f"bundles kept in {work}")
        else:
            shutil.rmtree(work, ignore_errors=True)

    show, spread, paired, median = bench.show, bench.spread, bench.paired, bench.median
    whose = "as its sources declare" if args.declared else "the client's precision"
    print()
    print(f"ms/frame: median of {args.repeat} runs; ratios: median (min-max) of the paired runs; "
          f"{WIDTH}x{HEIGHT} off-screen; floor at {precision} ({whose}); "
          f"{pins.describe('each program and its floor')}; "
          f"load {started} before, {bench.load()} after")
    header = "       N  size     floor    client      peer    client/floor         peer/floor"
    if args.baseline:
        header += "           baseline  baseline/floor       client/baseline"
    print(header)
    for count, side, flat, results, over in rows:
        mine, peer, base = (results.get(name, []) for name in ("client", "peer", "baseline"))
        line = (f"{count:8d}  {side:2d}px {show(median(flat))}  {show(median(mine))}  {show(median(peer))}    "
                f"{spread(over.get('client', [])):19s}  {spread(over.get('peer', [])):19s}")
        if args.baseline:
            line += (f"  {show(median(base))}  {spread(over['baseline']):19s}  "
                     f"{spread(paired(mine, base)):19s}")
        print(line)
        for i, options in enumerate(parts):
            print(f"{'':16s}floor {' '.join(options):28s} {show(median(results[i]))}  "
                  f"over the floor {spread(over[i])}")
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
