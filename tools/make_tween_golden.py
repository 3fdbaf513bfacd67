#!/usr/bin/env python3
"""Independent single-precision reference for the armature easing curves
(CCTweenFunction::tweenTo, kinds -1 to 31; 31 and any other unknown kind ease
as 3, sine in-out).

Each curve is written here as its formula reads, left to right: every
arithmetic step is rounded to float32 (exact for + - * / of float operands
computed in double); pow, sin and cos are computed in double and rounded once,
which is within an ulp of the C library's float functions; the circular curves
take their square root and the step after it in double, and the bounce
compares with double thresholds. pi, pi/2 and 2pi are float constants.
Prints the C++ table rows used by
tests/unit/Studio/Armature/CCTweenFunctionTest.cpp:
    python3 tools/make_tween_golden.py
"""
import math
import struct


def f(x):
    return struct.unpack('f', struct.pack('f', x))[0]


PI = f(math.pi)
HALF_PI = f(PI / 2)
TWO_PI = f(PI * 2)
TIMES = [f(x) for x in (0, 0.2, 0.5, 0.85, 1)]
# The parameter sets of the table (index 0: none).
PARAMS = [None, [f(x) for x in (0, 0.1, 0, 0.3, 0, 0.9, 0, 1.0)], [f(0.5)], [f(0)]]


def add(a, b):
    return f(a + b)


def sub(a, b):
    return f(a - b)


def mul(*xs):
    """Product of the operands, rounded after each step, left to right."""
    r = f(xs[0])
    for x in xs[1:]:
        r = f(r * f(x))
    return r


def div(a, b):
    return f(a / b)


def pw(a, n):
    """a to the integer power n as repeated float multiplication."""
    return mul(*([a] * n))


def pow2(e):
    return f(math.pow(2, e))


def sin(a):
    return f(math.sin(a))


def cos(a):
    return f(math.cos(a))


def b(x):
    """The bounce curve; its range tests use double thresholds."""
    k = f(7.5625)
    if x < 1 / 2.75:
        return mul(k, x, x)
    if x < 2 / 2.75:
        w = sub(x, f(1.5 / 2.75))
        return add(mul(k, w, w), f(0.75))
    if x < 2.5 / 2.75:
        w = sub(x, f(2.25 / 2.75))
        return add(mul(k, w, w), f(0.9375))
    w = sub(x, f(2.625 / 2.75))
    return add(mul(k, w, w), f(0.984375))


def elastic(kind, t, p):
    q = p[0] if p is not None else f(0.3)
    if t in (0, 1):
        return t
    if kind == 22:
        s = div(q, 4)
        return mul(pow2(f(10 * sub(t, 1))), sin(div(mul(sub(s, sub(t, 1)), TWO_PI), q)))
    if kind == 23:
        return add(mul(pow2(f(-10 * t)), sin(div(mul(sub(t, div(q, 4)), TWO_PI), q))), 1)
    if q == 0:
        q = f(0.45)
    s = div(q, 4)
    v = sub(f(2 * t), 1)
    angle = sin(div(mul(sub(v, s), TWO_PI), q))
    if v < 0:
        return mul(-0.5, pow2(f(10 * v)), angle)
    return add(mul(0.5, pow2(f(-10 * v)), angle), 1)


K = f(2.5949095)
K1 = add(K, 1)


def curve(kind, t, p):
    u = f(2 * t)
    if kind == -1:
        if p is None:
            return t
        s = sub(1, t)
        return add(add(add(mul(pw(s, 3), p[1]), mul(3, t, pw(s, 2), p[3])),
                       mul(3, pw(t, 2), s, p[5])), mul(pw(t, 3), p[7]))
    if kind == 0:
        return t
    if kind == 1:
        return sub(1, cos(mul(t, HALF_PI)))
    if kind == 2:
        return sin(mul(t, HALF_PI))
    if kind == 4:
        return pw(t, 2)
    if kind == 5:
        return mul(t, sub(2, t))
    if kind == 6:
        if u < 1:
            return mul(0.5, pw(u, 2))
        return mul(-0.5, sub(mul(sub(u, 1), sub(u, 3)), 1))
    if kind == 7:
        return pw(t, 3)
    if kind == 8:
        return add(pw(sub(t, 1), 3), 1)
    if kind == 9:
        return mul(0.5, pw(u, 3)) if u < 1 else mul(0.5, add(pw(sub(u, 2), 3), 2))
    if kind == 10:
        return pw(t, 4)
    if kind == 11:
        return sub(1, pw(sub(t, 1), 4))
    if kind == 12:
        return mul(0.5, pw(u, 4)) if u < 1 else mul(-0.5, sub(pw(sub(u, 2), 4), 2))
    if kind == 13:
        return pw(t, 5)
    if kind == 14:
        return add(pw(sub(t, 1), 5), 1)
    if kind == 15:
        return mul(0.5, pw(u, 5)) if u < 1 else mul(0.5, add(pw(sub(u, 2), 5), 2))
    if kind == 16:
        return 0.0 if t == 0 else sub(pow2(f(10 * sub(t, 1))), f(0.001))
    if kind == 17:
        return 1.0 if t == 1 else sub(1, pow2(f(-10 * t)))
    if kind == 18:
        if u < 1:
            return mul(0.5, pow2(f(10 * sub(u, 1))))
        return mul(0.5, sub(2, pow2(f(-10 * sub(u, 1)))))
    # The circular curves: the root and what follows it in double.
    if kind == 19:
        return f(1 - math.sqrt(sub(1, pw(t, 2))))
    if kind == 20:
        return f(math.sqrt(sub(1, pw(sub(t, 1), 2))))
    if kind == 21:
        if u < 1:
            return f(-0.5 * (math.sqrt(sub(1, pw(u, 2))) - 1))
        return f(0.5 * (math.sqrt(sub(1, pw(sub(u, 2), 2))) + 1))
    if kind in (22, 23, 24):
        return elastic(kind, t, p)
    if kind == 25:
        return mul(pw(t, 2), sub(mul(f(2.70158), t), f(1.70158)))
    if kind == 26:
        w = sub(t, 1)
        return add(mul(pw(w, 2), add(mul(f(2.70158), w), f(1.70158))), 1)
    if kind == 27:
        if u < 1:
            return mul(0.5, pw(u, 2), sub(mul(K1, u), K))
        w = sub(u, 2)
        return add(mul(0.5, pw(w, 2), add(mul(K1, w), K)), 1)
    if kind == 28:
        return sub(1, b(sub(1, t)))
    if kind == 29:
        return b(t)
    if kind == 30:
        if t < 0.5:
            return mul(0.5, sub(1, b(sub(1, mul(2, t)))))
        return add(mul(0.5, b(sub(mul(2, t), 1))), 0.5)
    # 3, sine in-out, and every kind outside the table.
    return mul(-0.5, sub(cos(mul(PI, t)), 1))


def lit(v):
    text = '%.9g' % v
    return text + ('f' if ('.' in text or 'e' in text) else '.0f')


ROWS = [(kind, 0) for kind in range(-1, 32)] + [(-1, 1), (22, 2), (23, 2), (24, 2), (24, 3)]

for kind, params in ROWS:
    vals = ', '.join(lit(curve(kind, t, PARAMS[params])) for t in TIMES)
    print('        {%d, %d, {%s}},' % (kind, params, vals))
