#!/usr/bin/env python3
"""End-to-end runs of the velmo client: the command-line error table, the
start-up table (what cannot start says why, with its exit code), the sample
bundle headless, the start-up benchmark's stamps (in order, and changing
no frame), a script error's file and line, SIGINT, SIGINT and SIGTERM
while a script never returns, SIGTERM and SIGINT at random moments while a
game moves coins between two columns of its database in two statements
(quit-database: no script cut, the sum kept), SIGINT while the update check
waits on a stalled server, and a game using audio where there is no audio
device.

The headless cases check regions of the sample's 120th frame and the window
case clicks "Tint", then "More", and in the second scene sets the slider,
types into the text field and clicks "Back", with xdotool under Xvfb: moving a piece of the sample scene means updating the positions
at the top of this file. The sample-clean case runs the sample and finds no
failure line in what it prints, and the update scene's pictures in the one
frame it shows while it checks; sample-second clicks "More" from a script
appended to a copy of the sample (the menu item's activation, as a tap
does) and compares a fixed frame of the second scene with its golden
picture (VELMO_UPDATE_GOLDEN=1 rewrites it); sample-assets remakes the
sample's assets and finds them equal to the committed ones. The
update-dialog cases run a copy of the sample against a local update server
offering one update: update-standin, without the dialogs' pictures, under
Xvfb, clicks the plain button standing in and boots the downloaded
version; update-waiting, headless, finds the one line saying the confirm
dialog waits; update-golden compares the sample's dialog, drawn with its
own pictures under Xvfb, with its golden picture. The surface case
compares the client's script surface with the script test runner's (RUNNER).

Usage: client_run.py VELMO SAMPLES CASE [RUNNER]
"""
import filecmp
import json
import os
import random
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time
from window_support import UpdateServer, Xvfb, dbus_python, read_png, until, wait_or_kill, window_tools, write_rgb_png

velmo, samples, case = sys.argv[1], sys.argv[2], sys.argv[3]
runner = sys.argv[4] if len(sys.argv) > 4 else None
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


def near(pixel, colour, tolerance=12):
    return all(abs(a - b) <= tolerance for a, b in zip(pixel, colour))


def bright_columns(rows, top, bottom):
    """Runs of columns holding a light pixel between rows top and bottom (top
    first), as (first, last) pairs; runs closer than 16 columns join."""
    width = len(rows[0])
    lit = [any(sum(rows[y][x]) > 450 for y in range(top, bottom)) for x in range(width)]
    runs = []
    for x, on in enumerate(lit):
        if on:
            if runs and x - runs[-1][1] < 16:
                runs[-1][1] = x
            else:
                runs.append([x, x])
    return runs


# The sample scene: background colours, where its pieces stand (design
# points, y up, 960x640).
BACKGROUND = (30, 40, 70)
TINTED = (110, 30, 60)
WIDTH, HEIGHT = 960, 640
# The second scene's studio widgets in window coordinates (top-left origin):
# the panel at 40, 330, in it the button at 80, 128, the slider's 160-point
# bar about 225, 134 and the text field at 160, 48.
BACK_BUTTON = (40 + 80, HEIGHT - (330 + 128))
SLIDER_THREE_QUARTERS = (40 + 225 + 40, HEIGHT - (330 + 134))
TEXT_FIELD = (40 + 160, HEIGHT - (330 + 48))


def check_sample_frame(shot, background):
    width, height, rows = read_png(shot)
    check((width, height) == (WIDTH, HEIGHT), f"screenshot size {width}x{height}")
    if (width, height) != (WIDTH, HEIGHT):
        return
    at = lambda x, y: rows[HEIGHT - 1 - y][x]  # noqa: E731
    for x, y in [(5, 5), (WIDTH - 5, 5), (5, HEIGHT - 5), (WIDTH - 5, HEIGHT - 5), (WIDTH // 2, 200)]:
        check(near(at(x, y), background), f"background at {x},{y} is {at(x, y)}, not {background}")
    # The balls turn about their centres, so their middles keep their colour.
    y = HEIGHT // 2 + 40
    for i, (name, test) in enumerate([("red", lambda p: p[0] > 150 and p[1] < 120),
                                      ("green", lambda p: p[1] > 150 and p[0] < 120),
                                      ("blue", lambda p: p[2] > 150 and p[0] < 120)]):
        x = WIDTH * [1, 2, 4][i] // 6
        check(test(at(x, y)), f"the {name} ball's middle at {x},{y} is {at(x, y)}")
    # The title (yellow bitmap font), the score line and the three menu items.
    title = bright_columns(rows, 60 - 25, 60 + 25)
    check(len(title) == 2 and abs((title[0][0] + title[-1][1]) / 2 - WIDTH / 2) < 8,
          f"title runs {title}: two words centred")
    score = bright_columns(rows, 130 - 18, 130 + 18)
    check(len(score) >= 1 and abs((score[0][0] + score[-1][1]) / 2 - WIDTH / 2) < 8, f"score line runs {score}")
    items = bright_columns(rows, HEIGHT - 110 - 24, HEIGHT - 110 + 24)
    check(len(items) == 4, f"menu runs {items}: four items")
    return items


# What counts as a failure line in what a run prints: the lines of a file
# that is not there or an image that is not read ("Get data from file(...)
# failed!", ">>>>>>>>>>>>>>> CCIMAGE FAILED: ...", "... the file cannot be
# read"), a frame not in the cache ("no frame ..."), and any other line
# saying something failed, cannot be done, is missing or is an error.
FAILURE_LINE = re.compile(r"fail|cannot|can't|couldn't|no frame|not found|missing|error|refused|unsupported",
                          re.IGNORECASE)
# What the update scene printed when the bundle lacked its pictures: each
# must count as a failure line, or the check proves nothing.
KNOWN_FAILURES = [
    "Engine: Get data from file(res/loader_for_ios_qd.jpg) failed!",
    "Engine: >>>>>>>>>>>>>>> CCIMAGE FAILED: update_ui/ui_loading_frame.png",
    "Engine: image update_ui/ui_loading_frame_light.png: the file cannot be read",
    "Engine: CCSpriteFrameCache: couldn't read the sprite sheet res/swf_effect/loading_tv.plist",
    "Engine: progress bar: no frame loading_tv/0000; the running figure is left out",
]


# Lines every start prints for a failure that is expected here, not a fault:
# the push registration fails (there is no push service) with its one line.
EXPECTED_FAILURES = ("Engine: Register Remote Notifications error:{",)


# The checkout's own path, which the lines naming a bundle's files hold:
# its words ("error" in a directory's name) are no failure of the run.
CHECKOUT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def failure_lines(output):
    return [l for l in output.splitlines()
            if FAILURE_LINE.search(l.replace(CHECKOUT, "")) and not l.startswith(EXPECTED_FAILURES)]


# The second scene's render test: the frame of the screenshot (the box has
# landed and lies still, the transition is long over), and how far each
# channel of a pixel may stray from the golden picture (the frame repeats
# exactly on the fixed clock; the margin is for a different GL driver's
# rounding of the blended particles and the text's edges).
SECOND_FRAME = 240
SECOND_TOLERANCE = 8
SECOND_GOLDEN = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "fixtures", "samples",
                             "second_scene.png")
# Appended to a copy of the sample's main.js: on its 10th frame it activates
# "More" as a tap on it would, then reports when the second scene is shown
# and when the box has landed (still, within a point of the floor's top at
# 80 + 3, plus its half side of 24).
SECOND_DRIVER = r"""
(function () {
    var frames = 0, shown = false, landed = false;
    var ticker = cc.Node.create();
    ticker.retain();
    var director = cc.Director.getInstance();
    director.getScheduler().scheduleCallbackForTarget(ticker, function () {
        if (++frames === 10) sample.items.more.activate();
        var second = sample.second;
        if (!second) return;
        if (!shown && director.getRunningScene() === second.scene) {
            shown = true;
            log('test: shown at ' + frames);
        }
        var v = second.body.getVel(), p = second.body.getPos();
        if (!landed && Math.abs(v.x) + Math.abs(v.y) < 1 && Math.abs(p.y - 107) < 1) {
            landed = true;
            log('test: landed at ' + frames);
        }
    }, 0);
})();
"""


def compare_with_golden(shot, golden, tolerance, name):
    """Every pixel of the screenshot within tolerance of the golden's, per
    channel; on a difference the actual, expected and diff pictures go to
    build/render-failures/ (as the C++ render tests write theirs)."""
    if os.environ.get("VELMO_UPDATE_GOLDEN") == "1":
        os.makedirs(os.path.dirname(golden), exist_ok=True)
        shutil.copyfile(shot, golden)
        return
    if not os.path.exists(golden):
        check(False, f"no golden picture {golden} (VELMO_UPDATE_GOLDEN=1 writes it)")
        return
    width, height, actual = read_png(shot)
    golden_width, golden_height, expected = read_png(golden)
    if (width, height) != (golden_width, golden_height):
        check(False, f"{name}: {width}x{height}, the golden is {golden_width}x{golden_height}")
        return
    differing, first = 0, None
    diff = []
    for y in range(height):
        row = []
        for x in range(width):
            near_ = all(abs(a - b) <= tolerance for a, b in zip(actual[y][x], expected[y][x]))
            row.append((0, 0, 0) if near_ else (255, 255, 255))
            if not near_:
                differing += 1
                first = first or (x, y)
        diff.append(row)
    if differing:
        out = os.path.join(os.getcwd(), "build", "render-failures")
        os.makedirs(out, exist_ok=True)
        shutil.copyfile(shot, os.path.join(out, name + "-actual.png"))
        shutil.copyfile(golden, os.path.join(out, name + "-expected.png"))
        write_rgb_png(os.path.join(out, name + "-diff.png"), width, height, diff)
        x, y = first
        check(False, f"{name}: {differing} pixels differ by more than {tolerance}; first at {x},{y} (top-left "
                     f"origin): {actual[y][x]} instead of {expected[y][x]}; pictures in {out}")


# The update dialog cases: a copy of the sample with a version file, against
# the loopback update server, which offers version B (a main.js of its own
# and its version file) to a bundle of version A.
UPDATED_MAIN = "log('updated: version B booted');\n"
DIALOG_PICTURES = ["update_ui/ui_message_bg.png", "update_ui/ui_select_btn.png", "update_ui/ui_retry_btn.png"]
# The sample's confirm dialog under Xvfb: its frame (long after the check,
# which ends within the first frames), and how far a channel may stray (the
# message's text edges on another GL driver).
DIALOG_FRAME = 90
DIALOG_TOLERANCE = 8
DIALOG_GOLDEN = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "fixtures", "samples",
                             "update_dialog.png")
# The stand-in button in window coordinates (top-left origin): the dialog at
# the window's middle, its plain panel 260 points high, the button 50 points
# above the panel's bottom, all scaled by the layer's 960 / 640.
STANDIN_BUTTON = (WIDTH // 2, HEIGHT // 2 + int((130 - 50) * 1.5))


class UpdateOffer(UpdateServer):
    """The sample copied to tmp/b (without the pictures named in leave_out)
    with version A, the package of B, the update server and a settings file
    pointing at it; stop() ends the server."""

    def __init__(self, tmp, leave_out=()):
        root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
        self.bundle = os.path.join(tmp, "b")
        shutil.copytree(samples, self.bundle)
        for name in leave_out:
            os.remove(os.path.join(self.bundle, name))
        with open(os.path.join(self.bundle, "version.velmo"), "w") as f:
            f.write("A\n")
        spec = os.path.join(tmp, "b.json")
        with open(spec, "w") as f:
            json.dump([{"name": "main.js", "data": UPDATED_MAIN}, {"name": "version.velmo", "data": "B\n"}], f)
        package = os.path.join(tmp, "B.zip")
        subprocess.run([sys.executable, os.path.join(root, "tools", "make_update_zip.py"), spec, package], check=True)
        scenario = os.path.join(tmp, "scenario.json")
        with open(scenario, "w") as f:
            json.dump({"versions": {"A": "B", "B": "B"}, "packages": {"B": {"file": package}}}, f)
        super().__init__(scenario, os.path.join(tmp, "update.settings"))


def run_windowed(args, env, on_line=None):
    """The client under the Xvfb env with args; its lines as they come (a
    list that grows), the process and the reader thread."""
    p = subprocess.Popen([velmo] + args, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, env=env)
    lines = []
    reader = threading.Thread(target=lambda: lines.extend(iter(p.stdout.readline, "")), daemon=True)
    reader.start()
    return p, lines, reader


def wait_line_in(lines, text, seconds=60):
    return until(lambda: any(text in l for l in lines), seconds)


def read_records(writable):
    """The notification records of the run, without their service name (a
    byte that is not UTF-8 reads as a surrogate escape)."""
    out = []
    path = os.path.join(writable, "platform-services.jsonl")
    if os.path.exists(path):
        for line in open(path, encoding="utf-8", errors="surrogateescape"):
            entry = json.loads(line)
            if entry.pop("service") == "notification":
                out.append(entry)
    return out


def wait_for(condition, seconds=60):
    return until(condition, seconds)


# The notification case's game: two notifications due in a second (one with
# a lone surrogate escape, read as one U+FFFD),
# one in six; once the test has seen the first two arrive it asks for the
# clear, and a last one is added seven seconds after it: the desktop shows
# notifications in the order they fall due, so when it arrives, the one of
# six seconds would have.
NOTIFY_GAME = r"""
var say = typeof cc.log === 'function' ? cc.log : log;
var files = cc.FileUtils.getInstance();
var flag = files.getWritablePath() + 'clear-now';
say('notify: added at ' + Date.now());
util.command(JSON.stringify({func: 'addNotification', msg: '回来玩 come back', delay: 1}));
util.command('{"func":"addNotification","msg":"bad \\udc00 text","delay":"1"}');
util.command(JSON.stringify({func: 'addNotification', msg: 'never', delay: 6}));
var cleared = false;
cc.Director.getInstance().getRunningScene().schedule(function () {
    if (!cleared && files.isFileExist(flag)) {
        cleared = true;
        util.command('{"func":"clearNotification"}');
        util.command(JSON.stringify({func: 'addNotification', msg: 'after the clear', delay: 7}));
        say('notify: cleared');
    }
}, 0);
"""

# The plain case's game: one at once, to a server that offers neither
# bodies nor sounds.
PLAIN_GAME = "util.command(JSON.stringify({func: 'addNotification', msg: 'plain text', delay: 0}));\n"
# The badge's game with no notification server: one at once, cleared once
# the test has seen its badge.
BADGE_GAME = r"""
var files = cc.FileUtils.getInstance();
var flag = files.getWritablePath() + 'clear-now';
util.command(JSON.stringify({func: 'addNotification', msg: 'badge alone', delay: 0}));
var cleared = false;
cc.Director.getInstance().getRunningScene().schedule(function () {
    if (!cleared && files.isFileExist(flag)) {
        cleared = true;
        util.command('{"func":"clearNotification"}');
    }
}, 0);
"""


# A never-answering server's cases: the method it never answers, and the
# call time-out (seconds) the client is given; SIGTERM comes while that call
# waits.
SILENT_CASES = {"notifications-silent-capabilities": ("GetCapabilities", 30),
                "notifications-silent-notify": ("Notify", 3600)}
# The end's budget after SIGTERM.
END_SECONDS = 5


def run_notifications(tmp, writable, plain=False, silent=None, listen_only=False):
    """The client under a session bus of the test's own, with the test's
    notification server on it: what arrives there, when, and what the clear
    closes and drops, and the launcher's badge (the launcher-entry signal);
    SIGTERM then ends the client cleanly. silent: (method, time-out) for a
    server that never answers that method: SIGTERM while the call waits ends
    the client within the budget. listen_only: no notification server, the
    badge alone."""
    python = dbus_python()
    if not python or not shutil.which("dbus-run-session"):
        check(False, "the notification tests need dbus-run-session (dbus) and a python3 with "
                     "python3-dbus and python3-gi (tools/install-deps.sh)")
        return
    bundle = os.path.join(tmp, "b")
    os.mkdir(bundle)
    with open(os.path.join(bundle, "main.js"), "w", encoding="utf-8") as f:
        f.write(PLAIN_GAME if plain or silent else BADGE_GAME if listen_only else NOTIFY_GAME)
    log = os.path.join(tmp, "server.jsonl")
    peer = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "peers",
                        "notification_server.py")
    capabilities = ["actions"] if plain else ["actions", "body", "sound"]
    if silent:
        capabilities = ["--never-answer", silent[0]] + capabilities
    if listen_only:
        capabilities = ["--listen-only"]
    server = subprocess.Popen(["dbus-run-session", "--", python, "-u", peer, log] + capabilities,
                              stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    client = None
    try:
        address = server.stdout.readline().strip()
        check(address.startswith("unix:"), f"the notification server gave no bus address: {address!r}")
        if not address.startswith("unix:"):
            return

        def calls(name=None):
            if not os.path.exists(log):
                return []
            entries = [json.loads(l) for l in open(log, encoding="utf-8") if l.endswith("\n")]
            return [e for e in entries if name is None or e["call"] == name]

        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
        env["DBUS_SESSION_BUS_ADDRESS"] = address
        if plain:
            env["VELMO_NOTIFICATION__DESKTOP_ID"] = "org.example.game.desktop"
        if silent:
            env["VELMO_NOTIFICATION__CALL_TIMEOUT_SECONDS"] = str(silent[1])
        client = subprocess.Popen([velmo, "--resources", bundle, "--writable", writable, "--headless",
                                   "--frames", "100000000"], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                  text=True, env=env)
        out_lines, err_lines = [], []
        readers = [threading.Thread(target=lambda: out_lines.extend(iter(client.stdout.readline, "")), daemon=True),
                   threading.Thread(target=lambda: err_lines.extend(iter(client.stderr.readline, "")), daemon=True)]
        for reader in readers:
            reader.start()
        if silent:
            check(wait_for(lambda: len(calls(silent[0])) == 1), f"no {silent[0]} call arrived: {calls()!r}")
            # The call waits for an answer that never comes.
            time.sleep(0.5)
        elif listen_only:
            check(wait_for(lambda: len(calls("Update")) == 1), f"no badge signal: {calls()!r}")
            open(os.path.join(writable, "clear-now"), "w").close()
            check(wait_for(lambda: len(calls("Update")) == 2), f"no badge signal after the clear: {calls()!r}")
        elif plain:
            check(wait_for(lambda: len(calls("Notify")) == 1), f"nothing arrived: {calls()!r}")
        else:
            check(wait_for(lambda: len(calls("Notify")) == 2), f"the first two did not arrive: {calls()!r}")
            open(os.path.join(writable, "clear-now"), "w").close()
            check(wait_for(lambda: len(calls("Notify")) == 3), f"the one after the clear did not arrive: {calls()!r}")
        client.send_signal(signal.SIGTERM)
        signalled = time.monotonic()
        try:
            client.wait(timeout=60)
            took = time.monotonic() - signalled
            check(took <= END_SECONDS, f"the client ended {took:.1f} s after SIGTERM")
        except subprocess.TimeoutExpired:
            client.kill()
            client.wait()
            check(False, "the client did not end within 60 s of SIGTERM")
        for reader in readers:
            reader.join(timeout=10)
        output = "".join(out_lines + err_lines)
        check(client.returncode == 0, f"exit {client.returncode} after SIGTERM: {output[-3000:]}")
        trouble = [l for l in err_lines if l.startswith("notifications:")]
        if listen_only:
            check(len(trouble) == 1 and "no notification server on the session bus" in trouble[0] and
                  "only recorded" in trouble[0], f"wanted one line saying there is no server: {trouble!r}")
            check([(u["count"], u["visible"]) for u in calls("Update")] == [(1, True), (0, False)],
                  f"the badge without a server: {calls()!r}")
            check(read_records(writable) == [{"call": "add", "msg": "badge alone", "delay": "0"},
                                             {"call": "fire", "msg": "badge alone", "badge": "1"},
                                             {"call": "clear", "badge": "0"}], f"records {read_records(writable)!r}")
            return
        check(not trouble, f"the client logged trouble with the bus: {trouble!r}")
        if silent:
            check(not [c for c in calls() if c["call"] not in (silent[0], "GetCapabilities", "Update")],
                  f"calls to a server that never answered {silent[0]}: {calls()!r}")
            return
        updates = [(u["app"], u["count"], u["visible"], u["types"]) for u in calls("Update")]
        app = "application://" + ("org.example.game.desktop" if plain else "velmo.desktop")
        shown, hidden = (app, 1, True, {"count": "Int64", "count-visible": "Boolean"}), \
            (app, 0, False, {"count": "Int64", "count-visible": "Boolean"})
        paths = {u["path"] for u in calls("Update")}
        check(len(paths) == 1 and re.fullmatch(r"/com/canonical/unity/launcherentry/\d+", paths.pop() or ""),
              f"the badge's object paths: {calls('Update')!r}")
        check(updates == ([shown] if plain else [shown, shown, hidden, shown]), f"the badge signals: {updates!r}")
        notified = calls("Notify")
        for n in notified:
            check(n["app_name"] == "velmo" and n["replaces_id"] == 0 and n["actions"] == [] and
                  n["expire_timeout"] == -1, f"notification {n!r}")
        if plain:
            check([(n["summary"], n["body"], n["hints"]) for n in notified] == [("plain text", "", {})],
                  f"without bodies and sounds: {notified!r}")
            check(read_records(writable)[:1] == [{"call": "add", "msg": "plain text", "delay": "0"}],
                  f"records {read_records(writable)!r}")
            return
        sound = {"sound-name": "message-new-instant"}
        check([(n["summary"], n["body"], n["hints"]) for n in notified] ==
              [("velmo", "回来玩 come back", sound), ("velmo", "bad \ufffd text", sound),
               ("velmo", "after the clear", sound)], f"what arrived: {notified!r}")
        added = [int(l.split()[-1]) for l in out_lines + err_lines if l.startswith("notify: added at ")]
        check(len(added) == 1, f"no time of adding in {output[-2000:]!r}")
        if added and len(notified) == 3:
            # Never before its delay: the client took its time after this.
            check(all(n["ms"] >= added[0] + 1000 for n in notified[:2]),
                  f"arrived before their delay: {[n['ms'] - added[0] for n in notified[:2]]} ms after adding")
        # The clear closed the two shown and hid the badge, before the last
        # one came; each fired one shows the badge.
        order = [(e["call"], e.get("id", e.get("count"))) for e in calls() if e["call"] != "GetCapabilities"]
        check(len(notified) == 3 and order == [("Update", 1), ("Notify", notified[0]["id"]),
                                               ("Update", 1), ("Notify", notified[1]["id"]),
                                               ("CloseNotification", notified[0]["id"]),
                                               ("CloseNotification", notified[1]["id"]), ("Update", 0),
                                               ("Update", 1), ("Notify", notified[2]["id"])], f"calls {order!r}")
        records = [r for r in read_records(writable) if r["call"] != "fire"]
        check(records == [{"call": "add", "msg": "回来玩 come back", "delay": "1"},
                          {"call": "add", "msg": "bad \ufffd text", "delay": "1"},
                          {"call": "add", "msg": "never", "delay": "6"}, {"call": "clear", "badge": "0"},
                          {"call": "add", "msg": "after the clear", "delay": "7"}], f"records {records!r}")
    finally:
        if client and client.poll() is None:
            client.kill()
            client.wait()
        server.stdin.close()
        wait_or_kill(server, 30)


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
        # A numeric setting out of its range or no number, from each layer.
        out_of_range = os.path.join(tmp, "range")
        os.mkdir(out_of_range)
        with open(os.path.join(out_of_range, "main.js"), "w") as f:
            f.write("var x = 1;\n")
        with open(os.path.join(out_of_range, "velmo.settings"), "w") as f:
            f.write("view.height = -5\n")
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
            r = run(["--writable", writable, "--headless"] + args, env[0] if env else None)
            lines = [l for l in r.stderr.splitlines() if l.strip()]
            check(r.returncode == 2, f"{args}: exit {r.returncode}, not 2")
            check(len(lines) == 1 and text in lines[0], f"{args}: stderr {r.stderr!r}, wanted one line with {text!r}")
        # --help lists the options, the default writable directory and every
        # exit code, and starts nothing.
        r = run(["--help"])
        check(r.returncode == 0 and not r.stderr.strip(), f"--help: exit {r.returncode}: {r.stderr[-500:]!r}")
        for text in ("--writable DIR", "$XDG_DATA_HOME/velmo/<game id>/", "app.game_id", "exit codes:",
                     "  0  a clean end", "  1  no window", "  2  a command-line, settings or bundle error",
                     "  3  the game's script failed at boot"):
            check(text in r.stdout, f"--help does not say {text!r}: {r.stdout!r}")
        # The bundle whose settings are in range starts.
        r = run(["--writable", writable, "--headless", "--frames", "2", "--resources", good])
        check(r.returncode == 0, f"in-range settings: exit {r.returncode}: {r.stderr[-500:]!r}")
    elif case == "startup":
        # Each start-up that cannot work: its exit code and one clear line.
        bundle = os.path.join(tmp, "b")
        os.mkdir(bundle)
        with open(os.path.join(bundle, "main.js"), "w") as f:
            f.write("var x = 1;\n")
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
            r = run(args + ["--headless", "--frames", "2"])
            lines = [l for l in r.stderr.splitlines() if l.strip()]
            check(r.returncode == code, f"{args}: exit {r.returncode}, not {code}: {r.stderr[-500:]!r}")
            check(len(lines) == 1 and text in lines[0], f"{args}: stderr {r.stderr!r}, wanted one line with {text!r}")
        # A relative writable directory is made absolute: what was downloaded
        # there is found before the bundle's own file.
        with open(os.path.join(bundle, "main.js"), "w") as f:
            f.write("log('boot: bundle');\n")
        # Four frames: the scene enters, the check runs, its result arrives
        # through the update engine's messages, the scripts boot.
        first = subprocess.run([velmo, "--resources", bundle, "--writable", "rel", "--headless", "--frames", "4"],
                               capture_output=True, text=True, timeout=100, cwd=tmp,
                               env={k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")})
        check(first.returncode == 0 and "boot: bundle" in first.stdout + first.stderr,
              f"first run: exit {first.returncode}: {first.stderr[-1000:]!r}")
        downloads = os.path.join(tmp, "rel", "tmpdir")
        check(os.path.isdir(downloads), "no download directory below the relative writable directory")
        if os.path.isdir(downloads):
            with open(os.path.join(downloads, "main.js"), "w") as f:
                f.write("log('boot: downloaded');\n")
        second = subprocess.run([velmo, "--resources", bundle, "--writable", "rel", "--headless", "--frames", "4"],
                                capture_output=True, text=True, timeout=100, cwd=tmp,
                                env={k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")})
        out = second.stdout + second.stderr
        check(second.returncode == 0 and "boot: downloaded" in out and "boot: bundle" not in out,
              f"second run: exit {second.returncode}, the downloaded main.js did not win: {out[-1500:]!r}")
        # A script error at boot is reported, the client runs on to its end,
        # and its exit code says the boot failed.
        with open(os.path.join(bundle, "main.js"), "w") as f:
            f.write("noSuchFunction();\n")
        r = run(["--resources", bundle, "--writable", writable, "--headless", "--frames", "5"])
        check(r.returncode == 3 and "main.js:1:" in r.stderr, f"boot error: exit {r.returncode}: {r.stderr[-1000:]!r}")
    elif case in ("interrupt-main", "interrupt-callback"):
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
            env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
            p = subprocess.Popen([velmo, "--resources", bundle, "--writable", writable, "--headless",
                                  "--frames", "100000000"], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                 text=True, env=env)
            lines = []
            reader = threading.Thread(target=lambda: lines.extend(iter(p.stderr.readline, "")), daemon=True)
            out_lines = []
            out_reader = threading.Thread(target=lambda: out_lines.extend(iter(p.stdout.readline, "")), daemon=True)
            reader.start()
            out_reader.start()
            deadline = time.monotonic() + 60
            while time.monotonic() < deadline and not any("script: ready" in l for l in lines + out_lines):
                time.sleep(0.05)
            time.sleep(0.2)
            p.send_signal(sig)
            sent = time.monotonic()
            if not wait_or_kill(p, 10):
                check(False, f"{case} {sig.name}: still running 10 s after the signal")
            took = time.monotonic() - sent
            reader.join(timeout=10)
            out_reader.join(timeout=10)
            err = "".join(lines)
            check(p.returncode == 0, f"{case} {sig.name}: exit {p.returncode} after {took:.1f} s: {err[-1500:]!r}")
            check(any(w in l and "script interrupted" in l for l in lines for w in where),
                  f"{case} {sig.name}: no report of {where!r} in {err[-1500:]!r}")
    elif case == "quit-database":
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
        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
        env["VELMO_DATABASE__PASSPHRASE"] = passphrase
        chance = random.Random()
        seen = []
        for turn in range(40):
            sig = signal.SIGTERM if turn % 2 == 0 else signal.SIGINT
            p = subprocess.Popen([velmo, "--resources", bundle, "--writable", writable, "--headless",
                                  "--frames", "100000000"], stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                 text=True, env=env)
            lines = []
            reader = threading.Thread(target=lambda: lines.extend(iter(p.stdout.readline, "")), daemon=True)
            reader.start()
            deadline = time.monotonic() + 60
            while time.monotonic() < deadline and not any("coins: moving" in l for l in lines):
                time.sleep(0.01)
            # A moment anywhere in the next few frames' statements.
            time.sleep(chance.uniform(0, 0.3))
            p.send_signal(sig)
            wait_or_kill(p, 60)
            reader.join(timeout=10)
            out = "".join(lines)
            name = f"run {turn + 1} ({sig.name})"
            check(p.returncode == 0, f"{name}: exit {p.returncode}: {out[-1500:]!r}")
            check("script interrupted" not in out, f"{name}: a script was cut: {out[-1500:]!r}")
            counts = re.findall(r"^coins: (-?\d+) (-?\d+)$", out, re.MULTILINE)
            check(len(counts) == 1 and sum(map(int, counts[0])) == 1000,
                  f"{name}: the run began with {counts!r}, not a sum of 1000")
            seen += counts
            if failures:
                break
        held = subprocess.run(["sqlcipher", "-bail", database],
                              input="PRAGMA key = '%s';\nSELECT a || ' ' || b FROM coins;\n" % passphrase,
                              capture_output=True, text=True, timeout=60)
        last = held.stdout.split()[-2:]
        check(held.returncode == 0 and len(last) == 2 and int(last[0]) + int(last[1]) == 1000,
              f"the database holds {held.stdout!r} {held.stderr!r}, not a sum of 1000")
        check(len(set(seen + [tuple(last)])) > 1, f"no coin moved: {seen!r}")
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
    elif case == "sample-frame":
        r = run(["--resources", samples, "--writable", writable, "--headless"])
        check(r.returncode == 0, f"exit {r.returncode}: {r.stderr[-2000:]}")
        check("sample: booted;" in r.stdout + r.stderr, f"the sample game did not boot whole: {r.stderr[-1500:]}")
        shot = os.path.join(writable, "screenshot.png")
        if os.path.exists(shot):
            check_sample_frame(shot, BACKGROUND)
        else:
            check(False, "no screenshot")
    elif case == "sample-clean":
        # The sample as a newcomer runs it prints no failure line, and the
        # check would see the ones its update scene printed without its
        # pictures.
        for line in KNOWN_FAILURES:
            check(FAILURE_LINE.search(line), f"{line!r} does not count as a failure line")
        r = run(["--resources", samples, "--writable", writable, "--headless"])
        output = r.stdout + r.stderr
        check(r.returncode == 0, f"exit {r.returncode}: {r.stderr[-2000:]}")
        check("sample: booted;" in output, f"the sample game did not boot whole: {output[-1500:]}")
        check(not failure_lines(output), f"failure lines: {failure_lines(output)}")
        # The update scene's one frame of checking (the third; the sample
        # replaces it on the next) shows its pictures: the background's
        # moon, the top edge of the progress bar's frame and the running
        # figure's screen, where the layer's scale of 960 / 640 puts them.
        shot = os.path.join(tmp, "update.png")
        r = run(["--resources", samples, "--writable", writable, "--headless", "--frames", "3", "--screenshot", shot])
        check(r.returncode == 0 and os.path.exists(shot), f"update-scene frame: exit {r.returncode}")
        if os.path.exists(shot):
            _, _, rows = read_png(shot)
            for what, (x, y), colour in [("the moon", (780, 119), (246, 238, 214)),
                                         ("the bar's frame", (300, 468), (235, 235, 245)),
                                         ("the figure's screen", (185, 455), (70, 180, 210))]:
                check(near(rows[y][x], colour, 24), f"{what} at {x},{y} (top-left origin) is {rows[y][x]}, "
                                                    f"not {colour}")
    elif case == "startup-stamps":
        # The start-up benchmark's milestones (bench/startup): with the
        # setting on, one line of each, in order, on the monotonic clock of
        # this run, the sample's first scene at frame 4 (the update scene
        # checks in the third); without it none; and the frames are the same.
        pictures = {}
        for name, extra in [("stamped", {"VELMO_BENCH__STARTUP_STAMPS": "1"}), ("plain", None)]:
            shot = os.path.join(tmp, name + ".png")
            began = time.monotonic_ns() // 1000
            r = run(["--resources", samples, "--writable", os.path.join(tmp, name), "--headless", "--frames", "30",
                     "--screenshot", shot], env_extra=extra)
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
        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
        env["VELMO_BENCH__STARTUP_STAMPS"] = "1"
        r = subprocess.run([velmo, "--resources", samples, "--writable", os.path.join(tmp, "push"), "--headless",
                            "--frames", "8"], stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, env=env,
                           timeout=100)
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
        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
        env["VELMO_BENCH__STARTUP_STAMPS"] = "1"
        p = subprocess.Popen([velmo, "--resources", samples, "--writable", os.path.join(tmp, "maps"), "--headless",
                              "--frames", "30"], stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True,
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
    elif case == "sample-second":
        bundle = os.path.join(tmp, "b")
        shutil.copytree(samples, bundle)
        with open(os.path.join(bundle, "main.js"), "a") as f:
            f.write(SECOND_DRIVER)
        shot = os.path.join(tmp, "second.png")
        # The kernel's memory-pressure trigger is off: a purge on a busy
        # machine would print lines of its own at any frame.
        r = run(["--resources", bundle, "--writable", writable, "--headless", "--frames", str(SECOND_FRAME),
                 "--screenshot", shot], env_extra={"VELMO_MEMORY__PRESSURE__FILE": os.path.join(tmp, "none")})
        output = r.stdout + r.stderr
        check(r.returncode == 0, f"exit {r.returncode}: {r.stderr[-2000:]}")
        check("sample: to the second scene" in output, f"More did not lead on: {output[-1500:]}")
        check(not failure_lines(output), f"failure lines: {failure_lines(output)}")
        for event in ("shown", "landed"):
            at = [int(l.split()[-1]) for l in output.splitlines() if l.startswith(f"test: {event} at ")]
            check(len(at) == 1 and at[0] < SECOND_FRAME - 30,
                  f"{event} at {at}, wanted once and well before frame {SECOND_FRAME}")
        if os.path.exists(shot):
            compare_with_golden(shot, SECOND_GOLDEN, SECOND_TOLERANCE, "sample-second")
        else:
            check(False, "no screenshot")
    elif case == "sample-assets":
        # The committed assets are the tool's: remade into an empty bundle,
        # every file it writes equals the committed one.
        root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
        made = os.path.join(tmp, "made")
        r = subprocess.run([sys.executable, os.path.join(root, "tools", "make_sample_assets.py"), made],
                           capture_output=True, text=True, timeout=100)
        check(r.returncode == 0, f"the tool failed: {r.stderr[-2000:]}")
        written = sorted(os.path.relpath(os.path.join(d, f), made) for d, _, files in os.walk(made) for f in files)
        check(len(written) > 20, f"the tool wrote only {written}")
        for name in written:
            committed = os.path.join(samples, name)
            check(os.path.exists(committed) and filecmp.cmp(os.path.join(made, name), committed, shallow=False),
                  f"samples/{name} is not what tools/make_sample_assets.py writes (rerun it)")
    elif case == "window-click":
        if not window_tools():
            print("SKIP: Xvfb or xdotool is not installed")
            sys.exit(0)
        # Where the menu items stand, from a headless frame of the same size.
        r = run(["--resources", samples, "--writable", writable, "--headless", "--frames", "30",
                 "--screenshot", os.path.join(tmp, "first.png")])
        items = check_sample_frame(os.path.join(tmp, "first.png"), BACKGROUND) if r.returncode == 0 else None
        check(bool(items) and len(items) == 4, "no menu items found in the headless frame")
        with Xvfb() as xvfb:
            title = f"velmo-click-{os.getpid()}"
            env = xvfb.env(VELMO_VIEW__TITLE=title)
            shot = os.path.join(tmp, "clicked.png")
            p = subprocess.Popen([velmo, "--resources", samples, "--writable", writable, "--frames", "600",
                                  "--screenshot", shot], stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                 text=True, env=env)
            lines = []
            reader = threading.Thread(target=lambda: lines.extend(iter(p.stdout.readline, "")), daemon=True)
            reader.start()
            window = xvfb.find_window(title, env)
            check(window is not None, f"no window titled {title}")
            def wait_line(text, seconds=60):
                deadline = time.monotonic() + seconds
                while time.monotonic() < deadline and not any(text in l for l in lines):
                    time.sleep(0.05)
                return any(text in l for l in lines)

            # Click "Tint" once the scripts have built the scene; then "More",
            # and in the second scene, once its transition is over, the studio
            # screen's "Back", which brings a new first scene, still tinted.
            wait_line("sample: booted;")
            if window and items and len(items) == 4:
                time.sleep(0.2)
                xvfb.click(window, (items[2][0] + items[2][1]) // 2, HEIGHT - 110, env)
                time.sleep(0.5)
                xvfb.click(window, (items[3][0] + items[3][1]) // 2, HEIGHT - 110, env)
                if wait_line("sample: to the second scene"):
                    # The slider at three quarters, a name typed into the
                    # text field, then back.
                    time.sleep(1.5)
                    xvfb.click(window, *SLIDER_THREE_QUARTERS, env)
                    xvfb.click(window, *TEXT_FIELD, env)
                    time.sleep(0.3)
                    subprocess.run(["xdotool", "type", "--window", window, "--delay", "50", "Ann"], env=env,
                                   timeout=30)
                    wait_line('sample: greeting "Hello, Ann!"', 10)
                    # Return ends the typing and lets the keyboard go.
                    subprocess.run(["xdotool", "key", "--window", window, "Return"], env=env, timeout=30)
                    time.sleep(0.3)
                    xvfb.click(window, *BACK_BUTTON, env)
                    wait_line("sample: back to the first scene")
            p.wait(timeout=100)
            reader.join(timeout=10)
            out = err = "".join(lines)
            check(p.returncode == 0, f"windowed exit {p.returncode}: {err[-2000:]}")
            check("sample: tint on" in out + err, f"the click did not reach the Tint item: {err[-1500:]}")
            check("sample: to the second scene" in out, f"the click did not reach the More item: {err[-1500:]}")
            check("sample: wave speed 1.5" in out, f"the click did not set the slider to 75%: {err[-1500:]}")
            check('sample: greeting "Hello, Ann!"' in out, f"the typing did not reach the text field: {err[-1500:]}")
            check("sample: back to the first scene" in out, f"the click did not reach the Back button: {err[-1500:]}")
            check(not failure_lines(out), f"failure lines: {failure_lines(out)}")
            if os.path.exists(shot):
                check_sample_frame(shot, TINTED)
            else:
                check(False, "no windowed screenshot")
    elif case == "script-error":
        bundle = os.path.join(tmp, "b")
        os.mkdir(bundle)
        with open(os.path.join(bundle, "main.js"), "w") as f:
            f.write("var ok = 1;\n\nnoSuchFunction();\n")
        r = run(["--resources", bundle, "--writable", writable, "--headless", "--frames", "4"])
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
    elif case == "update-sigint":
        # SIGINT while the update check waits on a server that does not
        # answer: the transfer is cancelled and the client ends at once, well
        # inside the check's own time-out.
        bundle = os.path.join(tmp, "b")
        os.mkdir(bundle)
        with open(os.path.join(bundle, "main.js"), "w") as f:
            f.write("var booted = 1;\n")
        with open(os.path.join(bundle, "version.velmo"), "w") as f:
            f.write("A\n")
        scenario = os.path.join(tmp, "scenario.json")
        with open(scenario, "w") as f:
            f.write('{"versions": {"A": {"answer": "B", "delay": 60}}}')
        peers = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "peers")
        peer = subprocess.Popen([sys.executable, "-u", os.path.join(peers, "update_server.py"), scenario],
                                stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        try:
            port = int(peer.stdout.readline())
            settings = os.path.join(tmp, "update.settings")
            with open(settings, "w") as f:
                f.write(f'update.version_host = "http://127.0.0.1:{port}"\n'
                        f'update.base_url = "http://127.0.0.1:{port}/"\n'
                        'update.check_timeout_seconds = "60"\n')
            env = dict(os.environ)
            env.pop("DISPLAY", None)
            env.pop("WAYLAND_DISPLAY", None)
            p = subprocess.Popen([velmo, "--resources", bundle, "--writable", writable, "--headless",
                                  "--frames", "100000000", "--settings", settings],
                                 stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, env=env)
            import urllib.request
            deadline = time.monotonic() + 60
            asked = False
            while time.monotonic() < deadline and not asked:
                with urllib.request.urlopen(f"http://127.0.0.1:{port}/_log", timeout=5) as answer:
                    asked = b"version.php" in answer.read()
                time.sleep(0.05)
            check(asked, "the client never asked for its version")
            time.sleep(0.3)
            p.send_signal(signal.SIGINT)
            # Well inside the 60 s check timeout, so an end that waits for
            # the check still fails; roomy enough for a sanitizer build's
            # exit on a loaded machine.
            start = time.monotonic()
            try:
                out, err = p.communicate(timeout=20)
                check(p.returncode == 0, f"exit {p.returncode} after SIGINT: {err[-2000:]}")
                check(time.monotonic() - start < 20, "the client took 20 s or more to end")
            except subprocess.TimeoutExpired:
                p.kill()
                p.communicate()
                check(False, "the client did not end within 20 s of SIGINT during the stalled check")
        finally:
            peer.kill()
            peer.wait()
    elif case == "update-standin":
        # Without the dialogs' pictures the confirm dialog still has a
        # button: a click on the plain one standing in accepts the update,
        # and the downloaded version boots.
        if not window_tools():
            print("SKIP: Xvfb or xdotool is not installed")
            sys.exit(0)
        offer = UpdateOffer(tmp, leave_out=DIALOG_PICTURES)
        try:
            with Xvfb() as xvfb:
                title = f"velmo-standin-{os.getpid()}"
                env = xvfb.env(VELMO_VIEW__TITLE=title)
                p, lines, reader = run_windowed(["--resources", offer.bundle, "--writable", writable, "--settings",
                                                 offer.settings, "--frames", "100000000"], env)
                try:
                    window = xvfb.find_window(title, env)
                    check(window is not None, f"no window titled {title}")
                    waiting = wait_line_in(lines, 'update: the confirm dialog ("发现新资源啦") waits for its button')
                    check(waiting, f"the confirm dialog was not shown: {''.join(lines)[-2000:]}")
                    if window and waiting:
                        time.sleep(0.3)
                        xvfb.click(window, *STANDIN_BUTTON, env)
                        check(wait_line_in(lines, "updated: version B booted"),
                              f"the click did not lead to the updated version: {''.join(lines)[-2000:]}")
                finally:
                    p.send_signal(signal.SIGTERM)
                    if not wait_or_kill(p, 30):
                        check(False, "the client did not end within 30 s of SIGTERM")
                    reader.join(timeout=10)
            output = "".join(lines)
            check(p.returncode == 0, f"exit {p.returncode}: {output[-2000:]}")
            downloads = os.path.join(writable, "tmpdir")
            # One line for each missing picture, naming where it was looked
            # for: the download directory, then the bundle.
            for picture, stand_in in [("update_ui/ui_message_bg.png", "a plain panel stands in"),
                                      ("update_ui/ui_select_btn.png", "a plain drawn button stands in")]:
                wanted = f"update dialog: no {picture} in {downloads}/ or {offer.bundle}/; {stand_in}"
                found = [l for l in output.splitlines() if picture in l and "update dialog:" in l]
                check(len(found) == 1 and wanted in found[0], f"wanted one line {wanted!r}, found {found!r}")
            check(output.count("sure callback") == 1, f"the button answered {output.count('sure callback')} times")
            check(output.count("Load main.js") == 1 and "sample: booted" not in output,
                  f"not the updated main.js alone booted: {output[-2000:]}")
            version_file = os.path.join(downloads, "version.velmo")
            check(os.path.exists(version_file) and open(version_file).read() == "B\n",
                  "the update's version file is not in the download directory")
            gets = [r["path"] for r in offer.requests() if r["method"] == "GET" and r["path"].endswith(".zip")]
            check(gets == ["/B/package.zip"], f"package downloads {gets!r}")
        finally:
            offer.stop()
    elif case == "update-waiting":
        # Headless, nobody can press the confirm dialog's button: one line
        # says so, and the run ends at its frame limit as ever.
        offer = UpdateOffer(tmp)
        try:
            r = run(["--resources", offer.bundle, "--writable", writable, "--settings", offer.settings, "--headless",
                     "--frames", "30"])
            output = r.stdout + r.stderr
            check(r.returncode == 0, f"exit {r.returncode}: {r.stderr[-2000:]}")
            found = [l for l in output.splitlines() if "update: the confirm dialog" in l]
            wanted = ('update: the confirm dialog ("发现新资源啦") waits for its button; a headless run has no '
                      'click to give it, so the game waits here')
            check(len(found) == 1 and found[0].endswith(wanted), f"wanted one line {wanted!r}, found {found!r}")
            check("Load main.js" not in output and "update dialog:" not in output,
                  f"the run went past the dialog or missed a picture: {output[-2000:]}")
        finally:
            offer.stop()
    elif case == "update-golden":
        # The sample's confirm dialog with its own pictures, in a window.
        if not window_tools():
            print("SKIP: Xvfb or xdotool is not installed")
            sys.exit(0)
        offer = UpdateOffer(tmp)
        try:
            with Xvfb() as xvfb:
                shot = os.path.join(tmp, "dialog.png")
                env = xvfb.env(VELMO_VIEW__TITLE=f"velmo-dialog-{os.getpid()}")
                p, lines, reader = run_windowed(["--resources", offer.bundle, "--writable", writable, "--settings",
                                                 offer.settings, "--frames", str(DIALOG_FRAME), "--screenshot",
                                                 shot], env)
                wait_or_kill(p, 100)
                reader.join(timeout=10)
            output = "".join(lines)
            check(p.returncode == 0, f"exit {p.returncode}: {output[-2000:]}")
            check('update: the confirm dialog ("发现新资源啦") waits for its button' in output,
                  f"no confirm dialog: {output[-2000:]}")
            check(not failure_lines(output), f"failure lines: {failure_lines(output)}")
            if os.path.exists(shot):
                compare_with_golden(shot, DIALOG_GOLDEN, DIALOG_TOLERANCE, "update-golden")
            else:
                check(False, "no screenshot")
        finally:
            offer.stop()
    elif case == "surface":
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

        r = run(["--resources", bundle, "--writable", writable, "--headless", "--frames", "5"])
        check(r.returncode == 0, f"client exit {r.returncode}: {r.stderr[-2000:]}")
        client = surface(r.stdout + r.stderr)
        env = dict(os.environ, ALSOFT_DRIVERS="null")
        t = subprocess.run([runner, dump], capture_output=True, text=True, timeout=100, env=env)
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
    elif case in ("notifications", "notifications-plain"):
        run_notifications(tmp, writable, plain=case == "notifications-plain")
    elif case in SILENT_CASES:
        run_notifications(tmp, writable, silent=SILENT_CASES[case])
    elif case == "notifications-badge-only":
        run_notifications(tmp, writable, listen_only=True)
    elif case == "notifications-no-bus":
        # No session bus, through an address that leads nowhere and through
        # none at all: the records alone (on the frame clock) and one line.
        bundle = os.path.join(tmp, "b")
        os.mkdir(bundle)
        with open(os.path.join(bundle, "main.js"), "w") as f:
            f.write("util.command(JSON.stringify({func: 'addNotification', msg: 'now', delay: 0}));\n"
                    "util.command(JSON.stringify({func: 'addNotification', msg: 'much later', delay: 100}));\n"
                    "var frames = 0;\n"
                    "cc.Director.getInstance().getRunningScene().schedule(function () {\n"
                    "    if (++frames == 20) { util.command('{\"func\":\"clearNotification\"}'); }\n"
                    "}, 0);\n")
        nowhere = os.path.join(tmp, "no-bus-here")
        for name, extra, reason in [("nowhere", {"DBUS_SESSION_BUS_ADDRESS": "unix:path=" + nowhere},
                                     "the session bus cannot be reached"),
                                    ("unset", {"DBUS_SESSION_BUS_ADDRESS": "", "XDG_RUNTIME_DIR": tmp},
                                     "no session bus")]:
            shutil.rmtree(writable, ignore_errors=True)
            r = run(["--resources", bundle, "--writable", writable, "--headless", "--frames", "40"], env_extra=extra)
            check(r.returncode == 0, f"{name}: exit {r.returncode}: {r.stderr[-2000:]}")
            lines = [l for l in r.stderr.splitlines() if l.startswith("notifications:")]
            check(len(lines) == 1 and reason in lines[0] and "only recorded" in lines[0],
                  f"{name}: wanted one line saying {reason!r}: {lines!r}")
            records = read_records(writable)
            wanted = [{"call": "add", "msg": "now", "delay": "0"}, {"call": "add", "msg": "much later", "delay": "100"},
                      {"call": "fire", "msg": "now", "badge": "1"}, {"call": "clear", "badge": "0"}]
            check(records == wanted, f"{name}: records {records!r}")
    else:
        failures.append("unknown case " + case)

for f in failures:
    print("FAIL", f)
sys.exit(1 if failures else 0)
