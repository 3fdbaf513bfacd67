#!/usr/bin/env python3
"""The sample bundle (samples/) in the client: headless, its boot and its
analytics record (sample), regions of its 120th frame (sample-frame), no
failure line in what it prints and the update scene's pictures in the one
frame it shows while it checks (sample-clean); sample-second clicks "More"
from a script appended to a copy of the sample (the menu item's
activation, as a tap does) and compares a fixed frame of the second scene
with its golden picture (VELMO_UPDATE_GOLDEN=1 rewrites it); sample-assets
remakes the sample's assets and finds them equal to the committed ones.
window-click, with xdotool under Xvfb, clicks "Tint", then "More", and in
the second scene sets the slider, types into the text field and clicks
"Back": moving a piece of the sample scene means updating the positions at
the top of this file.

Usage: sample_run.py --velmo VELMO CASE
"""
import filecmp
import os
import shutil
import subprocess
import sys

from client_support import (FAILURE_LINE, SAMPLES, SOURCE, Cases, WindowClient, Xvfb, check, compare_with_golden,
                            failure_lines, headless_env, near, read_png, read_shot, run_client,
                            skip_without_window_tools)

CASES = Cases("client.")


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


def check_sample_frame(rows, background):
    """The sample scene's pieces in a screenshot's rows; the menu items'
    runs of columns."""
    width, height = len(rows[0]), len(rows)
    check((width, height) == (WIDTH, HEIGHT), f"screenshot size {width}x{height}")
    if (width, height) != (WIDTH, HEIGHT):
        return
    at = lambda x, y: rows[HEIGHT - 1 - y][x]  # noqa: E731
    for x, y in [(5, 5), (WIDTH - 5, 5), (5, HEIGHT - 5), (WIDTH - 5, HEIGHT - 5), (WIDTH // 2, 200)]:
        check(near(at(x, y), background, 12), f"background at {x},{y} is {at(x, y)}, not {background}")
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


# What the update scene printed when the bundle lacked its pictures: each
# must count as a failure line, or the check proves nothing.
KNOWN_FAILURES = [
    "Engine: Get data from file(res/loader_for_ios_qd.jpg) failed!",
    "Engine: >>>>>>>>>>>>>>> CCIMAGE FAILED: update_ui/ui_loading_frame.png",
    "Engine: image update_ui/ui_loading_frame_light.png: the file cannot be read",
    "Engine: CCSpriteFrameCache: couldn't read the sprite sheet res/swf_effect/loading_tv.plist",
    "Engine: progress bar: no frame loading_tv/0000; the running figure is left out",
]



# The second scene's render test: the frame of the screenshot (the box has
# landed and lies still, the transition is long over), and how far each
# channel of a pixel may stray from the golden picture (the frame repeats
# exactly on the fixed clock; the margin is for a different GL driver's
# rounding of the blended particles and the text's edges).
SECOND_FRAME = 240
SECOND_TOLERANCE = 8
SECOND_GOLDEN = os.path.join(SOURCE, "tests", "fixtures", "samples", "second_scene.png")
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




# Appended to a copy of the sample's main.js for the windowed clicks: says
# when a scene has taken over (a tick sees it running, so its transition is
# over and its touches are live), and when the studio screen's text field
# is pressed, which takes the keyboard in the same call. A click sent before
# then would reach nothing, and keys typed before then would be no text,
# however long the machine took.
WINDOW_DRIVER = r"""
(function () {
    var director = cc.Director.getInstance();
    var ticker = cc.Node.create();
    ticker.retain();
    var running = null;
    director.getScheduler().scheduleCallbackForTarget(ticker, function () {
        var scene = director.getRunningScene();
        if (scene === running) return;
        running = scene;
        if (sample.second && scene === sample.second.scene) {
            var field = ccs.UIHelper.seekWidgetByName(sample.second.panel, 'name');
            field.addTouchEventListener(function (sender, type) {
                if (type === 0) log('test: the field is pressed');
            }, null);
            log('test: the second scene runs');
            return;
        }
        // The menu of the first scene last made; an earlier one is gone
        // with its scene.
        var first = sample.menu;
        while (first && first.getParent()) first = first.getParent();
        if (scene === first) log('test: the first scene runs');
    }, 0);
})();
"""


@CASES.case("sample")
def sample(tmp):
    writable = os.path.join(tmp, "w")
    r = run_client(["--resources", SAMPLES, "--writable", writable, "--headless"])
    check(r.returncode == 0, f"exit {r.returncode}: {r.stdout[-2000:]}")
    shot = os.path.join(writable, "screenshot.png")
    check(f"screenshot: {shot}" in r.stdout, f"no screenshot path in {r.stdout[-500:]!r}")
    check(os.path.exists(shot), "no screenshot file")
    if os.path.exists(shot):
        with open(shot, "rb") as f:
            check(f.read(8) == b"\x89PNG\r\n\x1a\n", "the screenshot is not a PNG")
    check("sample: booted" in r.stdout + r.stderr, "the sample game did not boot")
    check("Load main.js" in r.stdout, "main.js was not loaded")
    check(" at " not in r.stderr and "Error" not in r.stderr, f"script error: {r.stdout[-2000:]}")
    records = open(os.path.join(writable, "platform-services.jsonl")).read()
    check('"[ios QD]"' in records, "no analytics event at boot")
    check("VELMO0SAMPLE0KEY0001" not in records + r.stdout + r.stderr, "the analytics key was written out")


@CASES.case("sample-frame")
def sample_frame(tmp):
    writable = os.path.join(tmp, "w")
    r = run_client(["--resources", SAMPLES, "--writable", writable, "--headless"])
    check(r.returncode == 0, f"exit {r.returncode}: {r.stdout[-2000:]}")
    check("sample: booted;" in r.stdout + r.stderr, f"the sample game did not boot whole: {r.stdout[-1500:]}")
    shot = os.path.join(writable, "screenshot.png")
    rows = read_shot(shot)
    if rows:
        check_sample_frame(rows, BACKGROUND)


@CASES.case("sample-clean")
def sample_clean(tmp):
    writable = os.path.join(tmp, "w")
    # The sample as a newcomer runs it prints no failure line, and the
    # check would see the ones its update scene printed without its
    # pictures.
    for line in KNOWN_FAILURES:
        check(FAILURE_LINE.search(line), f"{line!r} does not count as a failure line")
    r = run_client(["--resources", SAMPLES, "--writable", writable, "--headless"])
    output = r.stdout + r.stderr
    check(r.returncode == 0, f"exit {r.returncode}: {r.stdout[-2000:]}")
    check("sample: booted;" in output, f"the sample game did not boot whole: {output[-1500:]}")
    check(not failure_lines(output), f"failure lines: {failure_lines(output)}")
    # The update scene's one frame of checking (the third; the sample
    # replaces it on the next) shows its pictures: the background's
    # moon, the top edge of the progress bar's frame and the running
    # figure's screen, where the layer's scale of 960 / 640 puts them.
    shot = os.path.join(tmp, "update.png")
    r = run_client(["--resources", SAMPLES, "--writable", writable, "--headless", "--frames", "3",
                    "--screenshot", shot])
    check(r.returncode == 0 and os.path.exists(shot), f"update-scene frame: exit {r.returncode}")
    if os.path.exists(shot):
        _, _, rows = read_png(shot)
        for what, (x, y), colour in [("the moon", (780, 119), (246, 238, 214)),
                                     ("the bar's frame", (300, 468), (235, 235, 245)),
                                     ("the figure's screen", (185, 455), (70, 180, 210))]:
            check(near(rows[y][x], colour, 24), f"{what} at {x},{y} (top-left origin) is {rows[y][x]}, "
                                                f"not {colour}")


@CASES.case("sample-second")
def sample_second(tmp):
    writable = os.path.join(tmp, "w")
    bundle = os.path.join(tmp, "b")
    shutil.copytree(SAMPLES, bundle)
    with open(os.path.join(bundle, "main.js"), "a") as f:
        f.write(SECOND_DRIVER)
    shot = os.path.join(tmp, "second.png")
    # The kernel's memory-pressure trigger is off: a purge on a busy
    # machine would print lines of its own at any frame.
    r = run_client(["--resources", bundle, "--writable", writable, "--headless", "--frames", str(SECOND_FRAME),
                    "--screenshot", shot], headless_env({"VELMO_MEMORY__PRESSURE__FILE": os.path.join(tmp, "none")}))
    output = r.stdout + r.stderr
    check(r.returncode == 0, f"exit {r.returncode}: {r.stdout[-2000:]}")
    check("sample: to the second scene" in output, f"More did not lead on: {output[-1500:]}")
    check(not failure_lines(output), f"failure lines: {failure_lines(output)}")
    for event in ("shown", "landed"):
        at = [int(l.split()[-1]) for l in output.splitlines() if l.startswith(f"test: {event} at ")]
        check(len(at) == 1 and at[0] < SECOND_FRAME - 30,
              f"{event} at {at}, wanted once and well before frame {SECOND_FRAME}")
    compare_with_golden(shot, SECOND_GOLDEN, SECOND_TOLERANCE, "sample-second")


@CASES.case("sample-assets", needs=())
def sample_assets(tmp):
    # The committed assets are the tool's: remade into an empty bundle,
    # every file it writes equals the committed one.
    made = os.path.join(tmp, "made")
    r = subprocess.run([sys.executable, os.path.join(SOURCE, "tools", "make_sample_assets.py"), made],
                       capture_output=True, text=True, timeout=100)
    check(r.returncode == 0, f"the tool failed: {r.stdout[-2000:]}")
    written = sorted(os.path.relpath(os.path.join(d, f), made) for d, _, files in os.walk(made) for f in files)
    check(len(written) > 20, f"the tool wrote only {written}")
    for name in written:
        committed = os.path.join(SAMPLES, name)
        check(os.path.exists(committed) and filecmp.cmp(os.path.join(made, name), committed, shallow=False),
              f"samples/{name} is not what tools/make_sample_assets.py writes (rerun it)")


@CASES.case("window-click")
def window_click(tmp):
    writable = os.path.join(tmp, "w")
    skip_without_window_tools()
    # Where the menu items stand, from a headless frame of the same size.
    r = run_client(["--resources", SAMPLES, "--writable", writable, "--headless", "--frames", "30",
                    "--screenshot", os.path.join(tmp, "first.png")])
    rows = read_shot(os.path.join(tmp, "first.png"), "the headless frame") if r.returncode == 0 else None
    items = check_sample_frame(rows, BACKGROUND) if rows else None
    check(bool(items) and len(items) == 4, "no menu items found in the headless frame")
    bundle = os.path.join(tmp, "b")
    shutil.copytree(SAMPLES, bundle)
    with open(os.path.join(bundle, "main.js"), "a") as f:
        f.write(WINDOW_DRIVER)
    with Xvfb() as xvfb:
        shot = os.path.join(tmp, "clicked.png")
        client = WindowClient(xvfb, f"velmo-click-{os.getpid()}", ["--resources", bundle, "--writable", writable,
                              "--screenshot", shot], frames=600)
        window, env = client.window, client.env

        # Click "Tint" once the first scene runs; then "More", and in the
        # second scene, once it runs, the studio screen's "Back", which
        # brings a new first scene, still tinted.
        if window and items and len(items) == 4 and client.wait_for("test: the first scene runs"):
            xvfb.click(window, (items[2][0] + items[2][1]) // 2, HEIGHT - 110, env)
            xvfb.click(window, (items[3][0] + items[3][1]) // 2, HEIGHT - 110, env)
            if client.wait_for("test: the second scene runs"):
                # The slider at three quarters, a name typed into the text
                # field once it holds the keyboard, then back.
                xvfb.click(window, *SLIDER_THREE_QUARTERS, env)
                xvfb.click(window, *TEXT_FIELD, env)
                if client.wait_for("test: the field is pressed"):
                    xvfb.type(window, "Ann", env)
                    client.wait_for('sample: greeting "Hello, Ann!"')
                # Return ends the typing and lets the keyboard go as it is
                # handled, before the click after it.
                xvfb.key(window, "Return", env)
                xvfb.click(window, *BACK_BUTTON, env)
                client.wait_for("sample: back to the first scene")
        check(client.end(100), "the windowed run did not end within 100 s of its clicks")
        out = client.output()
        check(client.code == 0, f"windowed exit {client.code}: {out[-2000:]}")
        check("sample: tint on" in out, f"the click did not reach the Tint item: {out[-1500:]}")
        check("sample: to the second scene" in out, f"the click did not reach the More item: {out[-1500:]}")
        check("sample: wave speed 1.5" in out, f"the click did not set the slider to 75%: {out[-1500:]}")
        check('sample: greeting "Hello, Ann!"' in out, f"the typing did not reach the text field: {out[-1500:]}")
        check("sample: back to the first scene" in out, f"the click did not reach the Back button: {out[-1500:]}")
        check(not failure_lines(out), f"failure lines: {failure_lines(out)}")
        rows = read_shot(shot, "windowed")
        if rows:
            check_sample_frame(rows, TINTED)


if __name__ == "__main__":
    CASES.main()
