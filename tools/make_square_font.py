#!/usr/bin/env python3
"""Writes a TrueType font that draws every character it has as a solid
square one em wide: printable ASCII, the CJK symbols and punctuation, the
unified ideographs and the full-width forms. A font of the kind a desktop
holds beside its CJK text, which the tests' fonts must never reach: any
text it drew would show as blocks. Needs fontTools (Debian's
python3-fonttools).

    python3 tools/make_square_font.py OUT.ttf [FAMILY]
"""
import sys

from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen

UNITS = 1000
RANGES = [(0x21, 0x7E), (0x3001, 0x303F), (0x4E00, 0x9FFF), (0xFF01, 0xFF5E)]


def square():
    pen = TTGlyphPen(None)
    pen.moveTo((80, -80))
    pen.lineTo((80, 800))
    pen.lineTo((920, 800))
    pen.lineTo((920, -80))
    pen.closePath()
    return pen.glyph()


def write(path, family="Velmo Squares"):
    builder = FontBuilder(UNITS, isTTF=True)
    names = [".notdef", "space", "square"]
    builder.setupGlyphOrder(names)
    cmap = {0x20: "space", 0x3000: "space"}
    for first, last in RANGES:
        for code in range(first, last + 1):
            cmap.setdefault(code, "square")
    builder.setupCharacterMap(cmap)
    builder.setupGlyf({".notdef": TTGlyphPen(None).glyph(), "space": TTGlyphPen(None).glyph(), "square": square()})
    builder.setupHorizontalMetrics({name: (UNITS, 0 if name != "square" else 80) for name in names})
    builder.setupHorizontalHeader(ascent=880, descent=-120)
    builder.setupNameTable({"familyName": family, "styleName": "Regular"})
    builder.setupOS2(sTypoAscender=880, sTypoDescender=-120, usWinAscent=880, usWinDescent=120)
    builder.setupPost()
    builder.save(path)


if __name__ == "__main__":
    if len(sys.argv) not in (2, 3):
        sys.exit(__doc__.strip())
    write(*sys.argv[1:])
