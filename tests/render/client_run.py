#!/usr/bin/env python3
"""End-to-end runs of the velmo client: the command-line error table, the
sample bundle headless, a script error's file and line, SIGINT, and a game
using audio where there is no audio device.

Usage: client_run.py VELMO SAMPLES CASE
"""
import os
import signal
import subprocess
import sys
import tempfile
import time

velmo, samples, case = sys.argv[1], sys.argv[2], sys.argv[3]
failures = []


def run(args, env_extra=None, timeout=100):
    env = dict(os.environ)
    env.pop("DISPLAY", None)
    env.pop("WAYLAND_DISPLAY", None)
    if env_extra:
        env.update(env_extra)
    return subprocess.run([velmo] + args, capture_output=True, text=True, timeout=timeout, env=env)


def check(cond, message):
    if not cond:
        failures.append(message)


with tempfile.TemporaryDirectory() as tmp:
    writable = os.path.join(tmp, "w")
    if case == "errors":
        empty = os.path.join(tmp, "empty")
        os.mkdir(empty)
        bad_settings = os.path.join(tmp, "bad")
        os.mkdir(bad_settings)
        with open(os.path.join(bad_settings, "main.js"), "w") as f:
            f.write("var x = 1;\n")
        with open(os.path.join(bad_settings, "velmo.settings"), "w") as f:
            f.write("good = 1\nthis line is not a setting\n")
        table = [
            (["--bogus"], "unknown option --bogus"),
            (["--frames"], "--frames needs a value"),
            (["--frames", "x"], "--frames"),
            (["--resources", os.path.join(tmp, "missing")], "does not exist"),
            (["--resources", empty], "neither core.velmo nor main.js"),
            (["--resources", bad_settings], "velmo.settings:2"),
        ]
        for args, text in table:
            r = run(["--writable", writable, "--headless"] + args)
            lines = [l for l in r.stderr.splitlines() if l.strip()]
            check(r.returncode == 2, f"{args}: exit {r.returncode}, not 2")
            check(len(lines) == 1 and text in lines[0], f"{args}: stderr {r.stderr!r}, wanted one line with {text!r}")
    elif case == "sample":
        r = run(["--resources", samples, "--writable", writable, "--headless"])
        check(r.returncode == 0, f"exit {r.returncode}: {r.stderr[-2000:]}")
        shot = os.path.join(writable, "screenshot.png")
        check(f"screenshot: {shot}" in r.stdout, f"no screenshot path in {r.stdout[-500:]!r}")
        check(os.path.exists(shot), "no screenshot file")
        if os.path.exists(shot):
            with open(shot, "rb") as f:
                check(f.read(8) == b"\x89PNG\r\n\x1a\n", "the screenshot is not a PNG")
        check("sample: booted" in r.stdout + r.stderr, "the sample game did not boot")
        check("Load main.js" in r.stdout, "main.js was not loaded")
        check(" at " not in r.stderr and "Error" not in r.stderr, f"script error: {r.stderr[-2000:]}")
        records = open(os.path.join(writable, "platform-services.jsonl")).read()
        check('"[ios QD]"' in records, "no analytics event at boot")
        check("VELMO0SAMPLE0KEY0001" not in records + r.stdout + r.stderr, "the analytics key was written out")
    elif case == "script-error":
        bundle = os.path.join(tmp, "b")
        os.mkdir(bundle)
        with open(os.path.join(bundle, "main.js"), "w") as f:
            f.write("var ok = 1;\n\nnoSuchFunction();\n")
        r = run(["--resources", bundle, "--writable", writable, "--headless", "--frames", "3"])
        check("main.js:3:" in r.stderr and "noSuchFunction" in r.stderr, f"stderr {r.stderr[-2000:]!r}")
    elif case == "sigint":
        env = dict(os.environ)
        env.pop("DISPLAY", None)
        env.pop("WAYLAND_DISPLAY", None)
        p = subprocess.Popen([velmo, "--resources", samples, "--writable", writable, "--headless",
                              "--frames", "100000000"], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                             text=True, env=env)
        # Wait for the boot, then interrupt.
        deadline = time.monotonic() + 60
        records = os.path.join(writable, "platform-services.jsonl")
        while time.monotonic() < deadline and not (os.path.exists(records) and "[ios QD]" in open(records).read()):
            time.sleep(0.1)
        p.send_signal(signal.SIGINT)
        out, err = p.communicate(timeout=60)
        check(p.returncode == 0, f"exit {p.returncode} after SIGINT: {err[-2000:]}")
        check("deallocing CCDirector" in out, "the director was not ended")
    elif case == "no-audio":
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
        r = run(["--resources", bundle, "--writable", writable, "--headless", "--frames", "30"],
                env_extra={"ALSOFT_DRIVERS": "none"})
        out = r.stdout + r.stderr
        check(r.returncode == 0, f"exit {r.returncode}: {r.stderr[-2000:]}")
        check("audio: effect 267312043 playing false" in out, f"no refused effect in {out[-2000:]!r}")
        check("audio: done" in out, f"the script did not finish: {out[-2000:]!r}")
        check(" at " not in r.stderr and "Error" not in r.stderr, f"script error: {r.stderr[-2000:]}")
    else:
        failures.append("unknown case " + case)

for f in failures:
    print("FAIL", f)
sys.exit(1 if failures else 0)
