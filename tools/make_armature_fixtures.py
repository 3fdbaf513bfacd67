#!/usr/bin/env python3
"""Writes the armature-data fixtures into tests/fixtures/Studio/armature/ and
the seed corpora of the armature reader fuzz targets into
fuzz/corpus/armature_xml/ and fuzz/corpus/armature_json/.

One armature "hero" of three bones ("arm" listed before its parent "body",
then "head"), one animation and a texture atlas, written as:
- XML below version 2 (1.5, positions scaled by "velmo_scale" 0.5) and from
  version 2 (2.0, the "engine_*" position and pivot attributes, decoy plain
  ones), with a duplicate movement bone, a bone the armature lacks and an
  animation without its armature;
- JSON at versions 0.2, 0.3, 0.9, 1.0 and 1.1 ("content_scale" 0.5).
Each document goes into four directories under the same requested name:
plain/ as it is, zlib/ and gzip/ as name + ".gzvelmo", scrambled/ as
name + "gzvelmo" (zlib, each byte XOR the test key below, byte i with key
byte i mod 24; every scrambled file is longer than 24 bytes).

The corpora hold the plain documents, the town's villager (below) and a few
hostile ones (nesting, huge numbers and counts, wrong kinds, cut text).

The town (tests/fixtures/Studio/armature/town/): two kinds of villager,
"villager" and "farmer", each an export file of its own (villager.ExportJson,
farmer.ExportJson) naming its sprite sheet (villager.plist and .png,
farmer.plist and .png) as a studio's tools write them: seven bones (a body,
a head with a hat, two arms and two legs, the arms showing one frame and
the legs another), a looping "walk" and a "wave" played once with the
frame event "hello". Frame names carry the kind ("villager/body.png"), so
the two sheets share none. Each body is one flat colour (villager
200,60,40; farmer 40,160,70), 16 x 20 pixels, so a test reads it back. The
memory benchmark (bench/memory) and the client's town case play them.

Run from the source root; the outputs are committed. The unit tests
(tests/unit/Studio/Armature/CCDataReaderHelperTest.cpp) hold what each
document must register and the test key.
"""
import gzip
import json
import os
import plistlib
import sys
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from armature_export import bone, track, turn  # noqa: E402
from pack_sprite_sheet import write_png  # noqa: E402

FIXTURES = os.path.join("tests", "fixtures", "Studio", "armature")
CORPUS = os.path.join("fuzz", "corpus")
# The test key of the scrambled form, as the "armature.scramble.key" setting
# writes it (48 hex digits).
TEST_KEY = bytes.fromhex("5a17c3e0991b2f4d86aa03f1c47e2b9d10e5f6a7b8c9d0e1")
assert len(TEST_KEY) == 24


def write(directory, name, data):
    os.makedirs(directory, exist_ok=True)
    if isinstance(data, str):
        data = data.encode()
    with open(os.path.join(directory, name), "wb") as f:
        f.write(data)


def scramble(data):
    return bytes(b ^ TEST_KEY[i % len(TEST_KEY)] for i, b in enumerate(data))


def packed_forms(name, text):
    data = text.encode()
    write(os.path.join(FIXTURES, "plain"), name, data)
    write(os.path.join(FIXTURES, "zlib"), name + ".gzvelmo", zlib.compress(data, 9))
    write(os.path.join(FIXTURES, "gzip"), name + ".gzvelmo", gzip.compress(data, 9, mtime=0))
    scrambled = scramble(zlib.compress(data, 9))
    assert len(scrambled) > len(TEST_KEY)
    write(os.path.join(FIXTURES, "scrambled"), name + "gzvelmo", scrambled)


def xml_document(engine_keys):
    """The XML armature; engine_keys writes the positions and pivots as the
    "engine_*" attributes, with decoy plain ones."""
    def place(x=None, y=None):
        attrs = []
        for key, value in (("x", x), ("y", y)):
            if value is None:
                continue
            if engine_keys:
                attrs.append('engine_%s="%s" %s="999"' % (key, value, key))
            else:
                attrs.append('%s="%s"' % (key, value))
        return " ".join(attrs)

    def pivot(px, py):
        if engine_keys:
            return 'engine_pX="%s" engine_pY="%s" pX="999" pY="999"' % (px, py)
        return 'pX="%s" pY="%s"' % (px, py)

    root = '<skeleton name="hero" version="2.0">' if engine_keys else \
        '<skeleton name="hero" version="1.5" velmo_scale="0.5">'
    arm_pivot = pivot(20, 15) if engine_keys else pivot(10, 30)
    return "\n".join([
        '<?xml version="1.0" encoding="utf-8"?>',
        root,
        '  <armatures>',
        '    <armature name="hero">',
        '      <b name="arm" parent="body" z="2"><d name="arm.png"/></b>',
        '      <b name="body" z="1"><d name="body.png"/><d name="hat" isArmature="1"/></b>',
        '      <b name="head" parent="body" z="3"><d name="head.png"/></b>',
        '    </armature>',
        '  </armatures>',
        '  <animations>',
        '    <animation name="hero">',
        '      <mov name="walk" dr="9" to="2" drTW="9" lp="1" twE="2">',
        '        <b name="arm" sc="1.5" dl="0.5">',
        '          <f %s cX="1" cY="1" kX="90" kY="0" dr="2" dI="0" z="2" twE="NaN" bd="3" '
        'tweenFrame="true" evt="step" sd="s" sdE="e" mov="m"/>' % place(10, 20),
        '          <f %s dr="3" bd="5" twE="7"/>' % place(30, 20),
        '          <f %s dr="4" bd="9">' % place(30, 40),
        '            <colorTransform a="0" aM="50" r="10" rM="100" g="0" gM="0" b="255" bM="0"/>',
        '          </f>',
        '        </b>',
        '        <b name="body" dl="2">',
        '          <f %s dr="4"/>' % place(100, 50),
        '          <f %s dr="5" bd="8"/>' % place(200, 50),
        '        </b>',
        '        <b name="head"><f %s dr="9"/></b>' % place(0, -10),
        '        <b name="arm"><f %s dr="1"/></b>' % place(99),
        '        <b name="tail"><f dr="1"/></b>',
        '      </mov>',
        '    </animation>',
        '    <animation name="ghost"><mov name="walk" dr="1"><b name="arm"><f dr="1"/></b></mov></animation>',
        '  </animations>',
        '  <TextureAtlas name="hero" width="64" height="64">',
        '    <SubTexture name="arm.png" %s width="40" height="60">' % arm_pivot,
        '      <con><con_vt x="0" y="0"/><con_vt x="4" y="0"/><con_vt x="4" y="6"/></con>',
        '    </SubTexture>',
        '    <SubTexture name="body.png" %s width="0" height="20"/>' %
        ('engine_pX="5"' if engine_keys else 'pX="5" pY="5"'),
        '  </TextureAtlas>',
        '</skeleton>',
        ''])


def json_document(version):
    return {
        "content_scale": 0.5,
        "armature_data": [{
            "name": "hero", "version": version,
            "bone_data": [
                {"name": "arm", "parent": "body", "x": 10, "y": 20, "z": 2, "kX": 0.5, "kY": -0.5,
                 "cX": 2, "cY": 3, "color": {"a": 128, "r": 10, "g": 20, "b": 30},
                 "display_data": [{"displayType": 0, "name": "arm.png",
                                   "skin_data": [{"x": 10, "y": -4, "cX": 2, "cY": 1}]}]},
                {"name": "body", "z": 1,
                 "display_data": [{"displayType": 0, "name": "body.png"}, {"displayType": 1, "name": "hat"}]},
                {"name": "head", "parent": "body", "z": 3,
                 "display_data": [{"displayType": 2, "plist": "fx/spark.plist"},
                                  {"displayType": 5, "name": "odd"}]},
            ],
        }],
        "animation_data": [{
            "name": "hero",
            "mov_data": [
                {"name": "walk", "dr": 9, "to": 2, "drTW": 9, "lp": False, "twE": 1, "sc": 2,
                 "mov_bone_data": [
                     {"name": "arm", "dl": 0.5, "sc": 4, "frame_data": [
                         {"x": 2, "y": 4, "kX": 3, "kY": 0, "dr": 2, "fi": 0, "twE": -1,
                          "twEP": [0, 0.1, 0, 0.2, 0, 0.3, 0, 0.4], "dI": 0, "bd_src": 770, "bd_dst": 1,
                          "tweenFrame": False, "evt": "step", "color": {"a": 100, "r": 0, "g": 50, "b": 255}},
                         {"x": 6, "kX": -3, "dr": 3, "fi": 2, "dI": -1}]},
                     {"name": "body", "frame_data": [{"dr": 5, "fi": 0, "z": 4}]},
                     {"name": "head", "frame_data": []}]},
                {"name": "idle", "sc": 2},
            ],
        }],
        "texture_data": [
            {"name": "arm.png", "width": 40, "height": 60, "pX": 0.25, "pY": 0.5,
             "contour_data": [{"vertex": [{"x": 0, "y": 0}, {"x": 4, "y": 0}, {"x": 4, "y": 6}]}]},
            {"name": "body.png", "width": 20, "height": 20},
        ],
        "config_file_path": ["hero0.plist", "sheets/hero1"],
    }


# The town's villagers: kind -> the colours of body, head, hat, arm, leg.
TOWN = os.path.join(FIXTURES, "town")
TOWN_KINDS = {
    "villager": {"body": (200, 60, 40), "head": (240, 200, 160), "hat": (90, 60, 30), "arm": (180, 50, 35),
                 "leg": (60, 60, 120)},
    "farmer": {"body": (40, 160, 70), "head": (230, 190, 150), "hat": (220, 200, 60), "arm": (35, 140, 60),
               "leg": (110, 80, 40)},
}
# Frame name -> (x, y, width, height) in the 64 x 32 sheet.
TOWN_FRAMES = {"body": (0, 0, 16, 20), "head": (17, 0, 14, 14), "hat": (32, 0, 16, 8), "arm": (49, 0, 6, 14),
               "leg": (56, 0, 6, 14)}
TOWN_SHEET = (64, 32)


def town_sheet(kind):
    """The kind's sheet: its image (rows of RGBA) and its property list."""
    colours = TOWN_KINDS[kind]
    width, height = TOWN_SHEET
    rows = [[(0, 0, 0, 0)] * width for _ in range(height)]
    frames = {}
    for name, (x, y, w, h) in TOWN_FRAMES.items():
        for r in range(y, y + h):
            rows[r][x:x + w] = [colours[name] + (255,)] * w
        frames["%s/%s.png" % (kind, name)] = {
            "frame": "{{%d,%d},{%d,%d}}" % (x, y, w, h), "offset": "{0,0}", "rotated": False,
            "sourceSize": "{%d,%d}" % (w, h)}
    sheet = {"frames": frames, "metadata": {"format": 2, "textureFileName": kind + ".png",
                                            "size": "{%d,%d}" % (width, height)}}
    return rows, plistlib.dumps(sheet)


def town_armature(kind):
    """The kind's export file: seven bones, "walk" and "wave"."""
    def shows(name, parent, x, y, z, frame):
        return bone(name, parent, x, y, z, "%s/%s.png" % (kind, frame))

    return {
        "content_scale": 1,
        "armature_data": [{"name": kind, "version": 1.1, "bone_data": [
            shows("body", "", 0, 14, 2, "body"),
            shows("head", "body", 0, 20, 3, "head"),
            shows("hat", "head", 0, 13, 4, "hat"),
            shows("arm_left", "body", -10, 18, 1, "arm"),
            shows("arm_right", "body", 10, 18, 5, "arm"),
            shows("leg_left", "body", -4, -13, 0, "leg"),
            shows("leg_right", "body", 4, -13, 0, "leg"),
        ]}],
        "animation_data": [{"name": kind, "mov_data": [
            {"name": "walk", "dr": 30, "to": 0, "drTW": 30, "lp": True, "twE": 0, "sc": 1, "mov_bone_data": [
                track("body", [(0, {}), (15, {"y": 1}), (30, {})]),
                track("head", [(0, {}), (30, {})]),
                track("hat", [(0, {}), (30, {})]),
                track("arm_left", [(0, turn(0.3)), (15, turn(-0.3)), (30, turn(0.3))]),
                track("arm_right", [(0, turn(-0.3)), (15, turn(0.3)), (30, turn(-0.3))]),
                track("leg_left", [(0, turn(-0.25)), (15, turn(0.25)), (30, turn(-0.25))]),
                track("leg_right", [(0, turn(0.25)), (15, turn(-0.25)), (30, turn(0.25))]),
            ]},
            {"name": "wave", "dr": 20, "to": 4, "drTW": 20, "lp": False, "twE": 0, "sc": 1, "mov_bone_data": [
                track("body", [(0, {}), (20, {})]),
                track("head", [(0, {}), (10, turn(0.1)), (20, {})]),
                track("hat", [(0, {}), (20, {})]),
                track("arm_left", [(0, {}), (20, {})]),
                track("arm_right", [(0, {}), (10, dict(turn(2.4), evt="hello")), (20, {})]),
                track("leg_left", [(0, {}), (20, {})]),
                track("leg_right", [(0, {}), (20, {})]),
            ]},
        ]}],
        "texture_data": [
            {"name": "%s/%s" % (kind, name), "width": w, "height": h, "pX": 0.5, "pY": 0 if name != "arm" else 0.9}
            for name, (_, _, w, h) in TOWN_FRAMES.items()],
        "config_file_path": [kind + ".plist"],
    }


def write_town():
    os.makedirs(TOWN, exist_ok=True)
    for kind in TOWN_KINDS:
        rows, sheet = town_sheet(kind)
        write_png(os.path.join(TOWN, kind + ".png"), TOWN_SHEET[0], TOWN_SHEET[1], rows)
        write(TOWN, kind + ".plist", sheet)
        write(TOWN, kind + ".ExportJson", json.dumps(town_armature(kind), indent=1) + "\n")


def main():
    write_town()
    xml_docs = {"hero_v1.xml": xml_document(False), "hero_v2.xml": xml_document(True)}
    json_docs = {"hero_%s.json" % v: json.dumps(json_document(float(v)), indent=1, sort_keys=False)
                 for v in ("0.2", "0.3", "0.9", "1.0", "1.1")}
    for name, text in list(xml_docs.items()) + list(json_docs.items()):
        packed_forms(name, text)

    xml_corpus = os.path.join(CORPUS, "armature_xml")
    for name, text in xml_docs.items():
        write(xml_corpus, name, text)
    write(xml_corpus, "deep.xml", "<s>" + "<armatures>" * 300 + "</armatures>" * 300 + "</s>")
    write(xml_corpus, "cut.xml", xml_docs["hero_v1.xml"][:400])
    write(xml_corpus, "huge_numbers.xml",
          '<s version="1e40" velmo_scale="nan"><armatures><armature name="a"><b name="b" z="99999999999"/>'
          '</armature></armatures><animations><animation name="a"><mov name="m" dr="-2147483648">'
          '<b name="b" dl="inf"><f dr="2147483647" x="1e39"/><f dr="2147483647" kX="-1e39"/>'
          '<f dr="-2147483648"><colorTransform aM="2147483647" a="2147483647"/></f></b></mov>'
          '</animation></animations><TextureAtlas><SubTexture name="t" pX="1" width="-0" height="nan"/>'
          '</TextureAtlas></s>')
    write(xml_corpus, "cycle.xml",
          '<s><armatures><armature name="a"><b name="x" parent="y"/><b name="y" parent="x"/>'
          '<b name="x" parent="x"/></armature></armatures><animations><animation name="a"><mov name="m">'
          '<b name="x"><f dr="1"/><f dr="1"/></b><b name="y"><f dr="1"/></b></mov></animation></animations></s>')

    # A bone whose parent names no bone of the armature, beside one whose
    # parent is there.
    write(xml_corpus, "lost_parent.xml",
          '<s><armatures><armature name="a"><b name="hip"/><b name="arm" parent="torso"/><b name="leg" parent="hip"/>'
          '</armature></armatures><animations><animation name="a"><mov name="m"><b name="arm"><f dr="1"/></b>'
          '<b name="leg"><f dr="1"/></b></mov></animation></animations></s>')

    json_corpus = os.path.join(CORPUS, "armature_json")
    for name, text in json_docs.items():
        write(json_corpus, name, text)
    # A studio's export as its tools write it: frames named with a folder.
    write(json_corpus, "town_villager.ExportJson", json.dumps(town_armature("villager"), indent=1) + "\n")
    write(json_corpus, "deep.json", "[" * 5000 + "]" * 5000)
    write(json_corpus, "cut.json", json_docs["hero_0.2.json"][:300])
    write(json_corpus, "lost_parent.json", json.dumps({
        "armature_data": [{"name": "a", "bone_data": [{"name": "hip"}, {"name": "arm", "parent": "torso"},
                                                      {"name": "leg", "parent": "hip"}]}],
        "animation_data": [{"name": "a", "mov_data": [{"name": "m", "dr": 2, "mov_bone_data": [
            {"name": "arm", "frame_data": [{"fi": 0}, {"fi": 1}]}]}]}]}))
    write(json_corpus, "wrong_kinds.json", json.dumps({
        "content_scale": "big", "armature_data": {"name": "a"},
        "animation_data": [5, None, {"name": 7, "mov_data": [{"mov_bone_data": "x", "dr": "9"}]}],
        "texture_data": [{"contour_data": [{"vertex": [None, 3, {"x": "1"}]}]}],
        "config_file_path": [None, 4]}))
    write(json_corpus, "huge_numbers.json", json.dumps({
        "armature_data": [{"name": "a", "version": 0.2, "bone_data": [{"name": "b", "x": 1e300, "z": -1e300}]}],
        "animation_data": [{"name": "a", "mov_data": [{"name": "m", "dr": 18446744073709551615,
                            "mov_bone_data": [{"name": "b", "frame_data": [
                                {"dr": 2147483647}, {"dr": 2147483647}, {"dr": -9223372036854775808},
                                {"twEP": [1e308, -1e308, "x"]}]}]}]}]}))


if __name__ == "__main__":
    main()
