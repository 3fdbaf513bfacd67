#!/usr/bin/env python3
"""Text of many combining marks on the nodes that show it: the BM_Marks series of bench_LabelBench.

Each case sets a text no game wrote on a node, as a game sets a player's
name or a chat line (bench/labels/LabelBench.cpp, in the headless GL view):

  label_one_letter       a label, one letter carrying N combining marks
  label_mixed_one_letter the same, the marks of ten kinds in an irregular order
  label_spread           a label, N marks spread ten to a letter
  wrapped_one_letter     a label wrapped in a 300-pixel box, one letter
  wrapped_spread         the same, the marks spread
  wrapped_letters_alone  the same letters without their marks
  text_field_one_letter  a text field's setString, one letter
  text_field_spread      the same, the marks spread
  edit_box_one_letter    an edit box's setText, one letter
  edit_box_spread        the same, the marks spread

for N in --sizes (1,000 to 100,000). A figure is the benchmark's real time
per render, in ms; each is taken --repeat times (3), pinned with taskset to
--cpus (4-7). --baseline OTHER/bench/bench_LabelBench (a build of main, say,
with this file's LabelBench.cpp) runs beside it at the same time on
--beside (8-11), the two sets swapped each repeat, up to --baseline-most
marks (10,000: past that a build whose time grows with the square of a
cluster's marks takes minutes). It prints each figure as median
(min-max), the time per mark, the growth from each size to the next beside
the growth of N, and the load average before and after; the target is
100,000 marks on one letter under 50 ms, and time that grows at most
linearly with the marks.

  python3 bench/labels/run.py                       # builds build/release first
  python3 bench/labels/run.py --no-build --cases label_one_letter --sizes 1000,100000
  python3 bench/labels/run.py --no-build --baseline /work/base/build/release/bench/bench_LabelBench
"""
import argparse
import json
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "support"))
import bench_support as bench  # noqa: E402

CASES = ["label_one_letter", "label_mixed_one_letter", "label_spread", "wrapped_one_letter", "wrapped_spread",
         "wrapped_letters_alone", "text_field_one_letter", "text_field_spread", "edit_box_one_letter",
         "edit_box_spread"]
SIZES = "1000,3000,10000,30000,100000"
TARGET_MS = 50


def run_case(binary, pin, case, size, min_time):
    """The benchmark's real time in ms for one case and size, or None (the
    figures go to a file of their own: the engine logs to the output)."""
    with tempfile.NamedTemporaryFile(suffix=".json") as out:
        command = pin.command([binary, f"--benchmark_filter=^BM_Marks/{case}/{size}$",
                               f"--benchmark_min_time={min_time}", f"--benchmark_out={out.name}",
                               "--benchmark_out_format=json"])
        try:
            result = subprocess.run(command, env=pin.env(), capture_output=True, text=True, timeout=900)
        except subprocess.TimeoutExpired:
            print(f"  timed out: {' '.join(command)}", file=sys.stderr)
            return None
        try:
            runs = json.load(out)["benchmarks"]
        except (ValueError, KeyError):
            runs = []
    if not runs:
        print(f"  no figure from {' '.join(command)} (exit {result.returncode}): {result.stderr[-500:]}",
              file=sys.stderr)
        return None
    factor = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}
    return runs[0]["real_time"] * factor[runs[0]["time_unit"]]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build-dir", default=os.path.join(bench.ROOT, "build", "release"))
    parser.add_argument("--cases", default=",".join(CASES), help="comma-separated (default: all)")
    parser.add_argument("--sizes", default=SIZES, help="marks, comma-separated (default: %(default)s)")
    parser.add_argument("--repeat", type=int, default=3)
    parser.add_argument("--min-time", default="0.3", help="the benchmark's --benchmark_min_time, seconds")
    parser.add_argument("--baseline", help="another bench_LabelBench to run in the same turns")
    parser.add_argument("--baseline-most", type=int, default=10000, help="the most marks the baseline is given")
    parser.add_argument("--no-build", action="store_true", help="measure what the build dir holds")
    parser.add_argument("--jobs", type=int, default=4, help="build jobs")
    bench.add_pinning_options(parser, "4-7", 4, "the baseline", "8-11")
    args = parser.parse_args()
    if not args.baseline:
        args.beside = ""
    cases = [c for c in args.cases.split(",") if c]
    unknown = [c for c in cases if c not in CASES]
    if unknown:
        sys.exit(f"unknown cases {unknown}; there are {CASES}")
    sizes = [int(s) for s in args.sizes.split(",") if s]
    if not args.no_build:
        bench.build_release(args.build_dir, args.jobs, targets=("bench_LabelBench",))
    binary = os.path.join(args.build_dir, "bench", "bench_LabelBench")
    pins = bench.Pinnings(args)

    started = bench.load()
    print(f"bench_LabelBench BM_Marks, {pins.describe('the baseline')}, {args.repeat} repeats; load {started}",
          flush=True)
    results = {}
    for case in cases:
        for size in sizes:
            mine, theirs = [], []
            for r in range(args.repeat):
                if args.baseline and size <= args.baseline_most:
                    a, b = pins.pair(r, lambda pin: run_case(binary, pin, case, size, args.min_time),
                                     lambda pin: run_case(args.baseline, pin, case, size, args.min_time))
                    mine.append(a)
                    theirs.append(b)
                else:
                    mine.append(run_case(binary, pins.pin, case, size, args.min_time))
            results[(case, size)] = (mine, theirs)
            line = f"  {case:22} {size:7} marks: {bench.spread(mine)} ms"
            m = bench.median(mine)
            if m is not None:
                line += f", {1000 * m / size:6.2f} us/mark"
            if theirs:
                line += f"; baseline {bench.spread(theirs)} ms, ratio {bench.spread(bench.paired(theirs, mine))}"
            print(line + f"; load {bench.load()}", flush=True)

    print("growth from each size to the next (time, marks):")
    for case in cases:
        steps = []
        for small, large in zip(sizes, sizes[1:]):
            a, b = bench.median(results[(case, small)][0]), bench.median(results[(case, large)][0])
            steps.append(f"{b / a:.1f}x/{large / small:.1f}x" if a and b else "n/a")
            theirs_a, theirs_b = bench.median(results[(case, small)][1]), bench.median(results[(case, large)][1])
            if theirs_a and theirs_b:
                steps[-1] += f" (baseline {theirs_b / theirs_a:.1f}x)"
        print(f"  {case:22} " + ", ".join(steps))
    if ("label_one_letter", 100000) in results:
        m = bench.median(results[("label_one_letter", 100000)][0])
        verdict = "met" if m is not None and m < TARGET_MS else "missed"
        print(f"100,000 marks on one letter in a label: {bench.show(m).strip()} ms, target {TARGET_MS} ms: {verdict}")
    print(f"load {started} before, {bench.load()} after")


if __name__ == "__main__":
    main()
