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

Usage: webview_run.py --velmo VELMO window|sigint|headless
"""
import os
import signal
import subprocess

from client_support import (Cases, PagePeer, WindowClient, Xvfb, become_subreaper, check, failed, near, processes_below,
                            run_client, sanitizer_reports, skip_without_window_tools, until, write_files)

CASES = Cases("client.webview-")
WIDTH, HEIGHT = 960, 640
PAGE_COLOURS = {"one": (200, 30, 60), "two": (30, 60, 200), "three": (230, 200, 20)}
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


def page(path):
    """The page of a name: its colour, titled by it."""
    name = path.rsplit("/", 1)[-1]
    colour = PAGE_COLOURS.get(name, (255, 255, 255))
    return ("<!DOCTYPE html><html><head><title>%s</title></head>"
            "<body style='margin:0;background:rgb(%d,%d,%d)'></body></html>" % ((name,) + colour))


def geometry(window, env):
    """(x, y, width, height) of a window on the screen."""
    out = subprocess.run(["xwininfo", "-id", window], capture_output=True, text=True, env=env, timeout=30).stdout
    values = {}
    for line in out.splitlines():
        key, _, value = line.strip().partition(":")
        values[key] = value.strip()
    return (int(values["Absolute upper-left X"]), int(values["Absolute upper-left Y"]), int(values["Width"]),
            int(values["Height"]))


def page_windows(xvfb, title, env):
    return xvfb.windows("^%s web page$" % title, env)


def show_page(client, peer, xvfb, title, name, env, game):
    """Orders the page name shown and checks its window, request and colour;
    returns the page's window id."""
    peer.order("show /page/" + name)
    if not check(client.wait_for("web: did show /page/" + name), f"the script never showed page {name}"):
        return None
    check(until(lambda: peer.seen("/page/" + name)), f"the peer never saw the request of page {name}")
    if not check(until(lambda: len(page_windows(xvfb, title, env)) == 1), f"no window of page {name}"):
        return None
    window = page_windows(xvfb, title, env)[0]
    gx, gy, gw, gh = geometry(game, env)
    x, y, w, h = geometry(window, env)
    want = (round(gw * 0.125), round(gh * 0.0625), round(gw * 0.75), round(gh * 0.875))
    check((x - gx, y - gy, w, h) == want,
          f"page {name} at {(x - gx, y - gy, w, h)} over the game window {(gx, gy, gw, gh)}, wanted {want}")
    centre = (x + w // 2, y + h // 2)
    check(until(lambda: near(xvfb.pixel("root", centre[0], centre[1], env), PAGE_COLOURS[name], 8), 30),
          f"page {name} does not show its colour: {xvfb.pixel('root', centre[0], centre[1], env)} at {centre}")
    return window


def gone(xvfb, title, env):
    return until(lambda: not page_windows(xvfb, title, env), 30)


def bundle_in(tmp, peer):
    return write_files(os.path.join(tmp, "b"), {"main.js": MAIN_JS.replace("PORT", str(peer.server_address[1]))})


def run_window(tmp, way):
    skip_without_window_tools("xwininfo")
    # WebKit's processes outlive the client when its end leaves them: they
    # come to the test then, and it sees them.
    become_subreaper()
    peer = PagePeer(page)
    try:
        window_with_peer(tmp, way, peer)
    finally:
        peer.stop()


def window_with_peer(tmp, way, peer):
    bundle = bundle_in(tmp, peer)
    with Xvfb() as xvfb:
        title = f"velmo-web-{os.getpid()}"
        writable = os.path.join(tmp, "w")
        client = WindowClient(xvfb, title, ["--resources", bundle, "--writable", writable])
        env, game = client.env, client.window
        try:
            if not check(game is not None and client.wait_for("web: booted"), "the game never came up"):
                return
            check("libwebkit2gtk" not in client.maps(), "WebKit was loaded before any page was shown")
            if show_page(client, peer, xvfb, title, "one", env, game) is None:
                return
            check("libwebkit2gtk" in client.maps(), "the page showed without WebKit in the client")
            if way == "sigint":
                # SIGUSR1 stays the memory warning with WebKit in the client.
                client.signal(signal.SIGUSR1)
                check(client.wait_for("memory warning (SIGUSR1)"), "SIGUSR1 no longer reaches the client")
            if way == "window":
                # Beside the page on the game window: the page closes, the
                # scene sees nothing; the next click is the scene's.
                xvfb.click(game, 30, 20, env)
                check(gone(xvfb, title, env), "a click beside the page did not close it")
                xvfb.click(game, 40, 24, env)
                check(client.wait_for("scene: touch"), "the click after the page closed never reached the scene")
                touches = [tuple(int(v) for v in l.split()[-1].split(",")) for l in client.lines
                           if l.startswith("scene: touch")]
                # Within a pixel or two: the pointer lands on the window's pixel grid.
                check(len(touches) == 1 and abs(touches[0][0] - 40) <= 2 and abs(touches[0][1] - (HEIGHT - 24)) <= 2,
                      f"the scene's touches were {touches}, wanted only the one after the page closed at "
                      f"(40, {HEIGHT - 24})")

                if show_page(client, peer, xvfb, title, "two", env, game) is not None:
                    peer.order("hide")
                    check(client.wait_for("web: did hide"), "the script never sent hideWebView")
                    check(gone(xvfb, title, env), "hideWebView did not close the page")

                port = peer.server_address[1]
                peer.order("open ftp://127.0.0.1:%d/page/refused" % port)
                peer.order("open file:///etc/hostname")
                check(client.wait_for("web: did open file:"), "the script never opened the refused pages")
                check(client.count(REFUSED_LINE) == 2, f"{client.count(REFUSED_LINE)} refusal lines, wanted 2")
                shown = show_page(client, peer, xvfb, title, "three", env, game)
                check(not peer.seen("/page/refused"), "a refused page was asked of the peer")
                check(len(page_windows(xvfb, title, env)) <= 1, "a refused page has a window")
                if shown:
                    # The game window moves: the page goes with it.
                    subprocess.run(["xdotool", "windowmove", game, "60", "50"], env=env, timeout=30)
                    want = (60 + round(WIDTH * 0.125), 50 + round(HEIGHT * 0.0625))
                    check(until(lambda: geometry(shown, env)[:2] == want, 30),
                          f"the page is at {geometry(shown, env)[:2]} after the game window moved, wanted {want}")
            # The end with a page open.
            client.signal(signal.SIGTERM if way == "window" else signal.SIGINT)
            if not client.end(60):
                check(False, "the client did not end within 60 s of the signal")
        finally:
            client.kill()
            client.end(10)
        out = client.output()
        check(client.code == 0, f"exit {client.code}")
        reports = sanitizer_reports(out)
        check(not reports, f"sanitizer report ({', '.join(reports)})")
        known = {xvfb.process.pid}
        check(until(lambda: not processes_below(known), 30), f"processes left behind: {processes_below(known)}")
        records = open(os.path.join(writable, "platform-services.jsonl")).read()
        shows, hides = records.count('"call":"show"'), records.count('"call":"hide"')
        want = (3, 2, 2) if way == "window" else (1, 0, 0)
        check((shows, hides, records.count('"call":"refuse"')) == want,
              f"records {records!r}, wanted show, hide and refuse {want} times")
        if failed():
            print(out[-6000:])


for way in ("window", "sigint"):
    CASES.add(way, run_window, way, timeout=180)


@CASES.case("headless", timeout=180)
def headless(tmp):
    peer = PagePeer(page)
    try:
        headless_with_peer(tmp, peer)
    finally:
        peer.stop()


def headless_with_peer(tmp, peer):
    bundle = bundle_in(tmp, peer)
    writable = os.path.join(tmp, "w")
    peer.order("show /page/one")
    r = run_client(["--resources", bundle, "--writable", writable, "--headless", "--frames", "300"])
    out = r.stdout + r.stderr
    check(r.returncode == 0, f"exit {r.returncode}: {out[-2000:]}")
    check("web: did show /page/one" in out, f"the script never showed the page: {out[-2000:]}")
    check(out.count(HEADLESS_LINE) == 1, f"no headless line: {out[-2000:]}")
    check(not peer.seen("/page/one"), "a headless run asked the peer for the page")
    records = open(os.path.join(writable, "platform-services.jsonl")).read()
    check(records.count('{"service":"webview","call":"show","url":"http://127.0.0.1:%d/page/one"}'
                        % peer.server_address[1]) == 1, f"records {records!r}")
if __name__ == "__main__":
    CASES.main()
