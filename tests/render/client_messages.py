#!/usr/bin/env python3
"""The client's messages that name what failed: each row runs the client
headless on a small bundle of its own, as a studio meets the case, and
checks that the run prints the one line that names the file, key or reason,
once, and that the texts the system has always printed for the same case
are still there, unchanged.

A row: a name; the bundle's files (name -> text or bytes); the extra
command-line arguments and environment; the line that must appear exactly
once (a regular expression over stdout and stderr together); the texts that
must still appear; and the exit code.

Usage: client_messages.py VELMO [ROW...]
"""
import json
import os
import re
import subprocess
import sys
import tempfile

velmo = sys.argv[1]
only = set(sys.argv[2:])
failures = []

# Each row is a dict: name, files, args (default: headless, 8 frames),
# env, settings (text of a --settings file), line (regex, exactly once),
# kept (plain texts that must still appear), code (default 0), and
# optionally prepare: a function of the row's directory that starts what
# the row needs (a peer) and returns a dict merged into the row, with
# "stop" (a function) to end it after the run.
CORE_KEY = "r0w_k3y5"


def scrambled_core(script):
    """A core.velmo: the script and its spare last byte, XORed with the
    8-byte key the row's velmo.settings names (shell.core.key)."""
    data = (script + "\n").encode()
    return bytes(b ^ ord(CORE_KEY[i % len(CORE_KEY)]) for i, b in enumerate(data))


# A scene of a UI file's scroll view and list view (both clip with the
# stencil) on a view without stencil bits, drawn for a few frames.
UI_SCENE = r"""
var scene = cc.Scene.create();
cc.Director.getInstance().replaceScene(scene);
var root = ccs.GUIReader.getInstance().widgetFromJsonFile('ui/lists.json');
var layer = ccs.UILayer.create();
layer.addWidget(root);
scene.addChild(layer);
log('messages: ui ' + (root !== null));
"""
UI_FILE = json.dumps({
    "version": "1.0.0.0", "designWidth": 64, "designHeight": 48,
    "widgetTree": {"classname": "Panel", "options": {"name": "root", "width": 64, "height": 48}, "children": [
        {"classname": "ScrollView", "options": {"name": "scroll", "width": 20, "height": 20, "innerWidth": 20,
                                                "innerHeight": 60, "clipAble": True}},
        {"classname": "ListView", "options": {"name": "list", "x": 30, "width": 20, "height": 20, "clipAble": True},
         "children": [{"classname": "Panel", "options": {"name": "item", "width": 5, "height": 5}}]}]}})


def tmx_map(data):
    return ('<?xml version="1.0" encoding="UTF-8"?>\n'
            '<map version="1.0" orientation="orthogonal" width="2" height="2" tilewidth="8" tileheight="8">\n'
            ' <tileset firstgid="1" name="t" tilewidth="8" tileheight="8">'
            '<image source="tiles.png" width="16" height="8"/></tileset>\n'
            ' <layer name="ground" width="2" height="2">' + data + '</layer>\n</map>\n')


TMX_SCENE = r"""
var map = cc.TMXTiledMap.create('maps/level.tmx');
log('messages: map ' + (map === null ? 'refused' : 'made'));
"""
TMX_REFUSED = "TMX tile map: Only base64 and/or gzip/zlib maps are supported"


ROWS = [
    # A require of a script that is not there: the missing file's line, and
    # where the require stands.
    {"name": "require-missing",
     "files": {"main.js": "var before = 1;\nrequire('lib/nothere.js');\n"},
     "line": r"main\.js:2:the script lib/nothere\.js asked for here is missing$",
     "kept": ["lib/nothere.js:0:can't open lib/nothere.js"]},
    # The game ends the director itself: the client's end ends that one
    # director, its scene's exit runs, and no second director is made.
    {"name": "director-end",
     "files": {"main.js": "var scene = cc.Scene.create();\n"
                          "scene.onExit = function () { log('director-end: scene exit'); };\n"
                          "cc.Director.getInstance().replaceScene(scene);\n"
                          "scene.scheduleOnce(function () { cc.Director.getInstance().end(); }, 0);\n"},
     "args": ["--frames", "1000"],
     "line": r"deallocing CCDirector",
     "kept": ["director-end: scene exit"]},
    # An error inside the scrambled core package: its nameless report stays,
    # and one line names the package and the report's line.
    {"name": "core-package-error",
     "files": {"velmo.settings": f'shell.core.key = "{CORE_KEY}"\n',
               "core.velmo": scrambled_core("var ready = 1;\n\n\n\nnoSuchHelper.start();")},
     "line": r"^Engine: core\.velmo: the package's script failed at line 5 \(above\)$",
     "kept": ['<no filename="filename">:5:ReferenceError: noSuchHelper is not defined', "Load core.velmo"]},

    {"name": "ui-stencil", "files": {"main.js": UI_SCENE, "ui/lists.json": UI_FILE},
     "line": r"^.*stencil clipping needs `view\.stencil = 1`$", "kept": ["messages: ui true"]},
    {"name": "tmx-csv",
     "files": {"main.js": TMX_SCENE, "maps/level.tmx": tmx_map('<data encoding="csv">\n1,2,\n2,1\n</data>')},
     "line": r"^.*TMX: map '[^']*/maps/level\.tmx', layer 'ground': the layer data is CSV; only Base64 .*$",
     "kept": [TMX_REFUSED, "messages: map refused"]},
    {"name": "tmx-xml",
     "files": {"main.js": TMX_SCENE,
               "maps/level.tmx": tmx_map('<data>' + '<tile gid="1"/>' * 4 + '</data>')},
     "line": r"^.*TMX: map '[^']*/maps/level\.tmx', layer 'ground': the layer data is XML tiles; .*$",
     "kept": [TMX_REFUSED, "messages: map refused"]},
]


def run_row(tmp, row):
    os.makedirs(os.path.join(tmp, row["name"]))
    if "prepare" in row:
        row = dict(row, **row["prepare"](os.path.join(tmp, row["name"])))
    try:
        run_checked(tmp, row)
    finally:
        if "stop" in row:
            row["stop"]()


def run_checked(tmp, row):
    bundle = os.path.join(tmp, row["name"], "bundle")
    writable = os.path.join(tmp, row["name"], "writable")
    os.makedirs(bundle)
    for name, content in row.get("files", {}).items():
        path = os.path.join(bundle, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(content.encode() if isinstance(content, str) else content)
    args = ["--resources", bundle, "--writable", writable, "--headless"]
    args += row.get("args", ["--frames", "8"])
    if "settings" in row:
        settings = os.path.join(tmp, row["name"], "run.settings")
        with open(settings, "w") as f:
            f.write(row["settings"])
        args += ["--settings", settings]
    env = dict(os.environ)
    env.pop("DISPLAY", None)
    env.pop("WAYLAND_DISPLAY", None)
    env.update(row.get("env", {}))
    r = subprocess.run([velmo] + args, capture_output=True, text=True, timeout=100, env=env)
    output = r.stdout + r.stderr
    name = row["name"]
    if r.returncode != row.get("code", 0):
        failures.append(f"{name}: exit {r.returncode}: {r.stderr[-2000:]}")
    found = re.findall(row["line"], output, re.MULTILINE)
    if len(found) != 1:
        failures.append(f"{name}: wanted the line /{row['line']}/ once, found {len(found)}: {output[-3000:]}")
    for text in row.get("kept", []):
        if text not in output:
            failures.append(f"{name}: the text {text!r} is gone: {output[-3000:]}")


if not ROWS:
    failures.append("the table has no rows")
with tempfile.TemporaryDirectory() as tmp:
    for row in ROWS:
        if not only or row["name"] in only:
            run_row(tmp, row)

for f in failures:
    print("FAIL", f)
sys.exit(1 if failures else 0)
