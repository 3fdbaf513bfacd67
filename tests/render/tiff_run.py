#!/usr/bin/env python3
"""TIFF layouts in the client: each made by ImageMagick's convert from one
picture with soft alpha edges (grey, grey with alpha, RGB, RGBA, palette
and palette with alpha; 8 and 16 bits; strips and whole or partial tiles;
associated and unassociated alpha; grey min-is-white; the orientations
that flip; planes; and layouts below 8 bits, CMYK and JPEG), drawn at its own
size in one headless frame under the 2D projection, over the black clear
colour and over white. Each equals ImageMagick's own decode of the same
file (to RGBA, composited over black and over white the same way) within
one step, and the run ends cleanly. Each row's count of pixels off by more
than a step is printed.

Usage: tiff_run.py --velmo VELMO layouts
"""
import math
import os
import struct
import subprocess

from client_support import FIXTURES, Cases, check, read_shot, run_client, within_one_step, write_files

CASES = Cases("client.tiff-")
# The one picture every layout is made from.
SOURCE_PNG = os.path.join(FIXTURES, "pvrtc", "icon256.png")

GREY = ["-colorspace", "Gray"]
OPAQUE = ["-alpha", "off"]
DEEP = ["-depth", "16"]
ASSOCIATED = ["-define", "tiff:alpha=associated"]
MIN_IS_WHITE = ["-define", "quantum:polarity=min-is-white"]
STRIPS7 = ["-define", "tiff:rows-per-strip=7"]


def tiles(side):
    return ["-define", "tiff:tile-geometry=%dx%d" % (side, side)]


# name, size, convert's options after the resize. 48 pixels are three whole
# 16-pixel tiles, one whole and one partial 32-pixel tile, a partial 64.
ROWS = [
    ("grey", (48, 48), GREY + OPAQUE),
    ("grey-min-is-white", (48, 48), GREY + OPAQUE + MIN_IS_WHITE),
    ("grey-tiles16", (48, 48), GREY + OPAQUE + tiles(16)),
    ("grey16-tiles16", (48, 48), GREY + OPAQUE + DEEP + tiles(16)),
    ("grey16-lzw", (48, 48), GREY + OPAQUE + DEEP + ["-compress", "LZW"]),
    ("grey-alpha", (48, 48), GREY),
    ("grey-alpha-tiles64", (48, 48), GREY + tiles(64)),
    ("grey-alpha-tiles16", (48, 48), GREY + tiles(16)),
    ("grey-alpha-tiles32-associated", (48, 48), GREY + tiles(32) + ASSOCIATED),
    ("grey16-alpha-tiles16", (48, 48), GREY + DEEP + tiles(16)),
    ("grey16-alpha-strips7-associated", (48, 48), GREY + DEEP + STRIPS7 + ASSOCIATED),
    ("rgb-lzw", (48, 48), OPAQUE + ["-compress", "LZW"]),
    ("rgb16-tiles32-deflate", (48, 48), OPAQUE + DEEP + tiles(32) + ["-compress", "Zip"]),
    ("rgb-top-right", (48, 48), OPAQUE + ["-orient", "TopRight"]),
    ("rgb-bottom-right-tiles16", (48, 48), OPAQUE + ["-orient", "BottomRight"] + tiles(16)),
    ("rgb-bottom-left", (48, 48), OPAQUE + ["-orient", "BottomLeft"]),
    ("rgba-strips7-packbits", (48, 48), STRIPS7 + ["-compress", "RLE"]),
    ("rgba-tiles64", (48, 48), tiles(64)),
    ("rgba-associated", (48, 48), ASSOCIATED),
    ("rgba16-tiles16-associated", (48, 48), DEEP + tiles(16) + ASSOCIATED),
    ("rgba16-deflate", (48, 48), DEEP + ["-compress", "Zip"]),
    ("rgba-planes", (48, 48), ["-interlace", "Plane"]),
    ("rgba-tiles16-partial", (45, 37), tiles(16)),
    ("palette", (48, 48), OPAQUE + ["-type", "Palette"]),
    ("palette-tiles32", (48, 48), OPAQUE + ["-type", "Palette"] + tiles(32)),
    ("palette-alpha", (48, 48), ["-type", "PaletteAlpha"]),
    ("palette-alpha-tiles16", (48, 48), ["-type", "PaletteAlpha"] + tiles(16)),
    # The layouts libtiff's RGBA interface still reads.
    ("palette4", (48, 48), OPAQUE + ["-colors", "12", "-type", "Palette"]),
    ("bilevel", (48, 48), OPAQUE + ["-monochrome"]),
    ("cmyk", (48, 48), OPAQUE + ["-colorspace", "CMYK"]),
    ("jpeg-ycbcr", (48, 48), OPAQUE + ["-colorspace", "YCbCr", "-compress", "JPEG"]),
]
CELL = 52  # a picture and a margin
PER_LINE = 16  # cells: each row twice, over black and over white
LINES = math.ceil(2 * len(ROWS) / PER_LINE)
WIDTH, HEIGHT = PER_LINE * CELL + 4, LINES * CELL + 4


def place(index, white):
    """The bottom-left corner of a row's picture over black or white."""
    cell = 2 * index + white
    return 4 + CELL * (cell % PER_LINE), 4 + CELL * (cell // PER_LINE)


MAIN_JS = """
var director = cc.Director.getInstance();
// The 2D projection: one unit a pixel, each texel on one pixel.
director.setProjection(0);
var scene = cc.Scene.create();
function show(file, x, y, white) {
    var sprite = cc.Sprite.create(file);
    var size = sprite.getContentSize();
    if (white) {
        var layer = cc.LayerColor.create({r: 255, g: 255, b: 255, a: 255}, size.width, size.height);
        layer.setPosition({x: x, y: y});
        scene.addChild(layer);
    }
    sprite.getTexture().setAliasTexParameters();
    sprite.setAnchorPoint({x: 0, y: 0});
    sprite.setPosition({x: x, y: y});
    scene.addChild(sprite);
    log('tiff sprite ' + file + ': ' + size.width + ' x ' + size.height);
}
"""
for i, (name, _, _) in enumerate(ROWS):
    for white in (0, 1):
        MAIN_JS += "show('%s.tiff', %d, %d, %d);\n" % ((name,) + place(i, white) + (white,))
MAIN_JS += "director.replaceScene(scene);\n"


def convert(args):
    r = subprocess.run(["convert"] + args, capture_output=True, timeout=60)
    check(r.returncode == 0, f"convert {' '.join(args)}: {r.stderr.decode(errors='replace')[-500:]}")
    return r.stdout


def drawn(frame, height, rgba, i, w, h):
    """Each pixel of row i's two sprites: (where, got, wanted)."""
    for white in (0, 1):
        left, bottom = place(i, white)
        for y in range(h):
            for x in range(w):
                p = rgba[(y * w + x) * 4:(y * w + x) * 4 + 4]
                # Premultiplied as the client draws it, then over black or
                # white.
                want = tuple((c * p[3] + 127) // 255 + white * (255 - p[3]) for c in p[:3])
                yield (x, y, "white" if white else "black"), frame[height - bottom - h + y][left + x], want


@CASES.case("layouts")
def layouts(tmp):
    bundle = write_files(os.path.join(tmp, "bundle"), {"main.js": MAIN_JS})
    expected = {}
    for name, (w, h), options in ROWS:
        path = os.path.join(bundle, name + ".tiff")
        convert([SOURCE_PNG, "-resize", "%dx%d!" % (w, h)] + options + [path])
        # ImageMagick's decode: straight RGBA of 16 bits, rows top first, as
        # the file's orientation shows it; rounded to 8 bits here (its own
        # reduction to 8 bits is not a plain rounding).
        rgba = convert([path, "-auto-orient", "-depth", "16", "-endian", "LSB", "rgba:-"])
        check(len(rgba) == w * h * 8, f"{name}: ImageMagick decoded {len(rgba)} bytes")
        expected[name] = bytes((v + 128) // 257 for v in struct.unpack("<%dH" % (len(rgba) // 2), rgba))
    shot = os.path.join(tmp, "frame.png")
    r = run_client(["--resources", bundle, "--writable", os.path.join(tmp, "writable"), "--headless", "--size",
                    "%dx%d" % (WIDTH, HEIGHT), "--frames", "5", "--screenshot", shot])
    output = r.stdout + r.stderr
    check(r.returncode == 0, f"exit {r.returncode}: {r.stderr[-2000:]}")
    frame = read_shot(shot)
    if frame:
        width, height = len(frame[0]), len(frame)
        check((width, height) == (WIDTH, HEIGHT), f"frame {width} x {height}")
        for i, (name, (w, h), _) in enumerate(ROWS):
            check(f"CCIMAGE FAILED: {name}.tiff" not in output, f"{name} was refused")
            check(f"tiff sprite {name}.tiff: {w} x {h}" in output, f"no sprite of {name}'s size")
            rgba = expected[name]
            if len(rgba) != w * h * 4:
                continue
            within_one_step(name, drawn(frame, height, rgba, i, w, h))


if __name__ == "__main__":
    CASES.main()
