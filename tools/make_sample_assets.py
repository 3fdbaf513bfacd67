#!/usr/bin/env python3
"""Makes the sample bundle's assets, every one from the tables and drawing
code below (only the standard library, but for the one JPEG, which
ImageMagick's convert encodes from a PPM written here).

The first scene: a sprite sheet of a few flat shapes (the sheet format with
"frame", "offset", "rotated" and "sourceSize") and a bitmap font in the text
format, drawn from a 5x7 pixel alphabet scaled up three times, with two
kerning pairs.

The update scene the shell shows while it checks for updates: its
background (res/loader_for_ios_qd.jpg, 640 wide, so that the layer's scale
of the window width over 640 fills the window), the progress bar's pieces
(update_ui/: the one-pixel-wide bar the scene stretches to the progress,
the frame around the bar's 364 points, the light at its end) and the figure
that runs along it (res/swf_effect/loading_tv.plist: 13 frames named
loading_tv/0000 to loading_tv/0012, shown 0.1 s each); and the two
dialogs' pictures (update_ui/: the background both share, 522 x 260, whose
centre line holds the message from 200 down and the button at 50, and the
confirm and retry buttons).

The second scene (res/second/): a studio UI file with a button, a slider
and a text field over local images (ui/); an armature of four bones with a
looping "wave" movement and its sheet (robot.ExportJson, robot.plist); a
particle system's property list and its spark (fountain.plist); a small
orthogonal tile map whose layer holds a horizontally flipped arrow
(tiles.tmx, base64 data of the GIDs listed here).

    python3 tools/make_sample_assets.py samples
"""
import base64
import json
import math
import os
import plistlib
import struct
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from armature_export import bone, track, turn  # noqa: E402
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


# -- drawing ----------------------------------------------------------------
# Shapes are signed distance functions (negative inside), each pixel covered
# by how far its centre lies inside the edge, so edges come out smooth.


class Canvas:
    def __init__(self, width, height, fill=CLEAR):
        self.width, self.height = width, height
        self.rows = [[fill] * width for _ in range(height)]

    def put(self, x, y, colour, cover=1.0):
        """Draws colour (r, g, b[, a]) over the pixel, straight alpha."""
        r, g, b = colour[:3]
        a = (colour[3] if len(colour) > 3 else 255) / 255.0 * cover
        if a <= 0:
            return
        dr, dg, db, da = self.rows[y][x]
        da /= 255.0
        out = a + da * (1 - a)
        mix = lambda s, d: int(round((s * a + d * da * (1 - a)) / out))  # noqa: E731
        self.rows[y][x] = (mix(r, dr), mix(g, dg), mix(b, db), int(round(out * 255)))

    def shape(self, distance, colour, box=None):
        """Fills where distance(x, y) < 0; colour is a colour or a function
        of (x, y) giving one; box = (left, top, right, bottom) limits the
        pixels visited."""
        left, top, right, bottom = box or (0, 0, self.width, self.height)
        for y in range(max(0, int(top)), min(self.height, int(math.ceil(bottom)))):
            for x in range(max(0, int(left)), min(self.width, int(math.ceil(right)))):
                cover = min(1.0, max(0.0, 0.5 - distance(x + 0.5, y + 0.5)))
                if cover > 0:
                    self.put(x, y, colour(x, y) if callable(colour) else colour, cover)


def circle(cx, cy, r):
    return lambda x, y: math.hypot(x - cx, y - cy) - r


def rounded(left, top, right, bottom, radius):
    cx, cy = (left + right) / 2, (top + bottom) / 2
    hx, hy = (right - left) / 2 - radius, (bottom - top) / 2 - radius

    def distance(x, y):
        qx, qy = abs(x - cx) - hx, abs(y - cy) - hy
        return math.hypot(max(qx, 0), max(qy, 0)) + min(max(qx, qy), 0) - radius
    return distance


def ring(distance, width):
    return lambda x, y: abs(distance(x, y) + width / 2) - width / 2


def segment(x0, y0, x1, y1, width):
    def distance(x, y):
        dx, dy = x1 - x0, y1 - y0
        t = max(0.0, min(1.0, ((x - x0) * dx + (y - y0) * dy) / (dx * dx + dy * dy)))
        return math.hypot(x - x0 - t * dx, y - y0 - t * dy) - width / 2
    return distance


def polygon(points):
    """A convex or concave polygon by the even-odd rule."""
    def distance(x, y):
        inside, best = False, float("inf")
        for i, (ax, ay) in enumerate(points):
            bx, by = points[i - 1]
            if (ay > y) != (by > y) and x < (bx - ax) * (y - ay) / (by - ay) + ax:
                inside = not inside
            best = min(best, segment(ax, ay, bx, by, 0)(x, y))
        return -best if inside else best
    return distance


def vertical(top_colour, bottom_colour, top, bottom):
    def colour(x, y):
        t = min(1.0, max(0.0, (y - top) / max(1, bottom - top)))
        return tuple(int(round(a + (b - a) * t)) for a, b in zip(top_colour, bottom_colour))
    return colour


def pack_sheet(out_dir, name, images, width):
    """Packs (frame name, canvas) pairs in rows into name.png and name.plist."""
    frames, placed = {}, []
    x = y = row_h = 0
    for frame, image in images:
        w, h = image.width, image.height
        if x + w > width:
            x, y, row_h = 0, y + row_h + 1, 0
        placed.append((x, y, image))
        frames[frame] = {"frame": "{{%d,%d},{%d,%d}}" % (x, y, w, h), "offset": "{0,0}", "rotated": False,
                         "sourceSize": "{%d,%d}" % (w, h)}
        x += w + 1
        row_h = max(row_h, h)
    height = 1
    while height < y + row_h:
        height *= 2
    sheet = [[CLEAR] * width for _ in range(height)]
    for x0, y0, image in placed:
        for r, row in enumerate(image.rows):
            sheet[y0 + r][x0:x0 + len(row)] = row
    os.makedirs(out_dir, exist_ok=True)
    write_png(os.path.join(out_dir, name + ".png"), width, height, sheet)
    with open(os.path.join(out_dir, name + ".plist"), "wb") as out:
        plistlib.dump({"frames": frames, "metadata": {"format": 2, "textureFileName": name + ".png",
                                                      "size": "{%d,%d}" % (width, height)}}, out)


def save(canvas, path):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    write_png(path, canvas.width, canvas.height, canvas.rows)


def text(canvas, words, left, top, scale, colour):
    """Writes words in the 5x7 alphabet."""
    for i, ch in enumerate(words):
        for gy, line in enumerate(GLYPHS[ch]):
            for gx, mark in enumerate(line):
                if mark == "#":
                    x0, y0 = left + (i * 6 + gx) * scale, top + gy * scale
                    canvas.shape(rounded(x0, y0, x0 + scale, y0 + scale, 0.5), colour,
                                 (x0 - 1, y0 - 1, x0 + scale + 1, y0 + scale + 1))


# -- the update scene ---------------------------------------------------------

LOADER_SIZE = (640, 428)
RUNNER_FRAMES = 13


def loader_background():
    width, height = LOADER_SIZE
    image = Canvas(width, height)
    sky = vertical((14, 22, 50), (70, 42, 96), 0, height)
    for y in range(height):
        for x in range(width):
            image.rows[y][x] = sky(x, y) + (255,)
    seed = 7
    for _ in range(70):
        seed = (seed * 1103515245 + 12345) % 2 ** 31
        sx, sy = seed % width, (seed // width) % (height * 2 // 3)
        image.shape(circle(sx + 0.5, sy + 0.5, 0.6 + (seed % 5) * 0.25), (255, 250, 230, 200),
                    (sx - 3, sy - 3, sx + 4, sy + 4))
    image.shape(circle(520, 80, 60), lambda x, y: (255, 240, 200, int(60 * max(0.0, 1 - math.hypot(x - 520, y - 80) / 60))),
                (460, 20, 580, 140))
    image.shape(circle(520, 80, 30), (246, 238, 214), (488, 48, 552, 112))
    text(image, "VELMO", (width - 29 * 8) // 2 + 4, 96 + 4, 8, (40, 20, 60))
    text(image, "VELMO", (width - 29 * 8) // 2, 96, 8, (255, 220, 90))
    far = lambda x, y: y - (282 + 22 * math.sin(x / 71.0) + 9 * math.sin(x / 23.0 + 2))  # noqa: E731
    near_ = lambda x, y: y - (330 + 16 * math.sin(x / 47.0 + 1) + 6 * math.sin(x / 17.0))  # noqa: E731
    image.shape(lambda x, y: -far(x, y), (40, 48, 96))
    image.shape(lambda x, y: -near_(x, y), vertical((26, 34, 66), (12, 16, 34), 300, height))
    return image


def write_jpeg(canvas, path, quality=90):
    """The canvas (opaque) as a JPEG, by way of a PPM and ImageMagick."""
    ppm = b"P6 %d %d 255\n" % (canvas.width, canvas.height) + bytes(
        c for row in canvas.rows for p in row for c in p[:3])
    out = subprocess.run(["/usr/bin/convert", "ppm:-", "-strip", "-quality", str(quality), "jpg:-"], input=ppm,
                         check=True, stdout=subprocess.PIPE).stdout
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(out)


def runner_frame(i):
    """The running television: legs striding, the body bobbing, a line
    rolling down its screen. 40 x 44, its feet on the bottom row."""
    image = Canvas(40, 44)
    phase = 2 * math.pi * i / RUNNER_FRAMES
    stride, bob = 6 * math.sin(phase), 1.5 * abs(math.sin(phase))
    for hip, swing in ((15, stride), (25, -stride)):
        image.shape(segment(hip, 33 - bob, hip + swing, 42, 3), (50, 50, 62))
        image.shape(segment(hip + swing, 42, hip + swing + 4, 42, 3), (50, 50, 62))
    top = 12 - bob
    image.shape(segment(20, top, 12 + stride / 3, 2, 1.6), (200, 200, 210))
    image.shape(segment(20, top, 29 - stride / 3, 3, 1.6), (200, 200, 210))
    image.shape(rounded(4, top, 36, top + 23, 4), vertical((230, 140, 70), (170, 90, 40), top, top + 23))
    image.shape(rounded(7, top + 3, 28, top + 20, 3), (70, 180, 210))
    line = top + 4 + (i * 15 // RUNNER_FRAMES)
    image.shape(rounded(8, line, 27, line + 2, 0.5), (200, 245, 255))
    image.shape(circle(32, top + 7, 2), (60, 40, 30))
    image.shape(circle(32, top + 14, 2), (60, 40, 30))
    return image


def write_update_scene(bundle):
    write_jpeg(loader_background(), os.path.join(bundle, "res", "loader_for_ios_qd.jpg"))
    ui = os.path.join(bundle, "update_ui")
    # The bar is one pixel wide: the scene scales it to the progress in points.
    bar = Canvas(1, 14)
    bar.shape(lambda x, y: -1, vertical((150, 235, 110), (40, 150, 50), 0, 14))
    save(bar, os.path.join(ui, "ui_loading_frame_bar.png"))
    # The frame around the bar's 364 points (from -181 to 183 about the middle).
    frame = Canvas(374, 24)
    frame.shape(ring(rounded(0, 0, 374, 24, 8), 3), (235, 235, 245))
    save(frame, os.path.join(ui, "ui_loading_frame.png"))
    light = Canvas(10, 22)
    light.shape(lambda x, y: ((x - 5) / 5) ** 2 + ((y - 11) / 11) ** 2 - 1,
                lambda x, y: (255, 255, 220, int(255 * max(0.0, 1 - ((x - 5) / 5) ** 2 - ((y - 11) / 11) ** 2))))
    save(light, os.path.join(ui, "ui_loading_frame_light.png"))
    pack_sheet(os.path.join(bundle, "res", "swf_effect"), "loading_tv",
               [("loading_tv/%04d" % i, runner_frame(i)) for i in range(RUNNER_FRAMES)], 256)
    write_dialogs(ui)


DIALOG_SIZE = (522, 260)
BUTTON_SIZE = (180, 64)


def write_dialogs(ui):
    """The dialogs' background (opaque inside its rounded edge, so the
    progress bar behind it does not show through) and their two buttons,
    each with its word in the 5x7 alphabet."""
    width, height = DIALOG_SIZE
    panel = Canvas(width, height)
    edge = rounded(0, 0, width, height, 18)
    panel.shape(edge, vertical((52, 62, 104), (24, 28, 56), 0, height))
    panel.shape(rounded(24, 24, width - 24, height - 108, 10), (16, 20, 42))
    panel.shape(ring(edge, 4), (236, 200, 110))
    save(panel, os.path.join(ui, "ui_message_bg.png"))
    w, h = BUTTON_SIZE
    for name, word, top_colour, bottom_colour in (("ui_select_btn.png", "OK", (120, 210, 110), (40, 130, 50)),
                                                   ("ui_retry_btn.png", "RETRY", (240, 170, 80), (180, 90, 30))):
        button = Canvas(w, h)
        button.shape(rounded(0, 0, w, h, 14), vertical(top_colour, bottom_colour, 0, h))
        button.shape(ring(rounded(0, 0, w, h, 14), 3), (250, 245, 225))
        scale = 5
        text_width = (len(word) * 6 - 1) * scale
        text(button, word, (w - text_width) // 2 + 2, (h - 7 * scale) // 2 + 2, scale, (30, 40, 30))
        text(button, word, (w - text_width) // 2, (h - 7 * scale) // 2, scale, (255, 255, 255))
        save(button, os.path.join(ui, name))


# -- the second scene -----------------------------------------------------------

FONT_NAME = "DejaVu Sans"


def local(path):
    return {"resourceType": 0, "path": path}


def write_ui(out_dir):
    """The studio screen: a panel with a title, a button, a slider with its
    label and a text field, over images beside the file."""
    button = Canvas(120, 44)
    button.shape(rounded(0, 0, 120, 44, 10), vertical((90, 150, 235), (40, 80, 170), 0, 44))
    button.shape(ring(rounded(0, 0, 120, 44, 10), 2), (170, 200, 255))
    save(button, os.path.join(out_dir, "button.png"))
    pressed = Canvas(120, 44)
    pressed.shape(rounded(0, 0, 120, 44, 10), vertical((40, 80, 170), (30, 60, 130), 0, 44))
    pressed.shape(ring(rounded(0, 0, 120, 44, 10), 2), (120, 150, 220))
    save(pressed, os.path.join(out_dir, "button_pressed.png"))
    for name, fill in (("slider_bar.png", (30, 38, 58)), ("slider_progress.png", (90, 200, 120))):
        bar = Canvas(160, 12)
        bar.shape(rounded(0, 0, 160, 12, 6), fill)
        bar.shape(ring(rounded(0, 0, 160, 12, 6), 1.5), (130, 140, 160))
        save(bar, os.path.join(out_dir, name))
    for name, fill in (("slider_ball.png", (245, 245, 250)), ("slider_ball_pressed.png", (255, 220, 120))):
        ball = Canvas(26, 26)
        ball.shape(circle(13, 13, 12.5), (90, 100, 120))
        ball.shape(circle(13, 13, 10.5), fill)
        save(ball, os.path.join(out_dir, name))
    label = lambda name, words, x, y, size: {  # noqa: E731
        "classname": "Label", "options": {"name": name, "x": x, "y": y, "text": words, "fontName": FONT_NAME,
                                          "fontSize": size}}
    screen = {
        "version": "1.0.0.0", "designWidth": 320, "designHeight": 220, "textures": [],
        "widgetTree": {
            "classname": "Panel",
            "options": {"name": "panel", "width": 320, "height": 220, "x": 0, "y": 0, "colorType": 1,
                        "bgColorR": 40, "bgColorG": 58, "bgColorB": 92, "bgColorOpacity": 230},
            "children": [
                label("title", "Studio UI", 160, 192, 22),
                {"classname": "Button",
                 "options": {"name": "back", "x": 80, "y": 128, "touchAble": True, "normalData": local("button.png"),
                             "pressedData": local("button_pressed.png"), "disabledData": local("button.png"),
                             "text": "Back", "fontName": FONT_NAME, "fontSize": 20}},
                {"classname": "Slider",
                 "options": {"name": "speed", "x": 225, "y": 134, "touchAble": True, "barFileName": "slider_bar.png",
                             "barFileNameData": local("slider_bar.png"), "ballNormalData": local("slider_ball.png"),
                             "ballPressedData": local("slider_ball_pressed.png"),
                             "ballDisabledData": local("slider_ball.png"),
                             "progressBarData": local("slider_progress.png"), "percent": 50}},
                label("speed_label", "wave speed", 225, 106, 14),
                {"classname": "TextField",
                 "options": {"name": "name", "x": 160, "y": 48, "touchAble": True, "placeHolder": "Type a name",
                             "text": "", "fontName": FONT_NAME, "fontSize": 20, "maxLengthEnable": True,
                             "maxLength": 12}},
            ]}}
    with open(os.path.join(out_dir, "panel.json"), "w", newline="\n") as out:
        json.dump(screen, out, indent=1)
        out.write("\n")


def write_armature(out_dir):
    """The robot: a body with a head and two arms hanging from its
    shoulders (positions and skews in the parent's frame), and "wave", 40
    frames looping: the right arm raised and waving while the head nods."""
    body = Canvas(44, 52)
    body.shape(rounded(0, 0, 44, 52, 8), vertical((150, 160, 180), (90, 96, 120), 0, 52))
    body.shape(rounded(10, 12, 34, 30, 3), (60, 200, 160))
    body.shape(circle(22, 40, 4), (230, 90, 70))
    head = Canvas(36, 30)
    head.shape(rounded(0, 2, 36, 30, 7), vertical((190, 196, 214), (130, 136, 160), 2, 30))
    head.shape(circle(11, 15, 4), (255, 255, 255))
    head.shape(circle(25, 15, 4), (255, 255, 255))
    head.shape(circle(12, 15, 2), (30, 30, 40))
    head.shape(circle(26, 15, 2), (30, 30, 40))
    head.shape(rounded(12, 22, 24, 25, 1), (60, 60, 70))
    arm = Canvas(12, 38)
    arm.shape(rounded(1, 0, 11, 32, 5), (120, 128, 150))
    arm.shape(circle(6, 33, 5), (230, 180, 80))
    pack_sheet(out_dir, "robot", [("body.png", body), ("head.png", head), ("arm.png", arm)], 128)

    document = {
        "content_scale": 1,
        "armature_data": [{"name": "robot", "version": 1.1, "bone_data": [
            bone("body", "", 0, 0, 1, "body.png"),
            bone("head", "body", 0, 50, 2, "head.png"),
            bone("arm_left", "body", -24, 46, 0, "arm.png"),
            bone("arm_right", "body", 24, 46, 3, "arm.png"),
        ]}],
        "animation_data": [{"name": "robot", "mov_data": [{
            "name": "wave", "dr": 40, "to": 0, "drTW": 40, "lp": True, "twE": 0, "sc": 1,
            "mov_bone_data": [
                track("body", [(0, {}), (20, {"y": 3}), (40, {})]),
                track("head", [(0, {}), (10, turn(0.12)), (30, turn(-0.12)), (40, {})]),
                track("arm_left", [(0, {}), (20, turn(-0.2)), (40, {})]),
                track("arm_right", [(0, {}), (10, turn(2.5)), (17, turn(1.9)), (24, turn(2.5)), (31, turn(1.9)),
                                     (40, {})]),
            ]}]}],
        "texture_data": [
            {"name": "body", "width": 44, "height": 52, "pX": 0.5, "pY": 0},
            {"name": "head", "width": 36, "height": 30, "pX": 0.5, "pY": 0.05},
            {"name": "arm", "width": 12, "height": 38, "pX": 0.5, "pY": 0.9},
        ],
        "config_file_path": ["robot.plist"],
    }
    with open(os.path.join(out_dir, "robot.ExportJson"), "w", newline="\n") as out:
        json.dump(document, out, indent=1)
        out.write("\n")


def write_particles(out_dir):
    """A fountain of sparks: gravity mode, added blending."""
    spark = Canvas(32, 32)
    spark.shape(circle(16, 16, 16),
                lambda x, y: (255, 255, 255, int(255 * max(0.0, 1 - math.hypot(x + 0.5 - 16, y + 0.5 - 16) / 16))))
    save(spark, os.path.join(out_dir, "spark.png"))
    effect = {
        "maxParticles": 200, "duration": -1.0, "emitterType": 0,
        "angle": 90.0, "angleVariance": 14.0,
        "blendFuncSource": 770, "blendFuncDestination": 1,
        "startColorRed": 1.0, "startColorGreen": 0.75, "startColorBlue": 0.3, "startColorAlpha": 1.0,
        "startColorVarianceRed": 0.0, "startColorVarianceGreen": 0.1, "startColorVarianceBlue": 0.1,
        "startColorVarianceAlpha": 0.0,
        "finishColorRed": 1.0, "finishColorGreen": 0.2, "finishColorBlue": 0.1, "finishColorAlpha": 0.0,
        "finishColorVarianceRed": 0.0, "finishColorVarianceGreen": 0.0, "finishColorVarianceBlue": 0.0,
        "finishColorVarianceAlpha": 0.0,
        "startParticleSize": 30.0, "startParticleSizeVariance": 8.0,
        "finishParticleSize": 10.0, "finishParticleSizeVariance": 0.0,
        "sourcePositionx": 0.0, "sourcePositiony": 0.0,
        "sourcePositionVariancex": 10.0, "sourcePositionVariancey": 2.0,
        "rotationStart": 0.0, "rotationStartVariance": 0.0, "rotationEnd": 0.0, "rotationEndVariance": 0.0,
        "gravityx": 0.0, "gravityy": -220.0,
        "speed": 230.0, "speedVariance": 30.0,
        "radialAcceleration": 0.0, "radialAccelVariance": 0.0,
        "tangentialAcceleration": 0.0, "tangentialAccelVariance": 0.0,
        "rotationIsDir": False,
        "particleLifespan": 1.4, "particleLifespanVariance": 0.3,
        "textureFileName": "spark.png",
    }
    with open(os.path.join(out_dir, "fountain.plist"), "wb") as out:
        plistlib.dump(effect, out)


TILE = 32
FLIPPED_HORIZONTALLY = 0x80000000
# The layer's GIDs, top row first: sky, a sign pointing right and its
# horizontally flipped twin pointing left, two stones, grass, earth.
SIGN, STONE, GRASS, EARTH = 4, 3, 1, 2
MAP = [
    [0] * 10,
    [0, SIGN, 0, 0, STONE, STONE, 0, 0, SIGN | FLIPPED_HORIZONTALLY, 0],
    [GRASS] * 10,
    [EARTH] * 10,
]


def tile_image(kind):
    image = Canvas(TILE, TILE)
    earth = lambda x, y: (120 + (x * 7 + y * 13) % 9, 78 + (x * 5 + y * 3) % 7, 42)  # noqa: E731
    if kind in (GRASS, EARTH):
        image.shape(lambda x, y: -1, earth)
        for px, py in ((6, 22), (20, 12), (26, 26), (11, 8)):
            image.shape(circle(px, py, 2), (90, 60, 36))
    if kind == GRASS:
        image.shape(lambda x, y: y - (9 + 2 * math.sin(x / 3.0)), (70, 170, 60))
    elif kind == STONE:
        image.shape(rounded(1, 4, 31, 32, 5), vertical((170, 170, 180), (100, 100, 112), 4, 32))
        image.shape(segment(6, 14, 14, 10, 1.5), (210, 210, 220))
    elif kind == SIGN:
        image.shape(rounded(14, 14, 18, 32, 1), (110, 70, 40))
        image.shape(polygon([(3, 5), (21, 5), (21, 1), (30, 10), (21, 19), (21, 15), (3, 15)]), (250, 210, 60))
        image.shape(ring(polygon([(3, 5), (21, 5), (21, 1), (30, 10), (21, 19), (21, 15), (3, 15)]), 1.2),
                    (120, 80, 20))
    return image


def write_tile_map(out_dir):
    tiles = [tile_image(kind) for kind in (GRASS, EARTH, STONE, SIGN)]
    sheet = [[CLEAR] * (TILE * len(tiles)) for _ in range(TILE)]
    for i, image in enumerate(tiles):
        for y, row in enumerate(image.rows):
            sheet[y][i * TILE:(i + 1) * TILE] = row
    write_png(os.path.join(out_dir, "tiles.png"), TILE * len(tiles), TILE, sheet)
    height, width = len(MAP), len(MAP[0])
    data = base64.b64encode(b"".join(struct.pack("<I", gid) for row in MAP for gid in row)).decode()
    document = "\n".join([
        '<?xml version="1.0" encoding="UTF-8"?>',
        '<map version="1.0" orientation="orthogonal" width="%d" height="%d" tilewidth="%d" tileheight="%d">'
        % (width, height, TILE, TILE),
        ' <tileset firstgid="1" name="tiles" tilewidth="%d" tileheight="%d">' % (TILE, TILE),
        '  <image source="tiles.png" width="%d" height="%d"/>' % (TILE * len(tiles), TILE),
        ' </tileset>',
        ' <layer name="ground" width="%d" height="%d">' % (width, height),
        '  <data encoding="base64">%s</data>' % data,
        ' </layer>',
        '</map>',
        ''])
    with open(os.path.join(out_dir, "tiles.tmx"), "w", newline="\n") as out:
        out.write(document)


def write_second_scene(out_dir):
    os.makedirs(os.path.join(out_dir, "ui"), exist_ok=True)
    write_ui(os.path.join(out_dir, "ui"))
    write_armature(out_dir)
    write_particles(out_dir)
    write_tile_map(out_dir)


def main(bundle):
    res = os.path.join(bundle, "res")
    os.makedirs(res, exist_ok=True)
    write_sheet(res)
    write_font(res)
    write_update_scene(bundle)
    write_second_scene(os.path.join(res, "second"))


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "samples")
