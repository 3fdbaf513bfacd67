#!/usr/bin/env python3
"""Stencil clipping where the window has stencil bits and the framebuffer
drawn into may not: a studio scene of a list view, a page view and a
`cc.ClippingNode`, each with children that reach past its bounds, run by
the client headless at `view.stencil = 1` and at `view.stencil = 0`.

Transition cases (splitcols-in, splitcols-out, pageturn-in, pageturn-out):
a split-columns or page-turn transition into the studio scene from a plain
one, or out of it into a plain one. The whole scene, or the page that
curls, is drawn through a grid's framebuffer, which has no stencil bits.
Each sampled frame (one client run per --frames count and setting) at
stencil 1 equals the same frame at stencil 0 except inside the bounds of
the three clipping nodes and their children (where clipping may differ),
and has no more white pixels; the frame at rest shows the clipping done.

render-texture: the scene at rest drawn into a render texture made without
a depth-stencil buffer and into one made with GL_DEPTH24_STENCIL8, saved
with saveToFile: at either setting the first equals the unclipped
screenshot (stencil 0) and the second the clipped one (stencil 1).

cycles: a game that gives a clipping node a stencil leading back to it (the
node itself, the layer it stands on, a clipping node whose stencil it is)
or adds a clipping node to the layer it was made with as its stencil, one
misuse a frame: each is refused with one line naming both nodes, the frames
go on to the end (exit 0, no sanitizer report), and the clipping nodes still
clip by the stencils they had.

Usage: stencil_run.py --velmo VELMO splitcols-in|splitcols-out|pageturn-in|pageturn-out|render-texture|cycles
"""
import os
import re

from client_support import (Cases, check, check_lines, headless_env, read_png, run_client, sanitizer_reports,
                            write_files)

CASES = Cases("client.stencil-")
WIDTH, HEIGHT = 320, 240
WHITE = (255, 255, 255)
BACKGROUND = (20, 40, 90)

# The scene script: SETUP is 'splitcols', 'pageturn' or 'rest'; INTO says
# whether the transition runs into the studio scene. Each tick logs what
# the director runs and, once the studio scene has been drawn (its views
# lay out when first drawn), the world bounds of each clipping node's
# subtree. The render-texture case saves both textures at tick SNAPSHOT.
SCENE_JS = r"""
var SETUP = '%(setup)s', INTO = %(into)s, START = %(start)d, DURATION = %(duration)s, SNAPSHOT = %(snapshot)d;
var director = cc.Director.getInstance();
var size = director.getWinSize();

function panel(w, h, c, x, y) {
  var p = ccs.Layout.create();
  p.setSize({width: w, height: h});
  p.setBackGroundColorType(1);
  p.setBackGroundColor(c);
  p.setPosition({x: x || 0, y: y || 0});
  return p;
}

function studioScene() {
  var scene = cc.Scene.create();
  scene.addChild(cc.LayerColor.create({r: 20, g: 40, b: 90, a: 255}, size.width, size.height));
  // White outside every clipping node: the frames' own white.
  var white = cc.LayerColor.create({r: 255, g: 255, b: 255, a: 255}, 24, 24);
  white.setPosition({x: 150, y: 20});
  scene.addChild(white);
  var layer = ccs.UILayer.create();
  // Six items of 90 x 25 in a list of 60 x 90: they reach past its right
  // edge and below its bottom.
  var list = ccs.ListView.create();
  list.setSize({width: 60, height: 90});
  list.setPosition({x: 10, y: 130});
  list.setItemsMargin(4);
  for (var i = 0; i < 6; ++i) {
    list.pushBackCustomItem(panel(90, 25, {r: 200, g: 40 * i, b: 0}));
  }
  layer.addWidget(list);
  // Three pages of 60 x 60 side by side, each with a bar reaching past it.
  var pages = ccs.PageView.create();
  pages.setSize({width: 60, height: 60});
  pages.setPosition({x: 120, y: 150});
  for (var j = 0; j < 3; ++j) {
    var page = panel(60, 60, {r: 0, g: 160, b: 70 * j});
    page.addChild(panel(90, 12, {r: 250, g: 220, b: 0}, 0, 10));
    pages.addPage(page);
  }
  layer.addWidget(pages);
  scene.addChild(layer);
  // A 40 x 40 stencil over an 80 x 80 square.
  var stencil = cc.DrawNode.create();
  var opaque = {r: 1, g: 1, b: 1, a: 1};
  stencil.drawPoly([{x: 20, y: 20}, {x: 60, y: 20}, {x: 60, y: 60}, {x: 20, y: 60}], opaque, 0, opaque);
  var clip = cc.ClippingNode.create(stencil);
  clip.setPosition({x: 220, y: 20});
  clip.addChild(cc.LayerColor.create({r: 160, g: 0, b: 160, a: 255}, 80, 80));
  scene.addChild(clip);
  return {scene: scene, views: {list: list, pages: pages, clip: clip}};
}

function plainScene() {
  var scene = cc.Scene.create();
  scene.addChild(cc.LayerColor.create({r: 90, g: 30, b: 20, a: 255}, size.width, size.height));
  return scene;
}

// The world bounding box of a node and all its descendants.
function bounds(node, box) {
  var s = node.getContentSize();
  [[0, 0], [s.width, 0], [0, s.height], [s.width, s.height]].forEach(function (c) {
    var p = node.convertToWorldSpace({x: c[0], y: c[1]});
    box[0] = Math.min(box[0], p.x); box[1] = Math.min(box[1], p.y);
    box[2] = Math.max(box[2], p.x); box[3] = Math.max(box[3], p.y);
  });
  var children = node.getChildren();
  for (var i = 0; i < children.length; ++i) { bounds(children[i], box); }
  return box;
}

function transition(scene) {
  if (SETUP === 'splitcols') { return cc.TransitionSplitCols.create(DURATION, scene); }
  return cc.TransitionPageTurn.create(DURATION, scene, false);
}

var studio = null;
var tick = 0;
if (INTO) {
  director.replaceScene(plainScene());
} else {
  studio = studioScene();
  studio.made = 0;
  director.replaceScene(studio.scene);
}
// Every frame, as good as for ever (scripts have no constant for it).
var clock = {};
director.getScheduler().scheduleCallbackForTarget(clock, function () {
  ++tick;
  var running = director.getRunningScene();
  var shown = running instanceof cc.TransitionScene ? 'transition' :
      (studio && running === studio.scene ? 'studio' : 'plain');
  log('stencil-tick ' + tick + ' ' + shown);
  if (studio && tick > studio.made) {
    for (var name in studio.views) {
      var b = bounds(studio.views[name], [1e9, 1e9, -1e9, -1e9]);
      log('stencil-bounds ' + name + ' ' + b.map(Math.round).join(' '));
    }
  }
  if (tick === START && SETUP !== 'rest') {
    if (INTO) {
      studio = studioScene();
      studio.made = tick;
      director.replaceScene(transition(studio.scene));
    } else {
      director.replaceScene(transition(plainScene()));
    }
  }
  if (tick === SNAPSHOT) {
    // RGBA8888 without and with a depth-stencil buffer.
    [['rt-plain.png', 0], ['rt-deep.png', 0x88F0]].forEach(function (row) {
      var rt = row[1] ? cc.RenderTexture.create(size.width, size.height, 0, row[1]) :
          cc.RenderTexture.create(size.width, size.height);
      rt.beginWithClear(0, 0, 0, 1);
      studio.scene.visit();
      rt.end();
      log('stencil-saved ' + row[0] + ' ' + rt.saveToFile(row[0], 1));
    });
  }
}, 0, 0xfffffffe, 0, false);
"""

# Each transition case: the client frames sampled (frame counts, each one
# run per setting), chosen from the ticks the script logs (the script
# starts a few frames into the run; the transition starts at tick START
# and lasts about 40 ticks). One sample of each case is the studio scene
# at rest; the rest fall inside the transition.
START = 4
DURATION = 0.6
TRANSITIONS = {
    "splitcols-in": ("splitcols", True, [16, 28, 40, 60]),
    "splitcols-out": ("splitcols", False, [6, 16, 28, 40]),
    "pageturn-in": ("pageturn", True, [16, 28, 40, 60]),
    "pageturn-out": ("pageturn", False, [6, 16, 28, 40]),
}


def run(tmp, name, setup, into, stencil, frames, snapshot=0):
    """One client run: (screenshot rows, the log's states by tick, the last
    bounds of each clipping node, the writable directory, the output)."""
    bundle = write_files(os.path.join(tmp, "bundle-" + name), {
        "main.js": SCENE_JS % {"setup": setup, "into": "true" if into else "false", "start": START,
                               "duration": DURATION, "snapshot": snapshot}})
    writable = os.path.join(tmp, "writable-%s-%d-%d" % (name, stencil, frames))
    shot = os.path.join(tmp, "frame-%s-%d-%d.png" % (name, stencil, frames))
    r = run_client(["--resources", bundle, "--writable", writable, "--headless", "--size", "%dx%d" % (WIDTH, HEIGHT),
                    "--frames", str(frames), "--screenshot", shot], headless_env({"VELMO_VIEW__STENCIL": str(stencil)}))
    output = r.stdout + r.stderr
    label = "%s stencil %d frame %d" % (name, stencil, frames)
    check(r.returncode == 0, f"{label}: exit {r.returncode}: {output[-3000:]}")
    check("Error" not in "".join(l for l in output.splitlines(True) if "main.js" in l),
          f"{label}: the scene script failed: {output[-3000:]}")
    states = dict((int(t), s) for t, s in re.findall(r"stencil-tick (\d+) (\w+)", output))
    boxes = {}
    for name_, *box in re.findall(r"stencil-bounds (\w+) (-?\d+) (-?\d+) (-?\d+) (-?\d+)", output):
        boxes[name_] = tuple(int(v) for v in box)
    rows = read_png(shot)[2] if os.path.exists(shot) else None
    check(rows is not None, f"{label}: no screenshot")
    return rows, states, boxes, writable, output


def inside(boxes, x, y):
    """Whether the pixel whose lower-left corner is (x, y), GL's way up, is
    inside one of the boxes."""
    return any(x0 <= x < x1 and y0 <= y < y1 for x0, y0, x1, y1 in boxes.values())


def whites(rows):
    return sum(row.count(WHITE) for row in rows)


def outside_differences(clipped, plain, boxes):
    """Pixels that differ outside every box: (count, the first few)."""
    found = []
    for top, (a, b) in enumerate(zip(clipped, plain)):
        if a == b:
            continue
        y = HEIGHT - 1 - top
        for x in range(WIDTH):
            if a[x] != b[x] and not inside(boxes, x, y):
                found.append((x, y, a[x], b[x]))
    return len(found), found[:5]


def at(rows, x, y):
    return rows[HEIGHT - 1 - y][x]


# Points of the studio scene at rest: inside a view, and outside its
# bounds where only its children reach (clipped away at stencil 1).
KEPT = [(30, 200), (140, 190), (250, 50)]
CLIPPED = [(80, 200), (4, 200), (190, 170), (230, 30)]


def check_rest(label, clipped, plain):
    """The studio scene at rest: clipping done at stencil 1, not at 0."""
    for x, y in KEPT:
        check(at(clipped, x, y) == at(plain, x, y) != BACKGROUND,
              f"{label}: at {x},{y} the view shows {at(clipped, x, y)} clipped, {at(plain, x, y)} unclipped")
    for x, y in CLIPPED:
        check(at(clipped, x, y) == BACKGROUND != at(plain, x, y),
              f"{label}: at {x},{y} a child past the view shows {at(clipped, x, y)} clipped, "
              f"{at(plain, x, y)} unclipped")


def transition_case(tmp, case):
    setup, into, samples = TRANSITIONS[case]
    runs = {}
    for frames in samples:
        runs[frames] = (run(tmp, case, setup, into, 1, frames), run(tmp, case, setup, into, 0, frames))
    # The bounds at rest: a view not yet drawn has not laid its children out.
    rest = [f for f, (one, _) in runs.items() if one[1] and one[1][max(one[1])] == "studio"]
    boxes = runs[rest[0]][0][2] if rest else {}
    check(set(boxes) == {"list", "pages", "clip"}, f"the views' bounds at rest: {boxes}")
    shown = {}
    for frames, ((clipped, states, _, _, _), (plain, _, _, _, _)) in runs.items():
        if clipped is None or plain is None:
            continue
        last = states[max(states)] if states else None
        shown[frames] = last
        label = f"{case} frame {frames} ({last})"
        count, first = outside_differences(clipped, plain, boxes)
        check(count == 0, f"{label}: {count} pixels differ outside the clipping nodes' bounds, such as {first}")
        check(whites(clipped) <= whites(plain),
              f"{label}: {whites(clipped)} white pixels at stencil 1, {whites(plain)} at stencil 0")
        if last == "studio":
            check(runs[frames][1][2] == boxes, f"{label}: the bounds at stencil 0 are {runs[frames][1][2]}")
            check_rest(label, clipped, plain)
    kinds = list(shown.values())
    check(kinds.count("transition") >= 3 and kinds.count("studio") == 1,
          f"the samples show {shown}, not the studio scene at rest once and the transition three times")
    print(f"{case}: bounds {boxes}; samples {shown}")


for case in TRANSITIONS:
    CASES.add(case, transition_case, case)


@CASES.case("render-texture")
def render_texture_case(tmp):
    case = "render-texture"
    snapshot, frames = 3, 8
    shots, saved = {}, {}
    for stencil in (1, 0):
        rows, states, _, writable, output = run(tmp, case, "rest", False, stencil, frames, snapshot)
        shots[stencil] = rows
        for name in ("rt-plain.png", "rt-deep.png"):
            check("stencil-saved %s true" % name in output, f"stencil {stencil}: {name} not saved: {output[-2000:]}")
            path = os.path.join(writable, name)
            saved[(stencil, name)] = read_png(path)[2] if os.path.exists(path) else None
        check(states and states[max(states)] == "studio", f"stencil {stencil}: the last frame shows {states}")
    if any(v is None for v in list(shots.values()) + list(saved.values())):
        check(False, "a screenshot or a saved texture is missing")
        return
    check_rest("the screenshots", shots[1], shots[0])
    for stencil in (1, 0):
        check(saved[(stencil, "rt-plain.png")] == shots[0],
              f"stencil {stencil}: the texture without a stencil buffer is not the unclipped screenshot "
              f"({whites(saved[(stencil, 'rt-plain.png')])} white pixels, {whites(shots[0])} in the screenshot)")
        check(saved[(stencil, "rt-deep.png")] == shots[1],
              f"stencil {stencil}: the texture with GL_DEPTH24_STENCIL8 is not the clipped screenshot")


# The cycles case: two clipping nodes of an 80 x 80 square under a 40 x 40
# stencil 20 in from its corner; each tick logs itself, and ticks 3 to 6
# make one misuse each, uncaught, as a game's update would.
CYCLES_JS = r"""
var director = cc.Director.getInstance();
var size = director.getWinSize();
var scene = cc.Scene.create();
scene.addChild(cc.LayerColor.create({r: 20, g: 40, b: 90, a: 255}, size.width, size.height));
function square(x, y, w) {
  var d = cc.DrawNode.create();
  var opaque = {r: 1, g: 1, b: 1, a: 1};
  d.drawPoly([{x: x, y: y}, {x: x + w, y: y}, {x: x + w, y: y + w}, {x: x, y: y + w}], opaque, 0, opaque);
  return d;
}
function clipped(stencil, tag, x, y) {
  var clip = cc.ClippingNode.create(stencil);
  clip.setTag(tag);
  clip.setPosition({x: x, y: y});
  clip.addChild(cc.LayerColor.create({r: 160, g: 0, b: 160, a: 255}, 80, 80));
  return clip;
}
var layer = cc.Layer.create();
layer.setTag(1);
scene.addChild(layer);
var clip = clipped(square(20, 20, 40), 2, 20, 20);
layer.addChild(clip);
var a = clipped(square(20, 20, 40), 4, 120, 20);
var b = clipped(a, 5, 220, 140);
scene.addChild(a);
scene.addChild(b);
var other = cc.Layer.create();
other.setTag(6);
scene.addChild(other);
director.replaceScene(scene);
var tick = 0;
var misuses = {
  3: function () { clip.setStencil(clip); },
  4: function () { clip.setStencil(layer); },
  5: function () { a.setStencil(b); },
  6: function () { other.addChild(clipped(other, 7, 120, 120)); },
};
director.getScheduler().scheduleCallbackForTarget({}, function () {
  ++tick;
  log('cycles-tick ' + tick);
  if (misuses[tick]) { misuses[tick](); }
}, 0, 0xfffffffe, 0, false);
"""

CYCLE_LINES = [
    r"^\S*main\.js:\d+:Error: setStencil: the clipping node CCClippingNode \(tag 2\) at \(20, 20\) cannot be its own "
    r"stencil; the previous stencil is kept$",
    r"^\S*main\.js:\d+:Error: setStencil: the stencil CCLayer \(tag 1\) at \(0, 0\) leads back to the clipping node "
    r"CCClippingNode \(tag 2\) at \(20, 20\), which would be drawn inside itself without end; the previous stencil "
    r"is kept$",
    r"^\S*main\.js:\d+:Error: setStencil: the stencil CCClippingNode \(tag 5\) at \(220, 140\) leads back to the "
    r"clipping node CCClippingNode \(tag 4\) at \(120, 20\), which would be drawn inside itself without end; the "
    r"previous stencil is kept$",
    r"^\S*main\.js:\d+:Error: addChild: the child CCClippingNode \(tag 7\) at \(120, 120\) leads back to the parent "
    r"CCLayer \(tag 6\) at \(0, 0\), which would be drawn inside itself without end; the child is not added$",
]


@CASES.case("cycles")
def cycles_case(tmp):
    bundle = write_files(os.path.join(tmp, "bundle"), {"main.js": CYCLES_JS})
    shot = os.path.join(tmp, "frame.png")
    r = run_client(["--resources", bundle, "--writable", os.path.join(tmp, "writable"), "--headless", "--size",
                    "%dx%d" % (WIDTH, HEIGHT), "--frames", "30", "--screenshot", shot],
                   headless_env({"VELMO_VIEW__STENCIL": "1"}))
    output = r.stdout + r.stderr
    check(r.returncode == 0, f"exit {r.returncode}: {output[-3000:]}")
    check(not sanitizer_reports(output), f"sanitizer reports {sanitizer_reports(output)}: {output[-3000:]}")
    check_lines("cycles", output, once=CYCLE_LINES)
    ticks = [int(t) for t in re.findall(r"^cycles-tick (\d+)$", output, re.MULTILINE)]
    check(ticks and ticks == list(range(1, len(ticks) + 1)) and ticks[-1] >= 20,
          f"the frames stop after the misuses: ticks {ticks[-5:]}")
    rows = read_png(shot)[2] if os.path.exists(shot) else None
    check(rows is not None, "no screenshot")
    if rows is None:
        return
    # Each clipping node's square shows inside the stencil it kept, and not
    # outside it.
    for name, x0 in (("the clipping node on the layer", 20), ("the one whose stencil the other is", 120)):
        inside, outside = at(rows, x0 + 40, 60), at(rows, x0 + 10, 30)
        check(inside == (160, 0, 160), f"{name}: {inside} inside its stencil")
        check(outside == BACKGROUND, f"{name}: {outside} outside its stencil, where it clips")


if __name__ == "__main__":
    CASES.main()
