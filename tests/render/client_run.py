#!/usr/bin/env python3
"""End-to-end runs of the velmo client, its start and its ends: the
command-line error table (and --help), the start-up table (what cannot
start says why, with its exit code), the start-up benchmark's stamps (in
order, and changing no frame), a script error's file and line, SIGINT,
SIGINT and SIGTERM while a script never returns, and while a native call
never returns (interrupt-native: exit code 4 with the held run's line, not
before the two graces and 2 s), SIGTERM and SIGINT at
random moments while a game moves coins between two columns of its
database in two statements (quit-database: no script cut, the sum kept), a
game using audio where there is no audio device, and the client's script
surface against the script test runner's (surface).

The sample bundle's runs are sample_run.py's, the update dialog's
update_dialog_run.py's, the notifications' notifications_run.py's.

Usage: client_run.py --velmo VELMO [--script-runner RUNNER] CASE
"""
import os
import random
import re
import shutil
import signal
import subprocess
import time

from client_support import (NO_FRAME_LIMIT, SAMPLES, SOURCE, Cases, Client, build, check, failed, headless_env, read_png,
                            run_client, sanitizer_reports, until, write_files)

CASES = Cases("client.")


@CASES.case("errors")
def errors(tmp):
    writable = os.path.join(tmp, "w")
    empty = os.path.join(tmp, "empty")
    os.mkdir(empty)
    bad_settings = write_files(os.path.join(tmp, "bad"), {"main.js": "var x = 1;\n",
                                                           "velmo.settings": "good = 1\nthis line is not a setting\n"})
    table = [
        (["--bogus"], "unknown option --bogus"),
        (["--frames"], "--frames needs a value"),
        (["--frames", "x"], "--frames"),
        (["--resources", os.path.join(tmp, "missing")], "does not exist"),
        (["--resources", empty], "neither core.velmo nor main.js"),
        (["--resources", bad_settings], "velmo.settings:2"),
    ]
    # A numeric setting out of its range or no number, from each layer.
    out_of_range = write_files(os.path.join(tmp, "range"), {"main.js": "var x = 1;\n",
                                                            "velmo.settings": "view.height = -5\n"})
    override = os.path.join(tmp, "override.settings")
    with open(override, "w") as f:
        f.write("image.max_dimension = 70000\n")
    good = os.path.join(tmp, "good")
    shutil.copytree(out_of_range, good)
    os.remove(os.path.join(good, "velmo.settings"))
    table += [
        (["--resources", out_of_range], "setting view.height = -5 is outside 1 to 16384"),
        (["--resources", good, "--settings", override],
         "setting image.max_dimension = 70000 is outside 1 to 65535"),
        (["--resources", good], "setting http.max_body_bytes = 12x is not a whole number",
         {"VELMO_HTTP__MAX_BODY_BYTES": "12x"}),
        (["--resources", good], "setting audio.effect_max_bytes = 0 is outside 1 to 2147483647",
         {"VELMO_AUDIO__EFFECT_MAX_BYTES": "0"}),
    ]
    for args, text, *env in table:
        r = run_client(["--writable", writable, "--headless"] + args, env[0] if env else None)
        lines = [l for l in r.stderr.splitlines() if l.strip()]
        check(r.returncode == 2, f"{args}: exit {r.returncode}, not 2")
        check(len(lines) == 1 and text in lines[0], f"{args}: stderr {r.stderr!r}, wanted one line with {text!r}")
    # --help lists the options, the default writable directory and every
    # exit code of the client's one list, in order, and starts nothing.
    r = run_client(["--help"])
    check(r.returncode == 0 and not r.stderr.strip(), f"--help: exit {r.returncode}: {r.stderr[-500:]!r}")
    for text in ("--writable DIR", "$XDG_DATA_HOME/velmo/<game id>/", "app.game_id", "exit codes:"):
        check(text in r.stdout, f"--help does not say {text!r}: {r.stdout!r}")
    codes = exit_codes()
    check([code for code, _ in codes] == list(range(5)), f"the exit code list is not 0 to 4: {codes}")
    listed = r.stdout.split("exit codes:\n", 1)[-1]
    check(listed == "".join(f"  {code}  {meaning}\n" for code, meaning in codes),
          f"--help's exit codes are not the list's: {listed!r}, wanted {codes}")
    # The bundle whose settings are in range starts.
    r = run_client(["--writable", writable, "--headless", "--frames", "2", "--resources", good])
    check(r.returncode == 0, f"in-range settings: exit {r.returncode}: {r.stderr[-500:]!r}")


def exit_codes():
    """The client's exit codes, (code, meaning) in order, from the one list
    main, the quit's watcher and --help take them from."""
    with open(os.path.join(SOURCE, "engine", "platform", "linux", "ExitCodes.h")) as f:
        text = f.read()
    values = dict((name, int(value)) for name, value in re.findall(r"constexpr int (kExit\w+) = (\d+);", text))
    rows = re.findall(r'\{(kExit\w+), "([^"]*)"\}', text)
    check(rows and all(name in values for name, _ in rows), f"ExitCodes.h's list cannot be read: {rows}")
    return [(values.get(name), meaning) for name, meaning in rows]


@CASES.case("startup")
def startup(tmp):
    writable = os.path.join(tmp, "w")
    # Each start-up that cannot work: its exit code and one clear line.
    bundle = write_files(os.path.join(tmp, "b"), {"main.js": "var x = 1;\n"})
    a_file = os.path.join(tmp, "a_file")
    open(a_file, "w").close()
    dir_main = os.path.join(tmp, "dir_main")
    os.makedirs(os.path.join(dir_main, "main.js"))
    table = [
        (["--resources", bundle, "--size", "100000x100000"], 1, "no window or off-screen surface could be made"),
        (["--resources", bundle, "--writable", a_file], 2, "is not a directory"),
        (["--resources", bundle, "--writable", os.path.join(a_file, "sub")], 2, "cannot be created"),
        (["--resources", bundle, "--settings", tmp], 2, "is a directory, not a settings file"),
        (["--resources", dir_main], 2, "main.js"),
    ]
    for args, code, text in table:
        if "--writable" not in args:
            args = args + ["--writable", writable]
        r = run_client(args + ["--headless", "--frames", "2"])
        lines = [l for l in r.stderr.splitlines() if l.strip()]
        check(r.returncode == code, f"{args}: exit {r.returncode}, not {code}: {r.stderr[-500:]!r}")
        check(len(lines) == 1 and text in lines[0], f"{args}: stderr {r.stderr!r}, wanted one line with {text!r}")
    # A relative writable directory is made absolute: what was downloaded
    # there is found before the bundle's own file.
    with open(os.path.join(bundle, "main.js"), "w") as f:
        f.write("log('boot: bundle');\n")
    # Four frames: the scene enters, the check runs, its result arrives
    # through the update engine's messages, the scripts boot.
    first = run_client(["--resources", bundle, "--writable", "rel", "--headless", "--frames", "4"], cwd=tmp)
    check(first.returncode == 0 and "boot: bundle" in first.stdout + first.stderr,
          f"first run: exit {first.returncode}: {first.stderr[-1000:]!r}")
    downloads = os.path.join(tmp, "rel", "tmpdir")
    check(os.path.isdir(downloads), "no download directory below the relative writable directory")
    if os.path.isdir(downloads):
        with open(os.path.join(downloads, "main.js"), "w") as f:
            f.write("log('boot: downloaded');\n")
    second = run_client(["--resources", bundle, "--writable", "rel", "--headless", "--frames", "4"], cwd=tmp)
    out = second.stdout + second.stderr
    check(second.returncode == 0 and "boot: downloaded" in out and "boot: bundle" not in out,
          f"second run: exit {second.returncode}, the downloaded main.js did not win: {out[-1500:]!r}")
    # A script error at boot is reported, the client runs on to its end,
    # and its exit code says the boot failed.
    with open(os.path.join(bundle, "main.js"), "w") as f:
        f.write("noSuchFunction();\n")
    r = run_client(["--resources", bundle, "--writable", writable, "--headless", "--frames", "5"])
    check(r.returncode == 3 and "main.js:1:" in r.stderr, f"boot error: exit {r.returncode}: {r.stderr[-1000:]!r}")


@CASES.case("startup-stamps")
def startup_stamps(tmp):
    # The start-up benchmark's milestones (bench/startup): with the
    # setting on, one line of each, in order, on the monotonic clock of
    # this run, the sample's first scene at frame 4 (the update scene
    # checks in the third); without it none; and the frames are the same.
    pictures = {}
    for name, extra in [("stamped", {"VELMO_BENCH__STARTUP_STAMPS": "1"}), ("plain", None)]:
        shot = os.path.join(tmp, name + ".png")
        began = time.monotonic_ns() // 1000
        r = run_client(["--resources", SAMPLES, "--writable", os.path.join(tmp, name), "--headless", "--frames", "30",
                 "--screenshot", shot], headless_env(extra))
        ended = time.monotonic_ns() // 1000
        check(r.returncode == 0 and os.path.exists(shot), f"{name}: exit {r.returncode}: {r.stderr[-1500:]}")
        stamps = [line.split() for line in (r.stdout + r.stderr).splitlines() if line.startswith("startup-stamp")]
        if extra is None:
            check(not stamps, f"stamps without the setting: {stamps!r}")
        else:
            check([s[1] for s in stamps] == ["main", "first-frame", "first-scene"] and
                  [s[3] for s in stamps] == ["0", "1", "4"], f"stamps {stamps!r}")
            times = [int(s[2]) for s in stamps if len(s) == 4 and s[2].isdigit()]
            check(len(times) == 3 and times == sorted(times) and began <= times[0] and times[-1] <= ended,
                  f"stamp times {times!r} not in order within the run ({began} to {ended})")
        if os.path.exists(shot):
            pictures[name] = read_png(shot)
    check(len(pictures) == 2 and pictures["stamped"] == pictures["plain"],
          "the 30th frame differs with the stamps on")
    # The push registration of start-up fails (no push service): its one
    # line comes from the main loop after the launch (the main stamp)
    # and before the first frame is drawn (the first-frame stamp). One
    # stream, so the order is the order of the writes.
    r = run_client(["--resources", SAMPLES, "--writable", os.path.join(tmp, "push"), "--headless", "--frames", "8"],
                   headless_env({"VELMO_BENCH__STARTUP_STAMPS": "1"}), merged=True)
    lines = r.stdout.splitlines()
    at = {what: [i for i, line in enumerate(lines) if line.startswith(prefix)]
          for what, prefix in [("push", "Engine: Register Remote Notifications error:{"),
                               ("main", "startup-stamp main "), ("first", "startup-stamp first-frame ")]}
    check(r.returncode == 0 and len(at["push"]) == 1 and len(at["main"]) == 1 and len(at["first"]) == 1 and
          at["main"][0] < at["push"][0] < at["first"][0],
          f"the registration's failure {at!r}, wanted once between the main and first-frame stamps: "
          f"{r.stdout[-2000:]}")
    check(at["push"] and lines[at["push"][0]].endswith("{no push notification service is available on this "
                                                       "system}"), f"{lines[at['push'][0]] if at['push'] else ''}")
    # The sample makes no transfer before its first scene, so libcurl
    # (loaded at the first transfer) is not mapped when it is shown.
    # Read as it comes: the maps are read the moment the stamp arrives.
    env = headless_env({"VELMO_BENCH__STARTUP_STAMPS": "1"})
    p = subprocess.Popen([build.velmo, "--resources", SAMPLES, "--writable", os.path.join(tmp, "maps"),
                          "--headless", "--frames", "30"], stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True,
                         env=env)
    mapped = None
    try:
        for line in p.stderr:
            if line.startswith("startup-stamp first-scene"):
                with open(f"/proc/{p.pid}/maps") as f:
                    mapped = f.read()
                break
        p.stderr.read()
        p.wait(timeout=100)
    finally:
        if p.poll() is None:
            p.kill()
            p.wait()
    check(mapped is not None, f"no first-scene stamp (exit {p.returncode})")
    check(mapped is not None and "libcurl" not in mapped and "libSDL2" in mapped,
          "libcurl is mapped at the first scene" if mapped else "no maps read")


@CASES.case("script-error")
def script_error(tmp):
    writable = os.path.join(tmp, "w")
    bundle = write_files(os.path.join(tmp, "b"), {"main.js": "var ok = 1;\n\nnoSuchFunction();\n"})
    r = run_client(["--resources", bundle, "--writable", writable, "--headless", "--frames", "4"])
    check("main.js:3:" in r.stderr and "noSuchFunction" in r.stderr, f"stderr {r.stderr[-2000:]!r}")


@CASES.case("sigint")
def sigint(tmp):
    writable = os.path.join(tmp, "w")
    client = Client(["--resources", SAMPLES, "--writable", writable, "--headless", "--frames", NO_FRAME_LIMIT],
                    apart=True)
    # Wait for the boot, then interrupt.
    deadline = time.monotonic() + 60
    records = os.path.join(writable, "platform-services.jsonl")
    while time.monotonic() < deadline and not (os.path.exists(records) and "[ios QD]" in open(records).read()):
        time.sleep(0.1)
    client.signal(signal.SIGINT)
    client.end(60)
    check(client.code == 0, f"exit {client.code} after SIGINT: {''.join(client.err_lines)[-2000:]}")
    check("deallocing CCDirector" in client.output(), "the director was not ended")


def interrupt(tmp, case):
    writable = os.path.join(tmp, "w")
    # A script that never returns, at boot or in a scheduled callback: a
    # SIGINT or SIGTERM after its ready line still ends the client within
    # 10 s, with exit code 0 and the interrupted script's file and line.
    # The boot script leaves a node running an action outside every
    # scene, as a boot cut short while it builds its first scene does:
    # its end still frees them (no leak report, exit code 0).
    bundle = os.path.join(tmp, "b")
    os.mkdir(bundle)
    with open(os.path.join(bundle, "main.js"), "w") as f:
        if case == "interrupt-main":
            f.write("var held = cc.Node.create();\n"
                    "held.runAction(cc.RepeatForever.create(cc.RotateBy.create(1, 90)));\n"
                    "log('script: ready');\nwhile (true) {\n}\n")
            where = ["main.js:4:"]
        else:
            f.write("var scene = cc.Director.getInstance().getRunningScene();\n"
                    "scene.schedule(function () {\n"
                    "    var n = 0;\n"
                    "    log('script: ready');\n"
                    "    for (;;) { n++; }\n"
                    "}, 0);\n")
            # A loop the engine has compiled reports the last place it
            # recorded in the looping function: a line of its body.
            where = ["main.js:%d:" % n for n in (3, 4, 5)]
    for sig in (signal.SIGINT, signal.SIGTERM):
        client = Client(["--resources", bundle, "--writable", writable, "--headless", "--frames", NO_FRAME_LIMIT],
                        apart=True)
        until(lambda: any("script: ready" in l for l in client.err_lines + client.lines), 60)
        time.sleep(0.2)
        client.signal(sig)
        if not client.end(10):
            check(False, f"{case} {sig.name}: still running 10 s after the signal")
        lines = client.err_lines
        err = "".join(lines)
        check(client.code == 0, f"{case} {sig.name}: exit {client.code} after {client.took:.1f} s: {err[-1500:]!r}")
        check(any(w in l and "script interrupted" in l for l in lines for w in where),
              f"{case} {sig.name}: no report of {where!r} in {err[-1500:]!r}")


for case in ("interrupt-main", "interrupt-callback"):
    CASES.add(case, interrupt, case)


# A scheduled callback whose query never ends (a recursive query with no
# bound), so the main thread is held in SQLite, where no script interrupt
# reaches it.
HELD_QUERY = "sqlite.query(1, 'WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) SELECT count(*) AS n FROM c');"
HELD_NATIVE_JS = """
var scene = cc.Director.getInstance().getRunningScene();
scene.schedule(function () {
    log('script: ready');
    %s
}, 0);
""" % HELD_QUERY
# The same query in a promise job, which the script host runs at the next
# frame's start.
HELD_JOB_JS = """
Promise.resolve().then(function () {
    log('script: ready');
    %s
});
""" % HELD_QUERY


def interrupt_native(tmp, main_js, phase, quits):
    # The quit, the grace, and what the end must not come before: the two
    # graces and the end's 2 s after the signal.
    bundle = write_files(os.path.join(tmp, "b"), {"main.js": main_js})
    for sig, grace in quits:
        name = f"{sig.name}, grace {grace:g} s"
        bound = 2 * grace + 2
        env = headless_env({"VELMO_DATABASE__PASSPHRASE": "held-native-passphrase",
                            "VELMO_QUIT__GRACE_SECONDS": str(grace)})
        client = Client(["--resources", bundle, "--writable", os.path.join(tmp, "w-" + sig.name), "--headless",
                         "--frames", NO_FRAME_LIMIT], env, apart=True)
        if not check(until(lambda: "script: ready\n" in client.err_lines, 60),
                     f"{name}: the game never ran: {''.join(client.err_lines)[-1500:]}"):
            client.kill()
            continue
        time.sleep(0.2)
        client.signal(sig)
        if not check(client.end(bound + 30), f"{name}: still running {bound + 30:g} s after the signal"):
            continue
        err = "".join(client.err_lines)
        check(client.code == 4, f"{name}: exit {client.code} after {client.took:.1f} s: {err[-1500:]!r}")
        line = (f"velmo: the client has not ended within {bound:g} s of the quit (quit.grace_seconds twice, and 2 s): "
                f"the main thread is held in {phase}; the client ends at once, exit code 4")
        check(client.err_lines.count(line + "\n") == 1, f"{name}: no line {line!r} in {err[-1500:]!r}")
        check(client.took >= bound - 0.1, f"{name}: ended {client.took:.2f} s after the signal, before {bound:g} s")
        check(not sanitizer_reports(err), f"{name}: {sanitizer_reports(err)}: {err[-3000:]}")
        print(f"{name}: exit {client.code}, {client.took:.2f} s after the signal")


CASES.add("interrupt-native", interrupt_native, HELD_NATIVE_JS, "the scheduler's tick",
          ((signal.SIGTERM, 2.0), (signal.SIGINT, 0.5)))
CASES.add("interrupt-native-job", interrupt_native, HELD_JOB_JS, "the promise jobs at the frame's start",
          ((signal.SIGINT, 0.5),))


# Forty quits of a game writing its database, one after the other.
@CASES.case("quit-database", timeout=300)
def quit_database(tmp):
    writable = os.path.join(tmp, "w")
    # A game that moves one coin a frame between the two columns of its
    # encrypted database, in two sqlite.update calls of one callback,
    # quit by SIGTERM and by SIGINT at random moments, 20 times each:
    # every run ends with exit code 0 and no script cut, the next run
    # finds the sum the last one left, and the database itself holds it
    # at the end, with coins moved.
    bundle = os.path.join(tmp, "b")
    os.mkdir(bundle)
    os.mkdir(writable)
    with open(os.path.join(bundle, "main.js"), "w") as f:
        f.write("var row = JSON.parse(sqlite.query(1, 'SELECT a, b FROM coins'))[0];\n"
                "log('coins: ' + row.a + ' ' + row.b);\n"
                "var from = row.a >= row.b ? 'a' : 'b', to = from === 'a' ? 'b' : 'a';\n"
                "var moving = false;\n"
                "cc.Director.getInstance().getRunningScene().schedule(function () {\n"
                "    sqlite.update(1, 'UPDATE coins SET ' + from + ' = ' + from + ' - 1');\n"
                "    sqlite.update(1, 'UPDATE coins SET ' + to + ' = ' + to + ' + 1');\n"
                "    if (!moving) { moving = true; log('coins: moving'); }\n"
                "}, 0);\n")
    passphrase = "quit-test-passphrase-0123456789"
    database = os.path.join(writable, "game_enc.db")
    made = subprocess.run(["sqlcipher", "-bail", database],
                          input="PRAGMA key = '%s';\nCREATE TABLE coins(a INTEGER, b INTEGER);\n"
                          "INSERT INTO coins VALUES (1000, 0);\n" % passphrase,
                          capture_output=True, text=True, timeout=60)
    check(made.returncode == 0, f"sqlcipher: {made.stderr}")
    env = headless_env({"VELMO_DATABASE__PASSPHRASE": passphrase})
    chance = random.Random()
    seen = []
    for turn in range(40):
        sig = signal.SIGTERM if turn % 2 == 0 else signal.SIGINT
        client = Client(["--resources", bundle, "--writable", writable, "--headless", "--frames", NO_FRAME_LIMIT],
                        env)
        client.wait_for("coins: moving", 60)
        # A moment anywhere in the next few frames' statements.
        time.sleep(chance.uniform(0, 0.3))
        client.signal(sig)
        client.end(60)
        out = client.output()
        name = f"run {turn + 1} ({sig.name})"
        check(client.code == 0, f"{name}: exit {client.code}: {out[-1500:]!r}")
        check("script interrupted" not in out, f"{name}: a script was cut: {out[-1500:]!r}")
        counts = re.findall(r"^coins: (-?\d+) (-?\d+)$", out, re.MULTILINE)
        check(len(counts) == 1 and sum(map(int, counts[0])) == 1000,
              f"{name}: the run began with {counts!r}, not a sum of 1000")
        seen += counts
        if failed():
            break
    held = subprocess.run(["sqlcipher", "-bail", database],
                          input="PRAGMA key = '%s';\nSELECT a || ' ' || b FROM coins;\n" % passphrase,
                          capture_output=True, text=True, timeout=60)
    last = held.stdout.split()[-2:]
    check(held.returncode == 0 and len(last) == 2 and int(last[0]) + int(last[1]) == 1000,
          f"the database holds {held.stdout!r} {held.stderr!r}, not a sum of 1000")
    check(len(set(seen + [tuple(last)])) > 1, f"no coin moved: {seen!r}")


@CASES.case("no-audio")
def no_audio(tmp):
    writable = os.path.join(tmp, "w")
    # No audio device at all: the game's audio calls answer and the
    # client runs its frames and exits cleanly.
    bundle = os.path.join(tmp, "b")
    os.mkdir(bundle)
    import math
    import struct
    import wave
    with wave.open(os.path.join(bundle, "tone.wav"), "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(22050)
        w.writeframes(b"".join(struct.pack("<h", int(8000 * math.sin(i / 5.0))) for i in range(4410)))
    with open(os.path.join(bundle, "main.js"), "w") as f:
        f.write(
            "var say = typeof cc.log === 'function' ? cc.log : log;\n"
            "var ae = cc.AudioEngine.getInstance();\n"
            "ae.preloadEffect('tone.wav');\n"
            "var id = ae.playEffect('tone.wav', true);\n"
            "ae.playMusic('tone.wav', true);\n"
            "ae.setMusicVolume(0.5); ae.pauseMusic(); ae.resumeMusic(); ae.rewindMusic();\n"
            "ae.pauseAllEffects(); ae.resumeAllEffects(); ae.stopEffect(id);\n"
            "say('audio: effect ' + id + ' playing ' + ae.isMusicPlaying());\n"
            "ae.stopMusic(true);\n"
            "cc.AudioEngine.end();\n"
            "cc.AudioEngine.getInstance().playMusic('tone.wav');\n"
            "say('audio: done');\n")
    r = run_client(["--resources", bundle, "--writable", writable, "--headless", "--frames", "30"],
                   headless_env({"ALSOFT_DRIVERS": "none"}))
    out = r.stdout + r.stderr
    check(r.returncode == 0, f"exit {r.returncode}: {r.stderr[-2000:]}")
    check("audio: effect 267312043 playing false" in out, f"no refused effect in {out[-2000:]!r}")
    check("audio: done" in out, f"the script did not finish: {out[-2000:]!r}")
    check(" at " not in r.stderr and "Error" not in r.stderr, f"script error: {r.stderr[-2000:]}")


@CASES.case("surface", needs=("velmo", "script_runner"))
def surface(tmp):
    writable = os.path.join(tmp, "w")
    # The client and the script test runner register from one list: what
    # scripts see is the same in both, but for the runner's own helpers
    # (its registerTestHelpers and its prelude).
    dump = os.path.join(os.path.dirname(os.path.abspath(__file__)), "surface_dump.js")
    bundle = os.path.join(tmp, "b")
    os.mkdir(bundle)
    shutil.copy(dump, os.path.join(bundle, "main.js"))

    def surface(output):
        lines = [l[len("SURFACE "):] for l in output.splitlines() if l.startswith("SURFACE ")]
        ends = [l for l in output.splitlines() if l.startswith("SURFACE-END ")]
        check(len(ends) == 1 and int(ends[0].split()[1]) == len(lines), f"dump incomplete: {ends}")
        return lines

    r = run_client(["--resources", bundle, "--writable", writable, "--headless", "--frames", "5"])
    check(r.returncode == 0, f"client exit {r.returncode}: {r.stderr[-2000:]}")
    client = surface(r.stdout + r.stderr)
    env = dict(os.environ, ALSOFT_DRIVERS="null")
    t = subprocess.run([build.script_runner, dump], capture_output=True, text=True, timeout=100, env=env)
    scripted = surface(t.stdout + t.stderr)
    helpers = {"setEnv", "openView", "runFrames", "framePixel", "stepDirector", "runningScene", "touches",
               "httpPeer", "waitFor", "gc", "typeText", "keyboardState",
               "wsPeer", "wsPeerGet", "__fail", "test", "assert", "assertEq",
               "assertThrows", "__describe", "__runAll", "__tests", "global", "glInteger", "glIntegers",
               "glFloats", "glBufferParameter", "glVertexAttrib", "lastReport",
               "gamePeer", "readBytes", "runTool", "writablePath", "writeBytes", "accountServer",
               "loadStudioAnimation"}
    scripted = [l for l in scripted if l.split(" ")[0].split(".")[0] not in helpers]
    check(len(client) > 1000, f"the client's surface has only {len(client)} lines")
    only_client = sorted(set(client) - set(scripted))
    only_runner = sorted(set(scripted) - set(client))
    check(not only_client and not only_runner,
          f"surfaces differ: client only {only_client[:20]}, runner only {only_runner[:20]}")
    check("cc.Node.prototype.retain function 0 6" in client, "no hand-written row in the dump")
if __name__ == "__main__":
    CASES.main()
