#!/usr/bin/env python3
"""Every way out of the client, with live state in every subsystem.

One row of the table runs the client binary on a small game bundle written
here (main.js and its files) whose script brings the row's subsystems to
life and keeps them so: a physics space stepped every frame with bodies,
shapes, constraints, body user data and collision handlers (one added and
removed); a WebSocket open to the WebSocket peer and one still connecting to
a port that accepts and never answers; a long localStorage value written and
read; armature files loading in the background; a shell HTTP request, an
XMLHttpRequest and a quick request stalled half-way by the HTTP peer; the
shell's game socket connected to the game-server peer; an open database;
music and an effect playing (OpenAL Soft's null device); a text field
holding the keyboard; a running particle system; a transition half-way; a
movie two minutes long playing over it all (made by Debian's ffmpeg), which
must still play at the end (no "moviePlayBackDidFinish" line).

A web page open over the game window (util.showWebView, from a page server
of the test's own) needs a window, so a row with one runs under Xvfb
whatever its way out: "page" is a small page, "pageloop" a page whose
script never returns, "pagebig" a 50 MB page. The page is live once its
script has asked the page server for /seen (a synchronous request, so the
page's web process is running it), and the big page's 50 MB have been sent:
the test then writes a file the game waits for.

Once all of its subsystems are live the script logs "exits: live" and then
"exits: frame" every frame. Until then each frame holds real time, and under
a frame limit long enough that the limit comes no sooner than LIVE_SECONDS
after the start: the wait is bounded by time, as generous as a loaded
machine needs, not by the frame count. The row then ends the client its way:
the frame limit, SIGINT, SIGTERM, the window's close under Xvfb, or
__restartVM (the host torn down under the live state) followed by SIGTERM.
Each row passes when the client exits with 0 within 20 s of the way out (the
last frame for the frame limit), its output holds no sanitizer report, and,
with a page, no process it started (WebKit's) is there 1 s after its exit:
the test is their subreaper, so one left behind comes to the test, and it
finds the run's processes by a variable it puts in the client's environment
too, since a sandboxed process's children leave its tree when their parent
goes.

Usage: client_exits.py --velmo VELMO [--websocket-python PYTHON] ROW
Rows: SUBSYSTEMS-WAY, where SUBSYSTEMS is "all" (every subsystem but the
pages), one name of SUBSYSTEMS or PAGES below, or such names joined by "+"
("all+page", "page+movie"), and WAY one of WAYS; ROWS are those run.
"""
import json
import math
import os
import signal
import socket
import struct
import subprocess
import sys
import threading
import time
import wave

from client_support import (NO_FRAME_LIMIT, PEERS, Cases, Client, LargePage, PagePeer, Xvfb, become_subreaper, build,
                            check, close_window, fail, failed, headless_env, processes_below, sanitizer_reports,
                            skip_without_window_tools, until)

CASES = Cases("client.exit.")

SUBSYSTEMS = ["physics", "websocket", "storage", "armature", "http", "xhr", "socket", "database", "audio",
              "textfield", "particles", "transition", "movie"]
WAYS = ["frames", "sigint", "sigterm", "window", "restart"]
PAGES = ["page", "pageloop", "pagebig"]
BIG_PAGE_BYTES = 50 * 1024 * 1024
# How long an end may take from its cause (the last frame, the signal, the
# close): generous for a sanitizer client on a loaded machine, whose exit's
# leak check alone takes seconds there, and short of the stalls a row holds
# (the HTTP peer's minute, with the client's own time-outs raised past it,
# see STALLS), so an end that waits for one still fails.
END_SECONDS = 20
STALLS = {"VELMO_QUICK_HTTP__STALL_TIMEOUT_SECONDS": "600", "VELMO_HTTP__READ_TIMEOUT_SECONDS": "600",
          # The socket to the silent port still connects at the end.
          "VELMO_WEBSOCKET__OPEN_TIMEOUT_SECONDS": "120"}
# No process of a run with a page may be there this long after its exit; the
# variable MARKER in the client's environment tells them.
LEFT_AFTER_SECONDS = 1
MARKER = "VELMO_EXITS_RUN"
PASSPHRASE = "exits-test-passphrase-0123456789"
# Armature files queued at once (one file, linked under as many names): far
# more than load in the frames a row runs after its state is live.
ARMATURE_FILES = 40
# The frame limit of the frames rows, and the frame their armature loads are
# queued at: near the end, since a movie paces headless frames to real time
# and the loads must still run when the limit is reached.
FRAME_LIMIT = 400
ARMATURES_NEAR_LIMIT = FRAME_LIMIT - 20
# How long the state may take to become live on a loaded machine (the page's
# web processes starting, the peers answering), and the frames a frames row
# keeps for after it: the script holds its waiting frames so that the frame
# limit comes no sooner (see DRIVER).
LIVE_SECONDS = 60
FRAMES_AFTER_LIVE = 40
# The movie plays that long and more: it still plays at the end.
MOVIE_SECONDS = 2 * LIVE_SECONDS


# -- the bundle ---------------------------------------------------------------

PRELUDE = r"""
var say = function (text) { log('exits: ' + text); };
var live = {};
var steps = [];
var whenLive = [];
var director = cc.Director.getInstance();
var scene = cc.Scene.create();
director.replaceScene(scene);
var keep = {};
// A page is live once the test has seen it so at the page server (see
// page_live) and has written PAGE_LIVE_FILE: a file, since the HTTP client's
// one transfer at a time may be held by the stalled requests of the row.
var pageLive = function (name) {
  var files = cc.FileUtils.getInstance();
  steps.push(function () {
    if (!live[name] && files.isFileExist(PAGE_LIVE_FILE)) live[name] = true;
  });
};
"""

PARTS = {
    "physics": r"""
(function () {
  var origin = {x: 0, y: 0};
  var space = new cp.Space();
  space.setGravity({x: 0, y: -300});
  var ground = new cp.SegmentShape(space.getStaticBody(), {x: -400, y: 0}, {x: 400, y: 0}, 2);
  ground.setCollisionType(1);
  space.addStaticShape(ground);
  var bodies = [];
  for (var i = 0; i < 6; i++) {
    var body = space.addBody(new cp.Body(1, cp.momentForCircle(1, 0, 5, origin)));
    body.setPos({x: i * 3, y: 8 + i * 11});
    body.setUserData({index: i});
    space.addShape(new cp.CircleShape(body, 5, origin)).setCollisionType(2);
    bodies.push(body);
  }
  space.addConstraint(new cp.PinJoint(bodies[0], bodies[1], origin, origin));
  space.addConstraint(new cp.DampedSpring(bodies[2], bodies[3], origin, origin, 10, 5, 0.5));
  var hits = 0;
  space.addCollisionHandler(1, 2, function () { hits++; return true; }, null, function () {}, function () {});
  space.addCollisionHandler(2, 2, function () { return true; }, null, null, null);
  space.removeCollisionHandler(2, 2);
  cp.spaceAddCollisionHandler(space.getHandle(), 3, 4, function () { return true; }, null, null, null);
  // A second space nobody keeps: it goes with a collection or with the host.
  (function () {
    var lost = new cp.Space();
    lost.addBody(new cp.Body(1, 1));
    lost.addCollisionHandler(5, 6, function () { return true; }, null, null, null);
  })();
  keep.space = space;
  steps.push(function () {
    space.step(1 / 60);
    if (hits > 0) live.physics = true;
  });
})();
""",
    "websocket": r"""
(function () {
  var open = new WebSocket(WS_BASE + '/echo');
  open.onopen = function () { open.send('hello'); };
  open.onmessage = function () { live.websocketOpen = true; };
  var connecting = new WebSocket('ws://127.0.0.1:' + SILENT_PORT + '/');
  keep.sockets = [open, connecting];
  steps.push(function () {
    if (live.websocketOpen && connecting.readyState === 0 && open.readyState === 1) live.websocket = true;
  });
})();
""",
    "storage": r"""
(function () {
  var value = new Array(161).join('v') + '-end';
  sys.localStorage.setItem('exits.long', value);
  if (sys.localStorage.getItem('exits.long') === value) live.storage = true;
  else say('storage: the value read back differs');
})();
""",
    "armature": r"""
(function () {
  // Queued once everything else is up, so the loads are still running when
  // the client ends.
  var manager = ccs.ArmatureDataManager.getInstance();
  var done = 0;
  var reported = false;
  var isLive = false;
  var queued = false;
  var frame = 0;
  live.armature = true;
  whenLive.push(function () { isLive = true; });
  steps.push(function () {
    frame++;
    if (isLive && !queued && frame >= ARMATURES_AT) {
      queued = true;
      for (var i = 0; i < ARMATURE_FILES; i++) {
        manager.addArmatureFileInfoAsync('big' + i + '.ExportJson', function (percent) { done = percent; }, this);
      }
    }
    if (done >= 1 && !reported) {
      reported = true;
      say('armature: all loaded');
    }
  });
})();
""",
    "http": r"""
var onHttpData = function (tag, body) { say('http: answer ' + tag); };
var onHttpError = function (tag, error) { say('http: error ' + tag); };
http.get(HTTP_BASE + '/stall', 'stall');
live.http = true;
""",
    "xhr": r"""
(function () {
  var xhr = new XMLHttpRequest();
  xhr.onreadystatechange = function () { if (xhr.readyState === 4) say('xhr: answered ' + xhr.status); };
  xhr.open('GET', HTTP_BASE + '/stall');
  xhr.send();
  var quick = new XMLHttpRequest();
  quick.getRequest(HTTP_BASE + '/stall');
  keep.xhr = [xhr, quick];
  steps.push(function () { if (xhr.readyState !== 4) live.xhr = true; });
})();
""",
    "socket": r"""
// The shell's socket reports through the game's SocketHelper.
var SocketHelper = {
  onConnected: function () { socket.send('hello', 0); },
  onError: function () { say('socket: error'); },
  onClose: function () { say('socket: closed'); },
  recieveData: function () { if (socket.recieve() !== '') live.socket = socket.connected() === 1; },
};
socket.connect('127.0.0.1', GAME_PORT);
""",
    "database": r"""
(function () {
  var rows = JSON.parse(sqlite.query(1, 'SELECT count(*) AS n FROM t'));
  if (rows[0].n === 2) live.database = true;
  else say('database: unexpected rows ' + JSON.stringify(rows));
})();
""",
    "audio": r"""
(function () {
  var engine = cc.AudioEngine.getInstance();
  engine.playMusic('tone.wav', true);
  engine.playEffect('tone.wav', true);
  steps.push(function () { if (engine.isMusicPlaying()) live.audio = true; });
})();
""",
    "textfield": r"""
(function () {
  var field = cc.TextFieldTTF.textFieldWithPlaceHolder('name', 'Arial', 20);
  field.setPosition({x: 100, y: 100});
  scene.addChild(field);
  var attached = false;
  steps.push(function () {
    if (!attached && director.getRunningScene() !== null) attached = field.attachWithIME();
    if (attached) live.textfield = true;
  });
})();
""",
    "particles": r"""
(function () {
  var fire = cc.ParticleFire.create();
  fire.setPosition({x: 200, y: 200});
  scene.addChild(fire);
  steps.push(function () { if (fire.getParticleCount() > 0) live.particles = true; });
})();
""",
    "movie": r"""
(function () {
  // Longer than any row: it still plays when the client ends.
  util.playMovie('long.mp4');
  live.movie = true;
})();
""",
    "page": r"""
util.showWebView(PAGE_BASE + '/page');
pageLive('page');
""",
    "pageloop": r"""
util.showWebView(PAGE_BASE + '/pageloop');
pageLive('pageloop');
""",
    "pagebig": r"""
util.showWebView(PAGE_BASE + '/pagebig');
pageLive('pagebig');
""",
    "transition": r"""
(function () {
  var frames = 0;
  steps.push(function () {
    frames++;
    if (frames === 3) {
      var next = cc.Scene.create();
      next.addChild(cc.Node.create());
      director.replaceScene(cc.TransitionFade.create(600, next));
    }
    if (frames > 5 && director.getRunningScene() instanceof cc.TransitionScene) live.transition = true;
  });
})();
""",
}

DRIVER = r"""
var wanted = WANTED;
var announced = false;
var waited = 0;
var frames = 0;
var began = Date.now();
var restart = RESTART;
scene.schedule(function () {
  frames++;
  steps.forEach(function (step) { step(); });
  if (!announced) {
    var missing = wanted.filter(function (name) { return !live[name]; });
    if (missing.length === 0) {
      announced = true;
      whenLive.forEach(function (start) { start(); });
      say('live');
      if (restart) {
        say('restarting');
        __restartVM();
      }
    } else {
      if (++waited % 25 === 0) say('waiting for ' + missing.join(', '));
      // Real time for the peers and threads to answer, in few frames: 40 ms
      // a frame, and under a frame limit, once the wait has lasted a few
      // seconds, as long as makes the frames left before the limit last
      // until LIVE_SECONDS have passed. A loaded machine's slow start is
      // then bounded by time, not by the frame count.
      var hold = 40;
      if (FRAME_LIMIT > 0 && Date.now() - began > 5000) {
        var left = Math.max(1, FRAME_LIMIT - FRAMES_AFTER_LIVE - frames);
        hold = Math.max(hold, (began + LIVE_SECONDS * 1000 - Date.now()) / left);
      }
      var until = Date.now() + hold;
      while (Date.now() < until) {}
    }
  } else {
    say('frame');
  }
}, 0);
say('booted');
"""


def write_tone(path):
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(22050)
        w.writeframes(b"".join(struct.pack("<h", int(6000 * math.sin(i / 7.0))) for i in range(22050)))


def write_armature(path, bones):
    """An armature of many bones with a long animation: big enough that its
    load is still running when the client ends."""
    bone_data = [{"name": "b%d" % i, "parent": "b%d" % (i - 1) if i else "", "x": i % 7, "y": i % 5, "z": i,
                  "display_data": [{"displayType": 0, "name": "b.png"}]} for i in range(bones)]
    mov_bones = [{"name": "b%d" % i, "dl": 0, "frame_data": [{"x": f, "y": i % 3, "dI": 0, "fi": f * 2}
                                                           for f in range(6)]} for i in range(bones)]
    doc = {"content_scale": 1, "armature_data": [{"name": "big", "version": 1.1, "bone_data": bone_data}],
           "animation_data": [{"name": "big", "mov_data": [{"name": "walk", "dr": 12, "to": 2, "drTW": 12,
                                                            "lp": True, "mov_bone_data": mov_bones}]}]}
    with open(path, "w") as f:
        json.dump(doc, f)


def write_bundle(bundle, writable, parts, restart, ports, armatures_at, frame_limit):
    os.makedirs(bundle)
    os.makedirs(writable)
    script = PRELUDE
    script += ("var WS_BASE = %s, SILENT_PORT = %d, HTTP_BASE = %s, GAME_PORT = %d, ARMATURE_FILES = %d, "
               "ARMATURES_AT = %d, PAGE_BASE = %s, PAGE_LIVE_FILE = %s, FRAME_LIMIT = %d, FRAMES_AFTER_LIVE = %d, "
               "LIVE_SECONDS = %d;\n") % (json.dumps(ports.get("ws", "")), ports.get("silent", 0),
                                           json.dumps(ports.get("http", "")), ports.get("game", 0), ARMATURE_FILES,
                                           armatures_at, json.dumps(ports.get("pages", "")),
                                           json.dumps(page_live_file(writable)), frame_limit, FRAMES_AFTER_LIVE,
                                           LIVE_SECONDS)
    for name in parts:
        script += PARTS[name]
    script += DRIVER.replace("WANTED", json.dumps(parts)).replace("RESTART", "true" if restart else "false")
    with open(os.path.join(bundle, "main.js"), "w") as f:
        f.write(script)
    if "audio" in parts:
        write_tone(os.path.join(bundle, "tone.wav"))
    if "movie" in parts:
        r = subprocess.run(["ffmpeg", "-hide_banner", "-loglevel", "error", "-f", "lavfi", "-i",
                            "testsrc2=s=64x36:r=4:d=%d" % MOVIE_SECONDS, "-f", "lavfi", "-i",
                            "sine=frequency=440:sample_rate=16000:duration=%d" % MOVIE_SECONDS, "-c:v", "mpeg4", "-c:a", "aac",
                            "-b:a", "24k", os.path.join(bundle, "long.mp4")], capture_output=True, text=True,
                           timeout=100)
        check(r.returncode == 0, "ffmpeg: %s" % r.stderr)
    if "armature" in parts:
        first = os.path.join(bundle, "big0.ExportJson")
        write_armature(first, 3000)
        for i in range(1, ARMATURE_FILES):
            os.link(first, os.path.join(bundle, "big%d.ExportJson" % i))
    if "database" in parts:
        r = subprocess.run(["sqlcipher", "-bail", os.path.join(writable, "game_enc.db")],
                           input="PRAGMA key = '%s';\nCREATE TABLE t(a INTEGER);\nINSERT INTO t VALUES (1), (2);\n"
                           % PASSPHRASE, capture_output=True, text=True, timeout=60)
        check(r.returncode == 0, "sqlcipher: %s" % r.stderr)


# -- the peers ------------------------------------------------------------------

# The processes the test started itself: what is below them is theirs.
KNOWN = set()


class Peer:
    def __init__(self, args, first_line_port):
        self.process = subprocess.Popen(args, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        stderr=subprocess.DEVNULL, text=True)
        KNOWN.add(self.process.pid)
        line = self.process.stdout.readline().strip()
        self.port = first_line_port(line)

    def stop(self):
        self.process.kill()
        self.process.wait()


# A synchronous request: once the peer has it, the page's script runs.
SEEN = "<script>var x = new XMLHttpRequest(); x.open('GET', '/seen', false); x.send();</script>"
PAGE_BODIES = {
    "/page": "<!DOCTYPE html><html><body style='background:#c8a040'>%s<p>page</p></body></html>" % SEEN,
    "/pageloop": "<!DOCTYPE html><html><body>%s<script>for (;;) {}</script></body></html>" % SEEN,
    "/pagebig": LargePage(("<!DOCTYPE html><html><body>%s<p>" % SEEN).encode(),
                          b"a big page of text, line after line after line of it <br>\n",
                          BIG_PAGE_BYTES // len(b"a big page of text, line after line after line of it <br>\n")),
}


def page_live(pages, parts):
    """Whether the row's page is live (see the top)."""
    return not pages or pages.seen("/seen") and ("pagebig" not in parts or pages.sent_whole("/pagebig"))


def page_live_file(writable):
    """The file that tells the game its page is live."""
    return os.path.join(writable, "page-live")


def tell_page_live(pages, parts, writable):
    """Writes the row's page_live_file once its page is live, waiting for it
    in a thread of its own up to the bound of the live state."""
    def tell():
        if until(lambda: page_live(pages, parts), LIVE_SECONDS + 60, interval=0.1):
            open(page_live_file(writable), "w").close()
    threading.Thread(target=tell, daemon=True).start()


def marked(name, value):
    """The running processes whose environment holds name=value."""
    entry = ("%s=%s" % (name, value)).encode()
    found = []
    for pid in os.listdir("/proc"):
        if not pid.isdigit():
            continue
        try:
            with open(f"/proc/{pid}/environ", "rb") as f:
                if entry not in f.read().split(b"\0"):
                    continue
            with open(f"/proc/{pid}/cmdline", "rb") as f:
                command = f.read().replace(b"\0", b" ").decode("utf-8", "replace").strip()
        except OSError:
            continue  # ended meanwhile, or not ours to read
        found.append(f"{pid} {command[:200]}")
    return found


def start_peers(parts, stack):
    ports = {}
    if any(p in PAGES for p in parts):
        pages = PagePeer(PAGE_BODIES)
        stack.append(pages.stop)
        ports["pages"] = pages.base
        ports["page_server"] = pages
    if "websocket" in parts:
        ws = Peer([build.websocket_python or "/usr/bin/python3", "-u", os.path.join(PEERS, "ws_peer.py")], int)
        stack.append(ws.stop)
        ports["ws"] = "ws://127.0.0.1:%d" % ws.port
        # Accepts (the kernel's backlog) and never answers the upgrade.
        silent = socket.socket()
        silent.bind(("127.0.0.1", 0))
        silent.listen(8)
        stack.append(silent.close)
        ports["silent"] = silent.getsockname()[1]
    if "http" in parts or "xhr" in parts:
        http = Peer([sys.executable, "-u", os.path.join(PEERS, "http_server.py")], int)
        stack.append(http.stop)
        ports["http"] = "http://127.0.0.1:%d" % http.port
    if "socket" in parts:
        game = Peer([sys.executable, "-u", os.path.join(PEERS, "game_peer.py")], lambda l: int(l.split()[1]))
        stack.append(game.stop)
        ports["game"] = game.port
    return ports


# -- the display -----------------------------------------------------------------

def start_xvfb(stack):
    xvfb = Xvfb().__enter__()
    KNOWN.add(xvfb.process.pid)
    stack.append(lambda: xvfb.__exit__(None, None, None))
    return xvfb


# -- one row --------------------------------------------------------------------

def parts_of(row):
    """The subsystems of a row and its way out."""
    subsystems, way = row.rsplit("-", 1)
    parts = []
    for name in subsystems.split("+"):
        parts += SUBSYSTEMS if name == "all" else [name]
    return parts, way


def run_row(tmp, row):
    parts, way = parts_of(row)
    windowed = way == "window" or any(p in PAGES for p in parts)
    # The client's children that outlive it come to the test.
    become_subreaper()
    stack = []
    try:
        ports = start_peers(parts, stack)
        bundle = os.path.join(tmp, "bundle")
        writable = os.path.join(tmp, "writable")
        write_bundle(bundle, writable, parts, way == "restart", ports,
                     ARMATURES_NEAR_LIMIT if way == "frames" else 0, FRAME_LIMIT if way == "frames" else 0)
        marker = "%d-%s" % (os.getpid(), row)
        env = headless_env(dict({"ALSOFT_DRIVERS": "null", "VELMO_DATABASE__PASSPHRASE": PASSPHRASE, MARKER: marker},
                                **STALLS))
        # A small view: no row looks at the pixels, and a sanitizer client's
        # frame at the default view costs about twice the processor time.
        args = ["--resources", bundle, "--writable", writable, "--size", "320x240"]
        if windowed:
            skip_without_window_tools()
            xvfb = start_xvfb(stack)
            env["DISPLAY"] = xvfb.display
            env["VELMO_VIEW__TITLE"] = title = "velmo-exits-%d" % os.getpid()
        else:
            args += ["--headless"]
        # Enough frames for every subsystem to come up (the script holds
        # its frames until then, see DRIVER), then a few frames more.
        args += ["--frames", str(FRAME_LIMIT) if way == "frames" else NO_FRAME_LIMIT]
        pages = ports.get("page_server")
        run = Client(args, env)
        stack.append(run.kill)
        if pages:
            tell_page_live(pages, parts, writable)
        cause = None
        exit_time = None
        if way == "frames":
            try:
                run.process.wait(timeout=LIVE_SECONDS + 60)
                exit_time = time.monotonic()
            except subprocess.TimeoutExpired:
                pass
            cause = run.last("exits: frame")
            check(run.seen("exits: live"), f"{row}: the state never became live before the frame limit")
            check(page_live(pages, parts), f"{row}: the page never became live before the frame limit")
        else:
            live = (run.wait_for("exits: live", LIVE_SECONDS + 20) and
                    until(lambda: page_live(pages, parts), LIVE_SECONDS + 20))
            check(live, f"{row}: the state never became live")
            if live:
                if way == "restart":
                    check(run.wait_for("exits: restarting", 5), f"{row}: no restart")
                    # The restart runs at the next frame; let a few more pass.
                    time.sleep(1.0)
                    check(run.process.poll() is None, f"{row}: the client ended at the restart")
                    cause = time.monotonic()
                    run.process.send_signal(signal.SIGTERM)
                elif way == "window":
                    ids = xvfb.windows("^%s$" % title, env)
                    check(bool(ids), f"{row}: no window titled {title}")
                    if ids:
                        cause = time.monotonic()
                        check(close_window(env["DISPLAY"], int(ids[0])), f"{row}: the close was not sent")
                else:
                    cause = time.monotonic()
                    run.process.send_signal(signal.SIGINT if way == "sigint" else signal.SIGTERM)
        if cause is not None and exit_time is None:
            try:
                run.process.wait(timeout=max(1.0, cause + 60 - time.monotonic()))
                exit_time = time.monotonic()
            except subprocess.TimeoutExpired:
                pass
        ended = exit_time is not None
        if not ended:
            # A hung end: SIGTERM first (which it may ignore), then SIGKILL.
            run.process.send_signal(signal.SIGTERM)
            try:
                run.process.wait(timeout=5)
                fail(f"{row}: still running 60 s after the way out, ended by SIGTERM")
            except subprocess.TimeoutExpired:
                run.kill()
                fail(f"{row}: still running 60 s after the way out and ignoring SIGTERM")
        if windowed and ended:
            # Before the output is read to its end: a process left behind
            # holds the client's output open.
            time.sleep(max(0.0, exit_time + LEFT_AFTER_SECONDS - time.monotonic()))
            left = marked(MARKER, marker)
            check(not left, f"{row}: processes of the run {LEFT_AFTER_SECONDS} s after its exit: {left}")
            left = processes_below(KNOWN)
            check(not left, f"{row}: processes outlived the client: {left}")
        run.read_to_end()
        out = run.output()
        if ended:
            took = exit_time - cause if cause is not None else None
            print(f"{row}: exit {run.process.returncode}" + (f", {took:.1f} s after the way out" if took else ""))
            check(run.process.returncode == 0, f"{row}: exit {run.process.returncode}")
            if took is not None:
                check(took <= END_SECONDS, f"{row}: ended {took:.1f} s after the way out")
        if "armature" in parts:
            check(not run.seen("exits: armature: all loaded"), f"{row}: the armature loads ended before the client")
        if "movie" in parts:
            check(not run.seen("moviePlayBackDidFinish"), f"{row}: the movie did not play to the client's end")
        reports = sanitizer_reports(out)
        check(not reports, f"{row}: sanitizer report ({', '.join(reports)})")
        if os.environ.get("VELMO_EXITS_VERBOSE") or failed():
            print("".join(l for l in out.splitlines(True) if "exits:" in l or " at " in l or "Error" in l)[-4000:])
            print(out[-6000:])
    finally:
        for stop in reversed(stack):
            try:
                stop()
            except Exception as e:  # noqa: BLE001 - clean-up goes on
                print("clean-up:", e)


# Every way out with all the subsystems live, each subsystem alone under the
# frame limit (and the movie by SIGINT too); then every way out with a web
# page open (under Xvfb), with a movie playing too, with every subsystem, and
# every way but the restart with a page whose script never returns or one of
# 50 MB (whose web processes must not outlive the client).
ROWS = (["all-" + way for way in WAYS] + [name + "-frames" for name in SUBSYSTEMS] + ["movie-sigint"] +
        ["page-" + way for way in WAYS] + ["page+movie-" + way for way in WAYS[:4]] + ["all+page-sigterm"] +
        [page + "-" + way for page in ("pageloop", "pagebig") for way in WAYS[:4]])
for row in ROWS:
    # Alone: each end is held to seconds, which a busy machine would take.
    # The time-out leaves room for the longest wait for the live state, the
    # frames after it, the end and the page's processes.
    CASES.add(row, run_row, row, serial=True, timeout=2 * LIVE_SECONDS + 120,
              needs=("velmo", "websocket_python") if "websocket" in parts_of(row)[0] else ("velmo",))

if __name__ == "__main__":
    CASES.main()
