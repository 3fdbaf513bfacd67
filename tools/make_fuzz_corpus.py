#!/usr/bin/env python3
"""Writes the small seed corpora of the fuzz targets into fuzz/corpus/<target>/.
Images come from ImageMagick's convert (PNG, JPEG, TIFF, WebP, TGA of a few
pixels), property lists from plistlib, gzip and CCZ files from zlib. Run from
the source root; the outputs are committed."""
import gzip
import os
import plistlib
import struct
import subprocess
import zlib

root = os.path.join("fuzz", "corpus")


def out(target, name, data):
    d = os.path.join(root, target)
    os.makedirs(d, exist_ok=True)
    with open(os.path.join(d, name), "wb") as f:
        f.write(data)


def convert(args, fmt):
    # No time stamps, so a rerun writes the same bytes.
    fixed = ["-define", "png:exclude-chunks=date,time", "+set", "date:create", "+set", "date:modify"]
    return subprocess.run(["convert", *args, *fixed, fmt + ":-"], check=True, stdout=subprocess.PIPE).stdout


# Images: each format in a couple of pixel kinds.
gradient = ["-size", "4x3", "gradient:red-blue"]
alpha = ["-size", "3x2", "xc:rgba(10,200,30,0.5)"]
grey = ["-size", "5x1", "gradient:", "-colorspace", "Gray"]
out("image", "rgb.png", convert(gradient, "png"))
out("image", "rgba.png", convert(alpha, "png32"))
out("image", "grey.png", convert(grey, "png8"))
out("image", "palette.png", convert(gradient + ["-colors", "4"], "png8"))
out("image", "interlaced.png", convert(gradient + ["-interlace", "PNG"], "png"))
out("image", "rgb.jpg", convert(gradient + ["-quality", "90"], "jpeg"))
out("image", "progressive.jpg", convert(gradient + ["-interlace", "JPEG"], "jpeg"))
out("image", "rgb.tiff", convert(gradient + ["-compress", "None"], "tiff"))
out("image", "rgba.tiff", convert(alpha + ["-compress", "LZW"], "tiff"))
out("image", "lossless.webp", convert(alpha + ["-define", "webp:lossless=true"], "webp"))
out("image", "lossy.webp", convert(gradient, "webp"))
out("image", "rgb.tga", convert(gradient, "tga"))
out("image", "rle.tga", convert(gradient + ["-compress", "RLE"], "tga"))

# Property lists and XML for the SAX walk.
out("plist", "dict.plist", plistlib.dumps({
    "a": 1, "b": 2.5, "c": True, "d": "text <&>", "e": [1, "x", {"f": False}],
    "frames": {"x.png": {"frame": "{{0,0},{8,8}}"}},
}, fmt=plistlib.FMT_XML))
out("plist", "dict.bplist", plistlib.dumps({
    "a": 1, "b": 2.5, "c": True, "d": "t\u00e9xt", "e": [1, "x", {"f": False}], "g": 2 ** 40,
}, fmt=plistlib.FMT_BINARY))
out("plist", "array.bplist", plistlib.dumps(["one", 2, [3.0], {}, "\u4e2d"], fmt=plistlib.FMT_BINARY))
out("plist", "array.plist", plistlib.dumps(["one", 2, [3.0], {}], fmt=plistlib.FMT_XML))
out("plist", "map.tmx", b'<?xml version="1.0"?><map version="1.0" width="2" height="2">'
    b'<tileset firstgid="1" name="t"><image source="t.png"/></tileset>'
    b'<layer name="l" width="2" height="2"><data encoding="base64">AQAAAAEAAAA=</data></layer></map>')


# CCZ (plain) and gzip; the first byte of a corpus file picks the reader.
def ccz(payload, version=0):
    stream = zlib.compress(payload)
    return b"CCZ!" + struct.pack(">HHII", 0, version, 0, len(payload)) + stream


out("ccz", "plain.ccz", b"c" + ccz(b"pixels " * 40))
out("ccz", "plain_v2.ccz", b"c" + ccz(bytes(range(256)), 2))
out("ccz", "encrypted_header.ccz", b"c" + b"CCZp" + struct.pack(">HHII", 0, 0, 0, 4) + b"\x00" * 16)
out("ccz", "small.gz", b"g" + gzip.compress(b"gzip data " * 30, mtime=0))
out("ccz", "zlib.bin", b"m" + zlib.compress(b"in memory " * 20))
