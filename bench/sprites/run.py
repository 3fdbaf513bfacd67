#!/usr/bin/env python3
"""Sprite throughput, side by side with the peer engine.

For each case (N sprites of S x S pixels) and each image runs, --repeat
times:
  - the script scene (scene.js) in the release client, headless at 800x600;
  - the same scene driven from C++ (bench_SpriteSceneBench);
  - the peer in ../shared/peers/love-bunnymark (relative to the checkout),
    copied to a temporary directory, with SDL's off-screen driver.
Each prints ms/frame over 200 frames after 20 warm-up frames (--measured sets
the count of ours; the peer's stays 200).

The images (--images, both by default) are the two kinds of game art:
  square  an opaque red square, the client's best case: it draws an opaque
          batch without blending, front to back under the depth test, so
          covered fragments are not textured, while the peer blends every
          fragment;
  disc    a red disc with a soft edge (opaque to half its radius, then alpha
          falling smoothly to 0 at the rim), which is what most sprites are:
          both sides blend every fragment.
Both sides draw the same PNG file (the peer's bunny.png is replaced by it).
Its alpha is straight, as PNG's is: the client's loader premultiplies it and
blends with (1, 1 - source alpha), the peer blends by it with (source alpha,
1 - source alpha); the pixels are the same but for rounding.

Both sides count frames that were drawn: the client's frames end on a fence,
and so do the peer's, through a small preload library of ours around its
buffer swap (bench/support/fence_swap.c, built here). Without it the peer's
off-screen swap submits nothing and its figure leaves out most of the
drawing.

Every program is pinned alike: `taskset -c 4-7` and LP_NUM_THREADS=4 (the
software rasteriser's threads) by default, so builds kept on the other
cores fall on none of them (--cpus, --threads; --cpus '' --beside ''
leaves them unpinned). On a virtual machine the same program's figure still
moves by half from one minute to the next, with no load of its own, so
programs run one after the other land in different phases: on a quiet
machine the script/native ratios of programs run in turn ranged over
0.86-1.22, and 0.98-1.01 at 50,000 for the two run at the same time. So
each ratio of the table comes from two programs run at the same time, one
on --cpus and one on the --beside CPUs (8-11 by default), the sets swapped
each repeat; a repeat runs three pairs, in an order that turns with each
repeat:
  - the script scene beside the peer: script/peer;
  - the C++ scene beside the peer: native/peer;
  - the script scene beside the C++ scene: script/native.
The figures then are those of four cores, not the machine's; a program's
ms/frame is the median of all its runs (beside either partner). --beside ''
runs the programs one after the other instead, on --cpus, in an order that
turns with each repeat, and pairs the figures of one repeat.

The table gives, per image and case, the median ms/frame of each program
and the median of the paired ratios with their minimum and maximum, and the
load average before and after. --faults adds the minor page faults per
frame after the warm-up for the client and the C++ scene (two runs of
different lengths, the difference over the extra frames): near zero when no
frame grows the heap.

--baseline OTHER/proj.linux/velmo runs a second build (its client and the C++
scene beside it, OTHER/bench/bench_SpriteSceneBench) in the same turns, for a
before-and-after of a change: three more pairs a repeat (the script scenes
of the two builds, their C++ scenes, and the baseline's script beside its
C++ scene), and the table adds the baseline's script/native and the
script/script and native/native ratios of the two builds.

  python3 bench/sprites/run.py                 # builds build/release first
  python3 bench/sprites/run.py --cases 10000:32 --repeat 1 --no-build
  python3 bench/sprites/run.py --no-build --images disc --cases 10000:8,10000:32 --repeat 5
  python3 bench/sprites/run.py --no-build --no-peer --baseline /tmp/before/proj.linux/velmo
  python3 bench/sprites/run.py --no-build --no-peer --cases 10000:8,50000:8,100000:8 --repeat 8 \
      --measured 600

The default series is 1k, 5k, 10k, 20k, 50k and 100k sprites at 8 and 32 px,
each with both images. The peer needs the Debian package `love`; it is
installed with apt-get when missing.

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
from bench_support import (FRAMES, HEIGHT, IMAGES, MEASURED, ROOT, WIDTH, Pinning, Pinnings,  # noqa: E402
                           add_pinning_options, build_fence, build_release, ensure_love, faults_of, figure, load,
                           median, paired, show, spread)

HERE = os.path.dirname(os.path.abspath(__file__))
PEER = os.environ.get("VELMO_SPRITE_PEER", os.path.join(ROOT, "..", "shared", "peers", "love-bunnymark"))
LONGER = 200  # extra frames of the second run that --faults compares
SERIES = ",".join(f"{n}:{s}" for s in (8, 32) for n in (1000, 5000, 10000, 20000, 50000, 100000))
WHAT = {"square": "an opaque square", "disc": "a soft-edged disc, straight alpha"}
# The ratios of the table, each the first program's figure over the
# second's; with --beside each is a pair run at the same time.
PAIRS = [("script", "peer"), ("native", "peer"), ("script", "native")]
BASELINE_PAIRS = [("base_script", "base_native"), ("script", "base_script"), ("native", "base_native")]


def bench_beside(client):
    """The C++ scene of the build tree a client binary stands in."""
    return os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(client))), "bench", "bench_SpriteSceneBench")


class Case:
    def __init__(self, count, side, image, work, pin=None, measured=MEASURED):
        self.count = count
        self.side = side
        self.image = image
        self.pin = pin or Pinning("", 0)
        self.measured = measured
        self.frames = FRAMES - MEASURED + measured
        self.dir = os.path.join(work, f"n{count}_s{side}_{image}")
        self.bundle = os.path.join(self.dir, "bundle")
        self.peer = os.path.join(self.dir, "peer")
        self.file = f"{image}.png"
        os.makedirs(self.bundle)
        png = IMAGES[image](side)
        with open(os.path.join(self.bundle, self.file), "wb") as f:
            f.write(png)
        with open(os.path.join(HERE, "scene.js")) as f:
            scene = f.read()
        with open(os.path.join(self.bundle, "main.js"), "w") as f:
            f.write(f"var BENCH = {{count: {count}, width: {WIDTH}, height: {HEIGHT}, image: '{self.file}', "
                    f"measured: {measured}}};\n")
            f.write(scene)
        if os.path.isdir(PEER):
            shutil.copytree(PEER, self.peer)
            # The peer draws the same file.
            with open(os.path.join(self.peer, "bunny.png"), "wb") as f:
                f.write(png)

    def script_command(self, client, frames=None):
        return [client, "--resources", self.bundle, "--headless", "--size", f"{WIDTH}x{HEIGHT}",
                "--frames", str(frames or self.frames), "--writable", os.path.join(self.dir, "writable")]

    def native_command(self, bench, measured=None):
        measured = measured or self.measured
        return [bench, "--count", str(self.count), "--sprite-size", str(self.side), "--size", f"{WIDTH}x{HEIGHT}",
                "--image", os.path.join(self.bundle, self.file), "--measured", str(measured)]

    def script(self, client, pin=None):
        pin = pin or self.pin
        return figure(pin.command(self.script_command(client)), self.dir, env=pin.env())

    def native(self, bench, pin=None):
        pin = pin or self.pin
        return figure(pin.command(self.native_command(bench)), self.dir, env=pin.env())

    def love(self, fence, pin=None):
        pin = pin or self.pin
        extra = {"SDL_VIDEODRIVER": "offscreen", "N": str(self.count)}
        if fence:
            extra["LD_PRELOAD"] = fence
        return figure(pin.command(["love", "."]), self.peer, env=pin.env(extra))

    def faults_per_frame(self, client, bench):
        """Minor page faults per frame after the warm-up: (client, C++ scene)."""
        def per_frame(short, long):
            a = faults_of(short, self.dir)
            b = faults_of(long, self.dir)
            return (b - a) / LONGER if a is not None and b is not None else None
        return (per_frame(self.script_command(client), self.script_command(client, self.frames + LONGER)),
                per_frame(self.native_command(bench), self.native_command(bench, self.measured + LONGER)))


def measure(case, runs, pairs, pins, repeat):
    """The figures of each program and the ratios of each pair over the
    repeats: with --beside the pairs run at the same time, in an order that
    turns each repeat; without, the programs one after the other, so load
    from elsewhere falls on all of them alike, and a pair is one repeat's
    two figures."""
    figures = {name: [] for name in runs}
    ratios = {pair: [] for pair in pairs}
    for r in range(repeat):
        if pins.other:
            for i in range(len(pairs)):
                a, b = pairs[(i + r) % len(pairs)]
                fa, fb = pins.pair(r, runs[a], runs[b])
                figures[a].append(fa)
                figures[b].append(fb)
                ratios[(a, b)] += paired([fa], [fb])
            continue
        names = list(runs)
        turn = {}
        for i in range(len(names)):
            name = names[(i + r) % len(names)]
            turn[name] = runs[name](pins.pin)
            figures[name].append(turn[name])
        for a, b in pairs:
            ratios[(a, b)] += paired([turn[a]], [turn[b]])
    return figures, ratios


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build-dir", default=os.path.join(ROOT, "build", "release"))
    parser.add_argument("--cases", default=SERIES, help="N:side,... (default: the whole series)")
    parser.add_argument("--images", default=",".join(IMAGES),
                        help=f"the images drawn, of {', '.join(IMAGES)} (default: all)")
    parser.add_argument("--repeat", type=int, default=3)
    parser.add_argument("--no-build", action="store_true", help="measure what build/release holds")
    parser.add_argument("--jobs", type=int, default=4, help="compile jobs of the build")
    parser.add_argument("--baseline", help="another build's client (its C++ scene beside it) run in the same turns")
    parser.add_argument("--no-peer", action="store_true")
    parser.add_argument("--faults", action="store_true", help="also count page faults per frame")
    parser.add_argument("--keep", action="store_true", help="keep the temporary bundles")
    parser.add_argument("--measured", type=int, default=MEASURED,
                        help="frames measured after the warm-up, by the script and the C++ scene (the peer: 200)")
    add_pinning_options(parser, "4-7", 4, "the two programs of each pair", "8-11")
    args = parser.parse_args()
    images = [i for i in args.images.split(",") if i]
    for image in images:
        if image not in IMAGES:
            sys.exit(f"no image {image!r}: one of {', '.join(IMAGES)}")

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
    pairs = [p for p in PAIRS if with_peer or "peer" not in p] + (BASELINE_PAIRS if base_client else [])

    work = tempfile.mkdtemp(prefix="velmo-sprites-")
    fence = build_fence(work) if with_peer else None
    if with_peer and not fence:
        print("the peer runs without the fence hook: its figures leave out drawing", file=sys.stderr)
    rows = {image: [] for image in images}
    started = load()
    try:
        for count, side in cases:
            # The images of a case one after the other, so both meet the
            # same minutes of the machine.
            for image in images:
                case = Case(count, side, image, work, pins.pin, args.measured)
                runs = {"script": lambda p: case.script(client, p), "native": lambda p: case.native(bench, p)}
                if with_peer:
                    runs["peer"] = lambda p: case.love(fence, p)
                if base_client:
                    runs["base_script"] = lambda p: case.script(base_client, p)
                    runs["base_native"] = lambda p: case.native(base_bench, p)
                figures, ratios = measure(case, runs, pairs, pins, args.repeat)
                faults = case.faults_per_frame(client, bench) if args.faults else (None, None)
                rows[image].append((count, side, figures, ratios, faults))
                print(f"N={count} {side}x{side} {image}: "
                      + " ".join(f"{name} {values}" for name, values in figures.items())
                      + (f" faults/frame {faults}" if args.faults else "") + f" load {load()}", flush=True)
    finally:
        if args.keep:
            print(f"bundles kept in {work}")
        else:
            shutil.rmtree(work, ignore_errors=True)

    print()
    print(f"ms/frame over {args.measured} frames: median of all runs of {args.repeat} repeats; "
          f"ratios: median (min-max) of the paired runs; {WIDTH}x{HEIGHT} off-screen; "
          f"{pins.describe('the two programs of each ratio')}; load {started} before, {load()} after")
    header = "       N  sprite    script    native      peer    script/peer          native/peer          script/native"
    if base_client:
        header += "          baseline script/native  script/baseline      native/baseline"
    if args.faults:
        header += "   faults/frame script, native"
    for image in images:
        print(f"{image} ({WHAT[image]}):")
        print(header)
        for count, side, figures, ratios, faults in rows[image]:
            def ratio(a, b):
                return spread(ratios.get((a, b), []))
            line = (f"{count:8d}  {side:2d}x{side:<2d} {show(median(figures['script']))}  "
                    f"{show(median(figures['native']))}  {show(median(figures.get('peer', [])))}    "
                    f"{ratio('script', 'peer'):19s}  {ratio('native', 'peer'):19s}  {ratio('script', 'native'):19s}")
            if base_client:
                line += (f"    {ratio('base_script', 'base_native'):19s}    {ratio('script', 'base_script'):19s}"
                         f"  {ratio('native', 'base_native'):19s}")
            if args.faults:
                line += "   " + ", ".join("n/a" if f is None else f"{f:.1f}" for f in faults)
            print(line)
    return 0 if all(median(r[2]["script"]) is not None and median(r[2]["native"]) is not None
                    for group in rows.values() for r in group) else 1


if __name__ == "__main__":
    sys.exit(main())
