#!/usr/bin/env python3
"""The platform alert in the client: a game's util.messageBox over its scene.

window: under Xvfb, the alert shows over the dimmed scene with its title,
message and button (the last frame of a run that never answers it); in a
second run, a click beside the panel reaches nothing, a click on the button
closes the alert, and the next click reaches the scene (whose handler ends
the game).
headless: the log line alone, the scene undimmed in the screenshot.

Usage: alert_run.py --velmo VELMO window|headless
"""
import os

from client_support import (Cases, Client, WindowClient, Xvfb, check, near, read_shot, run_client,
                            skip_without_window_tools, touch_scene, write_files)

CASES = Cases("client.alert-")
WIDTH, HEIGHT = 960, 640
SCENE = (40, 120, 60)
DIMMED = tuple(round(c * 153 / 255) for c in SCENE)
PANEL = (242, 242, 242)

MAIN_JS = touch_scene(SCENE) + """
var frames = 0;
layer.schedule(function () {
    if (++frames == 5) {
        log('scene: alert drawn');
    }
}, 0);
director.replaceScene(scene);
util.messageBox('The connection to the game server was lost. Check the network and try again.', 'Network');
"""


def boxes(rows, test):
    """The bounding box (x0, y0, x1, y1) of the pixels test accepts, rows top
    first, or None."""
    xs, ys = [], []
    for y, row in enumerate(rows):
        for x, p in enumerate(row):
            if test(p):
                xs.append(x)
                ys.append(y)
    return (min(xs), min(ys), max(xs), max(ys)) if xs else None


def check_open_alert(rows):
    """The alert over the dimmed scene in a screenshot's rows; returns the
    button's centre (window coordinates) and the panel's box."""
    width, height = len(rows[0]), len(rows)
    check((width, height) == (WIDTH, HEIGHT), f"screenshot size {width}x{height}")
    for x, y in [(5, 5), (WIDTH - 5, HEIGHT - 5)]:
        check(near(rows[y][x], DIMMED), f"the scene at {x},{y} is {rows[y][x]}, not dimmed {DIMMED}")
    panel = boxes(rows, lambda p: near(p, PANEL, 3))
    check(panel is not None, "no panel in the frame")
    if not panel:
        return None, None
    x0, y0, x1, y1 = panel
    check(abs((x0 + x1) / 2 - WIDTH / 2) < 4 and abs((y0 + y1) / 2 - HEIGHT / 2) < 4, f"panel {panel} not centred")
    inside = [row[x0:x1 + 1] for row in rows[y0:y1 + 1]]
    dark = boxes(inside, lambda p: max(p) < 110)
    blue = boxes(inside, lambda p: p[2] > 150 and p[0] < 120)
    check(dark is not None, "no title or message in the panel")
    check(blue is not None, "no button label in the panel")
    if not (dark and blue):
        return None, panel
    # Title and message above, the label along the bottom.
    check(dark[3] < blue[1], f"the texts {dark} do not stand above the button {blue}")
    check(dark[3] - dark[1] > 60, f"the texts {dark} are no title over a wrapped message")
    return (x0 + (blue[0] + blue[2]) // 2, y0 + (blue[1] + blue[3]) // 2), panel


def bundle_in(tmp):
    return write_files(os.path.join(tmp, "b"), {"main.js": MAIN_JS})


@CASES.case("headless")
def headless(tmp):
    bundle = bundle_in(tmp)
    shot = os.path.join(tmp, "headless.png")
    r = run_client(["--resources", bundle, "--writable", os.path.join(tmp, "w"), "--headless", "--frames", "20",
                    "--screenshot", shot])
    check(r.returncode == 0, f"exit {r.returncode}: {r.stderr[-2000:]}")
    check(r.stdout.count("Engine: message box: Network: The connection to the game server was lost.") == 1,
          f"no log line of the alert: {r.stdout[-2000:]!r}")
    rows = read_shot(shot)
    if rows:
        for x, y in [(5, 5), (WIDTH // 2, HEIGHT // 2)]:
            check(near(rows[y][x], SCENE), f"the headless frame at {x},{y} is {rows[y][x]}, not the scene")


@CASES.case("window")
def window(tmp):
    skip_without_window_tools()
    bundle = bundle_in(tmp)
    writable = os.path.join(tmp, "w")
    with Xvfb() as xvfb:
        title = f"velmo-alert-{os.getpid()}"
        env = xvfb.env(VELMO_VIEW__TITLE=title)
        # The alert left open: the last frame shows it.
        shot = os.path.join(tmp, "open.png")
        client = Client(["--resources", bundle, "--writable", writable, "--frames", "40", "--screenshot", shot], env)
        client.end(100)
        check(client.code == 0, f"first run: exit {client.code}: {client.output()[-2000:]}")
        rows = read_shot(shot, "the open alert")
        button, panel = check_open_alert(rows) if rows else (None, None)

        # Answered: beside the panel nothing happens, the button closes
        # it, the next click is the scene's.
        client = WindowClient(xvfb, title, ["--resources", bundle, "--writable", writable])
        window = client.window
        drawn = client.wait_for("scene: alert drawn")
        check(drawn, "the scene never ran its frames")
        if window and button and drawn:
            xvfb.click(window, 30, 40, env)
            xvfb.click(window, button[0], button[1], env)
            xvfb.click(window, 120, 90, env)
        if not client.end(60):
            check(False, "the scene never got the click after the alert closed")
        out = client.output()
        check(client.code == 0, f"second run: exit {client.code}: {out[-2000:]}")
        touches = [tuple(int(v) for v in l.split()[-1].split(",")) for l in client.lines
                   if l.startswith("scene: touch")]
        # Within a pixel or two: the pointer lands on the window's pixel grid.
        check(len(touches) == 1 and abs(touches[0][0] - 120) <= 2 and abs(touches[0][1] - (HEIGHT - 90)) <= 2,
              f"the scene's touches were {touches}, wanted only the click after the alert closed at "
              f"(120, {HEIGHT - 90})")


if __name__ == "__main__":
    CASES.main()
