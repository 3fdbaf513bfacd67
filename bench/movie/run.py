#!/usr/bin/env python3
"""A movie's CPU cost in the client, against ffplay showing the same file.

The movie is made here with Debian's ffmpeg: 960x540 H.264 (libx264), 30
frames a second, --seconds long, a moving test pattern and no sound (both
sides then decode and show pictures only). On one Xvfb display of its own,
in windows of the movie's size, each repeat runs in turn:
  - the release client on a game whose scene starts util.playMovie on its
    tenth frame, until it logs the movie's finish line, then SIGTERM;
  - the same client on the same game without the movie (idle), for as long
    as that movie run took, so start-up and the scene's own frames cancel;
  - with --baseline, a second client binary's movie and idle runs (a build
    of the base commit, say), in the same turn;
  - ffplay -autoexit on the file, SDL on the same display.
A run's CPU is the user and system time of the process and all its threads
(wait4's rusage); the client's figure is (movie run - idle run) / seconds of
movie, ffplay's its whole run / seconds of movie. The X server's own CPU
over each run is shown beside (it puts both sides' pictures on the screen).

The order of the programs turns with each repeat, so load from elsewhere
falls on them alike; the table gives medians and the median (min-max) of
the paired ratios, with the load average before and after. Compare the
ratios of one run, not figures across runs.

  python3 bench/movie/run.py                         # builds build/release first
  python3 bench/movie/run.py --no-build --repeat 8 --baseline /work/wt/base/build/release/proj.linux/velmo
"""
import argparse
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
# The runners' build and summary, and the client runs' display and scene.
sys.path[:0] = [os.path.join(ROOT, "bench", "support"), os.path.join(ROOT, "tests", "render")]
import bench_support as bench  # noqa: E402
import client_support  # noqa: E402

WIDTH, HEIGHT, RATE = 960, 540, 30
START = 10
FINISHED = "moviePlayBackDidFinish: called"
TIMEOUT = 120

MAIN_JS = client_support.touch_scene((40, 120, 60)) + """
var played = false;
layer.schedule(function () {
    if (!played && director.getTotalFrames() >= START) {
        played = true;
        MOVIES.forEach(function (name) { util.playMovie(name); });
    }
}, 0);
director.replaceScene(scene);
"""


def make_movie(path, seconds):
    subprocess.run(["ffmpeg", "-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                    f"testsrc2=s={WIDTH}x{HEIGHT}:r={RATE}:d={seconds}", "-c:v", "libx264", "-preset", "medium",
                    "-pix_fmt", "yuv420p", "-an", path], check=True, timeout=300)


def make_bundle(work, name, movies):
    bundle = os.path.join(work, name)
    os.makedirs(bundle, exist_ok=True)
    with open(os.path.join(bundle, "main.js"), "w") as f:
        f.write("var START = %d, MOVIES = %s;\n" % (START, repr(list(movies)).replace("'", '"')) + MAIN_JS)
    return bundle


def server_cpu(pid):
    """The X server's user and system CPU so far, in seconds."""
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def measured(command, env, xvfb, until_line=None, seconds=None):
    """Runs command; ends it (SIGTERM) once it printed until_line or the
    seconds passed, or lets it end by itself. (cpu seconds, wall seconds,
    X server cpu seconds, output), or None when it failed."""
    server = server_cpu(xvfb.process.pid)
    began = time.monotonic()
    p = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, env=env)
    lines = []
    seen = threading.Event()

    def read():
        for line in iter(p.stdout.readline, ""):
            lines.append(line)
            if until_line and until_line in line:
                seen.set()
    reader = threading.Thread(target=read, daemon=True)
    reader.start()
    ok = True
    if until_line:
        ok = seen.wait(TIMEOUT)
        wall = time.monotonic() - began
        p.send_signal(signal.SIGTERM)
    elif seconds is not None:
        time.sleep(seconds)
        wall = time.monotonic() - began
        p.send_signal(signal.SIGTERM)
    deadline = time.monotonic() + TIMEOUT
    while True:
        pid, status, usage = os.wait4(p.pid, os.WNOHANG)
        if pid:
            break
        if time.monotonic() > deadline:
            p.kill()
            pid, status, usage = os.wait4(p.pid, 0)
            ok = False
            break
        time.sleep(0.02)
    if not until_line and seconds is None:
        wall = time.monotonic() - began
    p.returncode = os.waitstatus_to_exitcode(status)
    reader.join(timeout=10)
    out = "".join(lines)
    if not ok or p.returncode != 0:
        print(f"  failed (exit {p.returncode}): {' '.join(command[:1])}\n{out[-1500:]}", file=sys.stderr)
        return None
    return usage.ru_utime + usage.ru_stime, wall, server_cpu(xvfb.process.pid) - server, out


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build-dir", default=os.path.join(ROOT, "build", "release"))
    parser.add_argument("--no-build", action="store_true")
    parser.add_argument("--jobs", type=int, default=3)
    parser.add_argument("--repeat", type=int, default=5)
    parser.add_argument("--seconds", type=int, default=10, help="the movie's length")
    parser.add_argument("--baseline", help="a second client binary run in the same turns")
    args = parser.parse_args()
    for tool in ("ffmpeg", "ffplay", "Xvfb"):
        if not shutil.which(tool):
            sys.exit(f"{tool} is missing (Debian packages ffmpeg, xvfb)")
    if not args.no_build:
        bench.build_release(args.build_dir, args.jobs)
    client = os.path.join(args.build_dir, "proj.linux", "velmo")
    clients = [("client", client)] + ([("baseline", os.path.abspath(args.baseline))] if args.baseline else [])
    for _, path in clients:
        if not os.path.exists(path):
            sys.exit(f"missing {path}: build the release preset")
    work = tempfile.mkdtemp(prefix="velmo-movie-bench-")
    try:
        movie = os.path.join(work, "m.mp4")
        make_movie(movie, args.seconds)
        shutil.copy(movie, make_bundle(work, "movie", ["m.mp4"]))
        idle = make_bundle(work, "idle", [])
        movie_bundle = os.path.join(work, "movie")
        results = {name: [] for name, _ in clients}
        results["ffplay"] = []
        server = {name: [] for name in results}
        walls = {}
        before = bench.load()
        with client_support.Xvfb() as xvfb:
            env = xvfb.env(ALSOFT_DRIVERS="null", SDL_AUDIODRIVER="dummy", SDL_VIDEODRIVER="x11")

            def client_run(name, path, n):
                def command(bundle, tag):
                    return [path, "--resources", bundle, "--writable", os.path.join(work, f"w-{name}-{tag}"),
                            "--size", f"{WIDTH}x{HEIGHT}", "--frames", "100000000"]
                played = measured(command(movie_bundle, "movie"), env, xvfb, until_line=FINISHED)
                if played is None:
                    return None
                walls[name] = played[1]
                rest = measured(command(idle, "idle"), env, xvfb, seconds=played[1])
                if rest is None:
                    return None
                return (played[0] - rest[0]) / args.seconds, (played[2] - rest[2]) / args.seconds

            def ffplay_run(n):
                played = measured(["ffplay", "-hide_banner", "-loglevel", "error", "-autoexit", "-an", "-x",
                                   str(WIDTH), "-y", str(HEIGHT), movie], env, xvfb)
                if played is None:
                    return None
                return played[0] / args.seconds, played[2] / args.seconds

            sides = [(name, (lambda n, name=name, path=path: client_run(name, path, n))) for name, path in clients]
            sides.append(("ffplay", ffplay_run))
            # Once untimed: the files in the page cache, the writable
            # directories made.
            for _, run in sides:
                run(-1)
            for n in range(args.repeat):
                turn = sides[n % len(sides):] + sides[:n % len(sides)]
                for name, run in turn:
                    figure = run(n)
                    results[name].append(figure[0] if figure else None)
                    server[name].append(figure[1] if figure else None)
                print(f"repeat {n + 1}/{args.repeat}: " + ", ".join(
                    f"{name} {bench.show(results[name][-1]).strip()}" for name in results), flush=True)
        after = bench.load()
        print(f"\n{WIDTH}x{HEIGHT} H.264 at {RATE} fps, {args.seconds} s, {args.repeat} repeats; "
              f"load average before {before}, after {after}")
        print("CPU seconds per second of movie (client: movie run minus idle run); X server's beside")
        print(f"{'':10} {'cpu/s':>8} {'X cpu/s':>8}   {'/ ffplay':>16}" + (f"   {'/ baseline':>16}" if args.baseline
                                                                           else ""))
        for name in results:
            line = f"{name:10} {bench.show(bench.median(results[name]))} {bench.show(bench.median(server[name]))}"
            line += f"   {bench.spread(bench.paired(results[name], results['ffplay'])):>16}"
            if args.baseline and name != "baseline":
                line += f"   {bench.spread(bench.paired(results[name], results['baseline'])):>16}"
            print(line)
        if any(v is None for values in results.values() for v in values):
            sys.exit(1)
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
