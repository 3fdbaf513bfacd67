#!/usr/bin/env python3
"""Writes the particle property-list fixtures with Python's plistlib, an
independent producer of the format, into tests/fixtures/particle_nodes/, the
script tests' copies into tests/script/cc/res/particles/ and the seed corpus
of the particle reader into fuzz/corpus/particle/.

- Images written here byte by byte: a 2 x 2 RGBA PNG (one opaque red, one
  half-transparent green, one clear, one opaque white pixel) and the same
  pixels as a TIFF whose alpha is associated (already premultiplied: the
  green pixel is stored as 0, 64, 0, 128), so a reader that multiplies again
  shows 32 instead of 64.
- gravity.plist: a gravity-mode effect naming "spot.png" beside it.
- embedded_{png,tiff}_{gzip,zlib}.plist: the texture embedded as Base64 text
  of a gzip or zlib stream, under a file name that does not exist.
- radius.plist, empty.plist (no keys at all), mode2.plist (emitterType 2).
- The failures: corrupt Base64, a truncated gzip stream, data that is no
  image, maxParticles 0, 1001 (above the tests' cap of 1000) and -1.
- fx/: the directory rule (texture names fire.png, fx/fire.png, img/fire.png
  for a list opened as fx/rule_*.plist, all three loading fx/fire.png, and
  img/fire.png for rule_root.plist, which loads fire.png; fx/fire.png is
  green, fire.png red and img/fire.png blue, so the file that loaded shows).

Run from the source root; the outputs are committed.
"""
import base64
import gzip
import os
import plistlib
import struct
import zlib

FIXTURES = os.path.join("tests", "fixtures", "particle_nodes")
SCRIPT_RES = os.path.join("tests", "script", "cc", "res", "particles")
CORPUS = os.path.join("fuzz", "corpus", "particle")

# Straight-alpha RGBA pixels, top row first.
PIXELS = [(255, 0, 0, 255), (0, 128, 0, 128), (0, 0, 0, 0), (255, 255, 255, 255)]


def write(directory, name, data):
    path = os.path.join(directory, name)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def png(width, height, pixels):
    rows = bytearray()
    for y in range(height):
        rows.append(0)
        for x in range(width):
            rows += bytes(pixels[y * width + x])
    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(rows))) + chunk(
        b"IEND", b"")


def tiff_associated(width, height, pixels):
    """Uncompressed little-endian RGBA TIFF with ExtraSamples = 1 (associated)."""
    data = bytearray()
    for (r, g, b, a) in pixels:
        data += bytes((r * a // 255, g * a // 255, b * a // 255, a))
    entries = []

    def entry(tag, kind, count, value):
        entries.append((tag, kind, count, value))

    header_size = 8
    bits_offset = header_size + len(data)
    entry(256, 3, 1, width)            # ImageWidth
    entry(257, 3, 1, height)           # ImageLength
    entry(258, 3, 4, bits_offset)      # BitsPerSample -> 8,8,8,8 stored below
    entry(259, 3, 1, 1)                # Compression: none
    entry(262, 3, 1, 2)                # Photometric: RGB
    entry(273, 4, 1, header_size)      # StripOffsets
    entry(277, 3, 1, 4)                # SamplesPerPixel
    entry(278, 3, 1, height)           # RowsPerStrip
    entry(279, 4, 1, len(data))        # StripByteCounts
    entry(284, 3, 1, 1)                # PlanarConfiguration: contiguous
    entry(338, 3, 1, 1)                # ExtraSamples: associated alpha
    bits = struct.pack("<4H", 8, 8, 8, 8)
    ifd_offset = bits_offset + len(bits)
    out = bytearray(b"II*\x00" + struct.pack("<I", ifd_offset))
    out += data + bits
    out += struct.pack("<H", len(entries))
    for tag, kind, count, value in entries:
        if kind == 3 and count == 1:
            out += struct.pack("<HHIHH", tag, kind, count, value, 0)
        else:
            out += struct.pack("<HHII", tag, kind, count, value)
    out += struct.pack("<I", 0)
    return bytes(out)


def gravity(**extra):
    d = {
        "maxParticles": 12,
        "angle": 90.0,
        "angleVariance": 10.0,
        "duration": -1.0,
        "blendFuncSource": 770,
        "blendFuncDestination": 1,
        "startColorRed": 1.0, "startColorGreen": 0.5, "startColorBlue": 0.25, "startColorAlpha": 1.0,
        "startColorVarianceRed": 0.0, "startColorVarianceGreen": 0.0, "startColorVarianceBlue": 0.0,
        "startColorVarianceAlpha": 0.0,
        "finishColorRed": 0.0, "finishColorGreen": 0.0, "finishColorBlue": 0.0, "finishColorAlpha": 0.5,
        "finishColorVarianceRed": 0.0, "finishColorVarianceGreen": 0.0, "finishColorVarianceBlue": 0.0,
        "finishColorVarianceAlpha": 0.0,
        "startParticleSize": 8.0, "startParticleSizeVariance": 2.0,
        "finishParticleSize": -1.0, "finishParticleSizeVariance": 0.0,
        "sourcePositionx": 32.0, "sourcePositiony": 16.0,
        "sourcePositionVariancex": 4.0, "sourcePositionVariancey": 2.0,
        "rotationStart": 0.0, "rotationStartVariance": 0.0, "rotationEnd": 0.0, "rotationEndVariance": 0.0,
        "emitterType": 0,
        "gravityx": 0.0, "gravityy": -10.0,
        "speed": 20.0, "speedVariance": 5.0,
        "radialAcceleration": 1.0, "radialAccelVariance": 0.0,
        "tangentialAcceleration": 2.0, "tangentialAccelVariance": 0.0,
        "rotationIsDir": True,
        "particleLifespan": 2.0, "particleLifespanVariance": 0.5,
        "textureFileName": "spot.png",
    }
    d.update(extra)
    return plistlib.dumps(d)


def radius():
    d = plistlib.loads(gravity())
    for key in ["gravityx", "gravityy", "speed", "speedVariance", "radialAcceleration", "radialAccelVariance",
                "tangentialAcceleration", "tangentialAccelVariance", "rotationIsDir"]:
        del d[key]
    d.update({"emitterType": 1, "maxRadius": 40.0, "maxRadiusVariance": 3.0, "minRadius": 5.0,
              "minRadiusVariance": 9.0, "rotatePerSecond": 45.0, "rotatePerSecondVariance": 4.0})
    return plistlib.dumps(d)


def embedded(image, compress, name="missing_embedded.png"):
    return gravity(textureFileName=name, textureImageData=base64.b64encode(compress(image)).decode())


def main():
    spot = png(2, 2, PIXELS)
    tiff = tiff_associated(2, 2, PIXELS)
    gz = lambda b: gzip.compress(b, mtime=0)
    zl = zlib.compress
    files = {
        "spot.png": spot,
        "gravity.plist": gravity(),
        "radius.plist": radius(),
        "empty.plist": plistlib.dumps({}),
        "mode2.plist": gravity(emitterType=2),
        "embedded_png_gzip.plist": embedded(spot, gz, "embedded_png_gzip.png"),
        "embedded_png_zlib.plist": embedded(spot, zl, "embedded_png_zlib.png"),
        "embedded_tiff_gzip.plist": embedded(tiff, gz, "embedded_tiff_gzip.tiff"),
        "embedded_tiff_zlib.plist": embedded(tiff, zl, "embedded_tiff_zlib.tiff"),
        "embedded_unnamed.plist": embedded(spot, zl, ""),
        "bad_base64.plist": gravity(textureFileName="", textureImageData="!!!!"),
        "truncated_gzip.plist": gravity(textureFileName="", textureImageData=base64.b64encode(
            gz(spot)[:30]).decode()),
        "not_an_image.plist": gravity(textureFileName="", textureImageData=base64.b64encode(
            zl(b"this is no image at all")).decode()),
        "missing_texture.plist": gravity(textureFileName="nowhere.png"),
        "count_zero.plist": gravity(maxParticles=0),
        "count_above_cap.plist": gravity(maxParticles=1001),
        "count_negative.plist": gravity(maxParticles=-1),
        "fx/rule_plain.plist": gravity(textureFileName="fire.png"),
        "fx/rule_same_dir.plist": gravity(textureFileName="fx/fire.png"),
        "fx/rule_other_dir.plist": gravity(textureFileName="img/fire.png"),
        "fx/fire.png": png(1, 1, [(0, 255, 0, 255)]),
        "fire.png": png(1, 1, [(255, 0, 0, 255)]),
        "img/fire.png": png(1, 1, [(0, 0, 255, 255)]),
        "rule_root.plist": gravity(textureFileName="img/fire.png"),
    }
    for name, data in files.items():
        write(FIXTURES, name, data)
    for name in ["spot.png", "gravity.plist", "empty.plist", "count_negative.plist", "count_above_cap.plist"]:
        write(SCRIPT_RES, name, files[name])
    for name in ["gravity.plist", "radius.plist", "empty.plist", "mode2.plist", "embedded_png_zlib.plist",
                 "embedded_tiff_gzip.plist", "bad_base64.plist", "truncated_gzip.plist", "not_an_image.plist",
                 "count_negative.plist"]:
        write(CORPUS, name, files[name])
    write(CORPUS, "binary.bplist", plistlib.dumps(plistlib.loads(files["embedded_png_gzip.plist"]),
                                                  fmt=plistlib.FMT_BINARY))


if __name__ == "__main__":
    main()
