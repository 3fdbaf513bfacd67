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
import sys
import tempfile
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
# TIFF layouts of whole samples (read with the strip and tile reads): grey
# with alpha in partial tiles, in strips and associated, 16-bit grey in
# tiles, palette with alpha, RGBA in planes, min-is-white, a flipped one.
soft = ["-size", "20x18", "gradient:rgba(250,40,10,1)-rgba(10,40,250,0.1)", "-depth", "8"]
tiles16 = ["-define", "tiff:tile-geometry=16x16"]
out("image", "grey_alpha_tiles.tiff", convert(soft + ["-colorspace", "Gray"] + tiles16, "tiff"))
out("image", "grey_alpha_strips.tiff", convert(soft + ["-colorspace", "Gray", "-define", "tiff:rows-per-strip=5",
                                                       "-define", "tiff:alpha=associated"], "tiff"))
out("image", "grey16_tiles.tiff", convert(soft + ["-colorspace", "Gray", "-alpha", "off", "-depth", "16"] + tiles16,
                                          "tiff"))
out("image", "grey16_alpha_tiles.tiff", convert(soft + ["-colorspace", "Gray", "-depth", "16", "-compress", "Zip"] +
                                                tiles16, "tiff"))
out("image", "palette_alpha.tiff", convert(soft + ["-type", "PaletteAlpha"], "tiff"))
out("image", "rgba_planes.tiff", convert(soft + ["-interlace", "Plane", "-depth", "16"], "tiff"))
out("image", "min_is_white.tiff", convert(soft + ["-colorspace", "Gray", "-alpha", "off",
                                                  "-define", "quantum:polarity=min-is-white"], "tiff"))
out("image", "flipped.tiff", convert(soft + ["-orient", "BottomRight"] + tiles16, "tiff"))
out("image", "lossless.webp", convert(alpha + ["-define", "webp:lossless=true"], "webp"))
out("image", "lossy.webp", convert(gradient, "webp"))
out("image", "rgb.tga", convert(gradient, "tga"))
out("image", "rle.tga", convert(gradient + ["-compress", "RLE"], "tga"))

# Headers claiming 65500 x 65500 over a few pixels of data: each decoder must
# refuse them at the product's limit before its library sizes buffers by them.
def jpeg_with_size(data, width, height):
    for i in range(2, len(data) - 9):
        if data[i] == 0xFF and data[i + 1] in (0xC0, 0xC2):
            return data[:i + 5] + struct.pack(">HH", height, width) + data[i + 9:]
    raise ValueError("no frame header")


def png_with_size(data, width, height):
    ihdr = data[12:16] + struct.pack(">II", width, height) + data[24:29]
    return data[:12] + ihdr + struct.pack(">I", zlib.crc32(ihdr)) + data[33:]


def tiff_with_size(data, width, height):
    end = "<" if data[:2] == b"II" else ">"
    ifd = struct.unpack(end + "I", data[4:8])[0]
    out = bytearray(data)
    for e in range(struct.unpack(end + "H", data[ifd:ifd + 2])[0]):
        at = ifd + 2 + e * 12
        tag, kind = struct.unpack(end + "HH", data[at:at + 4])
        if tag in (256, 257):
            value = width if tag == 256 else height
            out[at + 8:at + 12] = struct.pack(end + ("HH" if kind == 3 else "I"), *((value, 0) if kind == 3 else (value,)))
    return bytes(out)


def webp_with_canvas(data, width, height):
    vp8x = b"VP8X" + struct.pack("<I", 10) + b"\0\0\0\0" + struct.pack("<I", width - 1)[:3] + \
        struct.pack("<I", height - 1)[:3]
    body = vp8x + data[12:]
    return b"RIFF" + struct.pack("<I", len(body) + 4) + b"WEBP" + body


out("image", "huge_progressive.jpg", jpeg_with_size(convert(gradient + ["-interlace", "JPEG"], "jpeg"), 65500, 65500))
out("image", "huge.png", png_with_size(convert(gradient, "png"), 65500, 65500))
out("image", "huge.tiff", tiff_with_size(convert(gradient + ["-compress", "None"], "tiff"), 65500, 65500))
out("image", "huge.webp", webp_with_canvas(convert(alpha + ["-define", "webp:lossless=true"], "webp"), 65500, 65500))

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
def binary_list(objects, ref_size, top):
    """A binary property list from raw object bytes, in order."""
    data, offsets = b"bplist00", []
    for o in objects:
        offsets.append(len(data))
        data += o
    table = len(data)
    size = 1 if table < 256 else 2
    data += b"".join(o.to_bytes(size, "big") for o in offsets)
    return data + bytes(6) + bytes([size, ref_size]) + struct.pack(">QQQ", len(objects), top, table)


# Shared references: five levels of arrays each holding the next 14 times.
levels = [b"\x5f\x10\xc8" + b"a" * 200] + [bytes([0xAE]) + bytes([i]) * 14 for i in range(5)]
out("plist", "shared_refs.bplist", binary_list(levels, 1, 5))

# Nesting at the readers' one bound of 99 arrays and dictionaries (read
# whole) and one level past it (refused whole), in both forms: under a plist
# element with a string at the bottom (96 read, 97 past the XML parser's
# depth), with an empty innermost array (97 read), a bare top array whose
# innermost is written empty (99 read, 100 past); and an array that holds
# itself, which nests without end.
def nested_xml(n, innermost=b"<array><string>x</string></array>"):
    return (b'<?xml version="1.0"?><plist version="1.0">' + b"<dict><key>k</key>" * (n - 1) + innermost +
            b"</dict>" * (n - 1) + b"</plist>")


def nested_bare_xml(n):
    return b'<?xml version="1.0"?>' + b"<array>" * (n - 1) + b"<array/>" + b"</array>" * (n - 1)


def nested_binary(n):
    objects = [b"\x51x"] + [bytes([0xA1, i]) for i in range(n)]
    return binary_list(objects, 1, n)


out("plist", "deep_96.plist", nested_xml(96))
out("plist", "deep_97.plist", nested_xml(97))
out("plist", "deep_97_empty.plist", nested_xml(97, b"<array></array>"))
out("plist", "deep_99_bare.plist", nested_bare_xml(99))
out("plist", "deep_100_bare.plist", nested_bare_xml(100))
out("plist", "deep_99.bplist", nested_binary(99))
out("plist", "deep_100.bplist", nested_binary(100))
out("plist", "cyclic.bplist", binary_list([b"\xA2\x00\x00"], 1, 0))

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

# Socket frames: runs of [4-byte length counting itself][gzip stream].
def frame(text):
    packed = gzip.compress(text, mtime=0)
    return struct.pack(">I", len(packed) + 4) + packed


out("socket_frame", "two.bin", frame(b"hello") + frame("caf\u00e9 \u6e38".encode()))
out("socket_frame", "empty_then_one.bin", struct.pack(">I", 0) + frame(b"{\"a\": 1}"))
out("socket_frame", "cut_gzip.bin", (lambda f: struct.pack(">I", len(f) - 8 + 4) + f[4:-8])(frame(b"cut " * 50)))
out("socket_frame", "trailing_bytes.bin", (lambda f: struct.pack(">I", len(f) + 4 - 4 + 3) + f[4:] + b"xyz")(frame(b"x")))
out("socket_frame", "too_long.bin", struct.pack(">I", 102401) + b"\x1f\x8b")
out("socket_frame", "bomb.bin", frame(b"\0" * (5 << 20)))

# Zip archives read through the file utilities (fixed times: same bytes).
def zip_bytes(entries):
    import io
    import zipfile
    buffer = io.BytesIO()
    with zipfile.ZipFile(buffer, "w") as z:
        for name, data, method in entries:
            info = zipfile.ZipInfo(name, date_time=(2020, 1, 1, 0, 0, 0))
            info.compress_type = method
            z.writestr(info, data)
    return buffer.getvalue()


import zipfile  # noqa: E402
out("zip", "stored.zip", zip_bytes([("a.txt", b"stored text", zipfile.ZIP_STORED)]))
out("zip", "deflated.zip", zip_bytes([("a.txt", b"deflated " * 40, zipfile.ZIP_DEFLATED),
                                      ("dir/b.bin", bytes(range(256)), zipfile.ZIP_DEFLATED)]))
out("zip", "slip.zip", zip_bytes([("../a.txt", b"outside", zipfile.ZIP_STORED)]))

# Update packages unpacked into a directory: ordinary layouts, every kind of
# entry the unpacker skips, and a checksum that does not match.
def package_bytes(entries):
    import io
    buffer = io.BytesIO()
    with zipfile.ZipFile(buffer, "w") as z:
        for name, data, mode in entries:
            info = zipfile.ZipInfo(name, date_time=(2020, 1, 1, 0, 0, 0))
            info.create_system = 3
            info.external_attr = mode << 16
            z.writestr(info, data)
    return buffer.getvalue()


out("update_package", "layout.zip", package_bytes([("a/", b"", 0o40700), ("a/b/", b"", 0o40700),
                                                   ("a/b/c.png", b"png", 0o100600), ("x/y.txt", b"y", 0o100600),
                                                   ("version.velmo", b"B\n", 0o100600)]))
out("update_package", "unsafe.zip", package_bytes([("../evil", b"x", 0o100600), ("/abs", b"x", 0o100600),
                                                   ("a/../../evil", b"x", 0o100600), ("n" * 600, b"x", 0o100600),
                                                   ("s", b"../outside", 0o120777), ("s/x", b"x", 0o100600),
                                                   ("ok.txt", b"ok", 0o100600)]))
out("update_package", "file_then_dir.zip", package_bytes([("a", b"file", 0o100600), ("a/b", b"x", 0o100600)]))
out("update_package", "empty.zip", package_bytes([]))
out("update_package", "bad_crc.zip", (lambda b: b.replace(b"MIDDLE-BYTES", b"MIDDLE-BYTEZ"))(
    package_bytes([("first.txt", b"first", 0o100600), ("m.txt", b"MIDDLE-BYTES", 0o100600)])))

# Sprite-sheet dictionaries, one per format the cache reads.
def sheet(fmt, frames, fmt_binary=False):
    body = {"frames": frames, "metadata": {"format": fmt, "textureFileName": "sheet.png"}}
    return plistlib.dumps(body, fmt=plistlib.FMT_BINARY if fmt_binary else plistlib.FMT_XML)


out("spritesheet", "format0.plist", sheet(0, {"a.png": {"x": 1, "y": 2, "width": 8, "height": 4, "offsetX": 0,
                                                        "offsetY": 0, "originalWidth": 8, "originalHeight": 4}}))
out("spritesheet", "format1.plist", sheet(1, {"a.png": {"frame": "{{0,0},{8,8}}", "offset": "{0,0}",
                                                        "sourceSize": "{8,8}"}}))
out("spritesheet", "format2.plist", sheet(2, {"a.png": {"frame": "{{0,0},{8,8}}", "offset": "{1,-1}",
                                                        "rotated": True, "sourceColorRect": "{{0,0},{8,8}}",
                                                        "sourceSize": "{10,10}"}}))
out("spritesheet", "format3.bplist", sheet(3, {"b.png": {"spriteOffset": "{0,0}", "spriteSize": "{4,4}",
                                                         "spriteSourceSize": "{4,4}", "textureRect": "{{4,4},{4,4}}",
                                                         "textureRotated": False, "aliases": ["alias"]}}, True))

# Settings files.
out("settings", "sample.settings", b"# comment\napp.bundle_version = \"1.0\"\nview.width = 960\n"
    b"a = true\nx.key = \"secret\"\r\n\n")
out("settings", "bad_line.settings", b"a = 1\nthis is not a setting\n")
out("settings", "escapes.settings", b"a.b = \"quote \\\" and \\\\ back\"\nimage.max_dimension = -4\n")

# HTTP answers for the quick request, as a server would send them.
body = b"answer body"
packed = gzip.compress(b"z" * 4000, mtime=0)
out("quick_http", "ok.http", b"HTTP/1.1 200 OK\r\nContent-Length: %d\r\n\r\n%s" % (len(body), body))
out("quick_http", "chunked.http", b"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n")
out("quick_http", "gzip.http", b"HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\nContent-Length: %d\r\n\r\n%s"
    % (len(packed), packed))
out("quick_http", "not_found.http", b"HTTP/1.1 404 Not Found\r\nContent-Length: 3\r\n\r\nno!")
out("quick_http", "cut.http", b"HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nonly this")
out("quick_http", "http10_close.http", b"HTTP/1.0 200 OK\r\n\r\nuntil the end")


# Keyboard steps for the text field: 0 text, 1 composition (each with a
# length byte), 2 Backspace, 3 Return (keypad Enter with the top bit), 4
# attach again, 5 secure entry switched.
def typed(text):
    return bytes([0, len(text)]) + text


def composed(text):
    return bytes([1, len(text)]) + text


out("text_input", "word.keys", typed(b"hello") + b"\x02" + typed(b" you") + b"\x03")
out("text_input", "utf8_backspaces.keys", typed(b"a\xc3\xa9") + b"\x02\x02\x02")
out("text_input", "composition.keys", composed(b"e") + composed(b"e'") + typed(b"\xc3\xa9") + composed(b""))
out("text_input", "line_end_inside.keys", b"\x05" + typed(b"ab\ncd") + b"\x04" + typed(b"\xc3\xa4\xc3\xb6")
    + b"\x05\x02\x83")
out("text_input", "no_lead_byte.keys", typed(b"\x80\x80\x80") + b"\x02\x02" + typed(b"\xe2\x80") + b"\x02")


# Edit box steps after a maximum-length byte (0xFF none): 0 text (with a
# length byte), 1 Backspace, 2 Return, 3 open again, 4 password.
def box_typed(text):
    return bytes([0, len(text)]) + text


out("edit_box", "word.keys", b"\xff" + box_typed(b"hello") + b"\x01" + box_typed(b" you") + b"\x02")
out("edit_box", "max_three.keys", b"\x03" + box_typed(b"ab") + box_typed(b"cd") + box_typed(b"\xc3\xa9")
    + box_typed(b"\xf0\x9f\x98\x80") + b"\x01\x01\x01\x01")
out("edit_box", "password_reopen.keys", b"\xff\x04" + box_typed(b"s\xc3\xa9") + b"\x02\x03"
    + box_typed(b"x") + b"\x01\x02")
out("edit_box", "ill_formed.keys", b"\x05" + box_typed(b"\x80\x80") + box_typed(b"\xe2\x80") + b"\x01\x01\x01")
# Stray bytes, then a character that fills the box to within its maximum of
# 5; then a cut sequence that the next insert completes.
out("edit_box", "stray_bytes_then_character.keys", b"\x05" + box_typed(b"\x80\x80") + box_typed(b"\x02\xe2\xa6\xa6")
    + box_typed(b"\x80\x80"))
out("edit_box", "sequence_completed.keys", b"\x05" + box_typed(b"\xe2\xa6") + box_typed(b"\xa6abcd") + b"\x01")
# The password flag set on a box that holds text, idle and while editing,
# and text without a lead byte: the box shows bullets from then on.
out("edit_box", "password_after_text.keys", b"\xff" + box_typed(b"pin") + b"\x02\x04\x03" + box_typed(b"\x80")
    + b"\x01\x02")
out("edit_box", "password_no_lead_byte.keys", b"\xff" + box_typed(b"\x80\xbf") + b"\x04\x02\x03\x01\x02")


# A label's text: box width (halved) and height, alignment (vertical and
# horizontal, 1 to 3 each), pixel size, a panel's line count and the shadow
# (1) and stroke (2) flags, then the text.
def label(text, width=0, height=0, vertical=3, horizontal=3, size=16, lines=0, flags=0):
    return bytes([width // 2, height, (vertical - 1) << 4 | (horizontal - 1), size - 1, lines, flags]) + text.encode()


DUMP = "".join("dump line %d of the level table\n" % i for i in range(200))
out("label_text", "kerned.txt", label("AVATAR WAVE Typewriter To You", size=40))
out("label_text", "wrapped_right.txt", label("Travel with Wave and Yoyo over the AVATAR towers", 200, 0, 1, 2, 20, 2))
out("label_text", "cjk_mixed.txt", label("Level 3: \u7b2c\u4e09\u5173 Tower \u52c7\u8005\u306e\u5854", 120, 60, 2, 1,
                                         18, 3))
out("label_text", "combining.txt", label("e\u0301" * 30 + " o\u0308\u0304", 40, 0, 1, 1, 16, 4))
# A letter under 4,000 marks beside letters of ten marks each, wrapped and
# cut to a panel's three lines: the marks' bound puts a joiner after every
# 30, and each cut of the panel keeps its joiners.
out("label_text", "many_marks.txt", label("e" + "\u0301" * 4000 + " " + ("a" + "\u0301\u0308\u0323\u0330\u0304" * 2) * 300
                                          + " \u00e9" + "\u0344" * 40, 60, 0, 1, 1, 16, 3))
out("label_text", "panel_dump.txt", label(DUMP, 220, 0, 1, 3, 13, 5))
out("label_text", "long_word.txt", label("tiles0123456789" * 40, 100, 0, 1, 3, 13, 3))
out("label_text", "controls.txt", label("a\r\nb\t\tc\r\r\n\n\u3000d ", 60, 0, 3, 3, 12, 7))
out("label_text", "rtl.txt", label("\u0645\u0631\u062d\u0628\u0627 \u05e9\u05dc\u05d5\u05dd abc", 90, 0, 1, 1, 16, 2))
out("label_text", "no_glyph.txt", label("\U0001F600 \U000E0001 \uFFFD", 0, 0, 3, 3, 24, 1))
out("label_text", "shadow_stroke.txt", label("Tx", 0, 0, 3, 3, 20, 0, 3))
out("label_text", "wider_than_bound.txt", label("BREAKING NEWS: " * 50, size=20))
out("label_text", "narrower_than_a_glyph.txt", label("WWW WW", 2, 0, 1, 1, 30, 2))
out("label_text", "empty.txt", label("", 40, 20, 1, 1, 10, 1))
with open(os.path.join(root, "label_text", "ill_formed.txt"), "wb") as f:
    f.write(label("", 80, 0, 1, 1, 14, 2) + b"\xff\xfe\x80abc\xe2\x80 \xc3")


# A script's command with escaped unpaired surrogates, as JSON.stringify
# writes them: a high half alone, one at the end, a low half alone, a pair.
out("command_json", "lone_surrogates.json",
    b'{"func":"showNotification","text":"hi \\ud800x","end":"\\ud800","low":"\\udc00","pair":"\\ud83d\\ude00"}')


# What a WebSocket peer sends after its handshake: server frames (unmasked),
# whole, in fragments, with control frames between, and broken ones.
def ws_frame(opcode, payload, fin=True, rsv=0, mask=None):
    head = bytes([(0x80 if fin else 0) | rsv | opcode])
    n = len(payload)
    masked = 0x80 if mask else 0
    if n < 126:
        head += bytes([masked | n])
    elif n < 65536:
        head += bytes([masked | 126]) + struct.pack(">H", n)
    else:
        head += bytes([masked | 127]) + struct.pack(">Q", n)
    if mask:
        payload = bytes(b ^ mask[i % 4] for i, b in enumerate(payload))
        head += mask
    return head + payload


close_frame = ws_frame(8, struct.pack(">H", 1000))
out("websocket", "text_and_binary.bin", ws_frame(1, b"hello") + ws_frame(2, b"\x00\x01\x02") + close_frame)
out("websocket", "fragments.bin", ws_frame(1, b"ab", False) + ws_frame(0, b"cd", False) + ws_frame(0, b"ef")
    + ws_frame(2, b"\x01", False) + ws_frame(0, b"\x02\x03"))
out("websocket", "ping_between_fragments.bin", ws_frame(1, b"ab", False) + ws_frame(9, b"p") + ws_frame(0, b"cd"))
out("websocket", "utf8_text.bin", ws_frame(1, "caf\u00e9 \u6e38".encode()) + ws_frame(1, b""))
out("websocket", "length16.bin", ws_frame(2, bytes(i % 251 for i in range(300))))
out("websocket", "length64.bin", ws_frame(2, bytes(70000)))
out("websocket", "length_past_limit.bin", b"\x82\x7f" + struct.pack(">Q", 1 << 40) + b"\x00" * 16)
out("websocket", "cut_payload.bin", b"\x81\x0aabc")
out("websocket", "bad_opcode.bin", ws_frame(3, b"x") + ws_frame(1, b"after"))
out("websocket", "masked_by_peer.bin", ws_frame(1, b"masked", mask=b"\x01\x02\x03\x04"))
out("websocket", "reserved_bits.bin", ws_frame(1, b"rsv", rsv=0x40))
out("websocket", "continuation_first.bin", ws_frame(0, b"xy") + ws_frame(1, b"z"))
out("websocket", "bad_utf8.bin", ws_frame(1, b"\xff\xfe"))
out("websocket", "close_with_reason.bin", ws_frame(8, struct.pack(">H", 4000) + b"bye") + ws_frame(1, b"late"))
out("websocket", "long_control.bin", ws_frame(9, bytes(200)))
# A binary frame cut short: the input of the leak report that found a
# connection's context (while the library freed it) and its thread's TLS
# library state held by nothing the checker sees; thousands of connections
# had run before it.
out("websocket", "cut_binary_after_many.bin", bytes.fromhex(
    "827e012c000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e202321241f2225262728292a2b"
    "2c2d2e2f303132333435363738393a3b3c3d3e3f404142434445464748494a4b4c4d4e4f505152010221620002630100"
    "00000000000000000000535455565758595a5b5c5d5e5f606162636465666768696a6b666d6e6f707172737475767778"
    "797a7b7c7d7e7f654e558081828384850000ff9c7ffd877e017a660201018002028687898a888b8cbd8002028d8e8f90"
    "9192939495969798999a9b9c9d9e9fa0a107a2a3fa000102030405060708090a0b0c0d0e0f101112131415161718191a"
    "1b1c1d1e1f202122232425262728292a2b2c2d2e2f30"))

# The protocol's reader alone (fuzz_websocket_frames): a mode byte (bit 0 an
# answer first, bits 1-3 the compression agreed, bits 4-6 the pieces' size),
# then an answer to the key "dGhlIHNhbXBsZSBub25jZQ==" or frames.
def ws_answer(extra=""):
    return ("HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
            "Sec-WebSocket-Accept: s3pPLMBiTxaQ9kYGzzhZRbK+xOo=\r\n" + extra + "\r\n").encode()


def ws_deflated(data, compressor=None):
    c = compressor or zlib.compressobj(9, zlib.DEFLATED, -15)
    return (c.compress(data) + c.flush(zlib.Z_SYNC_FLUSH))[:-4]


keep = zlib.compressobj(9, zlib.DEFLATED, -15)
out("websocket_frames", "answer_then_frames.bin", b"\x01" + ws_answer("Sec-WebSocket-Protocol: chat\r\n")
    + ws_frame(1, b"hello") + ws_frame(9, b"p") + ws_frame(8, struct.pack(">H", 1000)))
out("websocket_frames", "answer_deflate.bin", b"\x11" + ws_answer(
    "Sec-WebSocket-Extensions: permessage-deflate; server_no_context_takeover; client_max_window_bits=10\r\n")
    + ws_frame(1, ws_deflated(b"compressed text"), rsv=0x40))
out("websocket_frames", "answer_bad_accept.bin", b"\x01" + ws_answer().replace(b"s3pP", b"AAAA"))
out("websocket_frames", "answer_unoffered.bin", b"\x01" + ws_answer("Sec-WebSocket-Protocol: other\r\n"))
out("websocket_frames", "fragments_and_ping.bin", b"\x00" + ws_frame(1, b"ab", False) + ws_frame(9, b"p")
    + ws_frame(0, b"cd") + ws_frame(2, bytes(300)) + ws_frame(2, bytes(70000)))
out("websocket_frames", "deflate_context.bin", b"\x22" + ws_frame(1, ws_deflated(b"again and again", keep), rsv=0x40)
    + ws_frame(1, ws_deflated(b"again and again", keep), rsv=0x40) + ws_frame(2, b"raw"))
# Messages each ending with a final block (zlib's Z_FINISH), the second over
# the first's window, the third with the byte of an empty stored block after.
final_texts = [b"a final block ends it", b"a final block ends it again", b"and padded"]
final_payloads = []
for i, text in enumerate(final_texts):
    c = zlib.compressobj(9, zlib.DEFLATED, -15, zdict=b"".join(final_texts[:i])) if i else \
        zlib.compressobj(9, zlib.DEFLATED, -15)
    final_payloads.append(c.compress(text) + c.flush(zlib.Z_FINISH) + (b"\x00" if i == 2 else b""))
out("websocket_frames", "deflate_final_blocks.bin", b"\x12" + b"".join(ws_frame(1, p, rsv=0x40)
                                                                          for p in final_payloads))
out("websocket_frames", "deflate_bomb.bin", b"\x32" + ws_frame(2, ws_deflated(bytes(4 << 20)), rsv=0x40))
out("websocket_frames", "masked.bin", b"\x00" + ws_frame(1, b"masked", mask=b"\x00\x00\x00\x00"))
out("websocket_frames", "bad_utf8.bin", b"\x00" + ws_frame(1, b"\xc3", False) + ws_frame(0, b"\x28"))
out("websocket_frames", "top_bit_length.bin", b"\x00\x82\x7f" + struct.pack(">Q", 1 << 63) + b"\x00")
out("websocket_frames", "close_reason.bin", b"\x40" + ws_frame(8, struct.pack(">H", 4000) + b"bye"))

# "jsb.sqlite" files as another program may have left them: the store's own
# shape with rows, an empty file, other shapes of the table, damaged bytes.
def sqlite_file(statements):
    import sqlite3
    import tempfile
    with tempfile.TemporaryDirectory() as d:
        path = os.path.join(d, "jsb.sqlite")
        db = sqlite3.connect(path)
        for s in statements:
            db.execute(s)
        db.commit()
        db.close()
        with open(path, "rb") as f:
            return f.read()


store = sqlite_file(["CREATE TABLE data(key TEXT PRIMARY KEY,value TEXT)",
                     "INSERT INTO data VALUES ('key', 'stored'), ('other', 'caf\u00e9')"])
out("local_storage", "store.sqlite", store)
out("local_storage", "empty.sqlite", b"")
out("local_storage", "blob_value.sqlite", sqlite_file(["CREATE TABLE data(key TEXT PRIMARY KEY,value TEXT)",
                                                       "INSERT INTO data VALUES ('key', x'00ff00fe')"]))
out("local_storage", "other_columns.sqlite", sqlite_file(["CREATE TABLE data(x INTEGER)"]))
out("local_storage", "view.sqlite", sqlite_file(["CREATE TABLE t(a)", "CREATE VIEW data AS SELECT a FROM t"]))
out("local_storage", "not_a_database.sqlite", b"this is a text file, not a database\n")
out("local_storage", "cut.sqlite", store[: len(store) // 2])
out("local_storage", "damaged_page.sqlite", store[:1100] + b"\xff" * 64 + store[1164:])
# A file a client closed while it kept the write-ahead log: its mark in the
# header, no log beside it.
out("local_storage", "log_marked.sqlite", sqlite_file(["PRAGMA journal_mode=WAL",
                                                       "CREATE TABLE data(key TEXT PRIMARY KEY,value TEXT)",
                                                       "INSERT INTO data VALUES ('key', 'stored')"]))

# Resource package downloads as the package loader handles them: the first
# byte is the kind (0 and 2 archives, 1 a gzip text), the rest the body.
def gz(data):
    import gzip
    return gzip.compress(data, mtime=0)


out("package_loader", "card.bin", b"\x00" + package_bytes([("card/", b"", 0o40700), ("card/a.png", b"png", 0o100600)]))
out("package_loader", "unsafe.bin", b"\x02" + package_bytes([("../evil", b"x", 0o100600), ("/abs", b"x", 0o100600),
                                                             ("ok.txt", b"fine", 0o100600)]))
out("package_loader", "text.bin", b"\x01" + gz("h\u00e9llo".encode("utf-8")))
out("package_loader", "repetitive_text.bin", b"\x01" + gz(b"e" * 5000))
out("package_loader", "trailing_bytes.bin", b"\x01" + gz(b"text") + b"more")
out("package_loader", "not_found_page.bin", b"\x00<html>not found</html>")
out("package_loader", "empty_text.bin", b"\x01")
# Level data compresses by hundreds to one and arrives whole; a text one
# byte past the fuzz runs' bound (16 MiB, fuzz/FuzzSupport.cpp) is refused.
out("package_loader", "levels_text.bin", b"\x01" + gz(("{\"levels\": [" + ", ".join(
    '{"name": "level-%d", "width": 64, "height": 64, "layers": [{"name": "ground", "data": [%s]}]}'
    % (n + 1, ", ".join(["0"] * 4096)) for n in range(40)) + "]}").encode()))
out("package_loader", "text_past_bound.bin", b"\x01" + gz(b"e" * (16 * 1024 * 1024 + 1)))

# Studio UI files' animation objects for the action timeline: every frame
# kind and easing type, a loop, values of the wrong kinds, extreme frame
# indexes and unit times, and files without an animation.
import json


def timeline(actions):
    return json.dumps({"widgetTree": {}, "animation": {"actionlist": actions}}).encode("utf-8")


def turn_node(tag, frames):
    return {"ActionTag": tag, "actionframelist": frames}


out("action_timeline", "turn.json", timeline([
    {"name": "turn", "unittime": 0.1, "actionnodelist": [
        turn_node(2, [{"frameid": 0, "rotation": 0}, {"frameid": 10, "rotation": 90}])]}]))
out("action_timeline", "every_kind.json", timeline([
    {"name": "all", "loop": False, "unittime": 0.05, "actionnodelist": [
        turn_node(2, [{"frameid": i * 2, "tweenType": t, "tweenParameter": [0, 0.3, 1.2, 1],
                       "positionx": i, "positiony": -i, "scalex": 1 + i / 10, "scaley": 0.5,
                       "rotation": i * 30, "opacity": 255 - i * 8,
                       "colorr": i * 8, "colorg": 300, "colorb": -5}
                      for i, t in enumerate([-1, 0, 1, 5, 6, 9, 11, 12, 15, 18, 21, 22, 24, 27, 30, 31])]),
        turn_node(4, [{"frameid": 3, "tweenType": -1, "tweenParameter": [0.5, 1], "opacity": 0},
                      {"frameid": 9, "tweenType": -1, "opacity": 255}])]}]))
out("action_timeline", "loop.json", timeline([
    {"name": "spin", "loop": True, "unittime": 0.1, "actionnodelist": [
        turn_node(3, [{"frameid": 0, "rotation": 0}, {"frameid": 2, "rotation": 360}]),
        turn_node(99, [{"frameid": 0, "positionx": 1}])]},
    {"name": "spin", "unittime": 0.2}]))
out("action_timeline", "wrong_kinds.json", json.dumps({"animation": {"actionlist": [
    {"name": 5, "loop": "yes", "unittime": "0.1", "actionnodelist": {"ActionTag": 2}},
    {"name": None, "actionnodelist": [None, 7, {"ActionTag": "2", "actionframelist": [
        None, {"frameid": "3", "positionx": "1", "tweenParameter": "abc"},
        {"frameid": 1.5, "rotation": [], "tweenType": {}, "tweenParameter": [None, "x", 1]}]}]},
    "not an animation"]}}).encode("utf-8"))
out("action_timeline", "extreme_indexes.json", timeline([
    {"name": "far", "unittime": 1e30, "actionnodelist": [
        turn_node(2, [{"frameid": -2147483648, "rotation": 1e38}, {"frameid": 2147483647, "rotation": -1e38},
                      {"frameid": 0, "positionx": 1e38}])]},
    {"name": "backwards", "unittime": -0.1, "actionnodelist": [
        turn_node(1, [{"frameid": 10, "scalex": 2}, {"frameid": 0, "scalex": 0}, {"frameid": 10, "scalex": 1}])]},
    {"name": "still", "unittime": 0, "actionnodelist": [
        turn_node(2, [{"frameid": 0, "opacity": 9}, {"frameid": 0, "opacity": 99}])]}]))
# A time line whose action tag no widget of the tree has, beside one that has.
out("action_timeline", "untagged.json", timeline([
    {"name": "half", "unittime": 0.1, "actionnodelist": [
        turn_node(2, [{"frameid": 0, "rotation": 0}, {"frameid": 4, "rotation": 8}]),
        turn_node(99, [{"frameid": 0, "opacity": 0}, {"frameid": 4, "opacity": 255}])]}]))
out("action_timeline", "no_animation.json", b'{"widgetTree": {"classname": "Panel"}}')
out("action_timeline", "null_animation.json", b'{"animation": null}')
out("action_timeline", "not_json.txt", b"animation: actionlist")
out("action_timeline", "deep.json", b'{"animation": {"actionlist": ' + b"[" * 5000 + b"]" * 5000 + b"}}")

# UI files whose reader leaves parts out with a line: widgets of classes
# neither generation knows or of none, and a tree past the 128 levels.
def panel(children=(), **options):
    return {"classname": "Panel", "options": options, "children": list(children)}


unknown = [{"classname": "Gadget", "options": {"name": "g"}, "children": [panel()]}, {"options": {"name": "n"}},
           None, 7, panel(name="kept")]
out("gui_reader", "unknown_class_0300.json", json.dumps(
    {"version": "1.0.0.0", "designWidth": 8, "designHeight": 8, "widgetTree": panel(unknown)}).encode())
out("gui_reader", "unknown_class_0250.json", json.dumps(
    {"designWidth": 8, "designHeight": 8, "widgetTree": panel([{"classname": "ListView"}] + unknown)}).encode())
deep_tree = panel(name="deepest")
for _ in range(129):
    deep_tree = panel([deep_tree, {"classname": "Gadget"}])
out("gui_reader", "deep_tree.json", json.dumps({"version": "1.0.0.0", "widgetTree": deep_tree}).encode())

# Scene files: the scene-reader tests' fixture, and the malformed shapes the
# reader must survive (empty, led by a zero byte, invalid, treeless, null
# texts, nesting past the limit, triggers nested deep).
with open(os.path.join("tests", "fixtures", "Studio", "scene", "fixture.json"), "rb") as f:
    out("scene_reader", "fixture.json", f.read())
out("scene_reader", "empty.json", b"")
out("scene_reader", "nul_led.json", b'\x00{"classname":"CCNode"}')
out("scene_reader", "invalid.json", b'{"classname":"CCNode",')
out("scene_reader", "treeless.json", b"[1, 2]")
out("scene_reader", "scene_root.json", b'{"classname":"CCScene","gameobjects":[{"classname":"CCNode"}]}')
out("scene_reader", "null_texts.json",
    b'{"classname":"CCNode","components":[{"classname":null,"name":null,"fileData":{"path":null}},'
    b'{"classname":"CCSprite","fileData":{"path":null,"plistFile":null,"resourceType":1}},'
    b'{"classname":"CCArmature","fileData":{"path":"x.json","resourceType":0}}],'
    b'"gameobjects":[{"classname":null}],"Triggers":[null,{"id":null,"events":[{"id":null}]}]}')
out("scene_reader", "too_deep.json",
    b'{"classname":"CCNode","gameobjects":[' * 200 + b'{"classname":"CCNode"}' + b"]}" * 200)
out("scene_reader", "deep_triggers.json", b'{"classname":"CCNode","Triggers":[' + b"[" * 300 + b"]" * 300 + b"]}")

# Studio text field steps: 0 text (a length byte), 1 Backspace, 2 Return,
# 3 attach again, 4 password on or off, 5 limit (0x80 on, low 6 bits the
# length), 6 setText (a length byte), 7 style character and a frame.
def field_typed(text):
    return bytes([0, len(text)]) + text


def field_set(text):
    return bytes([6, len(text)]) + text


out("studio_text_field", "limit.keys", b"\x05\x85" + field_typed(b"abc") + field_typed(b"defg") + b"\x01"
    + field_typed(b"\xe6\x97\xa5\xc3\xa9x"))
out("studio_text_field", "password.keys", b"\x04" + field_typed(b"ab\xe6\x97\xa5") + b"\x07#" + b"\x01\x01\x01\x01"
    + b"\x07 " + field_set(b"secret") + b"\x04")
out("studio_text_field", "line_end.keys", field_set(b"ab\ncd") + b"\x04" + field_typed(b"x\ny") + b"\x03"
    + b"\x05\x81" + field_typed(b"\x80\x80z") + b"\x02\x07\x00")
# Password mode turned on over a text, and texts of continuation bytes alone
# (no character counted) typed, given and cut by backspace while masked.
out("studio_text_field", "password_after_text.keys", field_typed(b"abc") + b"\x04\x04\x04"
    + field_set(b"\xe6\x97\xa5") + b"\x04\x01")
out("studio_text_field", "password_no_lead_byte.keys", b"\x04" + field_typed(b"\x80") + field_typed(b"\xbf") + b"\x01"
    + field_set(b"\x80\x80") + b"\x01\x01")

# Sound effects: "<extension>\n" and the file, written by libsndfile (the
# library the loader reads with) through ctypes. A format is one more row.
def sound(fmt, seconds, channels=1, rate=22050, silent=False, bits=None):
    import ctypes
    import math
    import tempfile

    class Info(ctypes.Structure):
        _fields_ = [("frames", ctypes.c_int64), ("samplerate", ctypes.c_int), ("channels", ctypes.c_int),
                    ("format", ctypes.c_int), ("sections", ctypes.c_int), ("seekable", ctypes.c_int)]

    lib = ctypes.CDLL("libsndfile.so.1")
    lib.sf_open.restype = ctypes.c_void_p
    lib.sf_open.argtypes = [ctypes.c_char_p, ctypes.c_int, ctypes.POINTER(Info)]
    lib.sf_writef_short.argtypes = [ctypes.c_void_p, ctypes.c_void_p, ctypes.c_int64]
    lib.sf_close.argtypes = [ctypes.c_void_p]
    frames = int(seconds * rate)
    samples = (ctypes.c_short * (frames * channels))()
    if not silent:
        for i in range(frames):
            for c in range(channels):
                samples[i * channels + c] = int(8000 * math.sin(2 * math.pi * 440 * i / rate))
    with tempfile.TemporaryDirectory() as d:
        path = os.path.join(d, "seed").encode()
        info = Info(0, rate, channels, fmt | (bits or 0), 0, 0)
        handle = lib.sf_open(path, 0x20, ctypes.byref(info))  # SFM_WRITE
        if not handle:
            raise RuntimeError("libsndfile cannot write format %#x" % fmt)
        lib.sf_writef_short(handle, samples, frames)
        lib.sf_close(handle)
        with open(path, "rb") as f:
            return f.read()


SF_WAV, SF_CAF, SF_FLAC, SF_OGG, SF_MPEG = 0x010000, 0x180000, 0x170000, 0x200000, 0x230000
PCM_U8, PCM_16, VORBIS, MP3 = 0x0005, 0x0002, 0x0060, 0x0082
tone_wav = sound(SF_WAV, 0.05, bits=PCM_16)
out("sound_effect", "tone.wav", b"wav\n" + tone_wav)
out("sound_effect", "bare.wav", tone_wav)  # no extension line: a ".wav" file
out("sound_effect", "stereo8.wav", b"wav\n" + sound(SF_WAV, 0.05, channels=2, bits=PCM_U8))
out("sound_effect", "tone.caf", b"caf\n" + sound(SF_CAF, 0.05, channels=2, bits=PCM_16))
out("sound_effect", "tone.ogg", b"ogg\n" + sound(SF_OGG, 0.1, bits=VORBIS))
out("sound_effect", "tone.flac", b"flac\n" + sound(SF_FLAC, 0.05, bits=PCM_16))
out("sound_effect", "tone.mp3", b"mp3\n" + sound(SF_MPEG, 0.1, bits=MP3))
# AAC, which libsndfile refuses and the media decoder module reads: in an M4A
# file and in a CAF file (tools/make_aac_fixture.py, Debian's ffmpeg), and an
# M4A cut inside its samples.
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_aac_fixture import aac_file  # noqa: E402

aac_m4a = aac_file("m4a", 0.05, 440.0, 1, 22050)
aac_caf = aac_file("caf", 0.05, 440.0, 2, 22050)
out("sound_effect", "aac.m4a", b"m4a\n" + aac_m4a)
out("sound_effect", "aac.caf", b"caf\n" + aac_caf)
out("sound_effect", "aac_cut.m4a", b"m4a\n" + aac_m4a[: len(aac_m4a) * 3 // 4])
# A decoder-configuration chunk that claims a terabyte (the fuzzer's find:
# libavformat allocated what a chunk claimed).
lying = bytearray(aac_caf)
at = lying.find(b"kuki")
lying[at + 4 : at + 12] = struct.pack(">q", 1 << 40)
out("sound_effect", "aac_lying_chunk.caf", b"caf\n" + bytes(lying))
# Past the target's effect limit (2 MiB): 30 s of stereo silence packs into a
# few kilobytes and is refused from its header; the same with the length
# zeroed in the header ("unknown", as FLAC allows) must be bounded while
# decoding.
silence = sound(SF_FLAC, 30, channels=2, silent=True, bits=PCM_16)
out("sound_effect", "long_silence.flac", b"flac\n" + silence)
unknown = bytearray(silence)
unknown[21] &= 0xF0
unknown[22:26] = b"\0\0\0\0"
out("sound_effect", "unknown_length.flac", b"flac\n" + bytes(unknown))


# Movies, made by Debian's ffmpeg with its bit-exact flags (a rerun writes
# the same bytes): a few frames of a test pattern with a sine, in the
# containers and codecs a game ships (the Matroska and AVI ones are refused:
# a movie is an ISO media file); one over the target's 256-pixel limit and one
# cut short.
def movie(container, video, audio, size="32x18", seconds=0.5, into=None):
    args = ["ffmpeg", "-hide_banner", "-loglevel", "error", "-f", "lavfi", "-i",
            f"testsrc2=s={size}:r=8:d={seconds}"]
    if audio:
        args += ["-f", "lavfi", "-i", f"sine=frequency=440:sample_rate=16000:duration={seconds}"]
    args += ["-c:v", video, "-pix_fmt", "yuv420p" if video != "mjpeg" else "yuvj420p"]
    if audio:
        args += ["-c:a", audio, "-b:a", "24k"]
    args += ["-fflags", "+bitexact", "-flags:v", "+bitexact", "-flags:a", "+bitexact", "-map_metadata", "-1",
             "-f", container, "-"]
    if into:
        # The index after the samples, as an encoder writing a file leaves it.
        args[-1] = into
    elif container == "mp4":
        args[-3:-1] = ["-movflags", "frag_keyframe+empty_moov", "-f", container]
    return subprocess.run(args, check=True, stdout=subprocess.PIPE).stdout


out("movie", "mpeg4_aac.mp4", movie("mp4", "mpeg4", "aac"))

# The movie decoder's finds and the files a hostile bundle names a movie
# (tools/make_movie_fixture.py): a chunk table that claims 1.2 GB, the chunk
# offsets of an ordinary MP4 moved past its end, its time tables overflowing,
# its edit lists starting past every sample, its pictures damaged, and a
# playlist and a list of files that name a file outside the bundle.
from make_movie_fixture import concat_list, hls_playlist, lying_chunk_table, offsets_past_end  # noqa: E402
from make_movie_fixture import edit_list_past_end, pictures_damaged, time_table_overflow  # noqa: E402


def indexed(container, video, audio):
    with tempfile.TemporaryDirectory() as tmp:
        path = os.path.join(tmp, "m." + container)
        movie(container, video, audio, into=path)
        with open(path, "rb") as f:
            return f.read()


out("movie", "lying_chunk_table.mp4", lying_chunk_table())
plain = indexed("mp4", "mpeg4", "aac")
out("movie", "mpeg4_aac_plain.mp4", plain)
out("movie", "mjpeg_pcm.mov", indexed("mov", "mjpeg", "pcm_s16le"))
out("movie", "offsets_past_end.mp4", offsets_past_end(plain))
out("movie", "time_table_overflow.mp4", time_table_overflow(plain))
out("movie", "edit_list_past_end.mp4", edit_list_past_end(plain))
out("movie", "pictures_damaged.mp4", pictures_damaged(plain))
out("movie", "hls_playlist.mp4", hls_playlist("file:///etc/passwd"))
out("movie", "concat_list.mp4", concat_list("/etc/passwd"))
out("movie", "mjpeg_silent.avi", movie("avi", "mjpeg", None))
out("movie", "mpeg4_pcm.mkv", movie("matroska", "mpeg4", "pcm_s16le"))
out("movie", "over_limit.mkv", movie("matroska", "mpeg4", None, size="320x16", seconds=0.25))
out("movie", "cut_short.mkv", movie("matroska", "mpeg4", "aac")[:1500])


# IIO accelerometer directories: each file a byte naming the attribute (its
# high bit: a FIFO instead) and length-prefixed chunks appended to it.
IIO_FILES = ["name", "in_accel_x_raw", "in_accel_y_raw", "in_accel_z_raw", "in_accel_scale", "in_accel_x_scale",
             "in_accel_y_scale", "in_accel_z_scale", "in_accel_offset", "in_accel_x_offset", "in_accel_y_offset",
             "in_accel_z_offset", "in_accel_mount_matrix"]


def iio(files, fifos=()):
    data = b""
    for name, text in files.items():
        body = text.encode()
        for start in range(0, max(len(body), 1), 255):
            chunk = body[start:start + 255]
            data += bytes([IIO_FILES.index(name), len(chunk)]) + chunk
    for name in fifos:
        data += bytes([0x80 | IIO_FILES.index(name)])
    return data


IIO_FACE_UP = {"name": "fake_accel\n", "in_accel_x_raw": "0\n", "in_accel_y_raw": "0\n", "in_accel_z_raw": "1000\n",
               "in_accel_scale": "0.009806650\n"}
out("iio_accelerometer", "face_up", iio(IIO_FACE_UP))
out("iio_accelerometer", "offset_matrix", iio(dict(IIO_FACE_UP, in_accel_offset="-100\n",
                                                    in_accel_mount_matrix="0, -1, 0; 1, 0, 0; 0, 0, 1\n")))
out("iio_accelerometer", "per_axis", iio({"in_accel_x_raw": "-250", "in_accel_y_raw": "500", "in_accel_z_raw": "7",
                                          "in_accel_x_scale": "0.0196133", "in_accel_y_scale": "0.00980665",
                                          "in_accel_z_scale": "1", "in_accel_z_offset": "-7.5"}))
out("iio_accelerometer", "no_scale", iio({k: v for k, v in IIO_FACE_UP.items() if k != "in_accel_scale"}))
out("iio_accelerometer", "two_axes", iio({k: v for k, v in IIO_FACE_UP.items() if k != "in_accel_y_raw"}))
out("iio_accelerometer", "malformed_raw", iio(dict(IIO_FACE_UP, in_accel_z_raw="12abc\n")))
out("iio_accelerometer", "malformed_matrix", iio(dict(IIO_FACE_UP, in_accel_mount_matrix="1, 0; 0, 1\n")))
out("iio_accelerometer", "not_finite", iio(dict(IIO_FACE_UP, in_accel_scale="1e300",
                                                  in_accel_z_raw="1000000000000000000")))
out("iio_accelerometer", "long_scale", iio(dict(IIO_FACE_UP, in_accel_scale="1" * 5000)))
out("iio_accelerometer", "fifo_raw", iio({k: v for k, v in IIO_FACE_UP.items() if k != "in_accel_x_raw"},
                                         fifos=["in_accel_x_raw"]))


# Text as the script host decodes a body or a file: UTF-8 with and without a
# byte-order mark, and the encodings and damage a studio's files meet.
out("utf8_text", "bom_json.txt", b'\xef\xbb\xbf{"level": "caf\xc3\xa9", "n": [1, 2]}\r\n')
out("utf8_text", "mixed_scripts.txt", "h\u00e9llo \u4e16\u754c \U0001F600 \uFFFD\n".encode())
out("utf8_text", "latin1_table.csv", "Nom;Pr\u00e9nom;Ville\nZo\u00e9;L\u00e9a;S\u00e8te\n".encode("latin-1"))
out("utf8_text", "utf16le_bom.txt", "\ufeffhi".encode("utf-16-le"))
out("utf8_text", "cut_at_end.txt", b"ab\xe2\x82")
out("utf8_text", "overlong_and_surrogates.txt", b"\xc0\xaf\xe0\x80\xaf\xed\xa0\x80\xed\xbf\xbf\xf4\x90\x80\x80\xf5\xff")
out("utf8_text", "zero_bytes.txt", b"a\x00\xef\xbb\xbf\x00b")
out("utf8_text", "empty.txt", b"")
