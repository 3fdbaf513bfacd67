#!/usr/bin/env python3
"""Writes an update package (a zip archive) for the update engine's tests,
benchmarks and fuzz seeds.

Usage: make_update_zip.py SPEC.json OUT.zip

SPEC is a list of entries, in archive order:
  {"name": "a/"}                          a directory entry
  {"name": "a/b/c.png", "data": "text"}   a file (stored; "deflate": true
                                          compresses it; "base64" instead of
                                          "data" gives binary content)
  {"name": "s", "symlink": "/outside"}    a symbolic-link entry (Unix mode)
  {"name": "m.txt", "data": "MARK...", "corrupt": true}
                                          a file whose stored bytes are
                                          changed after writing, so its
                                          checksum no longer matches
or an object {"generate": {"files": N, "size": B, "dirs": D}} for N files
of B pseudo-random bytes spread over D directories (deflated).
"""
import base64
import json
import random
import stat
import sys
import zipfile


def write(spec, out):
    corrupt_marks = []
    with zipfile.ZipFile(out, "w") as z:
        if isinstance(spec, dict) and "generate" in spec:
            g = spec["generate"]
            rnd = random.Random(7)
            for i in range(g["files"]):
                name = "d%03d/f%05d.bin" % (i % g.get("dirs", 1), i)
                # Half random, half repeated: compresses as game assets do.
                half = g["size"] // 2
                data = rnd.randbytes(half) + bytes(g["size"] - half)
                z.writestr(zipfile.ZipInfo(name), data, compress_type=zipfile.ZIP_DEFLATED)
            return
        for entry in spec:
            info = zipfile.ZipInfo(entry["name"])
            info.create_system = 3
            if "symlink" in entry:
                info.external_attr = (stat.S_IFLNK | 0o777) << 16
                z.writestr(info, entry["symlink"])
                continue
            if entry["name"].endswith("/"):
                info.external_attr = (stat.S_IFDIR | 0o755) << 16
                z.writestr(info, b"")
                continue
            info.external_attr = (stat.S_IFREG | 0o644) << 16
            data = (base64.b64decode(entry["base64"]) if "base64" in entry
                    else entry.get("data", "").encode("utf-8"))
            kind = zipfile.ZIP_DEFLATED if entry.get("deflate") else zipfile.ZIP_STORED
            z.writestr(info, data, compress_type=kind)
            if entry.get("corrupt"):
                corrupt_marks.append(data)
    if corrupt_marks:
        with open(out, "rb") as f:
            raw = bytearray(f.read())
        for mark in corrupt_marks:
            at = raw.find(mark)
            raw[at] ^= 0xFF
        with open(out, "wb") as f:
            f.write(raw)


if __name__ == "__main__":
    with open(sys.argv[1], "rb") as f:
        write(json.load(f), sys.argv[2])
