#!/usr/bin/env python3
"""The client's messages that name what failed: each row runs the client
headless on a small bundle of its own, as a studio meets the case, and
checks that the run prints the one line that names the file, key or reason,
once, and that the texts the system has always printed for the same case
are still there, unchanged.

A row: a name; the bundle's files (name -> text or bytes); the extra
command-line arguments and environment; the line that must appear exactly
once (a regular expression over stdout and stderr together); the texts that
must still appear; and the exit code. A row that needs a window (a web
page) runs under an Xvfb display of its own instead of headless.

Usage: client_messages.py --velmo VELMO messages [ROW...]
"""
import json
import gzip
import os
import re
import shutil
import socket
import sqlite3
import struct
import threading

from client_support import (FIXTURES, Cases, PagePeer, Xvfb, check, check_lines, fail, headless_env, run_client,
                            scrambled_core, window_tools, write_files)

CASES = Cases("client.")

def game_peer(frames):
    """A game-server peer on 127.0.0.1 that sends the bytes of frames to the
    one connection it accepts, then holds it open until stopped."""
    def prepare(directory):
        listener = socket.socket()
        listener.bind(("127.0.0.1", 0))
        listener.listen(1)
        held = []

        def serve():
            try:
                connection, _ = listener.accept()
            except OSError:
                return
            held.append(connection)
            connection.sendall(frames)

        thread = threading.Thread(target=serve, daemon=True)
        thread.start()

        def stop():
            listener.close()
            for connection in held:
                connection.close()
            thread.join(5)

        port = listener.getsockname()[1]
        return {"files": {"main.js": SOCKET_SCRIPT % port}, "stop": stop}
    return prepare


# The game's SocketHelper, told of each event; the run ends after the error
# (or at its frame limit, which leaves the peer's thread time under load).
SOCKET_SCRIPT = r"""
var SocketHelper = {
  onConnected: function () { log('game: connected'); },
  onError: function () { log('game: onError'); cc.Director.getInstance().end(); },
  onClose: function () { log('game: onClose'); },
  recieveData: function () { log('game: data ' + socket.recieve()); },
};
socket.connect('127.0.0.1', %d);
"""


def game_frame(body):
    return struct.pack(">I", len(body) + 4) + body


# Each row is a dict: name, files, args (default: headless, 8 frames),
# env, settings (text of a --settings file), line (regex, exactly once),
# kept (plain texts that must still appear), absent (plain texts that must
# not), resources (a bundle file given as --resources instead of the
# bundle), conf (a bundle file given as OpenAL's ALSOFT_CONF), code
# (default 0), and optionally prepare: a function of the row's directory that starts what
# the row needs (a peer) and returns a dict merged into the row, with
# "stop" (a function) to end it after the run; window (a run under Xvfb,
# not headless); headless (False: no --headless, a window asked for
# without a display of the test's); writable (False: no --writable, the
# client chooses); check, a function of the writable directory and the
# output giving a list of failures (records, what a peer saw).
CORE_KEY = "r0w_k3y5"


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


WEB_REFUSED_ADDRESS = "ftp://files.example.invalid/" + "x" * 300


def refused_address_record(writable, output):
    path = os.path.join(writable, "platform-services.jsonl")
    records = [json.loads(l) for l in open(path)] if os.path.exists(path) else []
    records = [r for r in records if r["service"] == "webview"]
    want = {"service": "webview", "call": "refuse", "url": WEB_REFUSED_ADDRESS[:160] + "..."}
    return [] if records == [want] else [f"records {records!r}, wanted [{want!r}]"]


# A page whose script asks for /seen (a synchronous request: the web
# process runs it); the game asks the peer's /seen-yet until it has.
PAGE = ("<!DOCTYPE html><html><body><script>var x = new XMLHttpRequest(); "
        "x.open('GET', '/seen', false); x.send();</script>page</body></html>")


def page_under_xvfb(directory):
    """A display and a page peer for the row; the script reads the peer's
    address from the bundle's page.txt."""
    xvfb = Xvfb().__enter__()
    pages = PagePeer({"/page": PAGE})

    def stop():
        pages.stop()
        xvfb.__exit__(None, None, None)
    return {"env": {"DISPLAY": xvfb.display}, "page": pages.base, "stop": stop,
            "check": lambda writable, output: [] if pages.seen("/seen") else ["the page's script never ran"]}


# Shows the page, asks the page server whether the page's script has run,
# and ends the game 30 frames after it has.
PAGE_GAME = r"""
var base = cc.FileUtils.getInstance().getStringFromFile('page.txt');
var director = cc.Director.getInstance();
util.showWebView(base + '/page');
var asking = false, seen = false, after = 0, frames = 0;
director.getRunningScene().schedule(function () {
  if (seen) { if (++after === 30) director.end(); return; }
  if (asking || ++frames % 10 !== 0) return;
  asking = true;
  var xhr = new XMLHttpRequest();
  xhr.onreadystatechange = function () {
    if (xhr.readyState !== 4) return;
    asking = false;
    seen = xhr.responseText === 'yes';
  };
  xhr.open('GET', base + '/seen-yet');
  xhr.send();
}, 0);
"""



# The builder document the script tests play: sequences A and B, auto-played
# A, a CCLayer root over CCNode children.
BUILDER_DOCUMENT = open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "script", "extension",
                                     "builder", "animated.ccbi"), "rb").read()


def builder_with(version=None, root_class=None):
    """The document with another version (its gamma code in byte 4: 5 is
    0x0c, 4 is 0x14) or its root's class renamed in the string cache (same
    length)."""
    data = bytearray(BUILDER_DOCUMENT)
    if version is not None:
        data[4] = version
    if root_class is not None:
        at = data.index(b"\x00\x07CCLayer")
        data[at + 2:at + 9] = root_class.encode()
    return bytes(data)


# A header, then a string cache of 1023 entries in a document of 9 bytes.
BUILDER_LONG_CACHE = b"ibcc\x0c\x00\x00\x04\x00"
BUILDER_LOAD = r"""
var root = cc._Reader.create().load('builder/doc.ccbi');
log('messages: builder ' + (root === null ? 'null' : 'made'));
"""


# An armature with one movement, "walk"; the game plays one it lacks.
ARMATURE_FILE = json.dumps({
    "armature_data": [{"name": "hero", "version": 1.0, "bone_data": [{"name": "b"}]}],
    "animation_data": [{"name": "hero", "mov_data": [{"name": "walk", "dr": 30, "to": 10, "drTW": 30, "lp": False,
                                                      "mov_bone_data": [{"name": "b", "frame_data": [
                                                          {"fi": 0, "x": 0, "dI": -1},
                                                          {"fi": 29, "x": 58, "dI": -1}]}]}]}]})
ARMATURE_PLAY = r"""
ccs.ArmatureDataManager.getInstance().addArmatureFileInfo('hero.json');
var hero = ccs.Armature.create('hero');
try {
  hero.getAnimation().play('jump');
  log('messages: played');
} catch (e) {
  log('messages: caught <' + e.message + '>');
}
"""


# The refusals that name their cause (frames, images, nesting) and the
# hero data's lines: the bundles of their rows.
def nested_plist(levels, binary=False):
    """A particle file whose dictionary nests levels containers deep."""
    if binary:
        # Object 0 the string, then arrays each holding the one before; the
        # top a dictionary of key "k" (object levels + 1) over the deepest.
        objects = [b"\x51x"] + [bytes([0xA1, i]) for i in range(levels - 1)] + [b"\x51k"]
        objects.append(bytes([0xD1, len(objects) - 1, len(objects) - 2]))
        data, offsets = b"bplist00", []
        for o in objects:
            offsets.append(len(data))
            data += o
        table = len(data)
        data += bytes(offsets)
        return data + bytes(6) + bytes([1, 1]) + struct.pack(">QQQ", len(objects), len(objects) - 1, table)
    return ('<?xml version="1.0" encoding="UTF-8"?>\n<plist version="1.0">' + "<dict><key>k</key>" * (levels - 1) +
            "<dict><key>maxParticles</key><integer>10</integer></dict>" + "</dict>" * (levels - 1) + "</plist>\n")


PLIST_TOO_DEEP = ": the property list nests arrays and dictionaries more than 99 deep; it is not read$"
PLIST_XML_TOO_DEEP = (r": the property list nests its XML elements more than 98 deep \(the plist element and values "
                      r"count\); it is not read$")


# The shell's stores (the sample's settings, the package loader's texts).
SAMPLE_SETTINGS = open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "samples",
                                    "velmo.settings")).read()
SAMPLE_CHANNEL_KEY = "smpl2key"


def channel_configured(writable, output):
    """The channel's configure record names the sample's key as set, never
    its value."""
    path = os.path.join(writable, "platform-services.jsonl")
    text = open(path).read() if os.path.exists(path) else ""
    records = [json.loads(l) for l in text.splitlines() if l.strip()]
    configured = [r for r in records if r["service"] == "channel" and r["call"] == "configure"]
    problems = [] if len(configured) == 1 and configured[0].get("appKey") == "<secret>" else \
        [f"channel records {configured!r}, wanted one configure with appKey <secret>"]
    return problems + (["the record holds the key's value"] if SAMPLE_CHANNEL_KEY in text else [])


def levels_text():
    """40 levels with a 64x64 tile layer each, as JSON: it inflates to over
    600 times its gzip size."""
    return json.dumps({"levels": [{"name": "level-%d" % (n + 1), "width": 64, "height": 64,
                                   "layers": [{"name": "ground", "data": [0] * 4096}]} for n in range(40)]})


# Asks for each named text of a page peer as a kind-1 package and logs
# what arrives; the game ends once each has had its answer.
PACKAGE_GAME = r"""
var names = %s, answered = 0;
function answer(line) {
    log(line);
    if (++answered === names.length) cc.Director.getInstance().end();
}
var VPackageLoaderManagerGotFile = function (key, text) {
    var levels = key === 'levels.gz' ? ' levels ' + JSON.parse(text).levels.length : '';
    answer('messages: got ' + key + ' ' + text.length + levels);
};
var VPackageLoaderManagerClearErrorByKey = function (key) { answer('messages: cleared ' + key); };
names.forEach(function (name) { VPackageLoader.addMemoryRes('%s/res/' + name, 1); });
"""


def package_peer(texts):
    """A page peer serving each name's text gzipped under /res/, and the
    game that asks for them."""
    def prepare(directory):
        pages = PagePeer({"/res/" + name: gzip.compress(text.encode(), 9, mtime=0) for name, text in texts.items()})
        return {"files": {"main.js": PACKAGE_GAME % (json.dumps(sorted(texts)), pages.base)}, "stop": pages.stop}
    return prepare


ROWS = [
    # A require of a script that is not there: the missing file's line, and
    # where the require stands.
    {"name": "require-missing",
     "files": {"main.js": "var before = 1;\nrequire('lib/nothere.js');\n"},
     "line": r"main\.js:2:the script lib/nothere\.js asked for here is missing$",
     "kept": ["lib/nothere.js:0:can't open lib/nothere.js"], "code": 3},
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
               "core.velmo": scrambled_core("var ready = 1;\n\n\n\nnoSuchHelper.start();", CORE_KEY)},
     "line": r"^Engine: core\.velmo: the package's script failed at line 5 \(above\)$",
     "kept": ['<no filename="filename">:5:ReferenceError: noSuchHelper is not defined', "Load core.velmo"],
     "code": 3},
    # A clipping scroll view and list view on a view without stencil bits.
    {"name": "ui-stencil", "files": {"main.js": UI_SCENE, "ui/lists.json": UI_FILE},
     "line": r"^.*stencil clipping needs `view\.stencil = 1`$", "kept": ["messages: ui true"]},
    # A map whose layer data is CSV or XML tiles: the refusal, and a line
    # naming the map and the layer.
    {"name": "tmx-csv",
     "files": {"main.js": TMX_SCENE, "maps/level.tmx": tmx_map('<data encoding="csv">\n1,2,\n2,1\n</data>')},
     "line": r"^.*TMX: map '[^']*/maps/level\.tmx', layer 'ground': the layer data is CSV; only Base64 .*$",
     "kept": [TMX_REFUSED, "messages: map refused"]},
    {"name": "tmx-xml",
     "files": {"main.js": TMX_SCENE,
               "maps/level.tmx": tmx_map('<data>' + '<tile gid="1"/>' * 4 + '</data>')},
     "line": r"^.*TMX: map '[^']*/maps/level\.tmx', layer 'ground': the layer data is XML tiles; .*$",
     "kept": [TMX_REFUSED, "messages: map refused"]},
    # The address a script asked for, cut to a bounded length, in the line
    # and in the record.
    {"name": "webview-refused-address",
     "files": {"main.js": "util.showWebView(%s);\n" % json.dumps(WEB_REFUSED_ADDRESS)},
     "line": r"^web view: only http and https pages open: ftp://files\.example\.invalid/x{132}\.\.\.$",
     "kept": ["web view: only http and https pages open"], "check": refused_address_record},
    # WebKit's processes inherit no JSC_SIGNAL_FOR_GC: the one line left is
    # the client's own script engine's, which reads the variable that moves
    # its collector off SIGUSR1 (the web and network processes printed one
    # each too).
    {"name": "webview-collector-signal", "window": True, "prepare": page_under_xvfb,
     "files": {"main.js": PAGE_GAME}, "args": ["--frames", "100000000"],
     "line": r"ERROR: invalid option: JSC_SIGNAL_FOR_GC"},
    # A particle file over the emitter cap is the client's own refusal: it
    # says the input was refused and names the file, not "Assert failed:";
    # a missing particle file keeps the engine's own assertion text.
    {"name": "refused-input",
     "files": {"main.js": "cc.ParticleSystem.create('big.plist');\n"
                          "cc.ParticleSystem.create('nothere.plist');\n",
               "big.plist": '<?xml version="1.0" encoding="UTF-8"?>\n<plist version="1.0"><dict>'
                            "<key>maxParticles</key><integer>100000</integer></dict></plist>\n"},
     "line": r"^Engine: Input refused: /\S*/big\.plist: Particles: maxParticles is above the cap of "
             r"particle\.max_particles$",
     "kept": ["Engine: Assert failed: Particles: file not found"],
     "absent": ["Assert failed: Particles: maxParticles"]},
    # No sound device (OpenAL's ALSA back-end on a device no machine has):
    # one line says so, and neither ALSA's nor OpenAL's own lines appear.
    {"name": "no-sound-device",
     "files": {"main.js": "cc.AudioEngine.getInstance().setEffectsVolume(0.5);\n",
               "alsoft.conf": "[general]\ndrivers = alsa\n[alsa]\ndevice = velmo-no-such-card\n"},
     "env": {"ALSOFT_DRIVERS": "alsa"},
     "conf": "alsoft.conf",
     "line": r"^Engine: audio: no sound device was found; the game runs without sound$",
     "absent": ["ALSA lib", "AL lib:"]},
    {
        # An SQL syntax error: the thrown text ends in ": " as always.
        "name": "sqlite-syntax-error",
        "files": {"main.js": r"""
try {
  sqlite.query(1, 'SELEC name,\n  level FROM heroes WHERE ' + new Array(300).join('x'));
  log('sql: no error');
} catch (e) {
  log('sql: caught <' + e.message + '>');
}
"""},
        "env": {"VELMO_DATABASE__PASSPHRASE": "messages-test-passphrase"},
        "line": r'^Engine: sqlite: the statement was not compiled: near "SELEC": syntax error; '
                r"statement: SELEC name,   level FROM heroes WHERE x{162}\.\.\.$",
        "kept": ["sql: caught <SQLITE_ERROR[1]: >"],
    },
    {
        "name": "socket-frame-over-limit",
        "prepare": game_peer(struct.pack(">I", 102401) + b"\0" * 64),
        "args": ["--frames", "3000"],
        "line": r"^Engine: socket: the connection to 127\.0\.0\.1:\d+ failed: "
                r"a frame of 102401 bytes is longer than the limit of 102400$",
        "kept": ["game: connected", "game: onError"],
    },
    {
        "name": "socket-bad-gzip",
        "prepare": game_peer(game_frame(gzip.compress(b"first")) + game_frame(b"\x1f\x8b\x08\x00 not deflate")),
        "args": ["--frames", "3000"],
        "line": r"^Engine: socket: the connection to 127\.0\.0\.1:\d+ failed: "
                r"a frame of 20 bytes is no whole gzip stream$",
        "kept": ["game: connected", "game: data first", "game: onError"],
    },
    # A studio scene file with a JSON syntax error: null, and one line
    # naming the file and where the parser stopped.
    {"name": "scene-json-error",
     "files": {"main.js": "var n = ccs.SceneReader.getInstance().createNodeWithSceneFile('scenes/level.json');\n"
                          "log('messages: scene ' + (n === null ? 'null' : 'made'));\n",
               "scenes/level.json": '{\n  "classname": "CCNode",\n  "objecttag": 1\n  "gameobjects": []\n}\n'},
     "line": r"^Engine: Input refused: /\S*/scenes/level\.json: the scene file is no JSON: Missing a comma or "
             r"'\}' after an object member at line 4, column 3$",
     "kept": ["messages: scene null"]},
    # The builder document's refusals keep their texts, and one line names
    # the file after each.
    {"name": "builder-version",
     "files": {"main.js": BUILDER_LOAD, "builder/doc.ccbi": builder_with(version=0x14)},
     "line": r"^Engine: Input refused: /\S*/builder/doc\.ccbi: the builder document is not read$",
     "kept": ["WARNING! Incompatible ccbi file version (file: 4 reader: 5)", "messages: builder null"]},
    {"name": "builder-no-loader",
     "files": {"main.js": BUILDER_LOAD, "builder/doc.ccbi": builder_with(root_class="CCLayex")},
     "line": r"^Engine: Input refused: /\S*/builder/doc\.ccbi: the builder document is not read$",
     "kept": ["no corresponding node loader for CCLayex", "messages: builder null"]},
    {"name": "builder-string-cache",
     "files": {"main.js": BUILDER_LOAD, "builder/doc.ccbi": BUILDER_LONG_CACHE},
     "line": r"^Engine: Input refused: /\S*/builder/doc\.ccbi: the builder document is not read$",
     "kept": ["CCBReader: the string cache is longer than the document; the document is not read",
              "messages: builder null"]},
    # A sequence played by a name the document lacks: the id line stays,
    # and the name and the names there are come before it.
    {"name": "builder-sequence-name",
     "files": {"main.js": "var r = cc._Reader.create();\nvar root = r.load('builder/doc.ccbi');\n"
                          "r.getAnimationManager().runAnimationsForSequenceNamed('Intro');\n"
                          "log('messages: running ' + r.getAnimationManager().getRunningSequenceName());\n",
               "builder/doc.ccbi": BUILDER_DOCUMENT},
     "line": r'^Engine: CCBReader: no sequence named "Intro" \(it has: A, B\)$',
     "kept": ["CCBReader: no sequence with id -1 to play", "messages: running A"]},
    # An armature told to play a movement it does not have: the argument
    # error as before, after a line naming the movement and the armature.
    {"name": "armature-movement",
     "files": {"main.js": ARMATURE_PLAY, "hero.json": ARMATURE_FILE},
     "line": r'^Engine: armature "hero" has no movement "jump"$',
     "kept": ["messages: caught <Error processing arguments>"]},
    # A render texture saved into a directory that is not there.
    {"name": "render-texture-save",
     "files": {"main.js": "var rt = cc.RenderTexture.create(16, 16);\n"
                          "log('messages: saved ' + rt.saveToFile('nodir/shot.png', 1));\n"},
     "line": r"^Engine: CCRenderTexture: /\S*/nodir/shot\.png is not saved: No such file or directory$",
     "kept": ["messages: saved false"]},
    # A label whose font file the bundle lacks: drawn in the default font.
    {"name": "label-font-file",
     "files": {"main.js": "var l = cc.LabelTTF.create('hello', 'fonts/title.ttf', 16);\n"
                          "log('messages: label ' + (l.getContentSize().width > 0));\n"},
     "line": r"^Engine: CCLabelTTF: the font file fonts/title\.ttf is not in the bundle; the text is drawn with /\S+$",
     "kept": ["messages: label true"]},
    # An effect whose file is not there: the refused id as before, said once
    # however often it is played.
    {"name": "effect-missing",
     "files": {"main.js": "var a = cc.AudioEngine.getInstance();\n"
                          "log('messages: effect ' + a.playEffect('sounds/hit.wav') + ' ' + "
                          "a.playEffect('sounds/hit.wav'));\n"},
     "line": r'^Engine: audio: playEffect: the sound file "sounds/hit\.wav" is not found; it does not play$',
     "kept": ["messages: effect 267312043 267312043"]},
    # --resources naming a file.
    {"name": "resources-file", "files": {"main.js": "log('messages: ran');\n"}, "resources": "main.js",
     "line": r"^velmo: the resource directory /\S*/main\.js is a file, not a directory$", "code": 2,
     "absent": ["messages: ran"]},
    # Keys nothing reads, from the bundle's file and the environment: one
    # line each, with the key they may mean, never a value; the tools'
    # VELMO_ variables are no settings.
    {"name": "setting-undeclared",
     "files": {"main.js": "log('messages: ran');\n",
               "velmo.settings": 'view.widht = 100\ndatabase.passphrse = "row-s3cret-value"\n'},
     "line": r"^Engine: setting view\.widht \(velmo\.settings\) is not one the client reads; ignored "
             r"\(did you mean view\.width\?\)$",
     "kept": ["setting database.passphrse (velmo.settings) is not one the client reads; ignored "
              "(did you mean database.passphrase?)", "messages: ran"],
     "absent": ["row-s3cret-value"]},
    {"name": "setting-undeclared-environment",
     "files": {"main.js": "log('messages: ran');\n"},
     "env": {"VELMO_VIEW__HIEGHT": "200", "VELMO_ROW_TOOL_FLAG": "1"},
     "line": r"^Engine: setting view\.hieght \(VELMO_VIEW__HIEGHT\) is not one the client reads; ignored "
             r"\(did you mean view\.height\?\)$",
     "kept": ["messages: ran"], "absent": ["row_tool_flag", "ROW_TOOL_FLAG"]},
    # Refusals that name their cause, and wrong answers: a frame name the
    # cache does not hold, whichever create or init is given it; a nine-slice
    # sprite of an image that cannot be loaded (null, after the loader's
    # lines); a property list nested past the one bound, in either form; the
    # hero data's lines, each a line of its own.
    {"name": "sprite-frame-name",
     "files": {"main.js": "try { cc.Sprite.createWithSpriteFrameName('nothere.png'); }\n"
                          "catch (e) { log('messages: create ' + e); }\n"
                          "try { var s = new cc.Sprite(); s.initWithSpriteFrameName('nothere.png'); }\n"
                          "catch (e) { log('messages: init ' + e); }\n"},
     "line": r"^messages: init Error: Invalid spriteFrameName: nothere\.png$",
     "kept": ["messages: create Error: Invalid spriteFrameName: nothere.png"],
     "absent": ["spriteFrame != nullptr"]},
    {"name": "physics-sprite-frame-name",
     "files": {"main.js": "try { cc.PhysicsSprite.createWithSpriteFrameName('nothere.png'); }\n"
                          "catch (e) { log('messages: physics ' + e); }\n"},
     "line": r"^messages: physics Error: Invalid spriteFrameName: nothere\.png$",
     "kept": ["Assert failed: Invalid spriteFrameName: nothere.png"], "absent": ["spriteFrame != nullptr"]},
    {"name": "scale9-missing-image",
     "files": {"main.js": "log('messages: scale9 ' + cc.Scale9Sprite.create('res/img/nothere.png'));\n"},
     "line": r"^messages: scale9 null$",
     "kept": ["Get data from file(res/img/nothere.png) failed!", "image res/img/nothere.png: the file cannot be read"]},
    {"name": "plist-too-deep",
     "files": {"main.js": "log('messages: particles ' + cc.ParticleSystem.create('fx/deep.plist'));\n"
                          "log('messages: shallow ' + (cc.ParticleSystem.create('fx/shallow.plist') !== null));\n",
               "fx/deep.plist": nested_plist(97), "fx/shallow.plist": nested_plist(96)},
     "line": r"^Engine: Input refused: /\S*/fx/deep\.plist" + PLIST_XML_TOO_DEEP,
     "kept": ["Engine: Assert failed: Particles: file not found", "messages: particles null",
              "messages: shallow true"],
     "absent": ["fx/shallow.plist: the property list"]},
    {"name": "plist-too-deep-binary",
     "files": {"main.js": "log('messages: particles ' + cc.ParticleSystem.create('fx/deep.plist'));\n"
                          "log('messages: shallow ' + (cc.ParticleSystem.create('fx/shallow.plist') !== null));\n",
               "fx/deep.plist": nested_plist(100, binary=True), "fx/shallow.plist": nested_plist(99, binary=True)},
     "line": r"^Engine: Input refused: /\S*/fx/deep\.plist" + PLIST_TOO_DEEP,
     "kept": ["Engine: Assert failed: Particles: file not found", "messages: particles null",
              "messages: shallow true"],
     "absent": ["fx/shallow.plist: the property list"]},
    {"name": "hero-data-not-inited",
     "files": {"main.js": "log('messages: query ' + sqlite.query(2, 'SELECT 1'));\n"},
     "line": r"^Data Not Inited$", "kept": ["messages: query []"]},
    {"name": "hero-data-copy",
     "files": {"main.js": "try { sqlite.initData(1, 2, 3); } catch (e) { log('messages: init ' + e); }\n"
                          "log('messages: after');\n",
               "data_2_3.velmo": "a seed"},
     "line": r"^Copy DB File:/\S*/data_2_3\.velmo$", "kept": ["messages: after"]},
]

# A physics game's begin callback that removes the ball from the stepping
# space: the refusal says what works, and a second ball, noted in its
# callback and removed after the step as the refusal says, goes.
PHYSICS_REMOVE = r"""
var space = new cp.Space();
space.setGravity({x: 0, y: -100});
var ground = new cp.SegmentShape(space.getStaticBody(), {x: -50, y: 0}, {x: 50, y: 0}, 1);
ground.setCollisionType(1);
space.addStaticShape(ground);
function ball(x, type) {
  var body = space.addBody(new cp.Body(1, cp.momentForCircle(1, 0, 5, {x: 0, y: 0})));
  body.setPos({x: x, y: 8});
  var shape = space.addShape(new cp.CircleShape(body, 5, {x: 0, y: 0}));
  shape.setCollisionType(type);
  return shape;
}
var first = ball(-20, 2), second = ball(20, 3), noted = [];
space.addCollisionHandler(2, 1, function () {
  space.removeShape(first);
  return true;
}, null, null, null);
space.addCollisionHandler(3, 1, function () {
  noted.push(second);
  return true;
}, null, null, null);
var clock = {};
cc.Director.getInstance().getScheduler().scheduleCallbackForTarget(clock, function () {
  space.step(1 / 60);
  noted.forEach(function (shape) {
    space.removeShape(shape);
    log('messages: removed after the step, in the space ' + space.containsShape(shape));
  });
  noted = [];
}, 0, 0xfffffffe, 0, false);
"""
ROWS += [
    # Removing a shape inside a collision callback: the thrown text says
    # that cp has no post-step callback and what to do instead; the
    # callback's failure line is as before.
    {"name": "physics-remove-in-callback", "files": {"main.js": PHYSICS_REMOVE}, "args": ["--frames", "60"],
     "line": r"main\.js:\d+:Error: This operation cannot be done safely during a call to cpSpaceStep\(\) or during a "
             r"query\. cp has no post-step callback: note the change in the callback and make it after the step "
             r"returns \(in the scheduled update that calls the space's step, for example\)\.$",
     "kept": ["Error calling collision callback: begin", "messages: removed after the step, in the space 0"]},
    # A news ticker of 700 letters at 20 px, wider than the bound: empty, as
    # before, with one line naming its first letters, its size and the
    # bound; a label of the same run beside it is drawn.
    {"name": "label-wider-than-bound",
     "files": {"main.js": "var ticker = '';\nwhile (ticker.length < 700) ticker += 'BREAKING NEWS: ';\n"
                          "var wide = cc.LabelTTF.create(ticker.substring(0, 700), 'Arial', 20);\n"
                          "var title = cc.LabelTTF.create('News', 'Arial', 20);\n"
                          "log('messages: wide ' + wide.getContentSize().width + 'x' + "
                          "wide.getContentSize().height + ', title ' + (title.getContentSize().width > 0));\n"},
     "line": r'^Engine: CCLabelTTF: the text "BREAKING NEWS: BREAKING \.\.\." at 20 px: \d+ x \d+ pixels is over '
             r"the image\.max_dimension setting \(8192\); the label is empty$",
     "kept": ["messages: wide 0x0, title true"]},
    # The shell's stores. The sample's own settings file sets no key the
    # client does not read (the channel's key among them), and the channel's
    # configuration holds the key, which no line and no record shows.
    {"name": "sample-settings",
     "files": {"main.js": "log('messages: ran');\n", "velmo.settings": SAMPLE_SETTINGS},
     "line": r"^messages: ran$", "absent": ["is not one the client reads", SAMPLE_CHANNEL_KEY],
     "check": channel_configured},
    # A package text is bounded in bytes: 40 levels of tiles, over 600
    # times their download, arrive whole and with no line; past the bound a
    # text is refused with one line naming it, the bound and its key, and
    # the error callback, while one at the bound arrives.
    {"name": "package-text-levels", "prepare": package_peer({"levels.gz": levels_text()}),
     "args": ["--frames", "100000"], "line": r"^messages: got levels\.gz %d levels 40$" % len(levels_text()),
     "absent": ["Input refused", "messages: cleared"]},
    {"name": "package-text-bound", "settings": "package_loader.text_max_bytes = 1000\n",
     "prepare": package_peer({"big.gz": "e" * 1001, "small.gz": "e" * 1000}), "args": ["--frames", "100000"],
     "line": r"^Engine: Input refused: VPackageLoader: the text big\.gz: it inflates to more than 1000 bytes "
             r"\(the package_loader\.text_max_bytes setting\)$",
     "kept": ["messages: cleared big.gz", "messages: got small.gz 1000"]},
]

# The desktop's small conventions: a display that does not answer, a
# settings file that cannot be read, saves with no home to go to. The
# homeless saves land in a directory shared by every run on the machine, so
# the game id is this run's own and the directory is gone before and after.
HOMELESS_ID = f"velmo-messages-homeless-{os.getpid()}"
HOMELESS_SAVES = "/tmp/.local/share/velmo/" + HOMELESS_ID


def homeless_prepare(directory):
    """No saves of an earlier run where this one's go; they are removed
    after the run."""
    shutil.rmtree(HOMELESS_SAVES, ignore_errors=True)
    return {"stop": lambda: shutil.rmtree(HOMELESS_SAVES, ignore_errors=True)}


def homeless_saves(writable, output):
    """The run's saves went where its line says: its local store there
    holds the item the game set."""
    store = os.path.join(HOMELESS_SAVES, "jsb.sqlite")
    if not os.path.isfile(store):
        return [f"no {store}"]
    db = sqlite3.connect(f"file:{store}?mode=ro", uri=True)
    try:
        rows = db.execute("SELECT key, value FROM data").fetchall()
    except sqlite3.Error as e:
        return [f"{store} cannot be read: {e}"]
    finally:
        db.close()
    return [] if rows == [("a", "b")] else [f"{store} holds {rows}, not the game's item a = b"]


ROWS += [
    # A window asked for on a display that does not answer: one line names
    # the display, and the run goes on off-screen to its end.
    {"name": "display-silent", "headless": False, "files": {"main.js": "log('messages: ran');\n"},
     "env": {"DISPLAY": ":64999"},
     "line": r"^Engine: the display DISPLAY=:64999 does not answer: the run goes on off-screen$",
     "kept": ["messages: ran"]},
    # A --settings file that is not there: the line gives the reason.
    {"name": "settings-missing", "files": {"main.js": "log('messages: ran');\n"},
     "args": ["--settings", "/nonexistent/velmo/run.settings"],
     "line": r"^velmo: /nonexistent/velmo/run\.settings:0: cannot read the settings file: No such file or directory$",
     "absent": ["messages: ran"], "code": 2},
    # Neither HOME nor XDG_DATA_HOME: one line at start names where the saves
    # go, and they go there.
    {"name": "saves-homeless", "writable": False, "prepare": homeless_prepare,
     "files": {"main.js": "sys.localStorage.setItem('a', 'b');\nlog('messages: ran');\n",
               "velmo.settings": f'app.game_id = "{HOMELESS_ID}"\n'},
     "env": {"HOME": "", "XDG_DATA_HOME": ""},
     "line": r"^Engine: writable: neither HOME nor XDG_DATA_HOME is set, so the game's saves go to "
             + re.escape(HOMELESS_SAVES) + r"/, which the system may clear \(set HOME, or give --writable\)$",
     "kept": ["messages: ran"], "check": homeless_saves},
]

# Text files a studio's tools saved in another encoding: a localisation
# table a spreadsheet wrote as Latin-1, read at boot, is refused with the
# file, the path it was read from and the byte offset where it stops being
# UTF-8; the boot fails as before (exit code 3).
ROWS += [
    {"name": "text-file-latin1", "files": {"main.js": "var table = cc.FileUtils.getInstance()"
                                                      ".getStringFromFile('lang/fr.csv');\n",
                                           "lang/fr.csv": "cl\u00e9;texte\nstart;D\u00e9marrer\n".encode("latin-1")},
     "code": 3,
     "line": r"main\.js:1:Error: get file\(lang/fr\.csv\) text fails: /\S+/bundle/lang/fr\.csv is not UTF-8: a "
             r"malformed sequence at byte offset 2 \(0xE9\)$",
     "absent": ["malformed UTF-8 character sequence", "buffer too small"]},
]

# A studio's files as its tools write them, and what the readers leave out
# of them: maps of the map editor's project (its tileset in a folder of its
# own, a layer it compressed with Zstandard, GIDs past the tileset, a
# setTileGID of one), UI files (a widget of a class the reader lacks, a
# tree past 128 levels, a file that is no JSON, a time line whose action
# tag no widget has) and an armature whose bone names no bone as parent.
# Each row's line names the file, and the game's next lines still come.
TILED = os.path.join(FIXTURES, "tilemap_parallax_nodes", "tiled")


def tiled_project(level, image=True):
    """The editor's project with the map level as maps/level.tmx."""
    files = {name: open(os.path.join(TILED, name), "rb").read()
             for name in ["tilesets/terrain.tsx"] + (["tilesets/terrain.png"] if image else [])}
    files["maps/level.tmx"] = open(os.path.join(TILED, "maps", level), "rb").read()
    return files


TILED_SCENE = r"""
var map = cc.TMXTiledMap.create('maps/level.tmx');
log('messages: map ' + (map === null ? 'refused' : 'made'));
"""
TILED_TAIL = ("only Base64 layer data \\(plain, gzip or zlib\\) is read: save the map with the layer format Base64 "
              "\\(uncompressed, gzip or zlib compressed\\)$")
TILED_PAST = "is past the last tile of the tileset 'terrain' \\(GIDs 1 to 8\\); the layer keeps it$"
UI_READ = r"""
var root = ccs.GUIReader.getInstance().widgetFromJsonFile('ui/screen.json');
log('messages: ui ' + (root === null ? 'null' : 'kept ' + (root.getChildByName('kept') !== null)));
"""
UI_REFUSED = r"^Engine: Input refused: /\S*/ui/screen\.json: "


def ui_file(children, animation=None):
    """A UI file whose root panel holds the children and a panel "kept"."""
    top = {"version": "1.0.0.0", "designWidth": 8, "designHeight": 8,
           "widgetTree": {"classname": "Panel", "options": {"actiontag": 1},
                          "children": children + [{"classname": "Panel", "options": {"name": "kept"}}]}}
    if animation:
        top["animation"] = animation
    return json.dumps(top)


def deep_panels(levels):
    tree = {"classname": "Panel", "options": {"name": "kept"}}
    for _ in range(levels - 1):
        tree = {"classname": "Panel", "children": [tree]}
    return [tree]


ROWS += [
    {"name": "tmx-zstd-layer", "files": dict(tiled_project("level1_zstd.tmx"), **{"main.js": TILED_SCENE}),
     "line": r"^Engine: TMX: unsupported compression method: map '/\S*/maps/level\.tmx', layer 'ground': the layer "
             r"data is compressed with 'zstd'; " + TILED_TAIL,
     "kept": ["messages: map refused"]},
    {"name": "tmx-tileset-image", "files": dict(tiled_project("level1.tmx", image=False), **{"main.js": TILED_SCENE}),
     "line": r"^Engine: TMX: tileset 'terrain' \(/\S*/maps/\.\./tilesets/terrain\.tsx\): its image 'terrain\.png' is "
             r"neither beside the tileset \(/\S*/tilesets/terrain\.png\) nor beside the map "
             r"\(/\S*/maps/terrain\.png\)$",
     "kept": ["maps/terrain.png: the file cannot be read", "messages: map made"]},
    {"name": "tmx-gids-past-tileset",
     "files": dict(tiled_project("beyond.tmx"), **{"main.js": TILED_SCENE + "log('messages: gid ' + "
                                                   "map.getLayer('ground').getTileGIDAt({x: 0, y: 1}));\n"}),
     "line": r"^Engine: TMX: map '/\S*/maps/level\.tmx', layer 'ground': GID 999 at \(1, 0\) " + TILED_PAST,
     "kept": ["messages: map made", "messages: gid 536870911"]},
    {"name": "tmx-set-gid-past-tileset",
     "files": dict(tiled_project("level1.tmx"), **{"main.js": TILED_SCENE + "var ground = map.getLayer('ground');\n"
                                                   "ground.setTileGID(999999, {x: 2, y: 0});\n"
                                                   "log('messages: gid ' + ground.getTileGIDAt({x: 2, y: 0}));\n"}),
     "line": r"^Engine: TMX: map '/\S*/maps/level\.tmx', layer 'ground': setTileGID of GID 999999 at \(2, 0\): it "
             + TILED_PAST,
     "kept": ["messages: map made", "messages: gid 999999"]},
    {"name": "ui-unknown-class",
     "files": {"main.js": UI_READ, "ui/screen.json": ui_file([{"classname": "Gadget", "options": {"name": "g"}}])},
     "line": UI_REFUSED + r'the widget "g" has the classname "Gadget", which the UI reader does not know; it is left '
                          r"out with its children$",
     "kept": ["messages: ui kept true"]},
    {"name": "ui-tree-too-deep",
     "files": {"main.js": UI_READ + "var level = 1;\nfor (var w = root; w.getChildren().length; "
                                    "w = w.getChildren()[0]) level++;\nlog('messages: levels ' + level);\n",
               "ui/screen.json": json.dumps({"version": "1.0.0.0", "widgetTree": deep_panels(130)[0]})},
     "line": UI_REFUSED + r"the widget tree nests deeper than 128 levels; the widgets below level 128 are left out$",
     "kept": ["messages: ui kept false", "messages: levels 128"]},
    {"name": "ui-no-json",
     "files": {"main.js": UI_READ, "ui/screen.json": '{"version": "1.0.0.0",\n "widgetTree": {"classname": "Panel"\n}'},
     "line": UI_REFUSED + r"the UI file is no JSON: Missing a comma or '\}' after an object member at line 3, "
                          r"column 2$",
     "kept": ["messages: ui null"], "absent": ["Read design size error!"]},
    {"name": "ui-action-tag",
     "files": {"main.js": UI_READ + "var turn = ccs.ActionManager.getInstance().playActionByName('screen.json', "
                                    "'turn');\nlog('messages: played ' + (turn !== null));\n",
               "ui/screen.json": ui_file([], {"actionlist": [{"name": "turn", "unittime": 0.1, "actionnodelist": [
                   {"ActionTag": 1, "actionframelist": [{"frameid": 0, "rotation": 0}, {"frameid": 5, "rotation": 9}]},
                   {"ActionTag": 9, "actionframelist": [{"frameid": 0, "rotation": 0}]}]}]})},
     "line": UI_REFUSED + r'the animation "turn" has a time line for the action tag 9, which no widget of the file '
                          r"has; it moves nothing$",
     "kept": ["messages: ui kept true", "messages: played true"]},
    {"name": "armature-bone-parent",
     "files": {"main.js": "ccs.ArmatureDataManager.getInstance().addArmatureFileInfo('hero.json');\n"
                          "var hero = ccs.Armature.create('hero');\n"
                          "log('messages: arm on top ' + (hero.getBone('arm').getParentBone() === null) + "
                          "', leg on hip ' + (hero.getBone('leg').getParentBone() === hero.getBone('hip')));\n",
               "hero.json": json.dumps({"armature_data": [{"name": "hero", "bone_data": [
                   {"name": "hip"}, {"name": "arm", "parent": "torso"}, {"name": "leg", "parent": "hip"}]}]})},
     "line": r'^Engine: Input refused: /\S*/hero\.json: the armature "hero": the bone "arm" names the parent "torso", '
             r"which is no bone of the armature; it becomes a top bone$",
     "kept": ["messages: arm on top true, leg on hip true"]},
]


# Callbacks that are no functions. Each is kept as given, with one line at
# its registration naming the script's file and line; its call fails once,
# reported at that place, not at every tick or event, and the run goes on.
def called_once(report):
    """A row's check: the failed call's report is printed exactly once, and
    no nameless report of it at all."""
    def check(writable, output):
        found = re.findall(report, output, re.MULTILINE)
        problems = [] if len(found) == 1 else [f"wanted /{report}/ once, found {len(found)}"]
        if '<no filename="filename">:0:TypeError' in output:
            problems.append("a nameless report of the failed call is printed")
        return problems
    return check


# A looped armature of one bone whose movement ("walk", 10 frames) has a
# frame event at its fifth frame; it plays in the scene, one loop a few frames.
LOOPED_ARMATURE = json.dumps({
    "armature_data": [{"name": "hero", "version": 1.0, "bone_data": [{"name": "b"}]}],
    "animation_data": [{"name": "hero", "mov_data": [{"name": "walk", "dr": 10, "to": 0, "drTW": 10, "lp": True,
                                                      "mov_bone_data": [{"name": "b", "frame_data": [
                                                          {"fi": 0, "x": 0, "dI": -1},
                                                          {"fi": 5, "x": 5, "dI": -1, "evt": "step"},
                                                          {"fi": 9, "x": 9, "dI": -1}]}]}]}]})
LOOPED_PLAY = """var scene = cc.Scene.create();
cc.Director.getInstance().replaceScene(scene);
ccs.ArmatureDataManager.getInstance().addArmatureFileInfo('hero.json');
var hero = ccs.Armature.create('hero');
scene.addChild(hero);
%s
hero.getAnimation().play('walk');
var frames = 0;
scene.schedule(function () { if (++frames === 60) log('messages: frame 60'); }, 0);
"""


def no_function_row(name, registration, registered_by, shown):
    """The row of a registration on the game's line 6 of a value shown as
    shown: its line, the failed call's report once, the run's frame 60."""
    place = r"main\.js:6:"
    return {"name": name, "files": {"main.js": LOOPED_PLAY % registration, "hero.json": LOOPED_ARMATURE},
            "args": ["--frames", "80"],
            "line": place + f"the callback given to {registered_by} here is no function: {re.escape(shown)}$",
            "kept": ["messages: frame 60"],
            "check": called_once(place + f"TypeError: {re.escape(shown)} is not a function$")}


ROWS += [no_function_row(*row) for row in [
    ("schedule-no-function", "scene.schedule('x', 0);", "schedule", '"x"'),
    ("frame-event-no-function", "hero.getAnimation().setFrameEventCallFunc(123, this);", "setFrameEventCallFunc",
     "123"),
    ("movement-event-no-function", "hero.getAnimation().setMovementEventCallFunc(null, null);",
     "setMovementEventCallFunc", "null"),
]]

# Armatures after removeUnusedSpriteFrames: no skin holds its frame, so the
# sheet's frames all go; a display made then whose frame the cache lacks
# says so once a frame name, naming the armature, the bone and the frame
# (the two arms of two villagers show one frame: one line), and the game
# goes on.
TOWN_FILES = {"town/" + name: open(os.path.join(FIXTURES, "Studio", "armature", "town", name), "rb").read()
              for name in ("villager.ExportJson", "villager.plist", "villager.png")}
ARMATURE_UNUSED = r"""
ccs.ArmatureDataManager.getInstance().addArmatureFileInfo('town/villager.ExportJson');
cc.SpriteFrameCache.getInstance().removeUnusedSpriteFrames();
var made = [ccs.Armature.create('villager'), ccs.Armature.create('villager')];
log('messages: made ' + made.length + ', body shown ' + (made[1].getBone('body').getDisplayRenderNode() !== null));
"""
ROWS += [
    {"name": "armature-frame-removed", "files": dict(TOWN_FILES, **{"main.js": ARMATURE_UNUSED}),
     "line": r"^Engine: armature villager, bone arm_left: no sprite frame villager/arm\.png in the sprite-frame "
             r"cache, the display is empty \(removeUnusedSpriteFrames removes the frames armatures show; adding the "
             r"armature file again adds its sheets again\)$",
     "kept": ["removing unused frame: villager/arm.png", "messages: made 2, body shown false"],
     "absent": ["bone arm_right:"]},
]


def run_row(tmp, row):
    if row.get("window") and not window_tools():
        # As the window cases skip, this row alone: the others still run.
        print(f"SKIP: {row['name']}: Xvfb or xdotool is not installed")
        return
    os.makedirs(os.path.join(tmp, row["name"]))
    if "prepare" in row:
        row = dict(row, **row["prepare"](os.path.join(tmp, row["name"])))
    try:
        run_checked(tmp, row)
    finally:
        if "stop" in row:
            row["stop"]()


def run_checked(tmp, row):
    writable = os.path.join(tmp, row["name"], "writable")
    bundle = write_files(os.path.join(tmp, row["name"], "bundle"),
                         dict(row.get("files", {}), **({"page.txt": row["page"]} if "page" in row else {})))
    resources = os.path.join(bundle, row["resources"]) if "resources" in row else bundle
    args = ["--resources", resources] + (["--writable", writable] if row.get("writable", True) else [])
    args += [] if row.get("window") or not row.get("headless", True) else ["--headless"]
    args += row.get("args", ["--frames", "8"])
    if "settings" in row:
        settings = os.path.join(tmp, row["name"], "run.settings")
        with open(settings, "w") as f:
            f.write(row["settings"])
        args += ["--settings", settings]
    env = headless_env(row.get("env"))
    if "conf" in row:
        env["ALSOFT_CONF"] = os.path.join(bundle, row["conf"])
    r = run_client(args, env)
    output = r.stdout + r.stderr
    name = row["name"]
    if r.returncode != row.get("code", 0):
        fail(f"{name}: exit {r.returncode}: {r.stderr[-2000:]}")
    check_lines(name, output, once=[row["line"]], kept=row.get("kept", []), absent=row.get("absent", []))
    if "check" in row:
        for problem in row["check"](writable, output):
            fail(f"{name}: {problem}")


@CASES.case("messages", timeout=300)
def messages(tmp, *only):
    """Every row (or those named)."""
    check(ROWS, "the table has no rows")
    for row in ROWS:
        if not only or row["name"] in only:
            run_row(tmp, row)


if __name__ == "__main__":
    CASES.main()
