#!/usr/bin/env python3
"""Independent single-precision reference for the ease curves.

Every arithmetic step is rounded to float32 (exact for + - * / of float
operands computed in double); pow, sin and cos are computed in double and
rounded once, which is within an ulp of the C library's float functions.
Prints the C++ table rows used by tests/unit/actions/CCActionEaseTest.cpp:
    python3 tools/make_ease_golden.py
"""
import math
import struct


def f(x):
    return struct.unpack('f', struct.pack('f', x))[0]


PI = f(3.1415927)
HALF_PI = f(1.5707964)


def powf(a, b):
    return f(math.pow(a, b))


def sinf(a):
    return f(math.sin(a))


def cosf(a):
    return f(math.cos(a))


def mul(*xs):
    r = xs[0]
    for x in xs[1:]:
        r = f(r * x)
    return r


def bounce(t):
    if t < 1 / 2.75:
        return mul(7.5625, t, t)
    if t < 2 / 2.75:
        t = f(t - f(1.5 / 2.75))
        return f(mul(7.5625, t, t) + 0.75)
    if t < 2.5 / 2.75:
        t = f(t - f(2.25 / 2.75))
        return f(mul(7.5625, t, t) + 0.9375)
    t = f(t - f(2.625 / 2.75))
    return f(mul(7.5625, t, t) + 0.984375)


def elastic_in(t, p=f(0.3)):
    if t in (0, 1):
        return t
    s = f(p / 4)
    u = f(t - 1)
    return f(-powf(2, f(10 * u)) * sinf(f(mul(f(u - s), PI, 2) / p)))


def elastic_out(t, p=f(0.3)):
    if t in (0, 1):
        return t
    s = f(p / 4)
    return f(mul(powf(2, f(-10 * t)), sinf(f(mul(f(t - s), PI, 2) / p))) + 1)


def elastic_inout(t, p=f(0.3)):
    if t in (0, 1):
        return t
    s = f(p / 4)
    u = f(f(t * 2) - 1)
    if u < 0:
        return mul(f(-0.5 * powf(2, f(10 * u))), sinf(f(mul(f(u - s), PI, 2) / p)))
    return f(mul(powf(2, f(-10 * u)), sinf(f(mul(f(u - s), PI, 2) / p)), 0.5) + 1)


S = f(1.70158)
S2 = f(S * f(1.525))


def back_in(t):
    return mul(t, t, f(mul(f(S + 1), t) - S))


def back_out(t):
    u = f(t - 1)
    return f(mul(u, u, f(mul(f(S + 1), u) + S)) + 1)


def back_inout(t):
    u = f(t * 2)
    if u < 1:
        return f(mul(u, u, f(mul(f(S2 + 1), u) - S2)) / 2)
    u = f(u - 2)
    return f(f(mul(u, u, f(mul(f(S2 + 1), u) + S2)) / 2) + 1)


def rate_inout(t, r):
    u = f(t * 2)
    if u < 1:
        return mul(0.5, powf(u, r))
    return f(1 - mul(0.5, powf(f(2 - u), r)))


def expo_inout(t):
    u = f(t / 0.5)
    if u < 1:
        return mul(0.5, powf(2, f(10 * f(u - 1))))
    return mul(0.5, f(-powf(2, f(-10 * f(u - 1))) + 2))


CURVES = [
    ('EaseIn r2', lambda t: powf(t, 2)),
    ('EaseOut r2', lambda t: powf(t, f(1 / 2))),
    ('EaseInOut r3', lambda t: rate_inout(t, 3)),
    ('ExponentialIn', lambda t: 0 if t == 0 else f(powf(2, f(10 * f(t - 1))) - f(0.001))),
    ('ExponentialOut', lambda t: 1 if t == 1 else f(-powf(2, f(-10 * t)) + 1)),
    ('ExponentialInOut', expo_inout),
    ('SineIn', lambda t: f(-cosf(f(t * HALF_PI)) + 1)),
    ('SineOut', lambda t: sinf(f(t * HALF_PI))),
    ('SineInOut', lambda t: mul(-0.5, f(cosf(f(PI * t)) - 1))),
    ('ElasticIn', elastic_in),
    ('ElasticOut', elastic_out),
    ('ElasticInOut', elastic_inout),
    ('BounceIn', lambda t: f(1 - bounce(f(1 - t)))),
    ('BounceOut', bounce),
    ('BounceInOut', lambda t: mul(f(1 - bounce(f(1 - f(t * 2)))), 0.5) if t < 0.5
     else f(mul(bounce(f(f(t * 2) - 1)), 0.5) + 0.5)),
    ('BackIn', back_in),
    ('BackOut', back_out),
    ('BackInOut', back_inout),
]

TIMES = [f(x) for x in (0, 0.1, 0.25, 0.5, 0.7, 0.9, 1)]

for name, curve in CURVES:
    def lit(v):
        text = '%.9g' % v
        return text + ('f' if ('.' in text or 'e' in text) else '.0f')
    vals = ', '.join(lit(curve(t)) for t in TIMES)
    print('        {"%s", {%s}},' % (name, vals))
