#!/usr/bin/env python3
"""Writes the colour picker's sprite sheet, our own artwork under the frame
names the picker looks up: "extensions/CCControlColourPickerSpriteSheet.plist"
and its ".png", into samples/res/extensions/ (the sample bundle) and
tests/script/extension/extensions/ (beside the extension script tests). Rerun after
changing it.

The sizes place the parts as the picker's arithmetic expects: a 180 x 160
panel centred on the picker; the hue ring (144 x 144) from the panel's
corner + (8, 8), so its centre is (-10, 0) of the picker, where the ring test
(59 < distance < 80) is centred; the saturation-brightness disc (104 x 104)
from the corner + (28, 28), centred there too, its radius 52 inside the ring.
"""

import math
import os
import struct
import zlib

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
OUTS = [os.path.join(ROOT, "samples", "res", "extensions"),
        os.path.join(ROOT, "tests", "script", "extension", "extensions")]
NAME = "CCControlColourPickerSpriteSheet"
SIZE = (512, 512)

# name: (x, y, width, height) in the sheet, y from the top.
FRAMES = {
    "menuColourPanelBackground.png": (0, 0, 180, 160),
    "huePickerBackground.png": (184, 0, 144, 144),
    "colourPickerBackground.png": (332, 0, 104, 104),
    "colourPickerOverlay.png": (0, 164, 104, 104),
    "colourPickerShadow.png": (108, 164, 104, 104),
    "colourPicker.png": (216, 164, 16, 16),
}


def hue_rgb(h):
    h = (h % 360) / 60.0
    i, f = int(h), h - int(h)
    q, t = 1 - f, f
    return [(1, t, 0), (q, 1, 0), (0, 1, t), (0, q, 1), (t, 0, 1), (1, 0, q)][i % 6]


def panel(x, y, w, h):
    edge = x < 2 or y < 2 or x >= w - 2 or y >= h - 2
    return (40, 40, 40, 255) if edge else (90, 90, 90, 255)


def ring(x, y, w, h):
    dx, dy = x + 0.5 - w / 2, (h - y - 0.5) - h / 2
    d = math.hypot(dx, dy)
    if not 54 <= d <= 72:
        return (0, 0, 0, 0)
    # The picker's hue is the angle + 180 degrees, counted anticlockwise.
    r, g, b = hue_rgb(math.degrees(math.atan2(dy, dx)) + 180)
    return (int(r * 255), int(g * 255), int(b * 255), 255)


def disc(x, y, w, h):
    d = math.hypot(x + 0.5 - w / 2, y + 0.5 - h / 2)
    return (255, 255, 255, 255) if d <= w / 2 else (0, 0, 0, 0)


def overlay(x, y, w, h):
    d = math.hypot(x + 0.5 - w / 2, y + 0.5 - h / 2)
    if d > w / 2:
        return (0, 0, 0, 0)
    # White towards the left (no saturation), black towards the bottom (no value).
    white = max(0.0, 1 - x / (w - 1))
    black = y / (h - 1)
    a = max(white, black)
    v = int(255 * white * (1 - black) / a) if a > 0 else 0
    return (v, v, v, int(255 * a))


def shadow(x, y, w, h):
    d = math.hypot(x + 0.5 - w / 2, y + 0.5 - h / 2)
    return (0, 0, 0, 96) if w / 2 - 2 <= d <= w / 2 else (0, 0, 0, 0)


def slider(x, y, w, h):
    d = math.hypot(x + 0.5 - w / 2, y + 0.5 - h / 2)
    if 5 <= d <= 7:
        return (255, 255, 255, 255)
    if 4 <= d < 5:
        return (0, 0, 0, 255)
    return (0, 0, 0, 0)


ART = {
    "menuColourPanelBackground.png": panel,
    "huePickerBackground.png": ring,
    "colourPickerBackground.png": disc,
    "colourPickerOverlay.png": overlay,
    "colourPickerShadow.png": shadow,
    "colourPicker.png": slider,
}


def png(path, width, height, pixels):
    rows = b"".join(b"\x00" + bytes(pixels[y * width * 4:(y + 1) * width * 4]) for y in range(height))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)) +
                chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b""))


def plist():
    frames = ""
    for name, (x, y, w, h) in FRAMES.items():
        frames += (f"    <key>{name}</key>\n    <dict>\n"
                   f"      <key>frame</key><string>{{{{{x},{y}}},{{{w},{h}}}}}</string>\n"
                   f"      <key>offset</key><string>{{0,0}}</string>\n"
                   f"      <key>rotated</key><false/>\n"
                   f"      <key>sourceColorRect</key><string>{{{{0,0}},{{{w},{h}}}}}</string>\n"
                   f"      <key>sourceSize</key><string>{{{w},{h}}}</string>\n"
                   f"    </dict>\n")
    return ('<?xml version="1.0" encoding="UTF-8"?>\n'
            '<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">\n'
            '<plist version="1.0">\n<dict>\n  <key>frames</key>\n  <dict>\n' + frames + "  </dict>\n"
            "  <key>metadata</key>\n  <dict>\n    <key>format</key><integer>2</integer>\n"
            f"    <key>textureFileName</key><string>{NAME}.png</string>\n"
            f"    <key>size</key><string>{{{SIZE[0]},{SIZE[1]}}}</string>\n  </dict>\n</dict>\n</plist>\n")


def main():
    width, height = SIZE
    pixels = bytearray(width * height * 4)
    for name, (fx, fy, w, h) in FRAMES.items():
        art = ART[name]
        for y in range(h):
            for x in range(w):
                at = ((fy + y) * width + fx + x) * 4
                pixels[at:at + 4] = bytes(art(x, y, w, h))
    for out in OUTS:
        os.makedirs(out, exist_ok=True)
        png(os.path.join(out, NAME + ".png"), width, height, pixels)
        with open(os.path.join(out, NAME + ".plist"), "w", encoding="utf-8") as f:
            f.write(plist())


if __name__ == "__main__":
    main()
