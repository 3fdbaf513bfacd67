#!/usr/bin/env python3
"""The client's messages that name what failed: each row runs the client
headless on a small bundle of its own, as a studio meets the case, and
checks that the run prints the one line that names the file, key or reason,
once, and that the texts the system has always printed for the same case
are still there, unchanged.

A row: a name; the bundle's files (name -> text or bytes); the extra
command-line arguments and environment; the line that must appear exactly
once (a regular expression over stdout and stderr together); the texts that
must still appear; and the exit code.

Usage: client_messages.py VELMO [ROW...]
"""
import os
import re
import subprocess
import sys
import tempfile

velmo = sys.argv[1]
only = set(sys.argv[2:])
failures = []

# Each row is a dict: name, files, args (default: headless, 8 frames),
# env, settings (text of a --settings file), line (regex, exactly once),
# kept (plain texts that must still appear), absent (plain texts that must
# not), conf (a bundle file given as OpenAL's ALSOFT_CONF), code (default 0), and
# optionally prepare: a function of the row's directory that starts what
# the row needs (a peer) and returns a dict merged into the row, with
# "stop" (a function) to end it after the run.
ROWS = [
    # A particle file over the emitter cap is the client's own refusal: it
    # says the input was refused and names the file, not "Assert failed:";
    # a missing particle file keeps the engine's own assertion text.
    {"name": "refused-input",
     "files": {"main.js": "cc.ParticleSystem.create('big.plist');\n"
                          "cc.ParticleSystem.create('nothere.plist');\n",
               "big.plist": '<?xml version="1.0" encoding="UTF-8"?>\n<plist version="1.0"><dict>'
                            "<key>maxParticles</key><integer>100000</integer></dict></plist>\n"},
     "line": r"^Engine: Input refused: /\S*/big\.plist: Particles: maxParticles is above the cap of "
             r"particle\.max_particles$",
     "kept": ["Engine: Assert failed: Particles: file not found"],
     "absent": ["Assert failed: Particles: maxParticles"]},
    # No sound device (OpenAL's ALSA back-end on a device no machine has):
    # one line says so, and neither ALSA's nor OpenAL's own lines appear.
    {"name": "no-sound-device",
     "files": {"main.js": "cc.AudioEngine.getInstance().setEffectsVolume(0.5);\n",
               "alsoft.conf": "[general]\ndrivers = alsa\n[alsa]\ndevice = velmo-no-such-card\n"},
     "env": {"ALSOFT_DRIVERS": "alsa"},
     "conf": "alsoft.conf",
     "line": r"^Engine: audio: no sound device was found; the game runs without sound$",
     "absent": ["ALSA lib", "AL lib:"]},
]


def run_row(tmp, row):
    os.makedirs(os.path.join(tmp, row["name"]))
    if "prepare" in row:
        row = dict(row, **row["prepare"](os.path.join(tmp, row["name"])))
    try:
        run_checked(tmp, row)
    finally:
        if "stop" in row:
            row["stop"]()


def run_checked(tmp, row):
    bundle = os.path.join(tmp, row["name"], "bundle")
    writable = os.path.join(tmp, row["name"], "writable")
    os.makedirs(bundle)
    for name, content in row.get("files", {}).items():
        path = os.path.join(bundle, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(content.encode() if isinstance(content, str) else content)
    args = ["--resources", bundle, "--writable", writable, "--headless"]
    args += row.get("args", ["--frames", "8"])
    if "settings" in row:
        settings = os.path.join(tmp, row["name"], "run.settings")
        with open(settings, "w") as f:
            f.write(row["settings"])
        args += ["--settings", settings]
    env = dict(os.environ)
    env.pop("DISPLAY", None)
    env.pop("WAYLAND_DISPLAY", None)
    env.update(row.get("env", {}))
    if "conf" in row:
        env["ALSOFT_CONF"] = os.path.join(bundle, row["conf"])
    r = subprocess.run([velmo] + args, capture_output=True, text=True, timeout=100, env=env)
    output = r.stdout + r.stderr
    name = row["name"]
    if r.returncode != row.get("code", 0):
        failures.append(f"{name}: exit {r.returncode}: {r.stderr[-2000:]}")
    found = re.findall(row["line"], output, re.MULTILINE)
    if len(found) != 1:
        failures.append(f"{name}: wanted the line /{row['line']}/ once, found {len(found)}: {output[-3000:]}")
    for text in row.get("kept", []):
        if text not in output:
            failures.append(f"{name}: the text {text!r} is gone: {output[-3000:]}")
    for text in row.get("absent", []):
        if text in output:
            failures.append(f"{name}: the text {text!r} is printed: {output[-3000:]}")


if not ROWS:
    failures.append("the table has no rows")
with tempfile.TemporaryDirectory() as tmp:
    for row in ROWS:
        if not only or row["name"] in only:
            run_row(tmp, row)

for f in failures:
    print("FAIL", f)
sys.exit(1 if failures else 0)
