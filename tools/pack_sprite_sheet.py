#!/usr/bin/env python3
"""Packs the sprite-sheet test fixture: a few small asymmetric RGBA images
with transparent margins, trimmed to their opaque bounds and packed in rows
into one texture; frames taller than wide are stored turned a quarter turn
clockwise. Writes the source images, the sheet image and its property list
(the sheet format with "frame", "offset", "rotated" and "sourceSize").

Only the standard library: PNGs are written with zlib, the list with plistlib.

    python3 tools/pack_sprite_sheet.py tests/fixtures/sprite_nodes/packed
"""
import os
import plistlib
import struct
import sys
import zlib


def write_png(path, width, height, pixels):
    """pixels: rows top first, each a list of (r, g, b, a)."""
    raw = b"".join(b"\x00" + bytes(c for p in row for c in p) for row in pixels)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) +
                  chunk(b"IEND", b""))


CLEAR = (0, 0, 0, 0)


def source(name, width, height, box):
    """An image whose opaque part is box = (left, top, right, bottom), exclusive
    right/bottom, filled with a pattern that differs in every direction."""
    left, top, right, bottom = box
    rows = []
    for y in range(height):
        row = []
        for x in range(width):
            if left <= x < right and top <= y < bottom:
                row.append(((x * 37 + 11) % 256, (y * 53 + 7) % 256, (x * y * 17 + len(name) * 29) % 256, 255))
            else:
                row.append(CLEAR)
        rows.append(row)
    return rows


# name, width, height, opaque box: untrimmed, trimmed, tall (rotated), tall and trimmed.
SOURCES = [
    ("full.png", 6, 4, (0, 0, 6, 4)),
    ("trimmed.png", 10, 8, (2, 1, 7, 6)),
    ("tall.png", 3, 7, (0, 0, 3, 7)),
    ("tall_trimmed.png", 8, 12, (1, 2, 5, 11)),
]


def main(out_dir):
    os.makedirs(out_dir, exist_ok=True)
    frames = {}
    placed = []
    cursor_x, cursor_y, row_height, sheet_width = 0, 0, 0, 16
    for name, width, height, box in SOURCES:
        image = source(name, width, height, box)
        write_png(os.path.join(out_dir, name), width, height, image)
        left, top, right, bottom = box
        trimmed = [row[left:right] for row in image[top:bottom]]
        w, h = right - left, bottom - top
        rotated = h > w
        if rotated:
            # A quarter turn clockwise: stored h wide and w high.
            stored = [[trimmed[h - 1 - c][r] for c in range(h)] for r in range(w)]
        else:
            stored = trimmed
        sw, sh = len(stored[0]), len(stored)
        if cursor_x + sw > sheet_width:
            cursor_x, cursor_y, row_height = 0, cursor_y + row_height + 1, 0
        placed.append((cursor_x, cursor_y, stored))
        # Offset: centre of the trimmed image from the centre of the whole, y up.
        offset_x = (left + right) / 2 - width / 2
        offset_y = height / 2 - (top + bottom) / 2
        frames[name] = {
            "frame": "{{%d,%d},{%d,%d}}" % (cursor_x, cursor_y, w, h),
            "offset": "{%g,%g}" % (offset_x, offset_y),
            "rotated": rotated,
            "sourceSize": "{%d,%d}" % (width, height),
        }
        cursor_x += sw + 1
        row_height = max(row_height, sh)
    sheet_height = cursor_y + row_height
    sheet = [[CLEAR] * sheet_width for _ in range(sheet_height)]
    for x0, y0, stored in placed:
        for r, row in enumerate(stored):
            for c, pixel in enumerate(row):
                sheet[y0 + r][x0 + c] = pixel
    write_png(os.path.join(out_dir, "sheet.png"), sheet_width, sheet_height, sheet)
    with open(os.path.join(out_dir, "sheet.plist"), "wb") as out:
        plistlib.dump({"frames": frames, "metadata": {"format": 2, "textureFileName": "sheet.png",
                                                      "size": "{%d,%d}" % (sheet_width, sheet_height)}}, out)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "tests/fixtures/sprite_nodes/packed")
