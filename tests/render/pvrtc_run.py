#!/usr/bin/env python3
"""A game's PVRTC textures in the client, decoded in software on a GL that
has no PVRTC and drawn in one headless frame:
- a sprite made from a .pvr.ccz of PVRTC 4 bpp blocks, scaled up (each texel
  read at the middle of its square) over a coloured layer: the pixels the
  format's description decodes (tests/support/pvrtc_reference.py, through
  the fixture's .rgba);
- level 0 of the format vendor's encoder's pictures (2 and 4 bpp, with their
  mipmap chains) at their own size, and the hand-written 2 bpp blocks of
  each interpolation flag scaled up, over the black clear colour: the vendor
  tool's decode of each (NAME.dec.png) composited over black the same way,
  within one step;
and the run ends cleanly. Each row's count of pixels off by more than a step
is printed.

Usage: pvrtc_run.py --velmo VELMO sprite
"""
import os
import shutil

from client_support import FIXTURES, Cases, check, read_png, read_shot, run_client, within_one_step, write_files

CASES = Cases("client.pvrtc-")
HEIGHT = 640
BACKGROUND = (40, 120, 60)

# file (below FIXTURES_DIR), expected pixels, width, height, scale, left,
# bottom; the frame's origin is its bottom-left corner.
ROWS = [
    ("pvr/pvrtc4_sprite.pvr.ccz", "pvr/pvrtc4_sprite.rgba", 32, 32, 4, 100, 100),
    ("pvrtc/icon256-PVRTC1_2.pvr", "pvrtc/icon256-PVRTC1_2.dec.png", 256, 256, 1, 300, 40),
    ("pvrtc/icon256-PVRTC1_4.pvr", "pvrtc/icon256-PVRTC1_4.dec.png", 256, 256, 1, 580, 40),
    ("pvrtc/tiles128x64-PVRTC1_2.pvr", "pvrtc/tiles128x64-PVRTC1_2.dec.png", 128, 64, 1, 300, 340),
    ("pvrtc/tiles128x64-PVRTC1_4.pvr", "pvrtc/tiles128x64-PVRTC1_4.dec.png", 128, 64, 1, 450, 340),
    ("pvr/pvrtc2_flags_clear.pvr", "pvr/pvrtc2_flags_clear.dec.png", 32, 16, 4, 600, 340),
    ("pvr/pvrtc2_flags_horizontal.pvr", "pvr/pvrtc2_flags_horizontal.dec.png", 32, 16, 4, 750, 340),
    ("pvr/pvrtc2_flags_vertical.pvr", "pvr/pvrtc2_flags_vertical.dec.png", 32, 16, 4, 600, 440),
    ("pvr/pvrtc2_flags_mixed.pvr", "pvr/pvrtc2_flags_mixed.dec.png", 32, 16, 4, 750, 440),
]
# The sprite's layer: the sprite and a margin round it.
SPRITE_LAYER = (80, 80, 168, 168)

MAIN_JS = """
var director = cc.Director.getInstance();
// The 2D projection: one unit a pixel everywhere, so a sprite at its own
// size puts each texel on one pixel (the 3D one's eye distance scales the
// plane by a few parts in a thousand).
director.setProjection(0);
var scene = cc.Scene.create();
var layer = cc.LayerColor.create({r: %d, g: %d, b: %d, a: 255}, %d, %d);
layer.setPosition({x: %d, y: %d});
scene.addChild(layer);
function show(file, scale, x, y) {
    var sprite = cc.Sprite.create(file);
    // Each texel a scale x scale square, read at its middle.
    sprite.getTexture().setAliasTexParameters();
    sprite.setScale(scale);
    sprite.setAnchorPoint({x: 0, y: 0});
    sprite.setPosition({x: x, y: y});
    scene.addChild(sprite);
    var content = sprite.getContentSize();
    log('pvrtc sprite ' + file + ': ' + content.width + ' x ' + content.height);
}
""" % (BACKGROUND + SPRITE_LAYER[2:] + SPRITE_LAYER[:2])
MAIN_JS += "".join("show('%s', %d, %d, %d);\n" % (os.path.basename(f), s, x, y) for f, _, _, _, s, x, y in ROWS)
MAIN_JS += "director.replaceScene(scene);\n"


def expected_pixels(path, width, height):
    """Rows of (r, g, b) as drawn over black: a .rgba of opaque pixels as
    it stands, a .dec.png composited over black."""
    if path.endswith(".rgba"):
        with open(path, "rb") as f:
            data = f.read()
        return [[tuple(data[(y * width + x) * 4:(y * width + x) * 4 + 3]) for x in range(width)]
                for y in range(height)]
    w, h, rows = read_png(path, alpha=True)
    check((w, h) == (width, height), f"{path} is {w} x {h}")
    return [[tuple((c * p[3] + 127) // 255 for c in p[:3]) for p in row] for row in rows]


def drawn(frame, expected, w, h, scale, left, bottom):
    """Each texel of a row's sprite, read at the middle of its square:
    (where, got, wanted)."""
    for y in range(h):
        for x in range(w):
            # The file's first row is the sprite's top.
            got = frame[len(frame) - bottom - scale * (h - y) + scale // 2][left + scale * x + scale // 2]
            yield (x, y), got, expected[y][x]


@CASES.case("sprite")
def sprite(tmp):
    bundle = write_files(os.path.join(tmp, "bundle"), {"main.js": MAIN_JS})
    for file, *_ in ROWS:
        shutil.copy(os.path.join(FIXTURES, file), bundle)
    shot = os.path.join(tmp, "frame.png")
    r = run_client(["--resources", bundle, "--writable", os.path.join(tmp, "writable"), "--headless", "--frames", "5",
                    "--screenshot", shot])
    output = r.stdout + r.stderr
    check(r.returncode == 0, f"exit {r.returncode}: {r.stderr[-2000:]}")
    check("Couldn't load PVR image" not in output, f"a texture was refused: {output[-2000:]!r}")
    frame = read_shot(shot)
    if frame:
        height = len(frame)
        check(height == HEIGHT, f"frame height {height}")
        for file, pixels, w, h, scale, left, bottom in ROWS:
            name = os.path.basename(file)
            check(f"pvrtc sprite {name}: {w} x {h}" in output, f"no sprite of {name}'s size: {output[-2000:]!r}")
            expected = expected_pixels(os.path.join(FIXTURES, pixels), w, h)
            within_one_step(name, drawn(frame, expected, w, h, scale, left, bottom))
        left, bottom, scale, side = 100, 100, 4, 32
        for x, y in [(left - 2, height - bottom - 1), (left + scale * side + 1, height - bottom - scale * side)]:
            check(tuple(frame[y][x][:3]) == BACKGROUND, f"the background at {x},{y} is {frame[y][x]}")


if __name__ == "__main__":
    CASES.main()
