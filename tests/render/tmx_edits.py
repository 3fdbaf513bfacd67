#!/usr/bin/env python3
"""A tile map edited from script, in the client run to its end.

The bundle written here holds a 96 x 64 orthogonal map of 8-pixel tiles (a
few cells empty, a few flipped) over a tileset whose every tile differs from
its flips and turns, and a main.js that edits the map's layer frame by
frame while the director draws it:

- sequence: ten edits, one a frame: getTileAt of three cells, reorderChild
  of the first of those sprites to z -4, removeTileAt of the second's cell,
  getTileAt of two more cells, removeTileAt of those two, setTileGID of the
  third sprite's cell to GID 1 with all three flip flags.
- random: a seeded series of edits, a few a frame for 400 frames: setTileGID
  with flip flags (GID 0 among them), removeTileAt, tile sprites taken,
  moved, turned, scaled, reordered and removed; the map drawn into a render
  texture after every frame's edits.

At a few frames (the last among them) the script builds a reference map
fresh from the same file, gives it the edited layer's cells and, for each
tile sprite the edited layer holds, a sprite with the same position,
rotation, scale, flips, anchor point, opacity and z order, and saves both
maps drawn into render textures. A row passes when the client exits with 0,
prints no sanitizer report and no failed check, the script reached its end,
every kind of edit ran, and each pair of saved frames is pixel-equal (and
shows tiles).

Usage: tmx_edits.py --velmo VELMO sequence|random
"""
import base64
import json
import os
import random
import re
import zlib

from client_support import SANITIZER_REPORTS, Cases, check, read_png, run_client, write_files, write_rgb_png

CASES = Cases("client.tmx-edits-")
# The engine's assertions besides the sanitizers' reports.
REPORTS = SANITIZER_REPORTS + ("Assert failed",)
WIDTH, HEIGHT, TILE = 96, 64, 8
H, V, D = 0x80000000, 0x40000000, 0x20000000
SEQUENCE_CELLS = [(40, 20), (70, 50), (10, 5), (0, 0), (1, 0)]


def tileset_pixels():
    # 4 x 4 tiles: colour by tile, a gradient within each tile and a bright
    # corner, so every flip and turn of a tile shows.
    rows = []
    for y in range(32):
        row_pixels = []
        for x in range(32):
            t = (y // 8) * 4 + x // 8
            u, v = x % 8, y % 8
            if u == 0 and v == 0:
                row_pixels.append((255, 255, 255))
            else:
                row_pixels.append((40 + t * 13, 20 + u * 28, 30 + v * 25))
        rows.append(row_pixels)
    return rows


def map_document():
    rng = random.Random(70)
    gids = []
    for _ in range(WIDTH * HEIGHT):
        if rng.random() < 0.12:
            gids.append(0)
        else:
            gids.append(rng.randint(1, 16) | rng.choice([0, 0, 0, H, V, D, H | V | D]))
    # The cells the sequence takes sprites of hold tiles.
    for x, y in SEQUENCE_CELLS:
        gids[x + y * WIDTH] = gids[x + y * WIDTH] or 3
    data = b"".join(g.to_bytes(4, "little") for g in gids)
    return (f'<?xml version="1.0" encoding="UTF-8"?>\n'
            f'<map version="1.0" orientation="orthogonal" width="{WIDTH}" height="{HEIGHT}" '
            f'tilewidth="{TILE}" tileheight="{TILE}">\n'
            f' <tileset firstgid="1" name="t" tilewidth="{TILE}" tileheight="{TILE}">'
            f'<image source="tiles.png" width="32" height="32"/></tileset>\n'
            f' <layer name="l" width="{WIDTH}" height="{HEIGHT}"><data encoding="base64">'
            f'{base64.b64encode(data).decode()}</data></layer>\n</map>\n')


MAIN = r"""
var say = function (text) { log('tmx-edits: ' + text); };
var H = -2147483648, V = 1073741824, D = 536870912;
var W = 96, R = 64;
var director = cc.Director.getInstance();
var scene = cc.Scene.create();
director.replaceScene(scene);
var fu = cc.FileUtils.getInstance();
var map = cc.TMXTiledMap.create('map.tmx');
var layer = map.getLayer('l');
scene.addChild(map);
// Drawn into after every frame's edits; kept past the frame's pool.
var target = cc.RenderTexture.create(W * 8, R * 8);
target.retain();
function point(x, y) { return {x: x, y: y}; }
function fail(text) { say('FAILED ' + text); }

// The reference: a map fresh from the file, given the edited layer's cells
// and a sprite like each of its tile sprites.
function reference() {
  var fresh = cc.TMXTiledMap.create('map.tmx');
  var other = fresh.getLayer('l');
  var tiles = layer.getTiles(), start = other.getTiles();
  for (var i = 0; i < tiles.length; i++) {
    if (tiles[i] !== start[i]) {
      var gid = tiles[i] % 536870912;
      other.setTileGID(gid, point(i % W, Math.floor(i / W)), (tiles[i] - gid) | 0);
    }
  }
  var children = layer.getChildren();
  for (var c = 0; c < children.length; c++) {
    var s = children[c], cell = s.getTag();
    var t = other.getTileAt(point(cell % W, Math.floor(cell / W)));
    if (t === null) { fail('no reference tile at ' + cell); continue; }
    t.setAnchorPoint(s.getAnchorPoint());
    t.setPosition(s.getPosition());
    t.setRotation(s.getRotation());
    t.setScaleX(s.getScaleX());
    t.setScaleY(s.getScaleY());
    t.setFlipX(s.isFlippedX());
    t.setFlipY(s.isFlippedY());
    t.setOpacity(s.getOpacity());
    t.setVertexZ(s.getVertexZ());
    other.reorderChild(t, s.getZOrder());
  }
  var again = other.getTiles();
  for (var j = 0; j < tiles.length; j++) {
    if (again[j] !== tiles[j]) { fail('reference cell ' + j + ' differs'); break; }
  }
  return fresh;
}

function drawInto(rt, node) {
  rt.beginWithClear(0.1, 0.2, 0.3, 1);
  node.visit();
  rt.end();
}

function compare(name) {
  var fresh = reference();
  scene.addChild(fresh);
  var mine = cc.RenderTexture.create(W * 8, R * 8), theirs = cc.RenderTexture.create(W * 8, R * 8);
  drawInto(mine, map);
  drawInto(theirs, fresh);
  var ok = mine.saveToFile(fu.getWritablePath() + name + '-edited.png') &&
           theirs.saveToFile(fu.getWritablePath() + name + '-reference.png');
  if (!ok) fail('saving ' + name);
  scene.removeChild(fresh, true);
  say('saved ' + name + ' with tile sprites ' + layer.getChildren().length);
}
"""

SEQUENCE = r"""
// The third cell before the first two, the last two at the map's start:
// the cells with which the old reorder path ended in the atlas's assertion.
var a = point(40, 20), b = point(70, 50), c = point(10, 5), d = point(0, 0), e = point(1, 0);
var sprites = [];
var edits = [
  function () { sprites.push(layer.getTileAt(a)); },
  function () { sprites.push(layer.getTileAt(b)); },
  function () { sprites.push(layer.getTileAt(c)); },
  function () { layer.reorderChild(sprites[0], -4); },
  function () { layer.removeTileAt(b); },
  function () { sprites.push(layer.getTileAt(d)); },
  function () { sprites.push(layer.getTileAt(e)); },
  function () { layer.removeTileAt(d); },
  function () { layer.removeTileAt(e); },
  function () { layer.setTileGID(1, c, H + V + D); },
];
var frame = 0;
scene.schedule(function () {
  frame++;
  if (frame <= edits.length) {
    edits[frame - 1]();
    say('edit ' + frame);
  } else if (frame === edits.length + 3) {
    if (sprites.length !== 5 || sprites.some(function (s) { return s === null; })) fail('a cell was empty');
    if (layer.getTileGIDAt(c) !== 1 || layer.getTileFlagsAt(c) !== 3758096384) fail('the last GID');
    if (layer.getChildren().length !== 2) fail('tile sprites left: ' + layer.getChildren().length);
    compare('sequence');
    say('done');
  }
});
"""

RANDOM = r"""
// A small seeded generator: the same series every run.
var seed = 71;
function next() {
  seed = (seed + 0x6D2B79F5) | 0;
  var t = Math.imul(seed ^ (seed >>> 15), 1 | seed);
  t = (t + Math.imul(t ^ (t >>> 7), 61 | t)) ^ t;
  return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
}
function pick(n) { return Math.floor(next() * n); }
function anyCell() { return point(pick(W), pick(R)); }
// Near a few spots, so edits meet the sprites and each other's cells.
function nearCell() {
  var spots = [[3, 3], [47, 31], [90, 60], [20, 50]];
  var s = spots[pick(spots.length)];
  return point(Math.min(W - 1, s[0] + pick(6)), Math.min(R - 1, s[1] + pick(4)));
}
function cell() { return next() < 0.6 ? nearCell() : anyCell(); }
function aSprite() {
  var children = layer.getChildren();
  return children.length ? children[pick(children.length)] : null;
}
var FLAGS = [0, H, V, D, H + V, H + D, V + D, H + V + D];
var counts = {set: 0, clear: 0, remove: 0, take: 0, move: 0, turn: 0, scale: 0, reorder: 0, drop: 0};
var kinds = [
  function () { layer.setTileGID(1 + pick(16), cell(), FLAGS[pick(8)]); counts.set++; },
  function () { layer.setTileGID(0, cell()); counts.clear++; },
  function () { layer.removeTileAt(cell()); counts.remove++; },
  function () { if (layer.getTileAt(cell()) !== null) counts.take++; },
  function () { if (layer.getTileAt(cell()) !== null) counts.take++; },
  function () { if (layer.getTileAt(cell()) !== null) counts.take++; },
  function () {
    var s = aSprite();
    if (s) { var p = s.getPosition(); s.setPosition(point(p.x + pick(21) - 10, p.y + pick(21) - 10)); counts.move++; }
  },
  function () { var s = aSprite(); if (s) { s.setRotation(pick(8) * 45 - 90); counts.turn++; } },
  function () { var s = aSprite(); if (s) { s.setScale(0.5 + pick(4) * 0.5); counts.scale++; } },
  function () { var s = aSprite(); if (s) { layer.reorderChild(s, pick(21) - 10); counts.reorder++; } },
  function () { var s = aSprite(); if (s) { s.setZOrder(pick(9) - 4); counts.reorder++; } },
  function () {
    var s = aSprite();
    if (s) { if (next() < 0.5) layer.removeChild(s, true); else s.removeFromParent(true); counts.drop++; }
  },
];
var FRAMES = 400, COMPARE_AT = {120: 'early', 260: 'middle', 400: 'last'};
var frame = 0;
scene.schedule(function () {
  frame++;
  if (frame <= FRAMES) {
    for (var i = 0, n = 1 + pick(6); i < n; i++) kinds[pick(kinds.length)]();
    drawInto(target, map);
  }
  if (COMPARE_AT[frame]) compare(COMPARE_AT[frame]);
  if (frame === FRAMES) {
    say('counts ' + JSON.stringify(counts) + ' sprites ' + layer.getChildren().length);
    say('done');
  }
});
"""

ROWS = {
    "sequence": {"script": SEQUENCE, "frames": 20, "saved": ["sequence"]},
    "random": {"script": RANDOM, "frames": 410, "saved": ["early", "middle", "last"]},
}


def idat(path):
    with open(path, "rb") as f:
        data = f.read()
    pos, body = 8, b""
    while pos < len(data):
        length = int.from_bytes(data[pos:pos + 4], "big")
        if data[pos + 4:pos + 8] == b"IDAT":
            body += data[pos + 8:pos + 8 + length]
        pos += 12 + length
    return data[16:24], zlib.decompress(body)


def compare(writable, name):
    edited = os.path.join(writable, name + "-edited.png")
    reference = os.path.join(writable, name + "-reference.png")
    if not (os.path.exists(edited) and os.path.exists(reference)):
        check(False, f"{name}: a frame was not saved")
        return
    # The same writer: equal pixels give the same rows (the fast path);
    # otherwise the pixels are decoded to say how far apart they are.
    if idat(edited) != idat(reference):
        _, _, a = read_png(edited)
        _, _, b = read_png(reference)
        differing = sum(1 for ra, rb in zip(a, b) for pa, pb in zip(ra, rb) if pa != pb)
        check(False, f"{name}: the edited map and its reference differ in {differing} pixels")
    _, _, rows = read_png(edited) if name in ("sequence", "last") else (0, 0, None)
    if rows is not None:
        background = (26, 51, 77)
        lit = sum(1 for r in rows for p in r if abs(p[0] - background[0]) + abs(p[2] - background[2]) > 6)
        check(lit > WIDTH * TILE * HEIGHT * TILE // 2, f"{name}: the frame shows few tiles ({lit} pixels)")


def run_row(tmp, row):
    spec = ROWS[row]
    writable = os.path.join(tmp, "writable")
    bundle = write_files(os.path.join(tmp, "bundle"), {"map.tmx": map_document(), "main.js": MAIN + spec["script"]})
    write_rgb_png(os.path.join(bundle, "tiles.png"), 32, 32, tileset_pixels())
    r = run_client(["--resources", bundle, "--writable", writable, "--headless", "--frames", str(spec["frames"])],
                   timeout=300)
    output = r.stdout + r.stderr
    check(r.returncode == 0, f"exit {r.returncode}: {output[-3000:]}")
    for report in REPORTS:
        check(report not in output, f"{report!r} in the output: {output[-3000:]}")
    check("tmx-edits: FAILED" not in output and "Error" not in r.stderr,
          f"a check in the script failed: {output[-3000:]}")
    check("tmx-edits: done" in output, f"the script did not reach its end: {output[-3000:]}")
    if row == "random":
        lines = [line for line in output.splitlines() if "tmx-edits: counts " in line]
        counts = json.loads(lines[0].split("counts ", 1)[1].split(" sprites")[0]) if lines else {}
        never = [kind for kind in ("set", "clear", "remove", "take", "move", "turn", "scale", "reorder", "drop")
                 if counts.get(kind, 0) == 0]
        check(not never, f"edits that never ran: {never} ({counts})")
    for name in spec["saved"]:
        compare(writable, name)
        # The frames compared hold tile sprites that the series moved,
        # turned and reordered (the sequence leaves two).
        saved = re.search(r"tmx-edits: saved " + name + r" with tile sprites (\d+)", output)
        check(saved and int(saved.group(1)) >= 2, f"{name}: too few tile sprites in the frame: {saved}")


for row in ROWS:
    CASES.add(row, run_row, row, timeout=300)

if __name__ == "__main__":
    CASES.main()
