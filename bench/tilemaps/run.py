#!/usr/bin/env python3
"""Tile-map load and whole-run cost, against a plain parse and the map tool.

Maps: orthogonal, one layer of W x W tiles of 32 px, base64 + zlib data of
random GIDs (seeded) from one tileset of 8 x 8 tiles; the series is 64, 128,
256, 512 and 1024, each measured against the same run with a 4 x 4 map, so
process start, the script host and the tileset image fall out.

  load: the script times cc.TMXTiledMap.create (scene.js, mode "load", in the
        release client headless) and prints us/load; the floor is a plain
        parse of the same file by plain_parse.c (expat, base64, zlib, the GID
        array), built here. Ratio: (client(W) - client(4)) / (plain(W) - plain(4)).
  run:  the whole client process (load, then 60 frames at 800 x 600 scrolling
        the map one tile a frame, headless, after the shell's boot frames) against `tmxrasterizer
        --no-smoothing --size 800` (Debian's tiled: reads the map and paints
        every tile into an 800 px square). Ratio: (client(W) - client(4)) /
        (tool(W) - tool(4)), wall-clock.

The runs of one case go back to back in an order that turns with each
repeat, so load from elsewhere falls on them alike; the table gives the
median of the paired ratios with their minimum and maximum, and the load
average before and after. With --baseline, a second client binary (a build
from before a change) runs both comparisons in the same turns, and its
ratios stand beside the client's. The GL work runs on the software rasteriser's
threads, so the figures move with the machine's load: compare the ratios of
one run, not figures across runs.

  python3 bench/tilemaps/run.py                        # builds build/release first
  python3 bench/tilemaps/run.py --sizes 256,1024 --repeat 3 --no-build
  python3 bench/tilemaps/run.py --client /tmp/other/velmo --no-build
  python3 bench/tilemaps/run.py --no-build --baseline /tmp/before/velmo

The plain parse needs expat's headers (Debian's libexpat1-dev) and the run
comparison `tmxrasterizer` (Debian's tiled); both are installed with apt-get
when missing.
"""
import argparse
import base64
import os
import random
import re
import shutil
import statistics
import struct
import subprocess
import sys
import tempfile
import time
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "support"))
import bench_support as bench  # noqa: E402
from bench_support import HEIGHT, ROOT, WIDTH, apt_install, build_release, load, median, png  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
TILE = 32
COLUMNS = 8  # tiles per row and per column of the tileset image
RUN_FRAMES = 60
BOOT_FRAMES = 20  # the shell's frames before main.js runs
# No memory-pressure purge in the middle of a measurement (it drops the
# tileset texture): the trigger's file does not exist.
CLIENT_ENV = dict(os.environ, VELMO_MEMORY__PRESSURE__FILE="/nonexistent-velmo-bench")
BASE = 4  # the map side subtracted from every figure
SERIES = "64,128,256,512,1024"
FIGURE = re.compile(r"us/load=([0-9]+(?:\.[0-9]+)?)")
# Cells loaded per timed batch: enough for the script's millisecond clock.
CELLS_PER_BATCH = 1 << 20


def tileset_png():
    """8 x 8 tiles of 32 px, each a colour of its own with a darker corner."""
    side = TILE * COLUMNS

    def pixel(x, y):
        t = (y // TILE) * COLUMNS + x // TILE
        r, g, b = (t * 37) % 256, (t * 91) % 256, (t * 53 + 80) % 256
        if x % TILE < 8 and y % TILE < 8:
            r, g, b = r // 2, g // 2, b // 2
        return bytes((r, g, b, 255))

    return png(side, side, pixel)


def tmx(side, seed):
    rng = random.Random(seed)
    gids = [rng.randint(1, COLUMNS * COLUMNS) for _ in range(side * side)]
    data = base64.b64encode(zlib.compress(struct.pack(f"<{len(gids)}I", *gids))).decode()
    return (f'<?xml version="1.0" encoding="UTF-8"?>\n'
            f'<map version="1.0" orientation="orthogonal" width="{side}" height="{side}" '
            f'tilewidth="{TILE}" tileheight="{TILE}">\n'
            f' <tileset firstgid="1" name="tiles" tilewidth="{TILE}" tileheight="{TILE}">\n'
            f'  <image source="tiles.png" width="{TILE * COLUMNS}" height="{TILE * COLUMNS}"/>\n'
            f' </tileset>\n'
            f' <layer name="ground" width="{side}" height="{side}">\n'
            f'  <data encoding="base64" compression="zlib">\n   {data}\n  </data>\n'
            f' </layer>\n</map>\n')


def build_plain(work):
    if not os.path.exists("/usr/include/expat.h"):
        apt_install("libexpat1-dev")
    out = os.path.join(work, "plain_parse")
    result = subprocess.run(["cc", "-O2", "-o", out, os.path.join(HERE, "plain_parse.c"), "-lexpat", "-lz"],
                            capture_output=True, text=True)
    if result.returncode != 0:
        sys.exit("cannot build the plain parse:\n" + result.stderr)
    return out


def figure(command, cwd, env=None, timeout=900):
    """Runs a command and returns the us/load figure it printed, or None."""
    return bench.figure(command, cwd, env=env, timeout=timeout, pattern=FIGURE)


def wall(command, cwd, env=None, timeout=900):
    """Seconds the command took, or None when it failed."""
    begin = time.perf_counter()
    try:
        result = subprocess.run(command, cwd=cwd, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                                timeout=timeout)
    except subprocess.TimeoutExpired:
        print(f"  timed out: {' '.join(command)}", file=sys.stderr)
        return None
    seconds = time.perf_counter() - begin
    if result.returncode != 0:
        print(f"  {' '.join(command)} failed ({result.returncode}): {result.stderr[-400:]!r}", file=sys.stderr)
        return None
    return seconds


class Case:
    def __init__(self, side, work, tiles):
        self.side = side
        self.dir = os.path.join(work, f"w{side}")
        self.writable = os.path.join(self.dir, "writable")
        os.makedirs(self.writable)
        os.chmod(self.writable, 0o700)  # also the map tool's runtime directory
        self.loads = max(1, min(300, CELLS_PER_BATCH // (side * side)))
        self.frames = 3
        with open(os.path.join(self.dir, "map.tmx"), "w") as f:
            f.write(tmx(side, seed=side))
        shutil.copy(tiles, os.path.join(self.dir, "tiles.png"))
        with open(os.path.join(HERE, "scene.js")) as f:
            scene = f.read()
        for mode in ("load", "run"):
            bundle = os.path.join(self.dir, mode)
            os.makedirs(bundle)
            for name in ("map.tmx", "tiles.png"):
                shutil.copy(os.path.join(self.dir, name), bundle)
            with open(os.path.join(bundle, "main.js"), "w") as f:
                f.write(f"var BENCH = {{mode: '{mode}', map: 'map.tmx', loads: {self.loads}, "
                        f"frames: {self.frames}, width: {WIDTH}, height: {HEIGHT}}};\n")
                f.write(scene)

    def client(self, mode, client, frames):
        return [client, "--resources", os.path.join(self.dir, mode), "--headless", "--size", f"{WIDTH}x{HEIGHT}",
                "--frames", str(frames), "--writable", self.writable]

    def client_load(self, client):
        return figure(self.client("load", client, BOOT_FRAMES + self.frames + 2), self.dir, env=CLIENT_ENV)

    def plain_load(self, plain):
        return figure([plain, os.path.join(self.dir, "map.tmx"), str(self.loads * self.frames)], self.dir)

    def client_run(self, client):
        return wall(self.client("run", client, BOOT_FRAMES + RUN_FRAMES), self.dir, env=CLIENT_ENV)

    def tool_run(self):
        env = dict(os.environ, QT_QPA_PLATFORM="offscreen", XDG_RUNTIME_DIR=self.writable)
        return wall(["tmxrasterizer", "--no-smoothing", "--size", str(WIDTH), os.path.join(self.dir, "map.tmx"),
                     os.path.join(self.writable, "tool.png")], self.dir, env=env)


def spread(values):
    """Median (min-max) of the values that exist, as text."""
    values = [v for v in values if v is not None]
    if not values:
        return "              n/a"
    return f"{statistics.median(values):6.2f} ({min(values):.2f}-{max(values):.2f})"


def show(value, unit=1.0):
    return f"{value / unit:10.3f}" if value is not None else "       n/a"


def less(a, b):
    return a - b if a is not None and b is not None else None


def ratio(a, b):
    return a / b if a is not None and b else None


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build-dir", default=os.path.join(ROOT, "build", "release"))
    parser.add_argument("--client", help="the client binary (default: the build dir's)")
    parser.add_argument("--baseline", help="another client binary to run in the same turns")
    parser.add_argument("--sizes", default=SERIES, help="map sides, comma-separated (default: the series)")
    parser.add_argument("--repeat", type=int, default=3)
    parser.add_argument("--jobs", type=int, default=2, help="build jobs")
    parser.add_argument("--no-build", action="store_true", help="measure what the build dir holds")
    parser.add_argument("--no-run", action="store_true", help="only the load comparison")
    parser.add_argument("--keep", action="store_true", help="keep the temporary maps")
    args = parser.parse_args()

    if not args.no_build and not args.client:
        build_release(args.build_dir, args.jobs)
    client = args.client or os.path.join(args.build_dir, "proj.linux", "velmo")
    for path in [client] + ([args.baseline] if args.baseline else []):
        if not os.access(path, os.X_OK):
            sys.exit(f"missing {path}: build the release preset")
    with_tool = not args.no_run and (shutil.which("tmxrasterizer") or apt_install("tiled"))
    if not args.no_run and not with_tool:
        print("tmxrasterizer cannot run here: the run columns stay empty", file=sys.stderr)

    work = tempfile.mkdtemp(prefix="velmo-tilemaps-")
    plain = build_plain(work)
    tiles = os.path.join(work, "tiles.png")
    with open(tiles, "wb") as f:
        f.write(tileset_png())
    started = load()
    rows = []
    try:
        base = Case(BASE, work, tiles)
        for side in [int(s) for s in args.sizes.split(",")]:
            case = Case(side, work, tiles)
            figures = {k: [] for k in ("client", "client0", "plain", "plain0", "run", "run0", "tool", "tool0",
                                       "before", "before0", "brun", "brun0")}
            for r in range(args.repeat):
                runs = [lambda: figures["client"].append(case.client_load(client)),
                        lambda: figures["client0"].append(base.client_load(client)),
                        lambda: figures["plain"].append(case.plain_load(plain)),
                        lambda: figures["plain0"].append(base.plain_load(plain))]
                if args.baseline:
                    runs.append(lambda: figures["before"].append(case.client_load(args.baseline)))
                    runs.append(lambda: figures["before0"].append(base.client_load(args.baseline)))
                if not args.no_run:
                    runs.append(lambda: figures["run"].append(case.client_run(client)))
                    runs.append(lambda: figures["run0"].append(base.client_run(client)))
                    if args.baseline:
                        runs.append(lambda: figures["brun"].append(case.client_run(args.baseline)))
                        runs.append(lambda: figures["brun0"].append(base.client_run(args.baseline)))
                    if with_tool:
                        runs.append(lambda: figures["tool"].append(case.tool_run()))
                        runs.append(lambda: figures["tool0"].append(base.tool_run()))
                for i in range(len(runs)):
                    runs[(i + r) % len(runs)]()
            rows.append((side, figures))
            print(f"W={side}: " + " ".join(f"{k} {[None if v is None else round(v, 4) for v in vs]}"
                                           for k, vs in figures.items() if vs) + f" load {load()}", flush=True)
    finally:
        if args.keep:
            print(f"maps kept in {work}")
        else:
            shutil.rmtree(work, ignore_errors=True)

    print()
    print(f"medians of {args.repeat} runs, each less the same run with a {BASE} x {BASE} map; ratios: median "
          f"(min-max) of the paired runs; {WIDTH}x{HEIGHT} off-screen; load {started} before, {load()} after")
    header = "    W   client ms/load  plain ms/load  load ratio          client run s   tool run s  run ratio"
    if args.baseline:
        header += "           baseline load ratio  baseline run ratio"
    print(header)
    ok = True

    def paired(a, a0, b, b0):
        return [ratio(less(x, x0), less(y, y0)) for x, x0, y, y0 in zip(a, a0, b, b0)]

    for side, f in rows:
        load_ratios = paired(f["client"], f["client0"], f["plain"], f["plain0"])
        run_ratios = paired(f["run"], f["run0"], f["tool"], f["tool0"])
        client_ms = less(median(f["client"]), median(f["client0"]))
        plain_ms = less(median(f["plain"]), median(f["plain0"]))
        line = (f"{side:5d} {show(client_ms, 1000)}     {show(plain_ms, 1000)}    {spread(load_ratios):19s} "
                f"{show(less(median(f['run']), median(f['run0'])))}   {show(less(median(f['tool']), median(f['tool0'])))}"
                f"  {spread(run_ratios):19s}")
        if args.baseline:
            line += (f" {spread(paired(f['before'], f['before0'], f['plain'], f['plain0'])):19s} "
                     f" {spread(paired(f['brun'], f['brun0'], f['tool'], f['tool0']))}")
        print(line)
        ok = ok and client_ms is not None
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
