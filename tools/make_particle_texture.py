#!/usr/bin/env python3
"""Draws the particle presets' shared texture and embeds it in
engine/particle_nodes/firePngData.cpp.

The image is a 32 x 32 RGBA PNG: every pixel white, its alpha highest at the
centre and falling off smoothly to zero 13 pixels out, a soft round spot.
Written with zlib alone, so the bytes depend on nothing installed. Run from
the repository root:
    python3 tools/make_particle_texture.py
"""
import math
import os
import struct
import zlib

SIZE = 32
RADIUS = 13.0


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def spot_png():
    rows = bytearray()
    centre = (SIZE - 1) / 2.0
    for y in range(SIZE):
        rows.append(0)  # filter: none
        for x in range(SIZE):
            d = math.hypot(x - centre, y - centre) / RADIUS
            alpha = 0 if d >= 1 else int(round(255 * (1 - d * d) ** 2))
            rows += bytes((255, 255, 255, alpha))
    header = struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(rows), 9)) +
            chunk(b"IEND", b""))


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    data = spot_png()
    lines = []
    for i in range(0, len(data), 16):
        lines.append("    " + ", ".join("0x%02x" % b for b in data[i:i + 16]) + ",")
    text = (
        "// The particle presets' shared texture: a 32 x 32 RGBA PNG, white with an\n"
        "// alpha that falls off from the centre to zero 13 pixels out. Written by\n"
        "// tools/make_particle_texture.py; do not edit.\n"
        "#include \"particle_nodes/firePngData.h\"\n\n"
        "namespace engine {\n\n"
        "const unsigned char __firePngData[] = {\n" + "\n".join(lines) + "\n};\n\n"
        "const unsigned int __firePngDataLength = sizeof(__firePngData);\n\n"
        "} // namespace engine\n")
    with open(os.path.join(root, "engine", "particle_nodes", "firePngData.cpp"), "w") as f:
        f.write(text)
    print("%d bytes" % len(data))


if __name__ == "__main__":
    main()
