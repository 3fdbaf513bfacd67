#!/usr/bin/env python3
"""A game's PVRTC texture in the client: a sprite made from a .pvr.ccz of
PVRTC 4 bpp blocks, drawn in a headless frame on a GL that has no PVRTC (scaled up, each
texel read at the middle of its square).
The frame shows the sprite's pixels as the format's description decodes
them (tests/support/pvrtc_reference.py, through the fixture's .rgba), and
the run ends cleanly.

Usage: pvrtc_run.py VELMO FIXTURES_DIR
"""
import os
import shutil
import subprocess
import sys
import tempfile

from window_support import read_png

velmo, fixtures = sys.argv[1], sys.argv[2]
failures = []
HEIGHT = 640
SIDE = 32
SCALE = 4
LEFT, BOTTOM = 100, 100
BACKGROUND = (40, 120, 60)

MAIN_JS = """
var director = cc.Director.getInstance();
var size = director.getWinSize();
var scene = cc.Scene.create();
scene.addChild(cc.LayerColor.create({r: %d, g: %d, b: %d, a: 255}, size.width, size.height));
var sprite = cc.Sprite.create('sprite.pvr.ccz');
// Each texel a SCALE x SCALE square, read at its middle.
sprite.getTexture().setAliasTexParameters();
sprite.setScale(%d);
sprite.setAnchorPoint({x: 0, y: 0});
sprite.setPosition({x: %d, y: %d});
scene.addChild(sprite);
var content = sprite.getContentSize();
log('pvrtc sprite: ' + content.width + ' x ' + content.height);
director.replaceScene(scene);
""" % (BACKGROUND + (SCALE, LEFT, BOTTOM))


def check(cond, message):
    if not cond:
        failures.append(message)


with tempfile.TemporaryDirectory() as tmp:
    bundle = os.path.join(tmp, "bundle")
    os.mkdir(bundle)
    with open(os.path.join(bundle, "main.js"), "w") as f:
        f.write(MAIN_JS)
    shutil.copy(os.path.join(fixtures, "pvrtc4_sprite.pvr.ccz"), os.path.join(bundle, "sprite.pvr.ccz"))
    with open(os.path.join(fixtures, "pvrtc4_sprite.rgba"), "rb") as f:
        expected = f.read()
    shot = os.path.join(tmp, "frame.png")
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    r = subprocess.run([velmo, "--resources", bundle, "--writable", os.path.join(tmp, "writable"), "--headless",
                        "--frames", "5", "--screenshot", shot], capture_output=True, text=True, timeout=100, env=env)
    output = r.stdout + r.stderr
    check(r.returncode == 0, f"exit {r.returncode}: {r.stderr[-2000:]}")
    check("pvrtc sprite: %d x %d" % (SIDE, SIDE) in output, f"no sprite of the file's size: {output[-2000:]!r}")
    check("Couldn't load PVR image" not in output, f"the texture was refused: {output[-2000:]!r}")
    if os.path.exists(shot):
        width, height, rows = read_png(shot)
        check(height == HEIGHT, f"frame height {height}")
        worst = (0, None)
        for y in range(SIDE):
            for x in range(SIDE):
                # The file's first row is the sprite's top.
                pixel = rows[height - BOTTOM - SCALE * (SIDE - y) + SCALE // 2][LEFT + SCALE * x + SCALE // 2][:3]
                want = tuple(expected[(y * SIDE + x) * 4:(y * SIDE + x) * 4 + 3])
                off = max(abs(a - b) for a, b in zip(pixel, want))
                if off > worst[0]:
                    worst = (off, (x, y, pixel, want))
        check(worst[0] <= 2, f"sprite pixel {worst[1]} differs by {worst[0]}")
        for x, y in [(LEFT - 2, height - BOTTOM - 1), (LEFT + SCALE * SIDE + 1, height - BOTTOM - SCALE * SIDE)]:
            check(tuple(rows[y][x][:3]) == BACKGROUND, f"the background at {x},{y} is {rows[y][x]}")
    else:
        check(False, "no screenshot")

for f in failures:
    print("FAIL", f)
sys.exit(1 if failures else 0)
