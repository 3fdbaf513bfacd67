#!/usr/bin/env python3
"""Independent single-precision reference for the timeline's extra eases.

Writes tests/fixtures/Studio/action/ease_ex_golden.txt: one line per curve,
its name and the eased value at t = 0, 0.25, 0.5, 0.75 and 1. Every step is
rounded to float32 (exact for + - * / and sqrt of float operands computed in
double); pow is computed in double and rounded once; the circular ease-in
takes its root in double and rounds the result. The Bezier rows name their
control values. Run once after a deliberate change of a curve:
    python3 tools/make_ease_ex_golden.py
"""
import math
import os
import struct

TIMES = (0.0, 0.25, 0.5, 0.75, 1.0)


def f(x):
    return struct.unpack('f', struct.pack('f', x))[0]


def powf(a, b):
    return f(math.pow(f(a), b))


def add(a, b):
    return f(a + b)


def sub(a, b):
    return f(a - b)


def mul(a, b):
    return f(a * b)


def quad_in_out(t):
    u = mul(t, 2)
    if u < 1:
        return mul(mul(0.5, u), u)
    u = sub(u, 1)
    return mul(-0.5, sub(mul(u, sub(u, 2)), 1))


def quart_in_out(t):
    u = mul(t, 2)
    if u < 1:
        return mul(0.5, powf(u, 4))
    return sub(1, mul(0.5, powf(sub(u, 2), 4)))


def quint_in_out(t):
    u = mul(t, 2)
    if u < 1:
        return mul(0.5, powf(u, 5))
    return add(mul(0.5, powf(sub(u, 2), 5)), 1)


def cubic_in_out(t):
    u = mul(t, 2)
    if u < 1:
        return mul(0.5, powf(u, 3))
    return add(mul(0.5, powf(sub(u, 2), 3)), 1)


def circle_in_out(t):
    u = mul(t, 2)
    if u < 1:
        return mul(-0.5, sub(f(math.sqrt(sub(1, mul(u, u)))), 1))
    u = sub(u, 2)
    return mul(0.5, add(f(math.sqrt(sub(1, mul(u, u)))), 1))


def bezier(p0, p1, p2, p3):
    p0, p1, p2, p3 = f(p0), f(p1), f(p2), f(p3)

    def curve(t):
        u = sub(1, t)
        a = mul(powf(u, 3), p0)
        b = mul(mul(mul(3, t), powf(u, 2)), p1)
        c = mul(mul(mul(3, powf(t, 2)), u), p2)
        d = mul(powf(t, 3), p3)
        return add(add(add(a, b), c), d)

    return curve


CURVES = [
    ('QuadraticActionIn', lambda t: powf(t, 2)),
    ('QuadraticActionOut', lambda t: mul(-t, sub(t, 2))),
    ('QuadraticActionInOut', quad_in_out),
    ('QuarticActionIn', lambda t: powf(t, 4)),
    ('QuarticActionInOut', quart_in_out),
    ('QuinticActionIn', lambda t: powf(t, 5)),
    ('QuinticActionOut', lambda t: add(powf(sub(t, 1), 5), 1)),
    ('QuinticActionInOut', quint_in_out),
    ('CircleActionIn', lambda t: f(1 - math.sqrt(1.0 - mul(t, t)))),
    ('CircleActionOut', lambda t: f(math.sqrt(sub(1, mul(sub(t, 1), sub(t, 1)))))),
    ('CircleActionInOut', circle_in_out),
    ('CubicActionIn', lambda t: powf(t, 3)),
    ('CubicActionOut', lambda t: add(powf(sub(t, 1), 3), 1)),
    ('CubicActionInOut', cubic_in_out),
    ('Bezier 0 0 1 1', bezier(0, 0, 1, 1)),
    ('Bezier 1 1 0 0', bezier(1, 1, 0, 0)),
    ('Bezier 0 -0.5 1.5 1', bezier(0, -0.5, 1.5, 1)),
    ('Bezier 0.1 0.4 0.8 0.9', bezier(0.1, 0.4, 0.8, 0.9)),
    ('Bezier 0 0 0 0', bezier(0, 0, 0, 0)),
]


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    out = os.path.join(root, 'tests', 'fixtures', 'Studio', 'action', 'ease_ex_golden.txt')
    os.makedirs(os.path.dirname(out), exist_ok=True)
    with open(out, 'w', encoding='ascii') as fh:
        fh.write('# name | eased value at t = 0, 0.25, 0.5, 0.75, 1 (float32, written by tools/make_ease_ex_golden.py)\n')
        for name, curve in CURVES:
            values = ' '.join('%.9g' % curve(f(t)) for t in TIMES)
            fh.write('%s | %s\n' % (name, values))


if __name__ == '__main__':
    main()
