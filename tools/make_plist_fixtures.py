#!/usr/bin/env python3
"""Writes the property-list fixtures of the plist tests with Python's plistlib,
an independent producer of the format. Run from the source root; the outputs
are committed under tests/fixtures/platform/plist/."""
import datetime
import os
import plistlib

out = os.path.join("tests", "fixtures", "platform", "plist")
os.makedirs(out, exist_ok=True)

all_kinds = {
    "integer": 5,
    "negative": -42,
    "real": 2.5,
    "tiny": 1e-7,
    "yes": True,
    "no": False,
    "when": datetime.datetime(2020, 1, 2, 3, 4, 5),
    "blob": b"\x00\x01",
    "text": "caf\u00e9 <&> \u4e2d\u6587",
    "spaces": "  two  spaces  ",
    "empty": "",
    "frames": {
        "a.png": {"frame": "{{0,0},{16,16}}", "rotated": False},
        "b.png": {"frame": "{{16,0},{8,8}}", "rotated": True},
    },
    "list": ["x", 1, [2.25, {"deep": "yes"}], {}],
}
with open(os.path.join(out, "all_kinds.plist"), "wb") as f:
    plistlib.dump(all_kinds, f, fmt=plistlib.FMT_XML, sort_keys=False)

with open(os.path.join(out, "top_array.plist"), "wb") as f:
    plistlib.dump(["one", 2, {"three": 3}], f, fmt=plistlib.FMT_XML)

lookup_v1 = {"metadata": {"version": 1}, "filenames": {"a.png": "b.png", "c.png": ""}}
lookup_v2 = {"metadata": {"version": 2}, "filenames": {"a.png": "c.png"}}
lookup_none = {"metadata": {"version": "1"}}
for name, value in (("lookup_v1", lookup_v1), ("lookup_v2", lookup_v2), ("lookup_nofilenames", lookup_none)):
    with open(os.path.join(out, name + ".plist"), "wb") as f:
        plistlib.dump(value, f, fmt=plistlib.FMT_XML)

# The same trees in the binary form, as an iOS build may leave them.
with open(os.path.join(out, "all_kinds.bplist"), "wb") as f:
    plistlib.dump(all_kinds, f, fmt=plistlib.FMT_BINARY, sort_keys=False)
with open(os.path.join(out, "top_array.bplist"), "wb") as f:
    plistlib.dump(["one", 2, {"three": 3}], f, fmt=plistlib.FMT_BINARY)
with open(os.path.join(out, "wide.bplist"), "wb") as f:
    plistlib.dump({"k%03d" % i: ["x" * 20, i * 1000003, -i, 0.5 * i] for i in range(100)} | {
        "utf16": "\u4e2d\u6587 \U0001F600", "big": 2 ** 62, "neg": -(2 ** 40)}, f, fmt=plistlib.FMT_BINARY)
with open(os.path.join(out, "wide.plist"), "wb") as f:
    plistlib.dump({"k%03d" % i: ["x" * 20, i * 1000003, -i, 0.5 * i] for i in range(100)} | {
        "utf16": "\u4e2d\u6587 \U0001F600", "big": 2 ** 62, "neg": -(2 ** 40)}, f, fmt=plistlib.FMT_XML)
