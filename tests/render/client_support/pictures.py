"""Pictures: PNG frames read back and written, a pixel's nearness, the
comparison with a golden picture and the one-step tolerance of a drawn
picture."""
import os
import shutil
import struct
import zlib

from .report import check, fail


def near(pixel, colour, tolerance=6):
    """Whether each channel of pixel is within tolerance of colour's (no
    pixel is near anything)."""
    return pixel is not None and all(abs(a - b) <= tolerance for a, b in zip(pixel, colour))


def read_png(path, alpha=False):
    """Decodes an 8-bit, non-interlaced RGB or RGBA PNG into (width, height,
    rows of (r, g, b)), rows top first; with alpha, an RGBA file's rows hold
    (r, g, b, a)."""
    with open(path, "rb") as f:
        data = f.read()
    pos, idat, width, height, channels = 8, b"", 0, 0, 0
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
            assert depth == 8 and colour in (2, 6), "unexpected PNG kind"
            channels = 3 if colour == 2 else 4
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, prev = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            left = line[i - channels] if i >= channels else 0
            up = prev[i]
            corner = prev[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + left) & 255
            elif kind == 2:
                line[i] = (line[i] + up) & 255
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 255
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                line[i] = (line[i] + (left if pa <= pb and pa <= pc else up if pb <= pc else corner)) & 255
        kept = channels if alpha else 3
        rows.append([tuple(line[x * channels:x * channels + kept]) for x in range(width)])
        prev = line
    return width, height, rows


def read_shot(path, what=None):
    """The rows of the run's screenshot at path (read_png's), or None with
    the failure "WHAT: no screenshot" noted when it was not written."""
    if os.path.exists(path):
        return read_png(path)[2]
    fail(f"{what}: no screenshot" if what else "no screenshot")
    return None


def middle(rows):
    """The pixel at the middle of a picture's rows."""
    return rows[len(rows) // 2][len(rows[0]) // 2]


def write_png(path, width, height, rgb):
    """Writes a solid RGB PNG."""
    write_rgb_png(path, width, height, [[rgb] * width for _ in range(height)])


def write_rgb_png(path, width, height, pixels):
    """Writes an RGB PNG of rows of (r, g, b), rows top first."""
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)
    rows = b"".join(b"\0" + bytes(c for p in row for c in p) for row in pixels)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
                chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


def compare_with_golden(shot, golden, tolerance, name):
    """Every pixel of the screenshot within tolerance of the golden's, per
    channel (a screenshot not written is a failure); on a difference the
    actual, expected and diff pictures go to build/render-failures/ (as the
    C++ render tests write theirs); VELMO_UPDATE_GOLDEN=1 writes the golden
    instead."""
    if not os.path.exists(shot):
        fail("no screenshot")
        return
    if os.environ.get("VELMO_UPDATE_GOLDEN") == "1":
        os.makedirs(os.path.dirname(golden), exist_ok=True)
        shutil.copyfile(shot, golden)
        return
    if not os.path.exists(golden):
        check(False, f"no golden picture {golden} (VELMO_UPDATE_GOLDEN=1 writes it)")
        return
    width, height, actual = read_png(shot)
    golden_width, golden_height, expected = read_png(golden)
    if (width, height) != (golden_width, golden_height):
        check(False, f"{name}: {width}x{height}, the golden is {golden_width}x{golden_height}")
        return
    differing, first = 0, None
    diff = []
    for y in range(height):
        row = []
        for x in range(width):
            near_ = all(abs(a - b) <= tolerance for a, b in zip(actual[y][x], expected[y][x]))
            row.append((0, 0, 0) if near_ else (255, 255, 255))
            if not near_:
                differing += 1
                first = first or (x, y)
        diff.append(row)
    where = ""
    if differing:
        out = os.path.join(os.getcwd(), "build", "render-failures")
        os.makedirs(out, exist_ok=True)
        shutil.copyfile(shot, os.path.join(out, name + "-actual.png"))
        shutil.copyfile(golden, os.path.join(out, name + "-expected.png"))
        write_rgb_png(os.path.join(out, name + "-diff.png"), width, height, diff)
        x, y = first
        where = (f"; first at {x},{y} (top-left origin): {actual[y][x]} instead of {expected[y][x]}; pictures in "
                 f"{out}")
    # The comparison is the check, whether it passes or not.
    check(not differing, f"{name}: {differing} pixels differ by more than {tolerance}{where}")


def within_one_step(name, pixels):
    """Every drawn pixel within one step of the one wanted, per channel:
    pixels yields (where, got, wanted), where a tuple naming the pixel in
    the failure. Prints how many are off by more than one step."""
    off, count, worst = 0, 0, (0, None)
    for where, got, want in pixels:
        d = max(abs(a - b) for a, b in zip(got, want))
        count += 1
        off += d > 1
        if d > worst[0]:
            worst = (d, tuple(where) + (got, want))
    print(f"{name}: {off} of {count} pixels off by more than one step, at most {worst[0]}")
    check(worst[0] <= 1, f"{name}: pixel {worst[1]} differs by {worst[0]}")
