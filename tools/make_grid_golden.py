#!/usr/bin/env python3
"""Independent single-precision reference for the grid and tile effects.

Every arithmetic step is rounded to float32 (exact for + - * / and sqrt of
float operands computed in double); the float functions (sinf, cosf, powf,
logf, expf, asinf, floorf) are the C library's own, called through ctypes,
and so are rand and srand, so the dumps must match the engine bit for bit.
The grids are laid out as the engine lays them out (cell by cell, the shared
points written again by later cells) for a window of 310 x 190 pixels.

Writes the table that tests/unit/actions/CCActionGridTest.cpp compares with:
    python3 tools/make_grid_golden.py > tests/unit/actions/CCActionGridGolden.h
    clang-format -i tests/unit/actions/CCActionGridGolden.h
"""
import ctypes
import math
import struct

LIBM = ctypes.CDLL('libm.so.6')
LIBC = ctypes.CDLL('libc.so.6')
for _name in ('sinf', 'cosf', 'logf', 'expf', 'asinf', 'floorf'):
    getattr(LIBM, _name).argtypes = [ctypes.c_float]
    getattr(LIBM, _name).restype = ctypes.c_float
LIBM.powf.argtypes = [ctypes.c_float, ctypes.c_float]
LIBM.powf.restype = ctypes.c_float
LIBC.srand.argtypes = [ctypes.c_uint]
LIBC.rand.restype = ctypes.c_int

WIN_W, WIN_H = 310.0, 190.0


def f(x):
    return struct.unpack('f', struct.pack('f', x))[0]


def sinf(x): return LIBM.sinf(x)
def cosf(x): return LIBM.cosf(x)
def powf(x, y): return LIBM.powf(x, y)
def logf(x): return LIBM.logf(x)
def expf(x): return LIBM.expf(x)
def asinf(x): return LIBM.asinf(x)
def floorf(x): return LIBM.floorf(x)
def sqrtf(x): return f(math.sqrt(x)) if x >= 0 else float('nan')


def add(a, b): return f(a + b)
def sub(a, b): return f(a - b)
def div(a, b): return f(a / b) if b != 0 else (math.copysign(math.inf, a) * math.copysign(1, b) if a != 0 else math.nan)


def mul(*xs):
    r = xs[0]
    for x in xs[1:]:
        r = f(r * x)
    return r


PI = f(3.14159274)
HALF_PI = f(1.57079637)


def length(x, y):
    return sqrtf(add(mul(x, x), mul(y, y)))


def shake(rng):
    if rng <= 0:
        return 0.0
    return float(LIBC.rand() % (2 * rng) - rng)


class Grid3D:
    def __init__(self, w, h):
        self.w, self.h = w, h
        sx, sy = div(WIN_W, float(w)), div(WIN_H, float(h))
        self.step = (sx, sy)
        self.orig = {}
        for x in range(w):
            for y in range(h):
                x1 = mul(float(x), sx)
                x2 = add(x1, sx)
                y1 = mul(float(y), sy)
                y2 = add(y1, sy)
                for (i, j), (px, py) in (((x, y), (x1, y1)), ((x + 1, y), (x2, y1)),
                                         ((x + 1, y + 1), (x2, y2)), ((x, y + 1), (x1, y2))):
                    self.orig[(i, j)] = [px, py, 0.0]
        self.cur = {k: list(v) for k, v in self.orig.items()}

    def points(self):
        for i in range(self.w + 1):
            for j in range(self.h + 1):
                yield i, j

    def dump(self):
        out = []
        for p in self.points():
            out.extend(self.cur[p])
        return out


class TiledGrid:
    def __init__(self, w, h):
        self.w, self.h = w, h
        sx, sy = div(WIN_W, float(w)), div(WIN_H, float(h))
        self.step = (sx, sy)
        self.orig = {}
        for x in range(w):
            for y in range(h):
                x1 = mul(float(x), sx)
                x2 = add(x1, sx)
                y1 = mul(float(y), sy)
                y2 = add(y1, sy)
                self.orig[(x, y)] = [[x1, y1, 0.0], [x2, y1, 0.0], [x1, y2, 0.0], [x2, y2, 0.0]]
        self.cur = {k: [list(c) for c in v] for k, v in self.orig.items()}

    def tiles(self):
        for i in range(self.w):
            for j in range(self.h):
                yield i, j

    def original(self, p):
        return [list(c) for c in self.orig[p]]

    def dump(self):
        out = []
        for p in self.tiles():
            for c in self.cur[p]:
                out.extend(c)
        return out


# --- vertex effects ---------------------------------------------------------------

def waves3d(waves, amp, t):
    g = Grid3D(3, 2)
    for p in g.points():
        v = list(g.orig[p])
        s = sinf(add(mul(PI, t, float(waves), 2.0), mul(add(v[1], v[0]), f(0.01))))
        v[2] = add(v[2], mul(s, amp, 1.0))
        g.cur[p] = v
    return g.dump()


def flip(t, axis):
    g = Grid3D(1, 1)
    angle = mul(PI, t)
    mz = sinf(angle)
    angle = div(angle, 2.0)
    m = cosf(angle)
    c11, c00 = g.orig[(1, 1)], g.orig[(0, 0)]
    k = 0 if axis == 'x' else 1
    if c11[k] > c00[k]:
        a, b, c, d = (0, 0), (0, 1), (1, 0), (1, 1)
        q = c11[k]
    elif axis == 'x':
        a, b, c, d = (1, 0), (1, 1), (0, 0), (0, 1)
        q = c00[k]
    else:
        a, b, c, d = (0, 1), (0, 0), (1, 1), (1, 0)
        q = c00[k]
    diff = sub(q, mul(q, m))
    diffz = abs(floorf(div(mul(q, mz), 4.0)))
    plus = (a, b) if axis == 'x' else (a, c)
    for p in (a, b, c, d):
        v = list(g.orig[p])
        if p in plus:
            v[k] = diff
            v[2] = add(v[2], diffz)
        else:
            v[k] = sub(v[k], diff)
            v[2] = sub(v[2], diffz)
        g.cur[p] = v
    return g.dump()


def lens(cx, cy, radius, effect, concave):
    g = Grid3D(3, 2)
    for p in g.points():
        v = list(g.orig[p])
        vx, vy = sub(cx, v[0]), sub(cy, v[1])
        r = length(vx, vy)
        if r < radius:
            pre = div(sub(radius, r), radius)
            if pre == 0:
                pre = f(0.001)
            l = mul(logf(pre), effect)
            new_r = mul(expf(l), radius)
            if length(vx, vy) > 0:
                n = length(vx, vy)
                ux, uy = mul(div(vx, n), new_r), mul(div(vy, n), new_r)
                v[2] = add(v[2], mul(-1.0 if concave else 1.0, length(ux, uy), effect))
        g.cur[p] = v
    return g.dump()


def ripple(cx, cy, radius, waves, amp, t):
    g = Grid3D(3, 2)
    for p in g.points():
        v = list(g.orig[p])
        r = length(sub(cx, v[0]), sub(cy, v[1]))
        if r < radius:
            left = sub(radius, r)
            rate = powf(div(left, radius), 2.0)
            s = sinf(add(mul(t, PI, float(waves), 2.0), mul(left, f(0.1))))
            v[2] = add(v[2], mul(s, amp, 1.0, rate))
        g.cur[p] = v
    return g.dump()


def shaky3d(rng, shake_z, seed):
    g = Grid3D(3, 2)
    LIBC.srand(seed)
    for p in g.points():
        v = list(g.orig[p])
        v[0] = add(v[0], shake(rng))
        v[1] = add(v[1], shake(rng))
        if shake_z:
            v[2] = add(v[2], shake(rng))
        g.cur[p] = v
    return g.dump()


def liquid(waves, amp, t):
    g = Grid3D(3, 2)
    for (i, j) in g.points():
        if not (1 <= i < g.w and 1 <= j < g.h):
            continue
        v = list(g.orig[(i, j)])
        x, y = v[0], v[1]
        base = mul(t, PI, float(waves), 2.0)
        v[0] = add(x, mul(sinf(add(base, mul(x, f(0.01)))), amp, 1.0))
        v[1] = add(y, mul(sinf(add(base, mul(y, f(0.01)))), amp, 1.0))
        g.cur[(i, j)] = v
    return g.dump()


def waves(waves_, amp, horizontal, vertical, t):
    g = Grid3D(3, 2)
    for p in g.points():
        v = list(g.orig[p])
        base = mul(t, PI, float(waves_), 2.0)
        if vertical:
            v[0] = add(v[0], mul(sinf(add(base, mul(v[1], f(0.01)))), amp, 1.0))
        if horizontal:
            v[1] = add(v[1], mul(sinf(add(base, mul(v[0], f(0.01)))), amp, 1.0))
        g.cur[p] = v
    return g.dump()


def twirl(cx, cy, twirls, amp, t):
    g = Grid3D(3, 2)
    half_w, half_h = div(float(g.w), 2.0), div(float(g.h), 2.0)
    for (i, j) in g.points():
        v = list(g.orig[(i, j)])
        r = length(sub(float(i), half_w), sub(float(j), half_h))
        a_amp = mul(f(0.1), amp, 1.0)
        a = mul(r, cosf(add(HALF_PI, mul(t, PI, float(twirls), 2.0))), a_amp)
        dy_, dx_ = sub(v[1], cy), sub(v[0], cx)
        dx = add(mul(sinf(a), dy_), mul(cosf(a), dx_))
        dy = sub(mul(cosf(a), dy_), mul(sinf(a), dx_))
        v[0] = add(cx, dx)
        v[1] = add(cy, dy)
        g.cur[(i, j)] = v
    return g.dump()


def page_turn(t):
    g = Grid3D(3, 2)
    tt = sub(t, f(0.25)) if sub(t, f(0.25)) > 0 else 0.0
    ay = sub(-100.0, mul(tt, tt, 500.0))
    theta = add(HALF_PI, mul(-HALF_PI, sqrtf(t)))
    sin_t, cos_t = sinf(theta), cosf(theta)
    for p in g.points():
        x, y, z = g.orig[p]
        big_r = sqrtf(add(mul(x, x), mul(sub(y, ay), sub(y, ay))))
        r = mul(big_r, sin_t)
        alpha = asinf(div(x, big_r))
        beta = div(alpha, sin_t)
        cos_b = cosf(beta)
        nx = mul(r, sinf(beta)) if beta <= math.pi else 0.0
        ny = sub(add(big_r, ay), mul(r, sub(1.0, cos_b), sin_t))
        nz = div(mul(r, sub(1.0, cos_b), cos_t), 7.0)
        if nz < f(0.5):
            nz = f(0.5)
        g.cur[p] = [nx, ny, nz]
    return g.dump()


# --- tile effects -------------------------------------------------------------------

def shaky_tiles(rng, shake_z, seed, tiles=None):
    g = tiles or TiledGrid(3, 2)
    LIBC.srand(seed)
    for p in g.tiles():
        q = g.original(p)
        for k in (0, 1, 2) if shake_z else (0, 1):
            for c in q:
                c[k] = add(c[k], shake(rng))
        g.cur[p] = q
    return g.dump()


def shuffled_order(count, seed):
    LIBC.srand(seed)
    order = list(range(count))
    for k in range(count - 1, -1, -1):
        m = LIBC.rand() % (k + 1)
        order[k], order[m] = order[m], order[k]
    return order


def shuffle_tiles(seed, t):
    g = TiledGrid(3, 2)
    count = g.w * g.h
    order = shuffled_order(count, seed)
    for (i, j) in g.tiles():
        n = order[int(add(mul(float(i), float(g.h)), float(j)))]
        dx = float(int(sub(float(n // g.h), float(i))))
        dy = float(int(sub(float(n % g.h), float(j))))
        px, py = mul(dx, t), mul(dy, t)
        q = g.original((i, j))
        ox, oy = math.trunc(mul(px, g.step[0])), math.trunc(mul(py, g.step[1]))
        for c in q:
            c[0] = add(c[0], float(ox))
            c[1] = add(c[1], float(oy))
        g.cur[(i, j)] = q
    return g.dump()


def shrink(q, step, distance, both):
    sx = mul(div(step[0], 2.0), sub(1.0, distance))
    sy = mul(div(step[1], 2.0), sub(1.0, distance))
    signs = ((1, 1), (-1, 1), (1, -1), (-1, -1))
    for c, (kx, ky) in zip(q, signs):
        if both:
            c[0] = add(c[0], sx) if kx > 0 else sub(c[0], sx)
        c[1] = add(c[1], sy) if ky > 0 else sub(c[1], sy)
    return q


def fade_out(kind, t):
    g = TiledGrid(3, 2)
    gw, gh = float(g.w), float(g.h)
    for (i, j) in g.tiles():
        if kind in ('TR', 'Up'):
            nx, ny = mul(gw, t), mul(gh, t)
        else:
            nx, ny = mul(gw, sub(1.0, t)), mul(gh, sub(1.0, t))
        if kind == 'TR':
            d = 1.0 if add(nx, ny) == 0 else powf(div(add(float(i), float(j)), add(nx, ny)), 6.0)
        elif kind == 'BL':
            d = 1.0 if add(float(i), float(j)) == 0 else powf(div(add(nx, ny), add(float(i), float(j))), 6.0)
        elif kind == 'Up':
            d = 1.0 if ny == 0 else powf(div(float(j), ny), 6.0)
        else:
            d = 1.0 if float(j) == 0 else powf(div(ny, float(j)), 6.0)
        if d == 0:
            g.cur[(i, j)] = [[0.0, 0.0, 0.0] for _ in range(4)]
        elif d < 1:
            g.cur[(i, j)] = shrink(g.original((i, j)), g.step, d, kind in ('TR', 'BL'))
        else:
            g.cur[(i, j)] = g.original((i, j))
    return g.dump()


def turn_off(seed, t):
    g = TiledGrid(3, 2)
    count = g.w * g.h
    order = shuffled_order(count, seed)
    lim = int(mul(t, float(count)))
    for k in range(count):
        n = order[k]
        p = (int(div(float(n), float(g.h))), n % g.h)
        g.cur[p] = [[0.0, 0.0, 0.0] for _ in range(4)] if k < lim else g.original(p)
    return g.dump()


def waves_tiles(waves_, amp, t):
    g = TiledGrid(3, 2)
    for p in g.tiles():
        q = g.original(p)
        z = mul(sinf(add(mul(t, PI, float(waves_), 2.0), mul(add(q[0][1], q[0][0]), f(0.01)))), amp, 1.0)
        for c in q:
            c[2] = z
        g.cur[p] = q
    return g.dump()


def jump_tiles(jumps, amp, t):
    g = TiledGrid(3, 2)
    sinz = mul(sinf(mul(PI, t, float(jumps), 2.0)), amp, 1.0)
    sinz2 = mul(sinf(mul(PI, add(mul(t, float(jumps), 2.0), 1.0))), amp, 1.0)
    for (i, j) in g.tiles():
        q = g.original((i, j))
        for c in q:
            c[2] = add(c[2], sinz if (i + j) % 2 == 0 else sinz2)
        g.cur[(i, j)] = q
    return g.dump()


def split(rows, cols, t):
    g = TiledGrid(cols, rows)
    for (i, j) in g.tiles():
        q = g.original((i, j))
        if rows > 1 or cols == 1:
            direction = -1.0 if j % 2 == 0 else 1.0
            for c in q:
                c[0] = add(c[0], mul(direction, WIN_W, t))
        else:
            direction = -1.0 if i % 2 == 0 else 1.0
            for c in q:
                c[1] = add(c[1], mul(direction, WIN_H, t))
        g.cur[(i, j)] = q
    return g.dump()


T3, T4, T5, T6 = f(0.3), f(0.4), f(0.5), f(0.6)

CASES = [
    ('Waves3D', waves3d(2, f(12.5), T3)),
    ('FlipX3D t=0.3', flip(T3, 'x')),
    ('FlipX3D t=1', flip(1.0, 'x')),
    ('FlipY3D t=0.3', flip(T3, 'y')),
    ('FlipY3D t=1', flip(1.0, 'y')),
    ('Lens3D', lens(150.0, 90.0, 120.0, f(0.7), False)),
    ('Lens3D concave', lens(150.0, 90.0, 120.0, f(1.5), True)),
    ('Ripple3D', ripple(150.0, 90.0, 160.0, 3, 20.0, T4)),
    ('Shaky3D', shaky3d(5, True, 11)),
    ('Liquid', liquid(2, 15.0, T3)),
    ('Waves both', waves(2, 10.0, True, True, T3)),
    ('Waves vertical', waves(2, 10.0, False, True, T3)),
    ('Twirl', twirl(150.0, 90.0, 1, 2.0, T3)),
    ('PageTurn3D t=0.6', page_turn(T6)),
    ('PageTurn3D t=0', page_turn(0.0)),
    ('ShakyTiles3D', shaky_tiles(4, True, 11)),
    ('ShatteredTiles3D', shaky_tiles(4, False, 11)),
    ('ShuffleTiles', shuffle_tiles(7, T5)),
    ('FadeOutTRTiles', fade_out('TR', T5)),
    ('FadeOutBLTiles', fade_out('BL', T5)),
    ('FadeOutUpTiles', fade_out('Up', T5)),
    ('FadeOutDownTiles', fade_out('Down', T5)),
    ('TurnOffTiles', turn_off(7, T5)),
    ('WavesTiles3D', waves_tiles(2, 12.0, T3)),
    ('JumpTiles3D', jump_tiles(2, 12.0, T3)),
    ('SplitRows', split(2, 1, T3)),
    ('SplitCols', split(1, 3, T3)),
]


def lit(v):
    if v == 0:
        return '-0.0f' if math.copysign(1, v) < 0 else '0.0f'
    return float.hex(v) + 'f'


print('// Generated by tools/make_grid_golden.py: the float32 reference of every')
print('// grid and tile effect on a window of 310 x 190 pixels. Do not edit.')
print('#pragma once')
print('')
print('#include <vector>')
print('')
print('struct GridGolden {')
print('    const char* name;')
print('    std::vector<float> values;')
print('};')
print('')
print('inline const GridGolden kGridGolden[] = {')
for name, values in CASES:
    print('    {"%s",' % name)
    print('     {' + ', '.join(lit(v) for v in values) + '}},')
print('};')
