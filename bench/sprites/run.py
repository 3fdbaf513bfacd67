#!/usr/bin/env python3
"""Sprite throughput, side by side with the peer engine.

For each case (N sprites of S x S pixels) runs, in turn and --repeat times:
  - the script scene (scene.js) in the release client, headless at 800x600;
  - the same scene driven from C++ (bench_SpriteSceneBench);
  - the peer in /work/shared/peers/love-bunnymark, copied to a temporary
    directory, with SDL's off-screen driver.
Each prints ms/frame over 200 frames after 20 warm-up frames; the table shows
the median of the repeats and the ratios to the peer (below 1: faster).

  python3 bench/sprites/run.py                 # builds build/release first
  python3 bench/sprites/run.py --cases 10000:32 --repeat 1 --no-build

The peer needs the Debian package `love`; it is installed with apt-get when
missing.

The GL work runs on the software rasteriser's threads, so the figures move
with the machine's load: compare the ratios of one run, not figures across
runs. `bench_SpriteSceneBench --split on` adds the update, quad-update and
upload+draw shares (main thread) and `--moving K` moves only K sprites;
`BENCH.split = true` in the scene's first line prints the script update time.
"""
import argparse
import os
import re
import shutil
import statistics
import struct
import subprocess
import sys
import tempfile
import zlib

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
HERE = os.path.dirname(os.path.abspath(__file__))
PEER = os.environ.get("VELMO_SPRITE_PEER", "/work/shared/peers/love-bunnymark")
WIDTH, HEIGHT = 800, 600
FRAMES = 230  # 20 warm-up + 200 measured, and a few to spare
FIGURE = re.compile(r"ms/frame=([0-9]+(?:\.[0-9]+)?)")


def square_png(side):
    """An opaque red square, 8-bit RGBA."""
    row = b"\x00" + b"\xff\x00\x00\xff" * side
    raw = row * side

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", side, side, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b"")


def build(build_dir):
    subprocess.run(["cmake", "--preset", "release", "-DVELMO_BENCH=ON"], cwd=ROOT, check=True,
                   stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", build_dir, "-j6", "--target", "velmo", "bench_SpriteSceneBench"],
                   cwd=ROOT, check=True, stdout=subprocess.DEVNULL)


def ensure_love():
    if shutil.which("love"):
        return True
    print("installing the peer's runtime (Debian package love)", flush=True)
    env = dict(os.environ, DEBIAN_FRONTEND="noninteractive")
    result = subprocess.run(["apt-get", "install", "-y", "love"], env=env,
                            stdout=subprocess.DEVNULL, stderr=subprocess.STDOUT)
    if result.returncode != 0:
        subprocess.run(["apt-get", "update"], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.STDOUT)
        subprocess.run(["apt-get", "install", "-y", "love"], env=env,
                       stdout=subprocess.DEVNULL, stderr=subprocess.STDOUT)
    return shutil.which("love") is not None


def figure(command, cwd, env=None, timeout=600):
    """Runs a command and returns the ms/frame figure it printed, or None."""
    try:
        result = subprocess.run(command, cwd=cwd, env=env, capture_output=True, text=True, timeout=timeout)
    except subprocess.TimeoutExpired:
        print(f"  timed out: {' '.join(command)}", file=sys.stderr)
        return None
    match = FIGURE.search(result.stdout + "\n" + result.stderr)
    if not match:
        tail = (result.stdout + result.stderr).strip().splitlines()[-5:]
        print(f"  no figure from {' '.join(command)} (exit {result.returncode}):", file=sys.stderr)
        for line in tail:
            print("    " + line, file=sys.stderr)
        return None
    return float(match.group(1))


class Case:
    def __init__(self, count, side, work):
        self.count = count
        self.side = side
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
            f.write(f"var BENCH = {{count: {count}, width: {WIDTH}, height: {HEIGHT}, image: 'square.png'}};\n")
            f.write(scene)
        shutil.copytree(PEER, self.peer)
        with open(os.path.join(self.peer, "bunny.png"), "wb") as f:
            f.write(png)

    def script(self, client):
        return figure([client, "--resources", self.bundle, "--headless", "--size", f"{WIDTH}x{HEIGHT}",
                       "--frames", str(FRAMES), "--writable", os.path.join(self.dir, "writable")], self.dir)

    def native(self, bench):
        return figure([bench, "--count", str(self.count), "--sprite-size", str(self.side),
                       "--size", f"{WIDTH}x{HEIGHT}", "--image", os.path.join(self.bundle, "square.png")], self.dir)

    def love(self):
        env = dict(os.environ, SDL_VIDEODRIVER="offscreen", N=str(self.count))
        return figure(["love", "."], self.peer, env=env)


def median(values):
    values = [v for v in values if v is not None]
    return statistics.median(values) if values else None


def show(value):
    return f"{value:8.3f}" if value is not None else "     n/a"


def ratio(a, b):
    return f"{a / b:6.2f}" if a is not None and b else "   n/a"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build-dir", default=os.path.join(ROOT, "build", "release"))
    parser.add_argument("--cases", default="10000:32,50000:8", help="N:side,... (default %(default)s)")
    parser.add_argument("--repeat", type=int, default=3)
    parser.add_argument("--no-build", action="store_true", help="measure what build/release holds")
    parser.add_argument("--no-peer", action="store_true")
    parser.add_argument("--keep", action="store_true", help="keep the temporary bundles")
    args = parser.parse_args()

    if not args.no_build:
        build(args.build_dir)
    client = os.path.join(args.build_dir, "proj.linux", "velmo")
    bench = os.path.join(args.build_dir, "bench", "bench_SpriteSceneBench")
    for path in (client, bench):
        if not os.access(path, os.X_OK):
            sys.exit(f"missing {path}: build the release preset with -DVELMO_BENCH=ON")
    with_peer = not args.no_peer and ensure_love()
    if not args.no_peer and not with_peer:
        print("the peer cannot run here (no love); its column stays empty", file=sys.stderr)

    cases = []
    for item in args.cases.split(","):
        count, side = item.split(":")
        cases.append((int(count), int(side)))

    work = tempfile.mkdtemp(prefix="velmo-sprites-")
    rows = []
    try:
        for count, side in cases:
            case = Case(count, side, work)
            script, native, peer = [], [], []
            for _ in range(args.repeat):
                # Interleaved, so load from elsewhere on the machine falls on all three alike.
                script.append(case.script(client))
                native.append(case.native(bench))
                if with_peer:
                    peer.append(case.love())
            rows.append((count, side, median(script), median(native), median(peer)))
            print(f"N={count} {side}x{side}: script {script} native {native} peer {peer}", flush=True)
    finally:
        if args.keep:
            print(f"bundles kept in {work}")
        else:
            shutil.rmtree(work, ignore_errors=True)

    print()
    print("ms/frame (median of %d), %dx%d off-screen" % (args.repeat, WIDTH, HEIGHT))
    print("       N  sprite    script    native      peer  script/peer  native/peer")
    for count, side, script, native, peer in rows:
        print(f"{count:8d}  {side:2d}x{side:<2d} {show(script)}  {show(native)}  {show(peer)}"
              f"       {ratio(script, peer)}       {ratio(native, peer)}")
    return 0 if all(r[2] is not None and r[3] is not None for r in rows) else 1


if __name__ == "__main__":
    sys.exit(main())
