#!/usr/bin/env python3
"""Writes the small images and font files the cc script tests load
(tests/script/cc/res/). Rerun after changing it.

quad.png      8 x 8: four 4 x 4 quarters, red top-left, green top-right,
              blue bottom-left, white bottom-right; also a character map of
              four 4 x 4 cells starting at '0' (red '0', green '1', blue '2',
              white '3').
digits.plist  the character-map description of quad.png.
blocks.fnt    a bitmap font of two glyphs, 'A' a solid 6 x 8 block and 'B' a
              6 x 8 block with a clear left half, over blocks.png.
blocks.png    the font's page: 16 x 8, 'A' at x 0..5, 'B' at x 8..13.
"""

import os
import struct
import zlib

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "script", "cc", "res")


def png(path, width, height, pixel):
    rows = b""
    for y in range(height):
        rows += b"\x00" + b"".join(bytes(pixel(x, y)) for x in range(width))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    data = b"\x89PNG\r\n\x1a\n"
    data += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
    data += chunk(b"IDAT", zlib.compress(rows, 9))
    data += chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(data)


def quad(x, y):
    # y counts from the top row of the file.
    if y < 4:
        return (255, 0, 0, 255) if x < 4 else (0, 255, 0, 255)
    return (0, 0, 255, 255) if x < 4 else (255, 255, 255, 255)


def blocks(x, y):
    if x < 6:
        return (255, 255, 255, 255)
    if 11 <= x < 14:
        return (255, 255, 255, 255)
    return (0, 0, 0, 0)


PLIST = """<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
  <key>version</key><integer>1</integer>
  <key>textureFilename</key><string>quad.png</string>
  <key>itemWidth</key><integer>4</integer>
  <key>itemHeight</key><integer>4</integer>
  <key>firstChar</key><integer>48</integer>
</dict>
</plist>
"""

FNT = """info face="Blocks" size=8 bold=0 italic=0 charset="" unicode=1 stretchH=100 smooth=0 aa=1 padding=0,0,0,0 spacing=1,1
common lineHeight=8 base=8 scaleW=16 scaleH=8 pages=1 packed=0
page id=0 file="blocks.png"
chars count=2
char id=65 x=0 y=0 width=6 height=8 xoffset=0 yoffset=0 xadvance=6 page=0 chnl=15
char id=66 x=8 y=0 width=6 height=8 xoffset=0 yoffset=0 xadvance=6 page=0 chnl=15
"""


def main():
    os.makedirs(OUT, exist_ok=True)
    png(os.path.join(OUT, "quad.png"), 8, 8, quad)
    png(os.path.join(OUT, "blocks.png"), 16, 8, blocks)
    with open(os.path.join(OUT, "digits.plist"), "w", encoding="utf-8") as f:
        f.write(PLIST)
    with open(os.path.join(OUT, "blocks.fnt"), "w", encoding="utf-8") as f:
        f.write(FNT)


if __name__ == "__main__":
    main()
