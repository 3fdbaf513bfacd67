#!/usr/bin/env python3
"""Particle throughput, side by side with the peer engine.

For each case (N particles of S x S pixels) runs, in turn and --repeat times:
  - the particle scene (scene.js) in the release client, headless at 800x600:
    one standalone quad emitter;
  - the same scene in the peer's particle system (peer/main.lua), with SDL's
    off-screen driver;
  - with --baseline, a second client binary (say, a build from before a
    change) on the same scene, in the same turn.
Each prints ms/frame over 200 frames after 20 warm-up frames. The scenes
share the count, the particle size (the image is S x S, drawn at its size),
alpha blending and the motion law: all N born at the start in the middle of
the view, living for the whole run, every direction, speed 40 to 60 px/s,
gravity 10 px/s^2 downward.

Both sides are fenced as in bench/sprites/run.py, whose fence hook, peer
set-up and pairing helpers this runner imports: the client's frames end on a
fence, the peer's through fence_swap.c. The programs of a case run back to
back in an order that turns with each repeat; the table gives the median of
ms/frame and, per case, the median (min-max) of the paired ratios, with the
load average before and after.

  python3 bench/particles/run.py                # builds build/release first
  python3 bench/particles/run.py --cases 10000:8 --repeat 5 --no-build
  python3 bench/particles/run.py --no-build --baseline /tmp/before/velmo

The default series is 1k, 10k and 50k particles of 8 px. The peer needs the
Debian package `love` (installed with apt-get when missing). The GL work runs
on the software rasteriser's threads, so the figures move with the machine's
load: compare the ratios of one run, not figures across runs.
"""
import argparse
import importlib.util
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))

_spec = importlib.util.spec_from_file_location("sprite_run", os.path.join(ROOT, "bench", "sprites", "run.py"))
sprites = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(sprites)

WIDTH, HEIGHT = sprites.WIDTH, sprites.HEIGHT
SERIES = "1000:8,10000:8,50000:8"


def build(build_dir):
    subprocess.run(["cmake", "--preset", "release", "-DVELMO_BENCH=ON"], cwd=ROOT, check=True,
                   stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", build_dir, "-j2", "--target", "velmo"], cwd=ROOT, check=True,
                   stdout=subprocess.DEVNULL)


class Case:
    def __init__(self, count, side, work):
        self.count = count
        self.side = side
        self.dir = os.path.join(work, f"n{count}_s{side}")
        self.bundle = os.path.join(self.dir, "bundle")
        self.peer = os.path.join(self.dir, "peer")
        os.makedirs(self.bundle)
        # Opaque, so the blend leaves the same pixels on both sides.
        png = sprites.square_png(side)
        with open(os.path.join(self.bundle, "particle.png"), "wb") as f:
            f.write(png)
        with open(os.path.join(HERE, "scene.js")) as f:
            scene = f.read()
        with open(os.path.join(self.bundle, "main.js"), "w") as f:
            f.write(f"var BENCH = {{count: {count}, size: {side}, width: {WIDTH}, height: {HEIGHT}, "
                    f"image: 'particle.png'}};\n")
            f.write(scene)
        shutil.copytree(os.path.join(HERE, "peer"), self.peer)
        with open(os.path.join(self.peer, "particle.png"), "wb") as f:
            f.write(png)

    def client(self, binary):
        return sprites.figure([binary, "--resources", self.bundle, "--headless", "--size", f"{WIDTH}x{HEIGHT}",
                               "--frames", str(sprites.FRAMES), "--writable", os.path.join(self.dir, "writable")],
                              self.dir)

    def love(self, fence):
        env = dict(os.environ, SDL_VIDEODRIVER="offscreen", N=str(self.count))
        if fence:
            env["LD_PRELOAD"] = fence
        return sprites.figure(["love", "."], self.peer, env=env)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build-dir", default=os.path.join(ROOT, "build", "release"))
    parser.add_argument("--cases", default=SERIES, help="N:side,... (default: the whole series)")
    parser.add_argument("--repeat", type=int, default=5)
    parser.add_argument("--no-build", action="store_true", help="measure what build/release holds")
    parser.add_argument("--no-peer", action="store_true")
    parser.add_argument("--baseline", help="another client binary to run in the same turns")
    parser.add_argument("--keep", action="store_true", help="keep the temporary bundles")
    args = parser.parse_args()

    if not args.no_build:
        build(args.build_dir)
    client = os.path.join(args.build_dir, "proj.linux", "velmo")
    for path in [client] + ([args.baseline] if args.baseline else []):
        if not os.access(path, os.X_OK):
            sys.exit(f"missing {path}: build the release preset")
    with_peer = not args.no_peer and sprites.ensure_love()
    if not args.no_peer and not with_peer:
        print("the peer cannot run here (no love); its column stays empty", file=sys.stderr)

    cases = []
    for item in args.cases.split(","):
        count, side = item.split(":")
        cases.append((int(count), int(side)))

    work = tempfile.mkdtemp(prefix="velmo-particles-")
    fence = sprites.build_fence(work) if with_peer else None
    if with_peer and not fence:
        print("the peer runs without the fence hook: its figures leave out drawing", file=sys.stderr)
    rows = []
    started = sprites.load()
    try:
        for count, side in cases:
            case = Case(count, side, work)
            mine, base, peer = [], [], []
            runs = [lambda: mine.append(case.client(client))]
            if args.baseline:
                runs.append(lambda: base.append(case.client(args.baseline)))
            if with_peer:
                runs.append(lambda: peer.append(case.love(fence)))
            for r in range(args.repeat):
                # Back to back, the order turning each repeat, so load from
                # elsewhere falls on all of them alike.
                for i in range(len(runs)):
                    runs[(i + r) % len(runs)]()
            peer = peer or [None] * args.repeat
            base = base or [None] * args.repeat
            rows.append((count, side, mine, base, peer))
            print(f"N={count} {side}x{side}: client {mine}" + (f" baseline {base}" if args.baseline else "")
                  + f" peer {peer} load {sprites.load()}", flush=True)
    finally:
        if args.keep:
            print(f"bundles kept in {work}")
        else:
            shutil.rmtree(work, ignore_errors=True)

    show, spread, paired, median = sprites.show, sprites.spread, sprites.paired, sprites.median
    print()
    print(f"ms/frame: median of {args.repeat} runs; ratios: median (min-max) of the paired runs; "
          f"{WIDTH}x{HEIGHT} off-screen; load {started} before, {sprites.load()} after")
    header = "       N  size    client      peer    client/peer"
    if args.baseline:
        header += "          baseline  baseline/peer        client/baseline"
    print(header)
    for count, side, mine, base, peer in rows:
        line = (f"{count:8d}  {side:2d}px {show(median(mine))}  {show(median(peer))}    "
                f"{spread(paired(mine, peer)):19s}")
        if args.baseline:
            line += (f"  {show(median(base))}  {spread(paired(base, peer)):19s}  "
                     f"{spread(paired(mine, base)):19s}")
        print(line)
    return 0 if all(median(r[2]) is not None for r in rows) else 1


if __name__ == "__main__":
    sys.exit(main())
