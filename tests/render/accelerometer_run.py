#!/usr/bin/env python3
"""Accelerometer readings in the client, headless: a fake IIO device
directory of the test's own (raw values, scale, offset, a mount matrix),
named by accelerometer.device, read while a layer of the game's script has
the accelerometer enabled. Each row runs the client to its end and checks
what the script's onAccelerometer got: x, y, z in g as the device reported
them (face up z = -1, upright y = -1), turned to device.orientation; one
reading per interval on the headless frame clock; nothing once the layer
turns the accelerometer off; and, for a directory that is missing, malformed
or holds a FIFO, the one log line, no readings, and frames that go on.

The expected values are worked out here from the files the test writes, by
the formula the kernel documents: (raw + offset) x scale is the specific
force in m/s^2, the mount matrix turns it, and the device's reading is its
negation in units of 9.80665 m/s^2.

Usage: accelerometer_run.py --velmo VELMO accelerometer [ROW...]
"""
import os
import re
import subprocess

from client_support import Cases, check, headless_env, run_client, sanitizer_reports, write_files

CASES = Cases("client.")
G = 9.80665
FRAME = 1 / 60
FRAMES = 90

MAIN_JS = r"""
var CONFIG = %s;
var director = cc.Director.getInstance();
var scene = cc.Scene.create();
var layer = cc.Layer.create();
scene.addChild(layer);
director.replaceScene(scene);
var count = 0;
var frames = 0;
layer.onAccelerometer = function (a) {
  count++;
  log('accel: reading ' + [a.x, a.y, a.z, a.timestamp].map(function (v) { return v.toFixed(6); }).join(' '));
  if (CONFIG.clearAfter && count === CONFIG.clearAfter) {
    layer.setAccelerometerEnabled(false);
    log('accel: cleared');
  }
};
scene.schedule(function () {
  frames++;
  if (frames === 1) {
    layer.setAccelerometerEnabled(true);
    if (CONFIG.interval !== null) layer.setAccelerometerInterval(CONFIG.interval);
    log('accel: enabled at ' + director.getTotalFrames());
  }
  if (frames %% 30 === 0) log('accel: frame ' + frames);
}, 0);
"""

IDENTITY = "1, 0, 0; 0, 1, 0; 0, 0, 1"


def expected(files, orientation=1):
    """The reading the script must get, from the files as written."""
    def number(name, default=None):
        return float(files[name]) if name in files else default
    force = []
    for axis in "xyz":
        scale = number(f"in_accel_{axis}_scale", number("in_accel_scale"))
        offset = number(f"in_accel_{axis}_offset", number("in_accel_offset", 0.0))
        force.append((float(files[f"in_accel_{axis}_raw"]) + offset) * scale)
    rows = [[float(c) for c in r.split(",")] for r in files.get("in_accel_mount_matrix", IDENTITY).split(";")]
    x, y, z = (-sum(rows[i][j] * force[j] for j in range(3)) / G for i in range(3))
    # The interface orientation's turn, as the device's bridge gives it.
    if orientation == 2:
        x, y = -y, -x
    elif orientation == 3:
        x, y = -y, x
    elif orientation == 4:
        x, y = y, -x
    return (x, y, z)


def device(**overrides):
    files = {"name": "fake_accel\n", "in_accel_scale": "0.009806650", "in_accel_x_raw": "0",
             "in_accel_y_raw": "0", "in_accel_z_raw": "0"}
    for key, value in overrides.items():
        if value is None:
            files.pop(key, None)
        else:
            files[key] = value
    return files


FACE_UP = device(in_accel_z_raw="1100\n", in_accel_offset="-100\n", in_accel_mount_matrix=IDENTITY + "\n")
UPRIGHT = device(in_accel_y_raw="1000\n", in_accel_x_raw="-30", in_accel_mount_matrix=IDENTITY)
# Chip turned a quarter about z: its x is the device's y.
ROTATED = device(in_accel_x_raw="1000", in_accel_z_raw="200", in_accel_mount_matrix="0, -1, 0; 1, 0, 0; 0, 0, 1")
# Per-axis scales win over the common one; a tilted pose.
TILTED = device(in_accel_x_raw="150", in_accel_y_raw="-500", in_accel_z_raw="400", in_accel_x_scale="0.0196133",
                in_accel_y_scale="0.00980665", in_accel_scale=None, in_accel_z_scale="0.0098066")

NO_SENSOR = "accelerometer: no sensor: "
STOP = "; the readings stop"

# name, files of the device (None: no directory), settings, env, script
# config, expected reading (None: no readings), readings expected, the one
# line (a regex, exactly once) or None.
ROWS = [
    dict(name="face-up", files=FACE_UP, interval=0.1, reading=expected(FACE_UP), count=None),
    dict(name="upright", files=UPRIGHT, interval=0.05, reading=expected(UPRIGHT), count=None),
    dict(name="mount-matrix", files=ROTATED, interval=0.1, reading=expected(ROTATED), count=None),
    dict(name="per-axis-scales", files=TILTED, interval=None, reading=expected(TILTED), count=None),
    dict(name="orientation-2", files=TILTED, interval=0.1, env={"VELMO_DEVICE__ORIENTATION": "2"},
         reading=expected(TILTED, 2), count=None),
    dict(name="orientation-3", files=TILTED, interval=0.1, env={"VELMO_DEVICE__ORIENTATION": "3"},
         reading=expected(TILTED, 3), count=None),
    dict(name="orientation-4", files=TILTED, interval=0.1, env={"VELMO_DEVICE__ORIENTATION": "4"},
         reading=expected(TILTED, 4), count=None),
    dict(name="cleared", files=FACE_UP, interval=0.05, clear_after=3, reading=expected(FACE_UP), count=3),
    dict(name="no-setting", files=FACE_UP, named=False, interval=0.05, reading=None,
         line=re.escape(NO_SENSOR + "headless runs read only the directory accelerometer.device names")),
    dict(name="bundle-setting", files=FACE_UP, named="bundle", interval=0.05, reading=None,
         line=re.escape(NO_SENSOR + "headless runs read only the directory accelerometer.device names")),
    dict(name="no-directory", files=None, interval=0.05, reading=None,
         line=re.escape(NO_SENSOR + "accelerometer.device names ") + ".*which is no directory; no readings"),
    dict(name="missing-raw", files=device(in_accel_y_raw=None), interval=0.05, reading=None,
         line=r"accelerometer: .*/iio: in_accel_y_raw is missing" + re.escape(STOP)),
    dict(name="no-scale", files=device(in_accel_scale=None), interval=0.05, reading=None,
         line=r"accelerometer: .*/iio: neither in_accel_scale nor in_accel_x_scale is there" + re.escape(STOP)),
    dict(name="malformed-raw", files=device(in_accel_z_raw="12abc\n"), interval=0.05, reading=None,
         line=r"accelerometer: .*/iio: in_accel_z_raw holds no integer" + re.escape(STOP)),
    dict(name="malformed-matrix", files=device(in_accel_mount_matrix="1, 0; 0, 1"), interval=0.05,
         reading=None,
         line=r"accelerometer: .*/iio: in_accel_mount_matrix is not three rows of three numbers" + re.escape(STOP)),
    dict(name="fifo", files=device(in_accel_x_raw=None), fifo="in_accel_x_raw", interval=0.05, reading=None,
         line=r"accelerometer: .*/iio: in_accel_x_raw is not a regular file" + re.escape(STOP)),
]


def run_row(tmp, row):
    name = row["name"]
    base = os.path.join(tmp, name)
    iio = os.path.join(base, "iio")
    if row["files"] is not None:
        write_files(iio, row["files"])
    if "fifo" in row:
        os.mkfifo(os.path.join(iio, row["fifo"]))
    config = "{interval: %s, clearAfter: %s}" % ("null" if row["interval"] is None else repr(row["interval"]),
                                                 row.get("clear_after", 0))
    bundle = write_files(os.path.join(base, "bundle"), {"main.js": MAIN_JS % config})
    env = headless_env(row.get("env"), keep_settings=False)
    args = ["--resources", bundle, "--writable", os.path.join(base, "w"), "--headless", "--frames", str(FRAMES)]
    named = row.get("named", "settings")
    if named == "settings":
        settings = os.path.join(base, "run.settings")
        with open(settings, "w") as f:
            f.write(f"accelerometer.device = {iio}\n")
        args += ["--settings", settings]
    elif named == "bundle":
        with open(os.path.join(bundle, "velmo.settings"), "w") as f:
            f.write(f"accelerometer.device = {iio}\n")
    try:
        r = run_client(args, env)
    except subprocess.TimeoutExpired:
        check(False, f"{name}: the client did not end within 100 s")
        return
    out = r.stdout + r.stderr
    check(r.returncode == 0, f"{name}: exit {r.returncode}: {out[-3000:]}")
    check(not sanitizer_reports(r.stderr), f"{name}: sanitizer: {r.stderr[-3000:]}")
    check("accel: frame 60" in out, f"{name}: the frames stopped: {out[-2000:]}")
    lines = [l for l in out.splitlines() if "accelerometer: " in l]
    readings = [[float(v) for v in m.group(1).split()] for m in re.finditer(r"accel: reading ([-0-9. ]+)", out)]
    enabled = re.search(r"accel: enabled at (\d+)", out)
    check(enabled is not None, f"{name}: the layer never enabled the accelerometer: {out[-2000:]}")
    if row["reading"] is None:
        check(not readings, f"{name}: {len(readings)} readings, none expected")
        once = [l for l in lines if re.search(row["line"], l)]
        check(len(once) == 1 and len(lines) == 1, f"{name}: expected the one line /{row['line']}/, got {lines}")
        return
    check(len(lines) == 1 and "accelerometer: reading " + iio + " (fake_accel)" in lines[0],
          f"{name}: expected one line naming the device, got {lines}")
    for reading in readings:
        ok = all(abs(a - b) < 2e-6 for a, b in zip(reading[:3], row["reading"]))
        check(ok, f"{name}: the reading {reading[:3]} is not {row['reading']}")
    interval = 0.1 if row["interval"] is None else row["interval"]
    # The frame clock: the pass that enabled it, then one reading per
    # interval, each stamped with its pass's time on that clock.
    if row["count"] is not None:
        check(len(readings) == row["count"], f"{name}: {len(readings)} readings, not {row['count']}")
        check("accel: cleared" in out, f"{name}: the script never cleared the delegate")
    elif enabled:
        span = (FRAMES - int(enabled.group(1))) * FRAME
        want = int(span / interval + 1e-6)
        # Bound: the pass the run ends on may fall either side of a reading.
        check(want - 1 <= len(readings) <= want, f"{name}: {len(readings)} readings in {span:.3f} s at {interval}")
    stamps = [reading[3] for reading in readings]
    for a, b in zip(stamps, stamps[1:]):
        check(abs((b - a) - interval) < 1e-5, f"{name}: readings {b - a:.6f} s apart, not {interval}")


@CASES.case("accelerometer", timeout=180)
def accelerometer(tmp, *only):
    """Every row (or those named)."""
    for row in ROWS:
        if not only or row["name"] in only:
            run_row(tmp, row)


if __name__ == "__main__":
    CASES.main()
