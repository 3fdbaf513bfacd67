#!/usr/bin/env python3
"""One-shot schedules a frame for a whole level: time and memory per block.

A town's timed behaviour as games write it: every frame the game gives each
of its --per-frame villagers (80) a fresh one-shot closure that carries the
villager and a little state of its own, for --blocks blocks (4) of --block
frames (300), 1,200 frames in all:

  layer  layer.scheduleOnce(think(npc), 0) on one layer that lives the
         whole level (the running scene's child)
  plain  scheduler.scheduleCallbackForTarget(town, think(npc), 0, 0, 0,
         false) with one plain object, town, as the target: a repeat of 0
         runs once

The release client runs the game headless (its frames as fast as they
come). At the end of each block the game logs the block's wall time
(Date.now(), the frames' whole cost: the schedule calls, the scheduler's
tick and the collections) and how many one-shots have run; the runner then
stops the client (SIGSTOP), reads its VmRSS from /proc and lets it go on, so
the RSS is the memory of that moment. The game ends the director after its
last block.

The table gives, per client and case, the median (min-max) over --repeat
runs of each block's ms and RSS MB, and the last block over the first for
both; the case wants both within 1.20 (the last block within 20 % of the
first): a schedule table that keeps its finished one-shots grows at every
block, in time and in memory.

--baseline OTHER/proj.linux/velmo runs a second client (a build of main, say)
on the same games. With --beside CPUS (default 8-11) the two run at the same
time, one on --cpus and one on the other set, swapped each repeat, so the
machine's load falls on both alike; --beside '' runs them one after the
other, their order turning each repeat. The load average before and after is
printed: the times move with it, the memory does not.

  python3 bench/schedules/run.py                    # builds build/release first
  python3 bench/schedules/run.py --no-build --cases layer --repeat 1
  python3 bench/schedules/run.py --no-build --baseline /work/base/build/release/proj.linux/velmo
"""
import argparse
import os
import re
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "support"))
import bench_support as bench  # noqa: E402

TIMEOUT = 1800  # seconds a run may take (a build that keeps every one-shot is slow)
LINE = re.compile(r"bench-sched: block (\d+) ms (\d+) ran (\d+)")

MAIN_JS = r"""
var director = cc.Director.getInstance();
var scene = cc.Scene.create();
director.replaceScene(scene);
var layer = cc.Layer.create();
scene.addChild(layer);
var scheduler = director.getScheduler();
var town = {name: 'town'};
var mode = '%(mode)s', perFrame = %(per_frame)d, blockFrames = %(block)d, blocks = %(blocks)d;
var villagers = [];
for (var i = 0; i < perFrame; ++i) villagers.push({id: i, mood: 0, steps: 0});
var ran = 0;
// A villager's next thought: a closure of its own, with a little state.
function think(npc) {
  var plan = {step: 1 + npc.id %% 3, at: npc.steps};
  return function () { npc.mood = (npc.mood + plan.step) %% 7; npc.steps = plan.at + 1; ran++; };
}
var frame = 0, block = 0, start = 0, driver = {};
scheduler.scheduleCallbackForTarget(driver, function () {
  if (frame === 0) start = Date.now();
  for (var i = 0; i < perFrame; ++i) {
    if (mode === 'layer') layer.scheduleOnce(think(villagers[i]), 0);
    else scheduler.scheduleCallbackForTarget(town, think(villagers[i]), 0, 0, 0, false);
  }
  if (++frame %% blockFrames !== 0) return;
  var now = Date.now();
  log('bench-sched: block ' + (++block) + ' ms ' + (now - start) + ' ran ' + ran);
  start = now;
  if (block === blocks) {
    scheduler.unscheduleAllCallbacksForTarget(driver);
    director.end();
  }
}, 0);
"""
CASES = ("layer", "plain")


def run(binary, bundle, writable, blocks, pin):
    """One run of the client on the bundle: [(ms, RSS MB, one-shots run)]
    per block, or None when it did not reach its last block."""
    env = pin.env({"ALSOFT_DRIVERS": "null"})
    env.pop("DISPLAY", None)
    env.pop("WAYLAND_DISPLAY", None)
    command = pin.command([binary, "--resources", bundle, "--headless", "--writable", writable,
                           "--frames", str(10 ** 8)])
    readings, tail = [], []
    with bench.watched(command, env, TIMEOUT) as process:
        for line in process.stderr:
            match = LINE.search(line)
            if not match:
                tail = (tail + [line.rstrip()])[-5:]
                continue
            readings.append((int(match.group(2)), bench.rss_mb(process.pid), int(match.group(3))))
        process.wait()
    if len(readings) < blocks:
        bench.failed(f"the client ended after {len(readings)} of {blocks} blocks (exit {process.returncode}): "
                     f"{' '.join(command)}", tail)
        return None
    return readings


def summary(name, case, runs, blocks, block_frames):
    """The table's row of one client and case, and whether its last block
    stayed within 1.20 of its first in time and in memory."""
    runs = [r for r in runs if r]
    if not runs:
        print(f"{case:6s} {name:9s} no complete run")
        return False
    cells, ratios = [], {}
    for k, what, digits in ((0, "ms", 0), (1, "RSS MB", 1)):
        per_block = [[r[b][k] for r in runs] for b in range(blocks)]
        ratios[what] = [r[-1][k] / r[0][k] if r[0][k] and r[-1][k] else None for r in runs]
        cells.append(f"{what} " + "  ".join(bench.spread(values, digits) for values in per_block))
    within = all(v is not None and v <= 1.20 for values in ratios.values() for v in values)
    print(f"{case:6s} {name:9s} per {block_frames} frames: {cells[0]}\n"
          f"{'':16s} {cells[1]}\n"
          f"{'':16s} last/first: ms {bench.spread(ratios['ms'])}  RSS {bench.spread(ratios['RSS MB'])}"
          f"  ({'within' if within else 'past'} 1.20)  one-shots run {runs[0][-1][2]}", flush=True)
    return within


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    bench.add_client_options(parser, jobs=4)
    parser.add_argument("--cases", default=",".join(CASES), help=f"a comma list of {', '.join(CASES)}")
    parser.add_argument("--per-frame", type=int, default=80, help="one-shots a frame")
    parser.add_argument("--block", type=int, default=300, help="frames a block")
    parser.add_argument("--blocks", type=int, default=4)
    parser.add_argument("--repeat", type=int, default=3)
    bench.add_pinning_options(parser, "4-7", 4, "the client and the baseline", "8-11")
    parser.add_argument("--keep", action="store_true", help="keep the temporary directory")
    args = parser.parse_args()

    clients = bench.client_binaries(args)
    cases = args.cases.split(",")
    unknown = [c for c in cases if c not in CASES]
    if unknown:
        sys.exit(f"unknown cases {', '.join(unknown)}; there are {', '.join(CASES)}")
    if not args.baseline:
        args.beside = None
    pins = bench.Pinnings(args)

    work = tempfile.mkdtemp(prefix="velmo-schedules-")
    print(f"{args.per_frame} one-shots a frame, {args.blocks} blocks of {args.block} frames, headless; "
          f"{pins.describe('the client and the baseline')}; load {bench.load()} before", flush=True)
    verdicts = []
    try:
        for case in cases:
            bundle = os.path.join(work, case, "bundle")
            os.makedirs(bundle)
            with open(os.path.join(bundle, "main.js"), "w") as f:
                f.write(MAIN_JS % {"mode": case, "per_frame": args.per_frame, "block": args.block,
                                   "blocks": args.blocks})
            results = {name: [] for name, _ in clients}

            def runner(name, path, r):
                return lambda pin: run(path, bundle, os.path.join(work, case, f"writable-{name}-{r}"),
                                       args.blocks, pin)
            for r in range(args.repeat):
                if len(clients) == 2 and pins.other:
                    first, second = pins.pair(r, runner(*clients[0], r), runner(*clients[1], r))
                    results["client"].append(first)
                    results["baseline"].append(second)
                    continue
                order = clients if r % 2 == 0 else clients[::-1]
                for name, path in order:
                    results[name].append(runner(name, path, r)(pins.pin))
            for name, _ in clients:
                verdict = summary(name, case, results[name], args.blocks, args.block)
                if name == "client":
                    verdicts.append(verdict)
    finally:
        if args.keep:
            print(f"kept in {work}")
        else:
            shutil.rmtree(work, ignore_errors=True)
    print(f"load {bench.load()} after")
    return 0 if all(verdicts) else 1


if __name__ == "__main__":
    sys.exit(main())
