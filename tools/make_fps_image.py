#!/usr/bin/env python3
"""Draws the statistics glyph image and embeds it in engine/ccFPSImages.cpp.

The image is 256 x 32 RGBA: cells of 12 x 32 pixels from the left, holding
'.', '/' and '0' to '9' in that order (a label shows character c from cell
c - 46), white on transparent, from the installed DejaVu Sans Mono Bold.
Needs ImageMagick's convert. Run from the repository root:
    python3 tools/make_fps_image.py
"""
import os
import subprocess
import sys
import tempfile

FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono-Bold.ttf"
GLYPHS = "./0123456789"
CELL_W, CELL_H = 12, 32


def draw_png(path):
    args = ["convert", "-size", "256x32", "xc:none", "-font", FONT, "-pointsize", "19", "-fill", "white"]
    for i, c in enumerate(GLYPHS):
        # Baseline at 24 leaves the descender room inside the 32-pixel cell.
        args += ["-draw", "text %d,24 '%s'" % (i * CELL_W + 0, c)]
    args += ["-strip", "-define", "png:exclude-chunks=date,time", "PNG32:" + path]
    subprocess.run(args, check=True)


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    with tempfile.TemporaryDirectory() as tmp:
        png = os.path.join(tmp, "fps.png")
        draw_png(png)
        data = open(png, "rb").read()
    lines = []
    for i in range(0, len(data), 16):
        lines.append("    " + ", ".join("0x%02x" % b for b in data[i:i + 16]) + ",")
    out = os.path.join(root, "engine", "ccFPSImages.cpp")
    with open(out, "w") as f:
        f.write("// The statistics glyph image (PNG, 256 x 32): '.', '/' and '0' to '9' in\n")
        f.write("// 12 x 32 cells. Written by tools/make_fps_image.py; do not edit.\n")
        f.write('#include "ccFPSImages.h"\n\nnamespace engine {\n\nnamespace {\n\n')
        f.write("unsigned char cc_fps_images_png[] = {\n%s\n};\n\n} // namespace\n\n" % "\n".join(lines))
        f.write("unsigned int cc_fps_images_len() { return sizeof(cc_fps_images_png); }\n\n")
        f.write("void getFPSImageData(unsigned char** datapointer, unsigned int* length) {\n")
        f.write("    *datapointer = cc_fps_images_png;\n    *length = sizeof(cc_fps_images_png);\n}\n\n")
        f.write("} // namespace engine\n")
    print("wrote %s (%d bytes of PNG)" % (out, len(data)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
