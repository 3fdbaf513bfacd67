#!/usr/bin/env python3
"""The web page over the game: util.showWebView in the client.

The game's script takes its orders from the test's own HTTP peer (it polls
/next and does what the answer says: show a page of the peer, open any URL,
hide the page with the hideWebView command), and the pages come from the same
peer, which notes every path it is asked for.

window (ended by SIGTERM) and sigint (ended by SIGINT), under Xvfb:
- before the first page the client has loaded no WebKit library;
- the page's window appears at the device's frame over the game window
  (x + W/8, y + H/16, 3W/4 wide, 7H/8 high), the peer sees its request, and
  the page draws (its colour on the screen);
- sigint only: SIGUSR1 is still the client's memory warning;
- window only: a click on the game window beside the page closes it and
  reaches no scene, the next click does; hideWebView closes the next page; an
  ftp and a file URL are refused (a log line each, no request, no window);
  the page follows the game window when it moves;
- the client then ends its way with a page open: exit 0, no sanitizer report,
  and no process of WebKit's left behind.
headless: the page is only recorded, with its log line; nobody asks the peer
for it.

Usage: webview_run.py VELMO CASE
"""
import ctypes
import http.server
import os
import signal
import subprocess
import sys
import tempfile
import threading
import time

from window_support import Xvfb, until, window_tools

velmo, case = sys.argv[1], sys.argv[2]
failures = []
WIDTH, HEIGHT = 960, 640
PAGE_COLOURS = {"one": (200, 30, 60), "two": (30, 60, 200), "three": (230, 200, 20)}
SANITIZER_REPORTS = ("ERROR: AddressSanitizer", "runtime error:", "LeakSanitizer")
REFUSED_LINE = "web view: only http and https pages open"
HEADLESS_LINE = "web view: no window to show the page over (headless): it is only recorded"

MAIN_JS = """
var director = cc.Director.getInstance();
var size = director.getWinSize();
var scene = cc.Scene.create();
var layer = cc.LayerColor.create({r: 40, g: 120, b: 60, a: 255}, size.width, size.height);
scene.addChild(layer);
layer.setTouchEnabled(true);
layer.onTouchesBegan = function (touches) {
    var at = touches[0].getLocation();
    log('scene: touch ' + Math.round(at.x) + ',' + Math.round(at.y));
    return true;
};
var BASE = 'http://127.0.0.1:PORT';
var polling = false;
var frames = 0;
layer.schedule(function () {
    if (++frames % 5 != 0 || polling) return;
    polling = true;
    var xhr = new XMLHttpRequest();
    xhr.onreadystatechange = function () {
        if (xhr.readyState !== 4) return;
        polling = false;
        var order = xhr.responseText;
        if (xhr.status !== 200 || order === 'none') return;
        var words = order.split(' ');
        if (words[0] === 'show') util.showWebView(BASE + words[1]);
        else if (words[0] === 'open') util.showWebView(words[1]);
        else if (words[0] === 'hide') util.command(JSON.stringify({func: 'hideWebView'}));
        log('web: did ' + order);
    };
    xhr.open('GET', BASE + '/next');
    xhr.send();
}, 0);
director.replaceScene(scene);
log('web: booted');
"""


def check(cond, message):
    if not cond:
        failures.append(message)
    return cond


class Peer(http.server.ThreadingHTTPServer):
    """Hands out the orders one by one and serves the pages, noting every
    path but /next."""

    def __init__(self):
        super().__init__(("127.0.0.1", 0), PeerHandler)
        self.lock = threading.Lock()
        self.orders = []
        self.paths = []
        threading.Thread(target=self.serve_forever, daemon=True).start()

    def order(self, text):
        with self.lock:
            self.orders.append(text)

    def seen(self, path):
        with self.lock:
            return path in self.paths


class PeerHandler(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        peer = self.server
        if self.path == "/next":
            with peer.lock:
                body = peer.orders.pop(0) if peer.orders else "none"
        else:
            with peer.lock:
                peer.paths.append(self.path)
            name = self.path.rsplit("/", 1)[-1]
            colour = PAGE_COLOURS.get(name, (255, 255, 255))
            body = ("<!DOCTYPE html><html><head><title>%s</title></head>"
                    "<body style='margin:0;background:rgb(%d,%d,%d)'></body></html>" % ((name,) + colour))
        data = body.encode()
        self.send_response(200)
        self.send_header("Content-Type", "text/html" if self.path != "/next" else "text/plain")
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)

    def log_message(self, *args):
        pass


class Client:
    def __init__(self, args, env):
        self.process = subprocess.Popen([velmo] + args, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                                        env=env)
        self.lines = []
        self.reader = threading.Thread(target=lambda: self.lines.extend(iter(self.process.stdout.readline, "")),
                                       daemon=True)
        self.reader.start()

    def count(self, text):
        return sum(text in l for l in list(self.lines))

    def wait_for(self, text, seconds=60, times=1):
        return until(lambda: self.count(text) >= times, seconds)

    def maps(self):
        try:
            with open(f"/proc/{self.process.pid}/maps") as f:
                return f.read()
        except OSError:
            return ""

    def output(self):
        return "".join(self.lines)


def geometry(window, env):
    """(x, y, width, height) of a window on the screen."""
    out = subprocess.run(["xwininfo", "-id", window], capture_output=True, text=True, env=env, timeout=30).stdout
    values = {}
    for line in out.splitlines():
        key, _, value = line.strip().partition(":")
        values[key] = value.strip()
    return (int(values["Absolute upper-left X"]), int(values["Absolute upper-left Y"]), int(values["Width"]),
            int(values["Height"]))


def page_windows(title, env):
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^%s web page$" % title],
                           capture_output=True, text=True, env=env, timeout=30)
    return found.stdout.split()


def screen_pixel(x, y, env):
    out = subprocess.run(["import", "-window", "root", "-crop", "1x1+%d+%d" % (x, y), "-depth", "8", "txt:-"],
                         capture_output=True, text=True, env=env, timeout=30).stdout
    # "0,0: (200,30,60)  #C81E3C  srgb(200,30,60)"
    for line in out.splitlines():
        if line.startswith("0,0:"):
            return tuple(int(float(v)) for v in line.split("(")[1].split(")")[0].split(",")[:3])
    return None


def near(pixel, colour, tolerance=8):
    return pixel is not None and all(abs(a - b) <= tolerance for a, b in zip(pixel, colour))


def descendants_left():
    """Processes this test adopted or started that still exist, Xvfb aside
    (the test is their subreaper): reaps the ended ones."""
    while True:
        try:
            pid, _ = os.waitpid(-1, os.WNOHANG)
        except ChildProcessError:
            break
        if pid == 0:
            break
    left = []
    me = str(os.getpid())
    for name in os.listdir("/proc"):
        if not name.isdigit():
            continue
        try:
            with open(f"/proc/{name}/stat") as f:
                stat = f.read()
        except OSError:
            continue
        comm = stat[stat.index("(") + 1:stat.rindex(")")]
        fields = stat[stat.rindex(")") + 2:].split()
        if fields[1] == me and fields[0] != "Z" and comm != "Xvfb":
            left.append(f"{name} {comm}")
    return left


def show_page(client, peer, title, name, env, game):
    """Orders the page name shown and checks its window, request and colour;
    returns the page's window id."""
    peer.order("show /page/" + name)
    if not check(client.wait_for("web: did show /page/" + name), f"the script never showed page {name}"):
        return None
    check(until(lambda: peer.seen("/page/" + name)), f"the peer never saw the request of page {name}")
    if not check(until(lambda: len(page_windows(title, env)) == 1), f"no window of page {name}"):
        return None
    window = page_windows(title, env)[0]
    gx, gy, gw, gh = geometry(game, env)
    x, y, w, h = geometry(window, env)
    want = (round(gw * 0.125), round(gh * 0.0625), round(gw * 0.75), round(gh * 0.875))
    check((x - gx, y - gy, w, h) == want,
          f"page {name} at {(x - gx, y - gy, w, h)} over the game window {(gx, gy, gw, gh)}, wanted {want}")
    centre = (x + w // 2, y + h // 2)
    check(until(lambda: near(screen_pixel(centre[0], centre[1], env), PAGE_COLOURS[name]), 30),
          f"page {name} does not show its colour: {screen_pixel(centre[0], centre[1], env)} at {centre}")
    return window


def gone(title, env):
    return until(lambda: not page_windows(title, env), 30)


def run_window(tmp, bundle, way):
    with Xvfb() as xvfb:
        title = f"velmo-web-{os.getpid()}"
        env = xvfb.env(VELMO_VIEW__TITLE=title)
        writable = os.path.join(tmp, "w")
        client = Client(["--resources", bundle, "--writable", writable, "--frames", "100000000"], env)
        try:
            game = xvfb.find_window(title, env)
            if not check(game is not None and client.wait_for("web: booted"), "the game never came up"):
                return
            check("libwebkit2gtk" not in client.maps(), "WebKit was loaded before any page was shown")
            if show_page(client, peer, title, "one", env, game) is None:
                return
            check("libwebkit2gtk" in client.maps(), "the page showed without WebKit in the client")
            if way == "sigint":
                # SIGUSR1 stays the memory warning with WebKit in the client.
                client.process.send_signal(signal.SIGUSR1)
                check(client.wait_for("memory warning (SIGUSR1)"), "SIGUSR1 no longer reaches the client")
            if way == "window":
                # Beside the page on the game window: the page closes, the
                # scene sees nothing; the next click is the scene's.
                xvfb.click(game, 30, 20, env)
                check(gone(title, env), "a click beside the page did not close it")
                xvfb.click(game, 40, 24, env)
                check(client.wait_for("scene: touch"), "the click after the page closed never reached the scene")
                touches = [tuple(int(v) for v in l.split()[-1].split(",")) for l in client.lines
                           if l.startswith("scene: touch")]
                # Within a pixel or two: the pointer lands on the window's pixel grid.
                check(len(touches) == 1 and abs(touches[0][0] - 40) <= 2 and abs(touches[0][1] - (HEIGHT - 24)) <= 2,
                      f"the scene's touches were {touches}, wanted only the one after the page closed at "
                      f"(40, {HEIGHT - 24})")

                if show_page(client, peer, title, "two", env, game) is not None:
                    peer.order("hide")
                    check(client.wait_for("web: did hide"), "the script never sent hideWebView")
                    check(gone(title, env), "hideWebView did not close the page")

                port = peer.server_address[1]
                peer.order("open ftp://127.0.0.1:%d/page/refused" % port)
                peer.order("open file:///etc/hostname")
                check(client.wait_for("web: did open file:"), "the script never opened the refused pages")
                check(client.count(REFUSED_LINE) == 2, f"{client.count(REFUSED_LINE)} refusal lines, wanted 2")
                page = show_page(client, peer, title, "three", env, game)
                check(not peer.seen("/page/refused"), "a refused page was asked of the peer")
                check(len(page_windows(title, env)) <= 1, "a refused page has a window")
                if page:
                    # The game window moves: the page goes with it.
                    subprocess.run(["xdotool", "windowmove", game, "60", "50"], env=env, timeout=30)
                    want = (60 + round(WIDTH * 0.125), 50 + round(HEIGHT * 0.0625))
                    check(until(lambda: geometry(page, env)[:2] == want, 30),
                          f"the page is at {geometry(page, env)[:2]} after the game window moved, wanted {want}")
            # The end with a page open.
            client.process.send_signal(signal.SIGTERM if way == "window" else signal.SIGINT)
            try:
                client.process.wait(timeout=60)
            except subprocess.TimeoutExpired:
                check(False, "the client did not end within 60 s of the signal")
        finally:
            if client.process.poll() is None:
                client.process.kill()
                client.process.wait()
            client.reader.join(timeout=10)
        out = client.output()
        check(client.process.returncode == 0, f"exit {client.process.returncode}")
        reports = [r for r in SANITIZER_REPORTS if r in out]
        check(not reports, f"sanitizer report ({', '.join(reports)})")
        check(until(lambda: not descendants_left(), 30), f"processes left behind: {descendants_left()}")
        records = open(os.path.join(writable, "platform-services.jsonl")).read()
        shows, hides = records.count('"call":"show"'), records.count('"call":"hide"')
        want = (3, 2, 2) if way == "window" else (1, 0, 0)
        check((shows, hides, records.count('"call":"refuse"')) == want,
              f"records {records!r}, wanted show, hide and refuse {want} times")
        if failures:
            print(out[-6000:])


def run_headless(tmp, bundle):
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    writable = os.path.join(tmp, "w")
    peer.order("show /page/one")
    r = subprocess.run([velmo, "--resources", bundle, "--writable", writable, "--headless", "--frames", "300"],
                       capture_output=True, text=True, timeout=100, env=env)
    out = r.stdout + r.stderr
    check(r.returncode == 0, f"exit {r.returncode}: {out[-2000:]}")
    check("web: did show /page/one" in out, f"the script never showed the page: {out[-2000:]}")
    check(out.count(HEADLESS_LINE) == 1, f"no headless line: {out[-2000:]}")
    check(not peer.seen("/page/one"), "a headless run asked the peer for the page")
    records = open(os.path.join(writable, "platform-services.jsonl")).read()
    check(records.count('{"service":"webview","call":"show","url":"http://127.0.0.1:%d/page/one"}'
                        % peer.server_address[1]) == 1, f"records {records!r}")


peer = Peer()
with tempfile.TemporaryDirectory() as tmp:
    bundle = os.path.join(tmp, "b")
    os.mkdir(bundle)
    with open(os.path.join(bundle, "main.js"), "w") as f:
        f.write(MAIN_JS.replace("PORT", str(peer.server_address[1])))
    if case == "headless":
        run_headless(tmp, bundle)
    elif case in ("window", "sigint"):
        if not window_tools() or not os.path.exists("/usr/bin/xwininfo"):
            print("SKIP: Xvfb, xdotool or xwininfo is not installed")
            sys.exit(0)
        # WebKit's processes outlive the client when its end leaves them: they
        # come to the test then, and it sees them.
        ctypes.CDLL(None).prctl(36, 1, 0, 0, 0)  # PR_SET_CHILD_SUBREAPER
        run_window(tmp, bundle, case)
    else:
        failures.append("unknown case " + case)
peer.shutdown()

for f in failures:
    print("FAIL", f)
sys.exit(1 if failures else 0)
