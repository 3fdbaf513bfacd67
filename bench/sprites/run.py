#!/usr/bin/env python3
"""Sprite throughput, side by side with the peer engine.

For each case (N sprites of S x S pixels) runs, in turn and --repeat times:
  - the script scene (scene.js) in the release client, headless at 800x600;
  - the same scene driven from C++ (bench_SpriteSceneBench);
  - the peer in ../shared/peers/love-bunnymark (relative to the checkout),
    copied to a temporary directory, with SDL's off-screen driver.
Each prints ms/frame over 200 frames after 20 warm-up frames (--measured sets
the count of ours; the peer's stays 200).

Both sides count frames that were drawn: the client's frames end on a fence,
and so do the peer's, through a small preload library of ours around its
buffer swap (bench/support/fence_swap.c, built here). Without it the peer's
off-screen swap submits nothing and its figure leaves out most of the
drawing.

The three programs of a case run back to back, in an order that turns with
each repeat, so load from elsewhere falls on them alike; the table gives, per
case, the median of the paired ratios (each repeat's script/peer, native/peer
and script/native) with their minimum and maximum, and the load average
before and after. --faults adds the minor page faults per frame after the
warm-up for the client and the C++ scene (two runs of different lengths, the
difference over the extra frames): near zero when no frame grows the heap.

--baseline OTHER/proj.linux/velmo runs a second build (its client and the C++
scene beside it, OTHER/bench/bench_SpriteSceneBench) in the same turns, for a
before-and-after of a change: the table adds the baseline's script/native and
the paired script/script and native/native ratios of the two builds.

--cpus 4-7 --threads 4 pins every program alike (taskset's CPU list, and
LP_NUM_THREADS for the software rasteriser's threads), so builds kept on
other cores fall on none of them. On a virtual machine the same program's
figure still moves by half from one minute to the next, with no load of its
own, so programs run one after the other can land in different phases: on a
quiet machine the paired script/native ratios ranged over 0.86-1.22.
--beside 8-11 runs the script scene and the C++ scene of a repeat at the
same time, one on --cpus and one on these CPUs, the sets swapped each
repeat: both meet the same phase, and the ratios settle (0.98-1.01 at
50,000). The figures then are those of four cores, not the machine's.

  python3 bench/sprites/run.py                 # builds build/release first
  python3 bench/sprites/run.py --cases 10000:32 --repeat 1 --no-build
  python3 bench/sprites/run.py --no-build --no-peer --baseline /tmp/before/proj.linux/velmo
  python3 bench/sprites/run.py --no-build --no-peer --cases 10000:8,50000:8,100000:8 --repeat 8 \
      --cpus 4-7 --beside 8-11 --threads 4 --measured 600

The default series is 1k, 5k, 10k, 20k, 50k and 100k sprites at 8 and 32 px.
The peer needs the Debian package `love`; it is installed with apt-get when
missing.

Where the fragment work differs: the client draws an opaque batch without
blending, front to back under the depth test, so covered fragments are not
textured; the peer blends every fragment. The pixels are the same.

Where the vertex work differs: the client draws a batch through a viewport
twice the view's size with the scissor box on the view (same pixels, bit for
bit), so the sprites that overhang the edge are not clipped; the software
rasteriser has no guard band, and one clipped vertex sends a whole run of
4,096 vertices through its slow clipping path, as it does for the peer.

The GL work runs on the software rasteriser's threads, so the figures move
with the machine's load: compare the ratios of one run, not figures across
runs. `bench_SpriteSceneBench --split on` adds the update, quad-update and
upload+draw shares (main thread) and `--moving K` moves only K sprites;
`BENCH.split = true` in the scene's first line prints the script update time.
"""
import argparse
import os
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "support"))
from bench_support import (FRAMES, HEIGHT, MEASURED, ROOT, WIDTH, Pinning, Pinnings,  # noqa: E402
                           add_pinning_options, build_fence, build_release, ensure_love, faults_of, figure, load,
                           median, paired, show, spread, square_png, together)

HERE = os.path.dirname(os.path.abspath(__file__))
PEER = os.environ.get("VELMO_SPRITE_PEER", os.path.join(ROOT, "..", "shared", "peers", "love-bunnymark"))
LONGER = 200  # extra frames of the second run that --faults compares
SERIES = ",".join(f"{n}:{s}" for s in (8, 32) for n in (1000, 5000, 10000, 20000, 50000, 100000))


def bench_beside(client):
    """The C++ scene of the build tree a client binary stands in."""
    return os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(client))), "bench", "bench_SpriteSceneBench")


class Case:
    def __init__(self, count, side, work, pin=None, measured=MEASURED):
        self.count = count
        self.side = side
        self.pin = pin or Pinning("", 0)
        self.measured = measured
        self.frames = FRAMES - MEASURED + measured
        self.dir = os.path.join(work, f"n{count}_s{side}")
        self.bundle = os.path.join(self.dir, "bundle")
        self.peer = os.path.join(self.dir, "peer")
        os.makedirs(self.bundle)
        png = square_png(side)
        with open(os.path.join(self.bundle, "square.png"), "wb") as f:
            f.write(png)
        with open(os.path.join(HERE, "scene.js")) as f:
            scene = f.read()
        with open(os.path.join(self.bundle, "main.js"), "w") as f:
            f.write(f"var BENCH = {{count: {count}, width: {WIDTH}, height: {HEIGHT}, image: 'square.png', "
                    f"measured: {measured}}};\n")
            f.write(scene)
        if os.path.isdir(PEER):
            shutil.copytree(PEER, self.peer)
            with open(os.path.join(self.peer, "bunny.png"), "wb") as f:
                f.write(png)

    def script_command(self, client, frames=None):
        return [client, "--resources", self.bundle, "--headless", "--size", f"{WIDTH}x{HEIGHT}",
                "--frames", str(frames or self.frames), "--writable", os.path.join(self.dir, "writable")]

    def native_command(self, bench, measured=None):
        measured = measured or self.measured
        return [bench, "--count", str(self.count), "--sprite-size", str(self.side), "--size", f"{WIDTH}x{HEIGHT}",
                "--image", os.path.join(self.bundle, "square.png"), "--measured", str(measured)]

    def script(self, client, pin=None):
        pin = pin or self.pin
        return figure(pin.command(self.script_command(client)), self.dir, env=pin.env())

    def native(self, bench, pin=None):
        pin = pin or self.pin
        return figure(pin.command(self.native_command(bench)), self.dir, env=pin.env())

    def love(self, fence):
        extra = {"SDL_VIDEODRIVER": "offscreen", "N": str(self.count)}
        if fence:
            extra["LD_PRELOAD"] = fence
        return figure(self.pin.command(["love", "."]), self.peer, env=self.pin.env(extra))

    def faults_per_frame(self, client, bench):
        """Minor page faults per frame after the warm-up: (client, C++ scene)."""
        def per_frame(short, long):
            a = faults_of(short, self.dir)
            b = faults_of(long, self.dir)
            return (b - a) / LONGER if a is not None and b is not None else None
        return (per_frame(self.script_command(client), self.script_command(client, self.frames + LONGER)),
                per_frame(self.native_command(bench), self.native_command(bench, self.measured + LONGER)))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build-dir", default=os.path.join(ROOT, "build", "release"))
    parser.add_argument("--cases", default=SERIES, help="N:side,... (default: the whole series)")
    parser.add_argument("--repeat", type=int, default=3)
    parser.add_argument("--no-build", action="store_true", help="measure what build/release holds")
    parser.add_argument("--jobs", type=int, default=6, help="compile jobs of the build")
    parser.add_argument("--baseline", help="another build's client (its C++ scene beside it) run in the same turns")
    parser.add_argument("--no-peer", action="store_true")
    parser.add_argument("--faults", action="store_true", help="also count page faults per frame")
    parser.add_argument("--keep", action="store_true", help="keep the temporary bundles")
    parser.add_argument("--measured", type=int, default=MEASURED,
                        help="frames measured after the warm-up, by the script and the C++ scene (the peer: 200)")
    add_pinning_options(parser, "", 0, "the script and the C++ scene of a repeat")
    args = parser.parse_args()

    if not args.no_build:
        build_release(args.build_dir, args.jobs, ("velmo", "bench_SpriteSceneBench"))
    client = os.path.join(args.build_dir, "proj.linux", "velmo")
    bench = os.path.join(args.build_dir, "bench", "bench_SpriteSceneBench")
    base_client = args.baseline
    base_bench = bench_beside(base_client) if base_client else None
    for path in [client, bench] + ([base_client, base_bench] if base_client else []):
        if not os.access(path, os.X_OK):
            sys.exit(f"missing {path}: build the release preset with -DVELMO_BENCH=ON")
    with_peer = not args.no_peer and os.path.isdir(PEER) and ensure_love()
    if not args.no_peer and not with_peer:
        print(f"the peer cannot run here (no love, or no {PEER}); its columns stay empty", file=sys.stderr)

    pins = Pinnings(args)
    cases = []
    for item in args.cases.split(","):
        count, side = item.split(":")
        cases.append((int(count), int(side)))

    work = tempfile.mkdtemp(prefix="velmo-sprites-")
    fence = build_fence(work) if with_peer else None
    if with_peer and not fence:
        print("the peer runs without the fence hook: its figures leave out drawing", file=sys.stderr)
    rows = []
    started = load()
    try:
        for count, side in cases:
            case = Case(count, side, work, pins.pin, args.measured)
            script, native, peer, base_script, base_native = [], [], [], [], []
            for r in range(args.repeat):
                # Back to back, the order turning each repeat, so load from
                # elsewhere falls on all of them alike.
                if args.beside:
                    first, second = pins.turn(r)
                    runs = [lambda: together([lambda: script.append(case.script(client, first)),
                                              lambda: native.append(case.native(bench, second))])]
                else:
                    runs = [lambda: script.append(case.script(client)), lambda: native.append(case.native(bench))]
                if base_client:
                    runs.append(lambda: base_script.append(case.script(base_client)))
                    runs.append(lambda: base_native.append(case.native(base_bench)))
                if with_peer:
                    runs.append(lambda: peer.append(case.love(fence)))
                for i in range(len(runs)):
                    runs[(i + r) % len(runs)]()
            if not with_peer:
                peer = [None] * args.repeat
            faults = case.faults_per_frame(client, bench) if args.faults else (None, None)
            rows.append((count, side, script, native, peer, faults, base_script, base_native))
            print(f"N={count} {side}x{side}: script {script} native {native} peer {peer}"
                  + (f" baseline script {base_script} native {base_native}" if base_client else "")
                  + (f" faults/frame {faults}" if args.faults else "") + f" load {load()}", flush=True)
    finally:
        if args.keep:
            print(f"bundles kept in {work}")
        else:
            shutil.rmtree(work, ignore_errors=True)

    print()
    print(f"ms/frame over {args.measured} frames: median of {args.repeat} runs; ratios: median (min-max) of the paired runs; "
          f"{WIDTH}x{HEIGHT} off-screen; {pins.describe('script and C++ scene')}; load {started} before, {load()} after")
    header = "       N  sprite    script    native      peer    script/peer          native/peer          script/native"
    if base_client:
        header += "          baseline script/native  script/baseline      native/baseline"
    if args.faults:
        header += "   faults/frame script, native"
    print(header)
    for count, side, script, native, peer, faults, base_script, base_native in rows:
        line = (f"{count:8d}  {side:2d}x{side:<2d} {show(median(script))}  {show(median(native))}  "
                f"{show(median(peer))}    {spread(paired(script, peer)):19s}  {spread(paired(native, peer)):19s}  "
                f"{spread(paired(script, native)):19s}")
        if base_client:
            line += (f"    {spread(paired(base_script, base_native)):19s}    {spread(paired(script, base_script)):19s}"
                     f"  {spread(paired(native, base_native)):19s}")
        if args.faults:
            line += "   " + ", ".join("n/a" if f is None else f"{f:.1f}" for f in faults)
        print(line)
    return 0 if all(median(r[2]) is not None and median(r[3]) is not None for r in rows) else 1


if __name__ == "__main__":
    sys.exit(main())
