"""PVRTC version 1 written out from the format's description, pixel by
pixel, for the fixture writers: the pixels the tests expect are this
module's, never the engine decoder's.

A level is a grid of 64-bit blocks, 4 x 4 pixels at 4 bits per pixel and
8 x 4 at 2, at least 2 x 2 blocks. Blocks are stored in Morton order (y in
the even bits, x in the odd ones) within squares of the grid's shorter
side, the squares one after another along the longer side. A block is two
little-endian 32-bit words: modulation, then colour. Colour word: bit 0 the
modulation mode; bits 1..15 colour A (bit 15 set: R5 G5 B4, else A3 R4 G4
B3); bits 16..31 colour B (bit 31 set: R5 G5 B5, else A3 R4 G4 B4). Colours
widen to 5 bits of RGB (bit replication) and 4 of alpha (A3 doubled; 15
for opaque colours).

A pixel's A and B are the bilinear mix of the four blocks whose centres
surround it (wrapping at the level's edges), weights in 16ths (4 bpp) or
32nds (2 bpp), then widened to 8 bits: RGB as sum / 2^(f-3) + sum / 2^(f+2)
and alpha as sum / 2^(f-4) + sum / 2^f, f being 4 or 5 and each division
rounding down. The pixel is (A * (8 - w) + B * w) / 8, rounding down, with
w its modulation weight:
- 4 bpp, 2-bit codes row by row: mode 0 weights 0, 3, 5, 8; mode 1 weights
  0, 4, 4, 8 and code 2 has alpha 0 (punch-through);
- 2 bpp, mode 0: one bit a pixel row by row, weight 0 or 8;
- 2 bpp, mode 1: 2-bit codes (weights 0, 3, 5, 8) for the pixels whose
  x + y is even, row by row; every other pixel takes the mean of its
  neighbours' weights rounded half up: of the four, or, with bit 0 of the
  modulation word set, of the left and right ones when bit 20 is clear, of
  those above and below when it is set. Bit 0 is that flag and no part of
  the first code: the first code's low bit repeats bit 1 (the code is 0 or
  3), and, when bit 0 is set, bit 20 is the direction and the eleventh
  code's low bit repeats bit 21.
The RGB formats are opaque whatever the colours say.
"""
import struct

MODE0_WEIGHTS = (0, 3, 5, 8)


def grid(width, height, bpp):
    """Blocks across and down of a level."""
    return max(width // (8 if bpp == 2 else 4), 2), max(height // 4, 2)


def morton(bx, by, across, down):
    side = min(across, down)
    bits = side.bit_length() - 1
    index = 0
    for bit in range(bits):
        index |= ((by >> bit) & 1) << (2 * bit)
        index |= ((bx >> bit) & 1) << (2 * bit + 1)
    longer = bx if across > down else by
    return index | ((longer >> bits) << (2 * bits))


def pack_level(blocks, across, down):
    """blocks[by][bx] = (modulation word, colour word) -> level bytes."""
    out = [b""] * (across * down)
    for by in range(down):
        for bx in range(across):
            out[morton(bx, by, across, down)] = struct.pack("<II", *blocks[by][bx])
    return b"".join(out)


def widen(value, bits):
    """A channel of `bits` bits to 5 by repeating its top bits."""
    return (value << (5 - bits)) | (value >> (2 * bits - 5)) if bits < 5 else value


def colours(word):
    """The colour word -> (A, B), each (r, g, b, a) in 5, 5, 5, 4 bits."""
    a, b = word & 0xFFFF, word >> 16
    if a & 0x8000:
        ca = ((a >> 10) & 31, (a >> 5) & 31, widen((a >> 1) & 15, 4), 15)
    else:
        ca = (widen((a >> 8) & 15, 4), widen((a >> 4) & 15, 4), widen((a >> 1) & 7, 3), ((a >> 12) & 7) * 2)
    if b & 0x8000:
        cb = ((b >> 10) & 31, (b >> 5) & 31, b & 31, 15)
    else:
        cb = (widen((b >> 8) & 15, 4), widen((b >> 4) & 15, 4), widen(b & 15, 4), ((b >> 12) & 7) * 2)
    return ca, cb


def decode(data, width, height, bpp, alpha=True):
    """Level bytes -> rows of (r, g, b, a), top row first."""
    bw = 8 if bpp == 2 else 4
    across, down = grid(width, height, bpp)
    full_w, full_h = across * bw, down * 4
    blocks = {}
    for by in range(down):
        for bx in range(across):
            at = 8 * morton(bx, by, across, down)
            modulation, colour = struct.unpack_from("<II", data, at)
            blocks[bx, by] = (modulation, colour & 1, colours(colour))

    def block(x, y):
        return blocks[(x % full_w) // bw, (y % full_h) // 4]

    def direct_or_stored(x, y):
        modulation, mode, _ = block(x, y)
        lx, ly = x % full_w % bw, y % full_h % 4
        if bpp == 4:
            code = (modulation >> (2 * (4 * ly + lx))) & 3
            if mode:
                return (0, 4, "punch", 8)[code]
            return MODE0_WEIGHTS[code]
        if not mode:
            return 8 * ((modulation >> (8 * ly + lx)) & 1)
        assert (lx + ly) % 2 == 0
        index = 4 * ly + lx // 2
        code = (modulation >> (2 * index)) & 3
        if index == 0 or (index == 10 and modulation & 1):
            code = 3 * (code >> 1)
        return MODE0_WEIGHTS[code]

    def weight(x, y):
        modulation, mode, _ = block(x, y)
        if bpp == 4 or not mode or (x + y) % 2 == 0:
            return direct_or_stored(x, y)
        left, right = direct_or_stored(x - 1, y), direct_or_stored(x + 1, y)
        up, down_ = direct_or_stored(x, y - 1), direct_or_stored(x, y + 1)
        if not modulation & 1:
            return (left + right + up + down_ + 2) // 4
        if not modulation & (1 << 20):
            return (left + right + 1) // 2
        return (up + down_ + 1) // 2

    f = 5 if bpp == 2 else 4
    rows = []
    for y in range(height):
        row = []
        for x in range(width):
            # The block whose centre is up and to the left of the pixel, and
            # the pixel's distance from that centre.
            cx, cy = x - bw // 2, y - 2
            bx, by = cx // bw, cy // 4
            u, v = cx - bx * bw, cy - by * 4
            corners = [((bx, by), (bw - u) * (4 - v)), ((bx + 1, by), u * (4 - v)),
                       ((bx, by + 1), (bw - u) * v), ((bx + 1, by + 1), u * v)]
            mixed = []
            for which in (0, 1):
                sums = [0, 0, 0, 0]
                for (gx, gy), share in corners:
                    c = blocks[gx % across, gy % down][2][which]
                    for i in range(4):
                        sums[i] += c[i] * share
                rgb = [s // 2 ** (f - 3) + s // 2 ** (f + 2) for s in sums[:3]]
                mixed.append(rgb + [sums[3] // 2 ** (f - 4) + sums[3] // 2 ** f])
            w = weight(x, y)
            punched = w == "punch"
            if punched:
                w = 4
            pixel = [(mixed[0][i] * (8 - w) + mixed[1][i] * w) // 8 for i in range(4)]
            if not alpha:
                pixel[3] = 255
            elif punched:
                pixel[3] = 0
            row.append(tuple(pixel))
        rows.append(row)
    return rows


def rgba_bytes(rows):
    return b"".join(bytes(p) for row in rows for p in row)
