#!/usr/bin/env python3
"""Writes the tile-map fixtures into tests/fixtures/tilemap_parallax_nodes/,
the script tests' copies and the TMX seed corpus into fuzz/corpus/tmx/.

- Tileset images (PNG, written with zlib): 8 x 8 tiles whose every pixel has
  its own colour, so any wrong flip, turn or tile shows; the same tiles with
  a margin and spacing; a 200-pixel-wide image of 32 x 32 tiles.
- TMX maps: the reader's edge-case map in plain, gzip and zlib base64 (one
  TSX tileset, one inline tileset, objects, polygons, properties), a layer
  whose data is 8 bytes too long, the flip and margin maps that the render
  test compares with the map tool's own renderer, and a 200 x 200 layer.
- A project laid out as the map editor keeps one (tiled/): maps/ with a
  map whose TSX tileset lies in tilesets/ beside its image, the map's
  property of two lines as element text, the same layer Zstandard
  compressed, and a layer holding GIDs past the tileset.
- TGA maps of 2 x 2 cells written by ImageMagick (top-down, bottom-up and
  run-length), an 8-bit grey one and a 16-bit one (written here).
- tests/script/cc/res/tmx/: copies of what the script tests read.
- fuzz/corpus/tmx/: the documents above and a negative corpus (short data,
  compressed data of the wrong length, bad Base64 or zlib, CSV, a tile before
  its tileset, an object before its group, an empty property name, a tileset
  narrower than one tile, a huge layer, properties given as text).

Run from the source root; the outputs are committed.
"""
import base64
import gzip
import os
import struct
import subprocess
import zlib

FIXTURES = os.path.join("tests", "fixtures", "tilemap_parallax_nodes")
CORPUS = os.path.join("fuzz", "corpus", "tmx")


def write(directory, name, data):
    os.makedirs(directory, exist_ok=True)
    if isinstance(data, str):
        data = data.encode()
    with open(os.path.join(directory, name), "wb") as f:
        f.write(data)


def png(width, height, pixel):
    """An RGBA PNG; pixel(x, y) gives (r, g, b, a) with y from the top."""
    rows = b""
    for y in range(height):
        rows += b"\x00" + b"".join(bytes(pixel(x, y)) for x in range(width))

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b"")


def tile_pixel(tile, x, y):
    """Every pixel of every 8 x 8 tile differs from the others of its tile."""
    return ((tile * 53 + x * 29 + 40) % 256, (y * 31 + tile * 17 + 20) % 256, (x * 7 + y * 13 + tile * 71) % 256, 255)


def tileset_png(columns, rows, size, margin, spacing, pixel):
    width = 2 * margin + columns * size + (columns - 1) * spacing
    height = 2 * margin + rows * size + (rows - 1) * spacing

    def at(x, y):
        for row in range(rows):
            for column in range(columns):
                left = margin + column * (size + spacing)
                top = margin + row * (size + spacing)
                if left <= x < left + size and top <= y < top + size:
                    return pixel(row * columns + column, x - left, y - top)
        return (255, 0, 255, 255)

    return png(width, height, at)


def zstd_frame(raw):
    """A Zstandard frame of one raw block, as the editor writes a small
    layer: magic, a single-segment header with the one-byte content size,
    the last block's header and the bytes."""
    assert len(raw) < 256
    return struct.pack("<I", 0xFD2FB528) + bytes([0x20, len(raw)]) + (len(raw) << 3 | 1).to_bytes(3, "little") + raw


def gid_data(gids, encoding):
    raw = b"".join(struct.pack("<I", g) for g in gids)
    if encoding == "gzip":
        raw = gzip.compress(raw, mtime=0)
    elif encoding == "zlib":
        raw = zlib.compress(raw)
    elif encoding == "zstd":
        raw = zstd_frame(raw)
    return raw


def data_element(gids, compression, extra=b""):
    raw = gid_data(gids, compression) + extra
    attribute = f' compression="{compression}"' if compression else ""
    text = base64.b64encode(raw).decode()
    # Line breaks and indentation around the text, as the map tool writes it.
    return f'<data encoding="base64"{attribute}>\n   {text}\n  </data>'


H, V, D = 0x80000000, 0x40000000, 0x20000000

# --- Tileset images -------------------------------------------------------------------

write(FIXTURES, "tiles8.png", tileset_png(4, 2, 8, 0, 0, tile_pixel))
write(FIXTURES, "tiles8_ms.png", tileset_png(4, 2, 8, 2, 1, tile_pixel))


def wide_pixel(tile, x, y):
    return ((tile * 40) % 256, (x * 8) % 256, (y * 8) % 256, 255)


# 5 columns of 32 x 32 tiles with margin 2 and spacing 2 in 200 pixels (5.82).
write(FIXTURES, "wide.png", png(200, 70, lambda x, y: wide_pixel(((y - 2) // 34) * 5 + (x - 2) // 34, x, y)))

# --- The reader's edge-case map -------------------------------------------------------

# Layer "ground" (inline tileset "wide", GIDs 1..10 and a flipped one),
# layer "hidden" (invisible), layer "decor" (TSX tileset from GID 33).
ground = [0] * 100
for i in range(10):
    ground[i * 11] = 1 + i
ground[5] = 8 | H
decor = [0] * 100
decor[0] = 33
decor[99] = 34 | V
hidden = [2] * 100

tsx = """<?xml version="1.0" encoding="UTF-8"?>
<tileset name="tiles" firstgid="1" tilewidth="8" tileheight="8">
 <image source="tiles8.png" width="32" height="16"/>
 <tile id="0">
  <properties>
   <property name="kind" value="tsx-first"/>
  </properties>
 </tile>
</tileset>
"""
write(FIXTURES, "tiles.tsx", tsx)


def edge_map(compression):
    return f"""<?xml version="1.0" encoding="UTF-8"?>
<map version="1.0" orientation="orthogonal" width="10" height="10" tilewidth="32" tileheight="32">
 <properties>
  <property name="author" value="velmo"/>
  <property name="level" value="3"/>
 </properties>
 <tileset firstgid="1" name="wide" tilewidth="32" tileheight="32" spacing="2" margin="2">
  <image source="wide.png" width="200" height="70"/>
  <tile id="0">
   <properties>
    <property name="kind" value="inline-first"/>
   </properties>
  </tile>
 </tileset>
 <tileset firstgid="33" source="tiles.tsx"/>
 <layer name="ground" width="10" height="10" opacity="0.5" x="1" y="2">
  <properties>
   <property name="speed" value="1"/>
   <property name="speed" value="2"/>
  </properties>
  {data_element(ground, compression)}
 </layer>
 <layer name="hidden" width="10" height="10" visible="0">
  {data_element(hidden, compression)}
 </layer>
 <layer name="decor" width="10" height="10">
  {data_element(decor, compression)}
 </layer>
 <objectgroup name="plain">
  <properties>
   <property name="group" value="plain"/>
  </properties>
  <object name="door" x="12.7" y="32" width="16" height="16"/>
  <object name="door" type="second" x="1" y="1" width="2" height="2"/>
  <object type="nameless" x="3" y="3"/>
  <object name="poly" x="0" y="0">
   <polygon points="0,0 32,0 32,-32"/>
  </object>
  <object name="gap" x="0" y="0">
   <polygon points="1,2  3,4"/>
  </object>
  <object name="line" x="0" y="0">
   <polyline points="0,0 5,5"/>
  </object>
 </objectgroup>
 <objectgroup name="shifted" x="2" y="1">
  <object name="moved" x="5" y="7" width="0" height="0">
   <properties>
    <property name="name" value="renamed"/>
   </properties>
  </object>
 </objectgroup>
</map>
"""


for compression, name in (("", "edge.tmx"), ("gzip", "edge_gzip.tmx"), ("zlib", "edge_zlib.tmx")):
    write(FIXTURES, name, edge_map(compression))

# Plain data 8 bytes longer than its 4 x 3 layer: the first 12 GIDs count.
long_gids = list(range(1, 13))
write(FIXTURES, "long.tmx", f"""<?xml version="1.0"?>
<map version="1.0" orientation="orthogonal" width="4" height="3" tilewidth="8" tileheight="8">
 <tileset firstgid="1" name="t" tilewidth="8" tileheight="8"><image source="tiles8.png"/></tileset>
 <layer name="l" width="4" height="3">{data_element(long_gids, "", struct.pack("<II", 7, 7))}</layer>
</map>
""")

# --- Maps drawn by both renderers -------------------------------------------------------


def render_map(tileset, gids, width, height, compression="zlib"):
    return f"""<?xml version="1.0" encoding="UTF-8"?>
<map version="1.0" orientation="orthogonal" renderorder="right-down" width="{width}" height="{height}" tilewidth="8" tileheight="8">
 {tileset}
 <layer name="tiles" width="{width}" height="{height}">
  {data_element(gids, compression)}
 </layer>
</map>
"""


plain_set = '<tileset firstgid="1" name="t" tilewidth="8" tileheight="8"><image source="tiles8.png" width="32" height="16"/></tileset>'
ms_set = ('<tileset firstgid="1" name="ms" tilewidth="8" tileheight="8" spacing="1" margin="2">'
          '<image source="tiles8_ms.png" width="39" height="21"/></tileset>')
combinations = [0, H, V, D, H | V, H | D, V | D, H | V | D]
# Row 0: tile 2 under each of the eight flag combinations; row 1: tile 7 likewise;
# row 2: the eight tiles unflipped.
flip_gids = [2 | f for f in combinations] + [7 | f for f in combinations] + list(range(1, 9))
write(FIXTURES, "flips.tmx", render_map(plain_set, flip_gids, 8, 3))
write(FIXTURES, "margin.tmx", render_map(ms_set, [1, 2, 3, 4, 8 | H, 7 | V, 6 | D, 5, 0, 3, 0, 1], 4, 3, "gzip"))
big = [1 + (x * 3 + y * 5) % 8 for y in range(200) for x in range(200)]
write(FIXTURES, "big.tmx", render_map(plain_set, big, 200, 200))

# --- A Tiled project ------------------------------------------------------------------------
# The map editor's usual layout, written as it writes its files: maps in
# maps/, the shared tileset in tilesets/ (its image named relative to the
# TSX file), a map property whose value holds a line break (the element's
# text, no value attribute), the same map with its layer in Base64
# (Zstandard compressed), and one whose layer holds GIDs past its tileset.
TILED = os.path.join(FIXTURES, "tiled")
TILED_VERSION = 'version="1.8" tiledversion="1.8.2"'


def tiled_map(gids, width, height, compression="zlib", properties=""):
    return (f'<?xml version="1.0" encoding="UTF-8"?>\n'
            f'<map {TILED_VERSION} orientation="orthogonal" renderorder="right-down" width="{width}" '
            f'height="{height}" tilewidth="8" tileheight="8" infinite="0" nextlayerid="2" nextobjectid="1">\n'
            f'{properties}'
            f' <tileset firstgid="1" source="../tilesets/terrain.tsx"/>\n'
            f' <layer id="1" name="ground" width="{width}" height="{height}">\n'
            f'  {data_element(gids, compression)}\n'
            f' </layer>\n</map>\n')


write(os.path.join(TILED, "tilesets"), "terrain.png", tileset_png(4, 2, 8, 0, 0, tile_pixel))
write(os.path.join(TILED, "tilesets"), "terrain.tsx", f"""<?xml version="1.0" encoding="UTF-8"?>
<tileset {TILED_VERSION} name="terrain" tilewidth="8" tileheight="8" tilecount="8" columns="4">
 <image source="terrain.png" width="32" height="16"/>
</tileset>
""")
# 16 x 12 cells (128 x 96 pixels): every tile, a few flipped, a few empty.
level_gids = [0 if (x * 7 + y * 3) % 11 == 0 else 1 + (x + 2 * y) % 8 | (H if (x + y) % 5 == 0 else 0)
              for y in range(12) for x in range(16)]
level_properties = (' <properties>\n  <property name="many">first line\nsecond line</property>\n'
                    '  <property name="one" value="x"/>\n </properties>\n')
write(os.path.join(TILED, "maps"), "level1.tmx", tiled_map(level_gids, 16, 12, properties=level_properties))
write(os.path.join(TILED, "maps"), "level1_zstd.tmx", tiled_map(level_gids[:8], 4, 2, "zstd"))
# GIDs past the tileset's 8 tiles, the highest GID without flags among them.
write(os.path.join(TILED, "maps"), "beyond.tmx", tiled_map([1, 999, 2, 5000, 536870911, 3, 4, 0], 4, 2))

# --- TGA maps -------------------------------------------------------------------------------

# Cell (x, y) counts rows from the bottom of the picture: the bottom row holds
# red 1 and an empty cell with green and blue, the top row red 2 and 3.
ppm = b"P3\n2 2\n255\n2 0 0  3 0 0\n1 0 0  0 9 9\n"


def convert(args):
    return subprocess.run(["/usr/bin/convert", "ppm:-", *args], input=ppm, check=True, stdout=subprocess.PIPE).stdout


# ImageMagick stores its rows top first; with the top-left origin flag that
# is a top-down file. Without the flag the file is read bottom row first, so
# the rows are flipped before writing to keep the same picture.
write(FIXTURES, "map_topdown.tga", convert(["-orient", "TopLeft", "tga:-"]))
write(FIXTURES, "map_bottomup.tga", convert(["-flip", "tga:-"]))
write(FIXTURES, "map_rle.tga", convert(["-flip", "-compress", "RLE", "tga:-"]))
write(FIXTURES, "map_grey.tga", convert(["-colorspace", "Gray", "-type", "Grayscale", "tga:-"]))
# 16-bit true colour (no writer offers it): header, then 4 pixels of 2 bytes.
write(FIXTURES, "map_16bit.tga",
      struct.pack("<BBBHHBHHHHBB", 0, 0, 2, 0, 0, 0, 0, 0, 2, 2, 16, 0) + b"\x1f\x00" * 4)
# 2 x 1 cells, both empty although green and blue are not 0.
write(FIXTURES, "map_empty.tga", struct.pack("<BBBHHBHHHHBB", 0, 0, 2, 0, 0, 0, 0, 0, 2, 1, 24, 0) + bytes([7, 7, 0] * 2))
# 3 x 2 cells: red 5 in cell (0, 0) of a tile image 4 tiles wide.
write(FIXTURES, "map_red5.tga", struct.pack("<BBBHHBHHHHBB", 0, 0, 2, 0, 0, 0, 0, 0, 3, 2, 24, 0)
      + bytes([0, 0, 5, 0, 0, 0, 0, 0, 1, 0, 0, 2, 9, 9, 0, 0, 0, 3]))

# --- Script tests --------------------------------------------------------------------------

SCRIPT_RES = os.path.join("tests", "script", "cc", "res", "tmx")
for name in ("edge_zlib.tmx", "tiles.tsx", "tiles8.png", "wide.png", "map_bottomup.tga"):
    with open(os.path.join(FIXTURES, name), "rb") as f:
        write(SCRIPT_RES, name, f.read())

# --- Fuzz seeds -------------------------------------------------------------------------------

for name in ("edge.tmx", "edge_gzip.tmx", "edge_zlib.tmx", "long.tmx", "flips.tmx", "margin.tmx"):
    with open(os.path.join(FIXTURES, name), "rb") as f:
        write(CORPUS, name, f.read())
for name in ("level1.tmx", "level1_zstd.tmx", "beyond.tmx"):
    with open(os.path.join(TILED, "maps", name), "rb") as f:
        write(CORPUS, "tiled_" + name, f.read())


def negative(body, width=2, height=2, tileset=True):
    ts = '<tileset firstgid="1" name="t" tilewidth="8" tileheight="8"><image source="t.png"/></tileset>' if tileset else ""
    return (f'<?xml version="1.0"?><map version="1.0" orientation="orthogonal" width="{width}" height="{height}" '
            f'tilewidth="8" tileheight="8">{ts}{body}</map>')


def layer(data, width=2, height=2):
    return f'<layer name="l" width="{width}" height="{height}">{data}</layer>'


four = [1, 2, 3, 4]
seeds = {
    "short_plain.tmx": negative(layer(data_element(four[:3], ""))),
    "short_zlib.tmx": negative(layer(data_element(four[:3], "zlib"))),
    "long_zlib.tmx": negative(layer(data_element(four + [5], "zlib"))),
    "bad_base64.tmx": negative(layer('<data encoding="base64">A=</data>')),
    "bad_zlib.tmx": negative(layer('<data encoding="base64" compression="zlib">'
                                   + base64.b64encode(b"not a zlib stream at all").decode() + "</data>")),
    "truncated_gzip.tmx": negative(layer('<data encoding="base64" compression="gzip">'
                                         + base64.b64encode(gid_data(four, "gzip")[:12]).decode() + "</data>")),
    "unknown_compression.tmx": negative(layer('<data encoding="base64" compression="zstd">AAAA</data>')),
    "csv.tmx": negative(layer('<data encoding="csv">1,2,\n3,4</data>')),
    "xml_tiles.tmx": negative(layer('<data><tile gid="1"/><tile gid="2"/><tile gid="3"/><tile gid="4"/></data>')),
    "csv_after_base64.tmx": negative(layer(data_element(four, "")) + layer('<data encoding="csv">1,2,3,4</data>')),
    "tile_before_tileset.tmx": negative('<tile id="3"><properties><property name="a" value="b"/></properties></tile>'
                                        '<image source="x.png"/>' + layer(data_element(four, "")), tileset=False),
    "object_before_group.tmx": negative('<object name="o" x="1" y="2"/><polygon points="1,1"/>'
                                        + layer(data_element(four, ""))),
    "data_before_layer.tmx": negative(data_element(four, "") + layer(data_element(four, ""))),
    "empty_property_name.tmx": negative('<properties><property name="" value="v"/><property value="w"/>'
                                        '</properties>' + layer(data_element(four, ""))),
    "orphan_property.tmx": '<?xml version="1.0"?><property name="lost" value="x"/>',
    "zero_columns.tmx": negative(layer(data_element(four, "")), tileset=False).replace(
        "</map>", "") + '<tileset firstgid="1" name="narrow" tilewidth="0" tileheight="8" spacing="0">'
                        '<image source="t.png"/></tileset></map>',
    "huge_layer.tmx": negative(layer('<data encoding="base64" compression="zlib">eJwDAAAAAAE=</data>',
                                     1000000, 1000000)),
    "negative_layer.tmx": negative(layer(data_element(four, ""), -2, -2)),
    "fractional_layer.tmx": negative(layer(data_element(list(range(1, 7)), ""), 2.5, 2.5)),
    "self_tsx.tmx": negative('<tileset firstgid="1" source="self_tsx.tmx"/>' + layer(data_element(four, ""))),
    "no_tileset.tmx": negative(layer(data_element([0, 0, 0, 0], "")), tileset=False),
    "opacity_nan.tmx": negative('<layer name="l" width="2" height="2" opacity="nan">'
                                + data_element(four, "") + '</layer>'),
    "malformed.tmx": negative(layer(data_element(four, ""))).replace("</map>", "<layer"),
    # Properties as text: a value with line breaks and entities on each
    # parent, one with both a value attribute and text, one cut by an
    # element, and a class of properties, whose inner ones hold values.
    "property_texts.tmx": negative('<properties><property name="m">a\n&amp;b</property>'
                                   '<property name="v" value="attr">text</property>'
                                   '<property name="cut">be<x/>fore</property>'
                                   '<property name="c" type="class"><properties><property name="i" value="1"/>'
                                   '</properties></property></properties>'
                                   '<layer name="l" width="2" height="2"><properties><property name="lp">x\ny'
                                   '</property></properties>' + data_element(four, "") + '</layer>'
                                   '<objectgroup name="g"><object name="o"><properties><property name="op">1\n2'
                                   '</property></properties></object></objectgroup>'),
}
for name, text in seeds.items():
    write(CORPUS, name, text)
