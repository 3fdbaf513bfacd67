#!/usr/bin/env python3
"""The movie player in the client: a game's util.playMovie over its scene.

The movies are made here with Debian's ffmpeg: 160x90 at 4 frames a second,
grey with a band of its own colour along each edge (blue left, yellow right,
cyan top, magenta bottom) and a block in the middle whose colour counts the
frames (red 10 + 20 n, green 245 - 20 n), with a 440 Hz sine as the sound.
The game starts the movie when the director has drawn START frames, so a
headless run's frame F shows the movie at (F - START - 1) / 60 s.

frames: headless screenshots show the expected frame at three times, filled
  aspect-fill into a wide and a square window (the bands that must show at
  the edges, the ones that must be cut), a second run of the same frame
  count writes the same picture, and a paused director holds its picture.
end: the movie ends by itself: "moviePlayBackDidFinish: called" once, the
  scene shows again, and the sound reached the device whole, as a headless
  run keeps it in step with its frames (OpenAL Soft's wave backend writes
  what it mixed: a 440 Hz tone lasting the movie's 3 s).
refused: a missing file, a corrupt one, one of sound alone, a name leaving
  the bundle, movies over the frame-size and duration limits, an HLS
  playlist, an ffconcat list and a symlink named .mp4 that point outside the
  bundle, the fuzzer's 622-byte file whose chunk table claims 1.2 GB, and
  movies whose chunk offsets lie past their end or whose edit list starts
  past every picture each end at once: the reason line, then the finish line, once,
  and the scene unhidden; an inotify watch on the outside directory sees no
  file in it opened (and sees the test's own open, so it watches, and
  counts no listing of the directory itself).
linked-bundle: a bundle reached through a symlink plays its movie.
large-after-sound: a 4096x4096 movie (the frame limits raised) plays after
  an AAC effect as it does without one.
window-sound: under Xvfb, 20 runs (the last ten beside busy processes) of a
  movie that ends by itself record its 3 s tone whole through the wave
  device.
window-click: under Xvfb a click on a long movie ends it (the finish line)
  and does not reach the scene; the next click does.

Usage: movie_run.py --velmo VELMO CASE
"""
import ctypes
import multiprocessing
import os
import shutil
import signal
import struct
import subprocess
import sys
import time

from client_support import (NO_FRAME_LIMIT, SOURCE, Cases, Client, WindowClient, Xvfb, check, headless_env, middle,
                            near, read_shot, run_client, skip_without_window_tools, touch_scene, wave_device,
                            wave_samples)

sys.path.insert(0, os.path.join(SOURCE, "tools"))
from make_movie_fixture import concat_list, edit_list_past_end, hls_playlist, offsets_past_end, pictures_damaged  # noqa: E402,E501

CASES = Cases("client.movie-")
START = 10
SCENE = (40, 120, 60)
FINISHED = "moviePlayBackDidFinish: called"

MAIN_JS = touch_scene(SCENE) + """
var played = false;
layer.schedule(function () {
    if (EFFECT && director.getTotalFrames() == 2) {
        cc.AudioEngine.getInstance().playEffect(EFFECT, false);
    }
    if (played && PAUSE_AFTER && director.getTotalFrames() == START + PAUSE_AFTER) {
        log('scene: pause');
        director.pause();
    }
    if (!played && director.getTotalFrames() >= START) {
        played = true;
        log('scene: play at ' + director.getTotalFrames());
        MOVIES.forEach(function (name) { util.playMovie(name); });
        log('scene: playing');
    }
}, 0);
director.replaceScene(scene);
"""


def counter(n):
    return (10 + 20 * n, 245 - 20 * n, 60)


def make_movie(path, seconds, video=True, audio=True, solid=None, codec="mpeg4"):
    def band(left, right, top, bottom, middle, rest):
        return (f"if(lt(X,16),{left},if(gte(X,144),{right},if(lt(Y,9),{top},if(gte(Y,81),{bottom},"
                f"if(between(X,60,99)*between(Y,30,59),{middle},{rest})))))")
    inputs, maps = [], []
    if solid:
        inputs += ["-f", "lavfi", "-i", f"color=c={solid[1]}:s={solid[0]}:r=4:d={seconds}"]
        maps += ["-c:v", "mpeg4", "-q:v", "4", "-pix_fmt", "yuv420p"]
    elif video:
        geq = "r='%s':g='%s':b='%s'" % (band(0, 255, 0, 255, "10+N*20", 100), band(0, 255, 255, 0, "245-N*20", 100),
                                        band(255, 0, 255, 255, 60, 100))
        inputs += ["-f", "lavfi", "-i", f"color=c=black:s=160x90:r=4:d={seconds},format=rgb24,geq={geq}"]
        maps += ["-c:v", codec, "-pix_fmt", "yuv420p"] + (["-q:v", "2"] if codec == "mpeg4" else
                                                          ["-preset", "ultrafast", "-threads", "1"])
    if audio:
        inputs += ["-f", "lavfi", "-i", f"sine=frequency=440:sample_rate=44100:duration={seconds}"]
        maps += ["-c:a", "aac", "-b:a", "64k"]
    subprocess.run(["ffmpeg", "-hide_banner", "-loglevel", "error", "-y", *inputs, *maps, "-fflags", "+bitexact",
                    "-map_metadata", "-1", path], check=True, timeout=100)


def bundle_with(tmp, movies, files=(), pause_after=0, name="b", effect=""):
    bundle = os.path.join(tmp, name)
    os.makedirs(bundle, exist_ok=True)
    with open(os.path.join(bundle, "main.js"), "w") as f:
        f.write("var START = %d, PAUSE_AFTER = %d, MOVIES = %s, EFFECT = %r;\n" % (
            START, pause_after, repr(list(movies)).replace("'", '"'), effect) + MAIN_JS)
    for name, make in files:
        make(os.path.join(bundle, name))
    return bundle


def movie_env(**extra):
    """Headless, with OpenAL Soft's null device unless the environment names
    one, and extra."""
    env = headless_env()
    env.setdefault("ALSOFT_DRIVERS", "null")
    env.update(extra)
    return env


def run_headless(bundle, tmp, frames, size, shot, env):
    r = run_client(["--resources", bundle, "--writable", os.path.join(tmp, "w"), "--headless", "--frames",
                    str(frames), "--size", size, "--screenshot", shot], env, timeout=110, merged=True)
    check(r.returncode == 0, f"exit {r.returncode}: {r.stdout[-2000:]}")
    check(f"scene: play at {START}" in r.stdout, f"the movie did not start at frame {START}: {r.stdout[-1500:]}")
    return r.stdout


def frame_at(seconds):
    """The headless frame count whose last frame shows the movie at seconds."""
    return START + 1 + round(seconds * 60)


def wave_tone(path):
    """(frequency, peak, seconds) of the first channel of OpenAL Soft's wave
    output, over the part of it that is not silent."""
    rate, samples = wave_samples(path)
    if not rate:
        return 0, 0, 0
    loud = [i for i, s in enumerate(samples) if abs(s) > 0.03]
    if len(loud) < rate // 2:
        return 0, max((abs(s) for s in samples), default=0), 0
    part = samples[loud[0]:loud[-1]]
    crossings = sum(1 for a, b in zip(part, part[1:]) if (a < 0) != (b < 0))
    return crossings / 2 / (len(part) / rate), max(abs(s) for s in part), len(part) / rate


def wave_env(tmp, name, base):
    """The environment that has OpenAL Soft write what it mixes to a file."""
    wav, extra = wave_device(tmp, name)
    return wav, dict(base, **extra)


class OpenWatch:
    """An inotify watch on a directory: the files in it that anything opened
    or read since the watch began. The directory's own events (another
    process listing it: an event with no name) are no file's."""
    IN_ACCESS, IN_OPEN, IN_NONBLOCK, IN_ISDIR = 0x1, 0x20, 0x800, 0x40000000

    def __init__(self, directory):
        self.libc = ctypes.CDLL(None, use_errno=True)
        self.fd = self.libc.inotify_init1(self.IN_NONBLOCK)
        if self.fd < 0 or self.libc.inotify_add_watch(self.fd, directory.encode(),
                                                      self.IN_OPEN | self.IN_ACCESS) < 0:
            raise OSError(ctypes.get_errno(), "inotify")

    def events(self):
        """The names opened or read since the last call."""
        names = []
        while True:
            try:
                data = os.read(self.fd, 65536)
            except BlockingIOError:
                return names
            pos = 0
            while pos + 16 <= len(data):
                _, mask, _, length = struct.unpack_from("iIII", data, pos)
                name = data[pos + 16:pos + 16 + length].rstrip(b"\0").decode()
                if name and not mask & self.IN_ISDIR:
                    names.append(name)
                pos += 16 + length


def busy(seconds):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        pass


def movie_case(name, **properties):
    """A case of CASES, which needs ffmpeg, as every case here does."""
    def register(function):
        def run(tmp):
            if check(shutil.which("ffmpeg"), "ffmpeg is not installed (tools/install-deps.sh installs it)"):
                function(tmp)
        CASES.add(name, run, **properties)
        return function
    return register


@movie_case("frames")
def frames(tmp):
    bundle = bundle_with(tmp, ["m.mp4"], [("m.mp4", lambda p: make_movie(p, 3))])
    # (movie seconds, window, points that must show a colour, points that must not)
    rows = [
        (0.125, "480x160", [((10, 80), (0, 0, 255)), ((470, 80), (255, 255, 0))],
         [((240, 3), (0, 255, 255)), ((240, 157), (255, 0, 255))]),
        (1.375, "480x160", [((10, 80), (0, 0, 255)), ((470, 80), (255, 255, 0))],
         [((240, 3), (0, 255, 255)), ((240, 157), (255, 0, 255))]),
        (2.625, "320x320", [((160, 5), (0, 255, 255)), ((160, 315), (255, 0, 255))],
         [((3, 160), (0, 0, 255)), ((316, 160), (255, 255, 0))]),
    ]
    for seconds, size, shown, cut in rows:
        frame = int(seconds * 4)
        shot = os.path.join(tmp, f"at{seconds}.png")
        run_headless(bundle, tmp, frame_at(seconds), size, shot, movie_env())
        rows_ = read_shot(shot, f"{seconds} s")
        if rows_ is None:
            continue
        width, height = len(rows_[0]), len(rows_)
        w, h = (int(v) for v in size.split("x"))
        check((width, height) == (w, h), f"{seconds} s: screenshot {width}x{height}, not {size}")
        check(near(middle(rows_), counter(frame), 10), f"{seconds} s in {size}: the middle is {middle(rows_)}, not "
              f"frame {frame}'s {counter(frame)}")
        for (x, y), colour in shown:
            check(near(rows_[y][x], colour, 10), f"{seconds} s in {size}: {x},{y} is {rows_[y][x]}, not the band "
                  f"{colour} that aspect-fill keeps")
        for (x, y), colour in cut:
            check(not near(rows_[y][x], colour, 60),
                  f"{seconds} s in {size}: {x},{y} is {rows_[y][x]}, the band {colour} aspect-fill cuts")
    # The fixed clock: the same frame count gives the same picture.
    again = os.path.join(tmp, "again.png")
    run_headless(bundle, tmp, frame_at(1.375), "480x160", again, movie_env())
    with open(again, "rb") as a, open(os.path.join(tmp, "at1.375.png"), "rb") as b:
        check(a.read() == b.read(), "a second run of the same frames wrote another picture")
    # A paused director holds the picture and the run goes on: the game
    # pauses 20 frames in (0.317 s, the movie's frame 1), and a minute
    # later the same frame shows.
    paused = bundle_with(tmp, ["m.mp4"], [("m.mp4", lambda p: make_movie(p, 3))], pause_after=20,
                         name="paused")
    shot = os.path.join(tmp, "paused.png")
    out = run_headless(paused, tmp, START + 20 + 240, "480x160", shot, movie_env())
    check("scene: pause" in out, "the game never paused")
    rows_ = read_shot(shot, "paused")
    if rows_:
        check(near(middle(rows_), counter(1), 10), f"paused: the middle is {middle(rows_)}, not frame 1's {counter(1)}")


@movie_case("end")
def end(tmp):
    bundle = bundle_with(tmp, ["m.mp4"], [("m.mp4", lambda p: make_movie(p, 3))])
    wav, env = wave_env(tmp, "out", movie_env())
    shot = os.path.join(tmp, "end.png")
    out = run_headless(bundle, tmp, frame_at(3.5), "480x320", shot, env)
    check(out.count(FINISHED) == 1, f"the finish line {out.count(FINISHED)} times: {out[-2000:]}")
    rows_ = read_shot(shot)
    if rows_:
        check(near(middle(rows_), SCENE, 3), f"after the end the middle is {middle(rows_)}, not the scene {SCENE}")
    frequency, peak, seconds = wave_tone(wav) if os.path.exists(wav) else (0, 0, 0)
    # ffmpeg's sine source plays at an eighth of full scale.
    check(abs(frequency - 440) < 15 and peak > 0.08,
          f"the device played {frequency:.0f} Hz at peak {peak:.2f}, not the movie's 440 Hz tone")
    # Headless frames wait for the sound: it plays whole.
    check(abs(seconds - 3) <= 0.02, f"the device played the 3 s tone for {seconds:.3f} s")


# Thirteen runs of the client: about 15 s on a quiet machine, 90 s at a load
# of four times the cores.
@movie_case("refused", timeout=300)
def refused(tmp):
    corrupt = bytes(b"\0\0\0\x18ftypmp42" + bytes((i * 37 + 11) % 256 for i in range(4000)))
    # The files outside the bundle that a bundle's movie names.
    outside = os.path.join(tmp, "outside")
    os.makedirs(outside)
    secret = os.path.join(outside, "secret.mp4")
    make_movie(secret, 1)

    def patched(change, codec="mpeg4"):
        def make(p):
            make_movie(p, 1, codec=codec)
            with open(p, "rb") as f:
                data = change(f.read())
            with open(p, "wb") as f:
                f.write(data)
        return make

    def written(data):
        return lambda p: open(p, "wb").write(data)

    with open(os.path.join(SOURCE, "fuzz", "corpus", "movie", "lying_chunk_table.mp4"), "rb") as f:
        lying = f.read()
    no_picture = "movie: ends early: the file ends before its first picture"
    # (name played, files of the bundle, settings, the reason line after "movie: <name>: ")
    rows = [
        ("missing.mp4", [], {}, "cannot be read: No such file or directory"),
        ("corrupt.mp4", [("corrupt.mp4", lambda p: open(p, "wb").write(corrupt))], {}, "cannot be read: "),
        ("sound.m4a", [("sound.m4a", lambda p: make_movie(p, 1, video=False))], {}, "has no picture stream"),
        ("../b/main.js", [], {}, "is no file of the bundle"),
        ("m.mp4", [("m.mp4", lambda p: make_movie(p, 3))], {"VELMO_MOVIE__MAX_FRAME_WIDTH": "100"},
         "frame size 160x90 is over the limit of 100x2048"),
        ("m.mp4", [("m.mp4", lambda p: make_movie(p, 3))], {"VELMO_MOVIE__MAX_DURATION_SECONDS": "2"},
         "lasts 3.0 s, over the limit of 2.0 s"),
        ("hls.mp4", [("hls.mp4", written(hls_playlist("file://" + secret)))], {}, "is no MP4 or MOV movie"),
        ("concat.mp4", [("concat.mp4", written(concat_list(secret)))], {}, "is no MP4 or MOV movie"),
        ("link.mp4", [("link.mp4", lambda p: os.symlink(secret, p))], {}, "is no file of the bundle"),
        ("lying.mp4", [("lying.mp4", written(lying))], {},
         "cannot be read: an allocation over the limit of 67108864 bytes was refused"),
        # H.264, whose frame size the header gives without a picture.
        ("past.mp4", [("past.mp4", patched(offsets_past_end, "libx264"))], {}, no_picture),
        ("edit.mp4", [("edit.mp4", patched(edit_list_past_end))], {},
         "movie: ends early: its edit list leaves out every one of its 4 pictures"),
        ("damaged.mp4", [("damaged.mp4", patched(pictures_damaged))], {},
         "has no frame size (no picture of it can be read)"),
    ]
    watch = OpenWatch(outside)
    with open(secret, "rb") as f:
        f.read(1)
    check("secret.mp4" in watch.events(), "the inotify watch did not see the test's own open")
    # Another process listing the directory opens no file in it.
    os.listdir(outside)
    listed = watch.events()
    check(not listed, f"the directory's listing counted as files opened: {listed}")
    for i, (name, files, settings, reason) in enumerate(rows):
        row_tmp = os.path.join(tmp, str(i))
        os.makedirs(row_tmp)
        bundle = bundle_with(row_tmp, [name], files)
        shot = os.path.join(row_tmp, "shot.png")
        out = run_headless(bundle, row_tmp, START + 5, "480x320", shot, movie_env(**settings))
        lines = out.splitlines()
        line = reason if reason.startswith("movie: ") else f"movie: {name}: {reason}"
        at = [n for n, l in enumerate(lines) if l.startswith(line)]
        check(len(at) == 1, f"{name} {settings}: no line {line!r}: {out[-1500:]}")
        check(out.count(FINISHED) == 1, f"{name}: the finish line {out.count(FINISHED)} times")
        if at:
            check(at[0] + 1 < len(lines) and lines[at[0] + 1] == FINISHED,
                  f"{name}: the finish line does not follow the reason: {lines[at[0]:at[0] + 3]}")
        rows_ = read_shot(shot, name)
        if rows_:
            check(near(rows_[160][240], SCENE, 3), f"{name}: the frame shows {rows_[160][240]}, not the scene")
    opened = watch.events()
    check(not opened, f"files outside the bundle were opened: {opened}")


@movie_case("linked-bundle")
def linked_bundle(tmp):
    real = bundle_with(tmp, ["m.mp4"], [("m.mp4", lambda p: make_movie(p, 1, audio=False))], name="real")
    linked = os.path.join(tmp, "linked")
    os.symlink(real, linked)
    shot = os.path.join(tmp, "linked.png")
    out = run_headless(linked, tmp, frame_at(0.375), "480x160", shot, movie_env())
    check("movie: " not in out, f"the movie did not play: {out[-1500:]}")
    rows_ = read_shot(shot)
    if rows_:
        check(near(middle(rows_), counter(1), 10),
              f"through a linked bundle the middle is {middle(rows_)}, not frame 1's")


@movie_case("large-after-sound")
def large_after_sound(tmp):
    files = [("big.mp4", lambda p: make_movie(p, 1, audio=False, solid=("4096x4096", "red"))),
             ("e.m4a", lambda p: make_movie(p, 1, video=False))]
    limits = {"VELMO_MOVIE__MAX_FRAME_WIDTH": "4096", "VELMO_MOVIE__MAX_FRAME_HEIGHT": "4096"}
    for effect in ("", "e.m4a"):
        row_tmp = os.path.join(tmp, effect or "alone")
        bundle = bundle_with(row_tmp, ["big.mp4"], files, effect=effect)
        shot = os.path.join(row_tmp, "big.png")
        out = run_headless(bundle, row_tmp, frame_at(0.375), "320x320", shot, movie_env(**limits))
        what = "after an AAC effect" if effect else "alone"
        check("movie: " not in out and FINISHED not in out, f"{what}: the 4096x4096 movie did not play: "
              f"{out[-1500:]}")
        rows_ = read_shot(shot, what)
        if rows_:
            check(near(rows_[160][160], (255, 0, 0), 40), f"{what}: the middle is {rows_[160][160]}, not red")


# Twenty windows one after another, ten beside busy processes: alone, so the
# load is its own.
@movie_case("window-sound", timeout=420, serial=True)
def window_sound(tmp):
    skip_without_window_tools()
    bundle = bundle_with(tmp, ["m.mp4"], [("m.mp4", lambda p: make_movie(p, 3))])
    lengths = []
    with Xvfb() as xvfb:
        def run(n):
            # Ended by SIGTERM once the movie has finished by itself.
            wav, env = wave_env(tmp, f"run{n}", xvfb.env(VELMO_VIEW__TITLE=f"velmo-sound-{n}"))
            client = Client(["--resources", bundle, "--writable", os.path.join(tmp, f"w{n}"), "--size", "240x160",
                             "--frames", NO_FRAME_LIMIT], env)
            finished = client.wait_for(FINISHED, 60)
            client.signal(signal.SIGTERM)
            client.end(30)
            out = client.output()
            check(finished and out.count(FINISHED) == 1, f"run {n}: the finish line {out.count(FINISHED)} times")
            check(client.code == 0, f"run {n}: exit {client.code}: {out[-1500:]}")
            lengths.append(wave_tone(wav)[2] if os.path.exists(wav) else 0)

        # One window at a time; the last ten beside busy processes, one
        # for every other core the test may run on (not the machine's:
        # under a CPU set those would only queue behind each other).
        cores = len(os.sched_getaffinity(0))
        for n in range(20):
            load = [multiprocessing.Process(target=busy, args=(60,))
                    for _ in range(max(1, cores // 2) if n >= 10 else 0)]
            for p in load:
                p.start()
            try:
                run(n)
            finally:
                for p in load:
                    p.terminate()
                    p.join()
    short = [f"{n}: {s:.3f} s" for n, s in enumerate(lengths) if abs(s - 3) > 0.02]
    check(len(lengths) == 20 and not short, f"the 3 s tone was not played whole in every run: {short}")


@movie_case("window-click")
def window_click(tmp):
    skip_without_window_tools()
    bundle = bundle_with(tmp, ["long.mp4"], [("long.mp4", lambda p: make_movie(p, 60))])
    with Xvfb() as xvfb:
        client = WindowClient(xvfb, f"velmo-movie-{os.getpid()}", ["--resources", bundle, "--writable",
                              os.path.join(tmp, "w"), "--size", "480x320"], {"ALSOFT_DRIVERS": "null"})
        window, env = client.window, client.env
        playing = client.wait_for("scene: playing")
        check(playing, "the movie never started")
        if window and playing:
            # The movie lasts a minute: only the click can end it now,
            # and the click is the movie's, not the scene's.
            xvfb.click(window, 100, 100, env)
            check(client.wait_for(FINISHED), "the click did not end the movie")
            xvfb.click(window, 120, 90, env)
        if not client.end(60):
            check(False, "the scene never got the click after the movie")
        out = client.output()
        check(client.code == 0, f"exit {client.code}: {out[-2000:]}")
        check(out.count(FINISHED) == 1, f"the finish line {out.count(FINISHED)} times")
        touches = [tuple(int(v) for v in l.split()[-1].split(",")) for l in client.lines
                   if l.startswith("scene: touch")]
        check(len(touches) == 1 and abs(touches[0][0] - 120) <= 2 and abs(touches[0][1] - (320 - 90)) <= 2,
              f"the scene's touches were {touches}, wanted only the click after the movie at (120, 230)")


if __name__ == "__main__":
    CASES.main()
