#!/usr/bin/env python3
"""Makes the sample game's assets: a sprite sheet of a few flat shapes (the
sheet format with "frame", "offset", "rotated" and "sourceSize") and a bitmap
font in the text format, drawn from a 5x7 pixel alphabet scaled up three
times, with two kerning pairs.

Only the standard library; PNGs come from the sheet packer's writer.

    python3 tools/make_sample_assets.py samples/res
"""
import os
import plistlib
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from pack_sprite_sheet import write_png  # noqa: E402

CLEAR = (0, 0, 0, 0)


def ball(colour, size=32):
    r = size / 2 - 1
    rows = []
    for y in range(size):
        row = []
        for x in range(size):
            dx, dy = x + 0.5 - size / 2, y + 0.5 - size / 2
            d = (dx * dx + dy * dy) ** 0.5
            if d <= r:
                # A lighter spot up and left, so rotation shows.
                shine = max(0.0, 1.0 - ((dx + 6) ** 2 + (dy + 6) ** 2) ** 0.5 / 8)
                row.append(tuple(min(255, int(c + (255 - c) * shine)) for c in colour) + (255,))
            else:
                row.append(CLEAR)
        rows.append(row)
    return rows


def block(colour, size=32):
    edge = tuple(c // 2 for c in colour) + (255,)
    return [[edge if x in (0, size - 1) or y in (0, size - 1) else tuple(colour) + (255,)
             for x in range(size)] for y in range(size)]


def plus(colour, size=32):
    rows = []
    for y in range(size):
        row = []
        for x in range(size):
            dx, dy = abs(x + 0.5 - size / 2), abs(y + 0.5 - size / 2)
            inside = dx + dy <= size / 2 - 1 and min(dx, dy) <= size / 6
            row.append(tuple(colour) + (255,) if inside else CLEAR)
        rows.append(row)
    return rows


SPRITES = [
    ("ball_red.png", ball((220, 40, 40))),
    ("ball_green.png", ball((40, 200, 60))),
    ("ball_blue.png", ball((40, 80, 230))),
    ("block.png", block((240, 170, 30))),
    ("plus.png", plus((250, 230, 60))),
]


def write_sheet(out_dir):
    width, gap = 128, 1
    frames, placed = {}, []
    x = y = row_h = 0
    for name, image in SPRITES:
        w, h = len(image[0]), len(image)
        if x + w > width:
            x, y, row_h = 0, y + row_h + gap, 0
        placed.append((x, y, image))
        frames[name] = {"frame": "{{%d,%d},{%d,%d}}" % (x, y, w, h), "offset": "{0,0}",
                        "rotated": False, "sourceSize": "{%d,%d}" % (w, h)}
        x += w + gap
        row_h = max(row_h, h)
    height = 1
    while height < y + row_h:
        height *= 2
    sheet = [[CLEAR] * width for _ in range(height)]
    for x0, y0, image in placed:
        for r, row in enumerate(image):
            sheet[y0 + r][x0:x0 + len(row)] = row
    write_png(os.path.join(out_dir, "sample_sheet.png"), width, height, sheet)
    with open(os.path.join(out_dir, "sample_sheet.plist"), "wb") as out:
        plistlib.dump({"frames": frames, "metadata": {"format": 2, "textureFileName": "sample_sheet.png",
                                                      "size": "{%d,%d}" % (width, height)}}, out)


# 5x7 glyphs, top row first; "#" is ink.
GLYPHS = {
    "A": [".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"],
    "B": ["####.", "#...#", "#...#", "####.", "#...#", "#...#", "####."],
    "C": [".###.", "#...#", "#....", "#....", "#....", "#...#", ".###."],
    "D": ["####.", "#...#", "#...#", "#...#", "#...#", "#...#", "####."],
    "E": ["#####", "#....", "#....", "####.", "#....", "#....", "#####"],
    "F": ["#####", "#....", "#....", "####.", "#....", "#....", "#...."],
    "G": [".###.", "#...#", "#....", "#.###", "#...#", "#...#", ".####"],
    "H": ["#...#", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"],
    "I": [".###.", "..#..", "..#..", "..#..", "..#..", "..#..", ".###."],
    "J": ["..###", "...#.", "...#.", "...#.", "...#.", "#..#.", ".##.."],
    "K": ["#...#", "#..#.", "#.#..", "##...", "#.#..", "#..#.", "#...#"],
    "L": ["#....", "#....", "#....", "#....", "#....", "#....", "#####"],
    "M": ["#...#", "##.##", "#.#.#", "#.#.#", "#...#", "#...#", "#...#"],
    "N": ["#...#", "#...#", "##..#", "#.#.#", "#..##", "#...#", "#...#"],
    "O": [".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."],
    "P": ["####.", "#...#", "#...#", "####.", "#....", "#....", "#...."],
    "Q": [".###.", "#...#", "#...#", "#...#", "#.#.#", "#..#.", ".##.#"],
    "R": ["####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"],
    "S": [".####", "#....", "#....", ".###.", "....#", "....#", "####."],
    "T": ["#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."],
    "U": ["#...#", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."],
    "V": ["#...#", "#...#", "#...#", "#...#", "#...#", ".#.#.", "..#.."],
    "W": ["#...#", "#...#", "#...#", "#.#.#", "#.#.#", "#.#.#", ".#.#."],
    "X": ["#...#", "#...#", ".#.#.", "..#..", ".#.#.", "#...#", "#...#"],
    "Y": ["#...#", "#...#", ".#.#.", "..#..", "..#..", "..#..", "..#.."],
    "Z": ["#####", "....#", "...#.", "..#..", ".#...", "#....", "#####"],
    "0": [".###.", "#...#", "#..##", "#.#.#", "##..#", "#...#", ".###."],
    "1": ["..#..", ".##..", "..#..", "..#..", "..#..", "..#..", ".###."],
    "2": [".###.", "#...#", "....#", "...#.", "..#..", ".#...", "#####"],
    "3": ["#####", "...#.", "..#..", "...#.", "....#", "#...#", ".###."],
    "4": ["...#.", "..##.", ".#.#.", "#..#.", "#####", "...#.", "...#."],
    "5": ["#####", "#....", "####.", "....#", "....#", "#...#", ".###."],
    "6": ["..##.", ".#...", "#....", "####.", "#...#", "#...#", ".###."],
    "7": ["#####", "....#", "...#.", "..#..", ".#...", ".#...", ".#..."],
    "8": [".###.", "#...#", "#...#", ".###.", "#...#", "#...#", ".###."],
    "9": [".###.", "#...#", "#...#", ".####", "....#", "...#.", ".##.."],
    ":": [".....", "..#..", "..#..", ".....", "..#..", "..#..", "....."],
    "!": ["..#..", "..#..", "..#..", "..#..", "..#..", ".....", "..#.."],
    "-": [".....", ".....", ".....", "#####", ".....", ".....", "....."],
    ".": [".....", ".....", ".....", ".....", ".....", ".##..", ".##.."],
    " ": [".....", ".....", ".....", ".....", ".....", ".....", "....."],
}
SCALE = 3
KERNINGS = [("A", "V", -3), ("V", "A", -3)]


def write_font(out_dir):
    cell_w, cell_h = 5 * SCALE, 7 * SCALE
    per_row, width = 16, 256
    names = sorted(GLYPHS, key=ord)
    rows = (len(names) + per_row - 1) // per_row
    height = 1
    while height < rows * (cell_h + 1):
        height *= 2
    image = [[CLEAR] * width for _ in range(height)]
    chars = []
    for i, ch in enumerate(names):
        x0, y0 = (i % per_row) * (cell_w + 1), (i // per_row) * (cell_h + 1)
        for gy, line in enumerate(GLYPHS[ch]):
            for gx, mark in enumerate(line):
                if mark == "#":
                    for sy in range(SCALE):
                        for sx in range(SCALE):
                            image[y0 + gy * SCALE + sy][x0 + gx * SCALE + sx] = (255, 255, 255, 255)
        chars.append("char id=%d   x=%d   y=%d   width=%d   height=%d   xoffset=0   yoffset=0   "
                      "xadvance=%d   page=0  chnl=15" % (ord(ch), x0, y0, cell_w, cell_h, cell_w + SCALE))
    write_png(os.path.join(out_dir, "sample_font.png"), width, height, image)
    lines = [
        'info face="VelmoPixel" size=%d bold=0 italic=0 charset="" unicode=1 stretchH=100 smooth=0 aa=1 '
        'padding=0,0,0,0 spacing=1,1' % cell_h,
        "common lineHeight=%d base=%d scaleW=%d scaleH=%d pages=1 packed=0" % (cell_h + SCALE, cell_h, width, height),
        'page id=0 file="sample_font.png"',
        "chars count=%d" % len(chars),
    ] + chars + ["kernings count=%d" % len(KERNINGS)] + [
        "kerning first=%d  second=%d  amount=%d" % (ord(a), ord(b), n) for a, b, n in KERNINGS]
    with open(os.path.join(out_dir, "sample_font.fnt"), "w", newline="\n") as out:
        out.write("\n".join(lines) + "\n")


def main(out_dir):
    os.makedirs(out_dir, exist_ok=True)
    write_sheet(out_dir)
    write_font(out_dir)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "samples/res")
