#!/usr/bin/env python3
"""A game whose boot script fails, as its studio and its players meet it:
each row runs the client binary on a small bundle of its own whose boot
script fails (a syntax error or a throw in main.js, a failing core.velmo,
the database's error thrown at boot), or fails only after it has asked for
its own scene, or whose callbacks throw every frame while the boot itself
succeeded.

headless: every row, at 320x240 for its frames: the exit code (3 for a boot
that failed, whatever came after, but 1 when the screenshot could not be
written as well; 0 for the callbacks), the script engine's
report lines as they always were, the line naming the boot's failure once
(or not at all), and the screenshot's last frame: the panel's grey beside
its text, or the game's own scene where there is no panel.
window: a row with a panel, in a window of the default size under Xvfb:
once the panel shows (its grey in a grab of the window by ImageMagick's
import), Debian's tesseract reads the grab, scaled up, and must find the
file name and the line number; the window's close then ends the run with
exit code 3.

long-KIND-SIZE: a boot that throws a long message (200 lines, 12 lines, or
one line of 1 MB with no break in it), headless at 480x320 and 960x640,
over a loading screen of one light colour: exit code 3 and the failure's
line; nothing but the dimmed loading screen outside the panel's grey;
tesseract reads the title, the file and the line from the screenshot, and
the message's last line where it fits, or an ellipsis where it does not.

A row: a name; the bundle's files (name -> text or bytes) and the writable
directory's; a screenshot path that cannot be written; extra environment;
the report line that must appear exactly once (a regular expression over
stdout and stderr together), or one that must repeat; texts that must
still appear; the exit code; the place the failure line and the panel name
("main.js, line 3"), with the OCR patterns of its file and line, or None
for no failure; the scene's colour where the game's own scene must show
instead of a panel; and whether the row also runs in a window.

Usage: boot_error_run.py --velmo VELMO headless [ROW...] | window-ROW | long-KIND-SIZE
"""
import os
import re
import subprocess

from client_support import (Cases, Client, Xvfb, check, check_lines, close_window, fail, headless_env, near, read_shot,
                            run_client, sanitizer_reports, scrambled_core, skip_without_window_tools, until,
                            write_files, write_png)

CASES = Cases("client.boot-error-")

CORE_KEY = "b00t_k3y"
PANEL = (242, 242, 242)
SCENE = (40, 120, 60)
# The line that names a failed boot; its place is the row's.
FAILED = r"^Engine: update: the game's script failed at boot \((?P<place>[^)]*)\); the run ends with exit code 3$"


# A scene of one colour filling the view, counting its frames.
SCENE_SCRIPT = r"""
var director = cc.Director.getInstance();
var size = director.getWinSize();
var scene = cc.Scene.create();
scene.addChild(cc.LayerColor.create({r: %d, g: %d, b: %d, a: 255}, size.width, size.height));
var frames = 0;
""" % SCENE


ROWS = [
    {"name": "main-syntax", "window": True,
     "files": {"main.js": "var ready = 1;\n\nvar level = = 2;\n"},
     "report": r"^/\S+/main\.js:3:SyntaxError: expected expression, got '='$",
     "code": 3, "place": "main.js, line 3", "ocr": (r"main\W{0,2}js", r"line\W{0,2}3\b")},
    {"name": "main-throw", "window": True,
     "files": {"main.js": "var ready = 1;\nfunction start() {\n    throw new Error('the level list is missing');\n}\n"
                          "start();\n"},
     "report": r"^/\S+/main\.js:3:Error: the level list is missing$", "kept": ["(evaluatedOK == JS_FALSE)"],
     "code": 3, "place": "main.js, line 3", "ocr": (r"main\W{0,2}js", r"line\W{0,2}3\b")},
    # The package's nameless report stays, with the line naming the package;
    # the panel names the package.
    {"name": "core-package", "window": True,
     "files": {"velmo.settings": f'shell.core.key = "{CORE_KEY}"\n',
               "core.velmo": scrambled_core("var ready = 1;\n\n\n\nnoSuchHelper.start();", CORE_KEY)},
     "report": r'^<no filename="filename">:5:ReferenceError: noSuchHelper is not defined$',
     "kept": ["Engine: core.velmo: the package's script failed at line 5 (above)", "Load core.velmo"],
     "code": 3, "place": "core.velmo, line 5", "ocr": (r"core\W{0,2}velmo", r"line\W{0,2}5\b")},
    # A screenshot that cannot be written still says so with exit code 1.
    {"name": "main-throw-no-screenshot", "shot": "no-such-directory/last.png",
     "files": {"main.js": "throw new Error('the level list is missing');\n"},
     "report": r"^/\S+/main\.js:1:Error: the level list is missing$", "kept": ["was not written"],
     "code": 1, "place": "main.js, line 1"},
    # A save directory another game keyed: the boot's first query throws.
    {"name": "database",
     "files": {"main.js": "var rows = sqlite.query(1, 'SELECT count(*) AS n FROM sqlite_master');\n"},
     "writable": {"game_enc.db": b"not a database of this game " * 200},
     "env": {"VELMO_DATABASE__PASSPHRASE": "boot-error-test-passphrase"},
     "report": r"^/\S+/main\.js:1:Error: UNKNOWN_ERROR\[26\]: $",
     "kept": ["file is encrypted or is not a database"],
     "code": 3, "place": "main.js, line 1"},
    # The scene it asked for replaces the update scene: the game plays on,
    # with no panel, and the run still says the boot failed.
    {"name": "throw-after-scene",
     "files": {"main.js": SCENE_SCRIPT + "scene.schedule(function () {\n"
                                         "    if (++frames === 20) log('game: frame 20');\n}, 0);\n"
                                         "director.replaceScene(scene);\n"
                                         "throw new Error('after the scene');\n"},
     "frames": 40, "report": r"^/\S+/main\.js:11:Error: after the scene$", "kept": ["game: frame 20"],
     "code": 3, "place": "main.js, line 11", "scene": SCENE, "panel": False},
    # A boot that succeeded, with a callback that throws every frame: each
    # throw is its report line, and the run ends as any other.
    {"name": "callbacks-throw",
     "files": {"main.js": SCENE_SCRIPT + "scene.schedule(function () {\n"
                                         "    frames++;\n    throw new Error('frame ' + frames);\n}, 0);\n"
                                         "director.replaceScene(scene);\n"},
     "frames": 20, "repeated": r"^/\S+/main\.js:9:Error: frame \d+$",
     "code": 0, "place": None, "scene": SCENE, "panel": False},
]


def beside_text(width, height):
    """A point of the panel left of every line of its text (the alert's
    layout: u = the shorter side / 320, a panel 270u wide, 16u padding)."""
    u = min(width, height) / 320
    left = (width - min(270 * u, width - 16 * u)) / 2
    return int(left + 8 * u), height // 2


def prepare(tmp, row):
    bundle = write_files(os.path.join(tmp, row["name"], "bundle"), row["files"])
    writable = write_files(os.path.join(tmp, row["name"], "writable"), row.get("writable", {}))
    return bundle, writable, headless_env(row.get("env"))


def check_output(name, row, output):
    """The report lines as they always were, and the failure's line."""
    check_lines(name, output, once=[row["report"]] if "report" in row else [], kept=row.get("kept", []))
    if "repeated" in row:
        found = re.findall(row["repeated"], output, re.MULTILINE)
        check(len(found) >= 5, f"{name}: wanted /{row['repeated']}/ every frame, found {len(found)}")
    places = [m.group("place") for m in re.finditer(FAILED, output, re.MULTILINE)]
    wanted = [row["place"]] if row["place"] else []
    check(places == wanted, f"{name}: failure lines naming {places!r}, wanted {wanted!r}: {output[-3000:]}")


def run_headless(tmp, row):
    name = row["name"] + " headless"
    bundle, writable, env = prepare(tmp, row)
    shot = os.path.join(tmp, row["name"], row.get("shot", "last.png"))
    r = run_client(["--resources", bundle, "--writable", writable, "--headless", "--size", "320x240", "--frames",
                    str(row.get("frames", 8)), "--screenshot", shot], env)
    output = r.stdout + r.stderr
    check(r.returncode == row["code"], f"{name}: exit {r.returncode}, not {row['code']}: {r.stderr[-2000:]}")
    check_output(name, row, output)
    if "shot" in row:
        return
    rows = read_shot(shot, name)
    if rows is None:
        return
    width, height = len(rows[0]), len(rows)
    x, y = beside_text(width, height)
    if row.get("panel", True):
        check(near(rows[y][x], PANEL), f"{name}: {rows[y][x]} at {x},{y}, not the panel's {PANEL}")
    else:
        for px, py in [(x, y), (width // 2, height // 2), (4, 4)]:
            check(near(rows[py][px], row["scene"]),
                  f"{name}: {rows[py][px]} at {px},{py}, not the game's scene {row['scene']}")


def run_window(tmp, row):
    skip_without_window_tools("import", "convert", "tesseract")
    name = row["name"] + " window"
    bundle, writable, env = prepare(tmp, row)
    with Xvfb() as x:
        title = f"velmo-boot-error-{row['name']}-{os.getpid()}"
        env.update(DISPLAY=x.display, VELMO_VIEW__TITLE=title)
        client = Client(["--resources", bundle, "--writable", writable], env)
        try:
            if not until(lambda: any(re.match(FAILED, l.rstrip("\n")) for l in list(client.lines)) or
                         not client.running(), 60):
                fail(f"{name}: no failure line: {client.output()[-2000:]}")
                return
            window = x.find_window("^%s$" % title, env)
            if not window:
                fail(f"{name}: no window titled {title}")
                return
            path = os.path.join(tmp, row["name"], "grab.png")
            shown = []

            def panel_shown():
                rows = x.grab(window, path, env)
                if rows:
                    px, py = beside_text(len(rows[0]), len(rows))
                    shown[:] = [near(rows[py][px], PANEL)]
                return shown == [True]

            if not until(panel_shown, 60, 0.2):
                fail(f"{name}: the panel never showed in the window")
                return
            scaled = os.path.join(tmp, row["name"], "ocr.png")
            subprocess.run(["convert", path, "-colorspace", "Gray", "-resize", "200%", scaled], check=True,
                           timeout=60)
            # One thread: its OpenMP workers spin for minutes on a loaded machine.
            text = subprocess.run(["tesseract", scaled, "stdout"], capture_output=True, text=True, timeout=60,
                                  env=dict(os.environ, OMP_THREAD_LIMIT="1")).stdout
            flat = " ".join(text.split()).lower()
            file_pattern, line_pattern = row["ocr"]
            check(re.search(file_pattern, flat), f"{name}: the file (/{file_pattern}/) was not read in {text!r}")
            check(re.search(line_pattern, flat), f"{name}: the line (/{line_pattern}/) was not read in {text!r}")
            check(close_window(x.display, int(window)), f"{name}: the close was not sent")
            check(client.end(30), f"{name}: still running 30 s after the window's close")
        finally:
            client.kill()
            client.end(10)
    output = client.output()
    check(client.code == row["code"], f"{name}: exit {client.code}, not {row['code']}: {output[-2000:]}")
    check_output(name, row, output)


# Long messages thrown at boot from line 3 of main.js, and what tesseract
# must read of the panel's end: the last line where it all fits, else the
# ellipsis.
LONG_MESSAGES = {
    "200-lines": ("var lines = [];\nfor (var i = 0; i < 200; i++) lines.push('dump line ' + i + ' of the level table');\n"
                  "throw new Error(lines.join('\\n'));\n", None),
    "12-lines": ("var lines = [];\nfor (var i = 0; i < 12; i++) lines.push('dump line ' + i + ' of the level table');\n"
                 "throw new Error(lines.join('\\n'));\n", r"dump line 11 of the level table$"),
    "1mb-line": ("var dump = '{\"tiles\":[0';\nwhile (dump.length < 1048576) dump += ',' + dump.length % 97;\n"
                 "throw new Error(dump);\n", None),
}
LONG_SIZES = [(480, 320), (960, 640)]
# The loading screen's picture (the update scene's background), light so
# that text run past the panel would show on its dimmed copy.
LOADING_SCREEN = "res/loader_for_ios_qd.jpg"
LIGHT = (250, 250, 250)
DIMMED = tuple(round(c * 0.6) for c in LIGHT)


def ocr(shot, scaled, scale):
    """What tesseract reads of a picture scaled up, flattened to lower-case
    words."""
    subprocess.run(["convert", shot, "-colorspace", "Gray", "-resize", f"{scale}%", scaled], check=True, timeout=60)
    # One thread: its OpenMP workers spin for minutes on a loaded machine.
    text = subprocess.run(["tesseract", scaled, "stdout"], capture_output=True, text=True, timeout=60,
                          env=dict(os.environ, OMP_THREAD_LIMIT="1")).stdout
    return text, " ".join(text.split()).lower()


def run_long(tmp, kind, size):
    skip_without_window_tools("convert", "tesseract")
    width, height = size
    name = f"long {kind} at {width}x{height}"
    script, last_line = LONG_MESSAGES[kind]
    bundle = write_files(os.path.join(tmp, "bundle"), {"main.js": script})
    os.makedirs(os.path.join(bundle, "res"))
    # A PNG under the name the scene asks for: the decoder goes by the data.
    write_png(os.path.join(bundle, LOADING_SCREEN), 640, 428, LIGHT)
    shot = os.path.join(tmp, "last.png")
    r = run_client(["--resources", bundle, "--writable", os.path.join(tmp, "writable"), "--headless", "--size",
                    f"{width}x{height}", "--frames", "8", "--screenshot", shot], headless_env())
    output = r.stdout + r.stderr
    check(r.returncode == 3, f"{name}: exit {r.returncode}, not 3: {r.stderr[-2000:]}")
    check(not sanitizer_reports(output), f"{name}: sanitizer reports: {output[-3000:]}")
    places = [m.group("place") for m in re.finditer(FAILED, output, re.MULTILINE)]
    check(places == ["main.js, line 3"], f"{name}: failure lines naming {places!r}: {output[-2000:]}")
    rows = read_shot(shot, name)
    if rows is None:
        return
    check((len(rows[0]), len(rows)) == size, f"{name}: a screenshot of {len(rows[0])}x{len(rows)}")

    # The panel is the box of its grey; everything outside is the dimmed
    # loading screen.
    grey = [(x, y) for y, row in enumerate(rows) for x, p in enumerate(row) if near(p, PANEL, 1)]
    check(grey, f"{name}: no panel")
    if not grey:
        return
    left, right = min(x for x, _ in grey), max(x for x, _ in grey)
    top, bottom = min(y for _, y in grey), max(y for _, y in grey)
    outside = [(x, y, p) for y, row in enumerate(rows) for x, p in enumerate(row)
               if not (left <= x <= right and top <= y <= bottom) and not near(p, DIMMED, 3)]
    check(not outside, f"{name}: {len(outside)} pixels drawn outside the panel ({left},{top})-({right},{bottom}), "
                       f"the first {outside[:3]}")
    check(top > 0 and bottom < height - 1, f"{name}: the panel ({top}-{bottom}) fills the screen's height")

    text, flat = ocr(shot, os.path.join(tmp, "ocr.png"), 300 if width < 960 else 200)
    for what, pattern in [("the title", r"script\W{0,2}failed\W{0,2}at"), ("the file", r"main\W{0,2}js"),
                          ("the line", r"line\W{0,2}3\b")]:
        check(re.search(pattern, flat), f"{name}: {what} (/{pattern}/) was not read in {text!r}")
    end = last_line or r"(\.\.\.|\u2026)$"
    check(re.search(end, flat), f"{name}: the panel's end (/{end}/) was not read in {text!r}")


for kind in LONG_MESSAGES:
    for size in LONG_SIZES:
        CASES.add(f"long-{kind}-{size[0]}x{size[1]}", run_long, kind, size)


@CASES.case("headless")
def headless(tmp, *only):
    """Every row headless (or those named)."""
    rows = [r for r in ROWS if not only or r["name"] in only]
    check(rows, "no row to run")
    for row in rows:
        run_headless(tmp, row)


for row in ROWS:
    if row.get("window"):
        CASES.add("window-" + row["name"], run_window, row)

if __name__ == "__main__":
    CASES.main()
