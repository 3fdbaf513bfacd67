#!/usr/bin/env python3
"""The client beside a desktop bus that never answers: a Unix socket that
accepts and never speaks (a stopped or hung bus daemon), or one whose queue
is full, so that a connect() to it blocks; its address in
DBUS_SESSION_BUS_ADDRESS (or DBUS_SYSTEM_BUS_ADDRESS).

headless: for each kind of silent session bus, the client reaches its first
  frame (the start-up stamps) within the start's wait for the bus and its
  own start, exits 0 after its frames, says once that it runs without the
  bus, and its notification is only recorded, with the notifications' line.
window: the same in a window under Xvfb (the X11 driver uses the bus for
  more than the off-screen one); the window's close then ends it within the
  end's budget, exit 0.
signals: SIGTERM at 0.2 s, 1 s and 3 s after the start, headless and in a
  window, and SIGINT at 0.5 s: each ends it within the budget, exit 0 (a
  table).
system: a session bus that answers, with the test's notification server on
  it, and a system bus that never answers: the first frame comes within the
  bound, the system bus is named, and the notification still reaches the
  session bus's server.
page: a web page asked for while the session bus never answers, in a window
  under Xvfb: with the bus silent from the start the page opens (the start
  kept GTK and WebKit away from the bus too); with a bus that answered the
  start and was stopped later, GTK's start waits on the bus: the game's
  call returns after the web view's wait, with its line, and the game plays
  on; the page shows once the bus answers again. Each time SIGTERM then ends
  the client within the budget, exit 0, also while GTK's start still waits.
held-start: a display that never answers (Xvfb stopped) holds the window's
  set-up in a library call: SIGTERM 1 s after the start still ends the
  client within the budget, exit 0, with the line saying it ended at once.
uneven: a session bus that answers the first connection and not the next
  (a proxy in front of a bus daemon of the test's own that serves only its
  first connection, and one that holds each later connection 5 s), headless
  and in a window under Xvfb: the first frame within the bound, before the
  proxy served any later connection, one line naming the bus, no connection
  but the check's two, and exit 0 (after the frames, or the window's close).

Usage: frozen_bus_run.py --velmo VELMO headless|window|signals|system|page|held-start|uneven
"""
import json
import os
import signal
import socket
import subprocess
import threading
import time

from client_support import (NO_FRAME_LIMIT, Cases, Client, NotificationServer, PagePeer, WindowClient, Xvfb, check,
                            close_window, headless_env, sanitizer_reports, until, window_tools, write_files)

CASES = Cases("client.frozen-bus-")

# The start's wait for one bus (the client's constant), and what a start
# under the sanitizer on a loaded machine may add to it: without the wait
# the start never ended.
BUS_WAIT_SECONDS = 1.0
START_SECONDS = 9.0
# The end's budget after a signal or the window's close.
END_SECONDS = 5.0

# A notification at once, and one line at the game's first update.
MAIN_JS = """
util.command(JSON.stringify({func: 'addNotification', msg: 'while the bus sleeps', delay: 0}));
var scene = cc.Scene.create();
scene.schedule(function () {
    if (!scene.updated) { scene.updated = true; log('game: first update'); }
}, 0);
cc.Director.getInstance().replaceScene(scene);
"""


class SilentBus:
    """A Unix socket at tmp/<name> that never speaks: "accepts" takes every
    connection and says nothing; "full" never accepts and has its one-entry
    queue taken, so a client's connect() blocks."""

    def __init__(self, tmp, kind, name="bus"):
        self.path = os.path.join(tmp, name)
        self.address = "unix:path=" + self.path
        self.kind = kind
        self.held = []
        self.server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.server.bind(self.path)
        self.accepted = 0
        if kind == "accepts":
            self.server.listen(16)
            threading.Thread(target=self._accept, daemon=True).start()
        else:
            self.server.listen(0)
            while True:
                filler = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
                filler.setblocking(False)
                try:
                    filler.connect(self.path)
                except BlockingIOError:
                    filler.close()
                    break
                self.held.append(filler)

    def _accept(self):
        while True:
            try:
                connection, _ = self.server.accept()
            except OSError:
                return
            self.held.append(connection)
            self.accepted += 1

    def close(self):
        for connection in self.held:
            connection.close()
        self.server.close()


class UnevenBus:
    """A proxy at tmp/<name> in front of the bus daemon at upstream (a Unix
    socket's path) that serves the first connection it accepts and holds
    each later one: for ever ("first"), or 5 s and then serves it ("late"),
    as a daemon that stalls under load or a proxy of one client at a time
    does. accepted and served hold the times (time.monotonic()) of each
    connection's acceptance and of its service (None while held)."""

    LATE_SECONDS = 5.0

    def __init__(self, tmp, name, upstream, kind):
        self.path = os.path.join(tmp, name)
        self.address = "unix:path=" + self.path
        self.upstream = upstream
        self.kind = kind
        self.accepted = []
        self.served = []
        self.sockets = []
        self.lock = threading.Lock()
        self.server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.server.bind(self.path)
        self.server.listen(16)
        threading.Thread(target=self._accept, daemon=True).start()

    def _accept(self):
        while True:
            try:
                connection, _ = self.server.accept()
            except OSError:
                return
            with self.lock:
                index = len(self.accepted)
                self.accepted.append(time.monotonic())
                self.served.append(None)
                self.sockets.append(connection)
            if index == 0:
                self._serve(index, connection)
            elif self.kind == "late":
                threading.Timer(self.LATE_SECONDS, self._serve, (index, connection)).start()

    def _serve(self, index, connection):
        upstream = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        try:
            upstream.connect(self.upstream)
        except OSError:
            connection.close()
            return
        with self.lock:
            self.served[index] = time.monotonic()
            self.sockets.append(upstream)
        for source, sink in ((connection, upstream), (upstream, connection)):
            threading.Thread(target=self._pump, args=(source, sink), daemon=True).start()

    @staticmethod
    def _pump(source, sink):
        while True:
            try:
                data = source.recv(65536)
                if not data:
                    break
                sink.sendall(data)
            except OSError:
                break
        for end in (source, sink):
            try:
                end.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass

    def first_later_service(self):
        """When a connection after the first was first served, or None."""
        with self.lock:
            later = [t for t in self.served[1:] if t is not None]
        return min(later) if later else None

    def close(self):
        self.server.close()
        with self.lock:
            for connection in self.sockets:
                connection.close()


class StampedClient(Client):
    """The client with the start-up stamps on."""

    def __init__(self, args, env):
        self.spawned = time.monotonic_ns() // 1000
        super().__init__(args, dict(env, VELMO_BENCH__STARTUP_STAMPS="1"))

    def stamp(self, name):
        """Seconds from the spawn to the stamp name, or None."""
        for line in list(self.lines):
            words = line.split()
            if len(words) == 4 and words[0] == "startup-stamp" and words[1] == name:
                return (int(words[2]) - self.spawned) / 1e6
        return None

    def wait_stamp(self, name, seconds):
        until(lambda: self.stamp(name) is not None or self.process.poll() is not None, seconds)
        return self.stamp(name)

    def ended(self, seconds):
        """Waits for the end; (exit code, seconds waited), killing it past
        seconds (no exit code then)."""
        return (self.code if self.end(seconds) else None), self.took


class StampedWindowClient(WindowClient, StampedClient):
    """The client in a window of the display (WindowClient) with the
    start-up stamps on."""


def bundle_in(tmp):
    bundle = os.path.join(tmp, "b")
    if not os.path.isdir(bundle):
        write_files(bundle, {"main.js": MAIN_JS})
    return bundle


def client_args(tmp, name, headless, frames=None):
    """The arguments of a run at 320x240, with --frames unless frames is None."""
    args = ["--resources", bundle_in(tmp), "--writable", os.path.join(tmp, "w-" + name), "--size", "320x240"]
    args += [] if frames is None else ["--frames", str(frames)]
    return args + ["--headless"] if headless else args


def check_start(name, client, bus_line, why="no greeting within 1000 ms"):
    """The first frame within the bound, the one line naming the bus before it."""
    first = client.wait_stamp("first-frame", BUS_WAIT_SECONDS + START_SECONDS + 30)
    main = client.stamp("main")
    if not check(first is not None and main is not None, f"{name}: no first frame: {client.output()[-3000:]}"):
        return None
    print(f"{name}: main stamp at {main:.2f} s, first frame at {first:.2f} s")
    check(first - main <= BUS_WAIT_SECONDS + START_SECONDS,
          f"{name}: the first frame came {first - main:.1f} s after main")
    lines = [l for l in list(client.lines) if l.startswith("velmo: the ")]
    check(len(lines) == 1 and bus_line in lines[0] and f"did not answer ({why}): the client runs without it" in lines[0],
          f"{name}: wanted one line saying {bus_line!r} did not answer: {lines!r}; {client.output()[-3000:]}")
    return first


def check_clean(name, client, code, took, budget=None):
    out = client.output()
    check(code == 0, f"{name}: exit {code} after {took:.1f} s: {out[-3000:]}")
    if budget is not None:
        check(took <= budget, f"{name}: ended {took:.1f} s after the way out")
    reports = sanitizer_reports(out)
    check(not reports, f"{name}: sanitizer report ({', '.join(reports)}): {out[-3000:]}")


def records(tmp, name):
    path = os.path.join(tmp, "w-" + name, "platform-services.jsonl")
    if not os.path.exists(path):
        return []
    return [json.loads(l) for l in open(path, encoding="utf-8")]


def run_headless(tmp):
    for kind in ("accepts", "full"):
        bus = SilentBus(tmp, kind, "bus-" + kind)
        try:
            client = StampedClient(client_args(tmp, kind, True, 20),
                                   headless_env({"DBUS_SESSION_BUS_ADDRESS": bus.address}))
            check_start(kind, client, "the session bus (" + bus.address + ")")
            code, took = client.ended(60)
            check_clean(kind, client, code, took)
            check(client.count("game: first update") == 1, f"{kind}: the game never updated")
            lines = [l for l in client.lines if l.startswith("notifications:")]
            check(len(lines) == 1 and "the session bus did not answer at start" in lines[0] and
                  "only recorded" in lines[0], f"{kind}: the notifications' line: {lines!r}")
            calls = [(r["call"], r.get("msg")) for r in records(tmp, kind) if r["service"] == "notification"]
            check(calls == [("add", "while the bus sleeps"), ("fire", "while the bus sleeps")],
                  f"{kind}: records {calls!r}")
            if kind == "accepts":
                # The start's own check, and nothing of SDL's or the notifications'.
                check(bus.accepted == 1, f"{kind}: {bus.accepted} connections to the bus, wanted the check's one")
        finally:
            bus.close()


def run_window(tmp):
    bus = SilentBus(tmp, "accepts")
    try:
        with Xvfb() as xvfb:
            client = StampedWindowClient(xvfb, f"velmo-frozen-bus-{os.getpid()}", client_args(tmp, "window", False),
                                         {"DBUS_SESSION_BUS_ADDRESS": bus.address})
            check_start("window", client, "the session bus (" + bus.address + ")")
            if client.window is not None:
                check(until(lambda: client.count("game: first update") == 1, 30), "the game never updated")
                check(close_window(xvfb.display, int(client.window)), "the close was not sent")
            code, took = client.ended(60)
            check_clean("window", client, code, took, END_SECONDS)
            print(f"window: ended {took:.2f} s after the close")
    finally:
        bus.close()


def run_signals(tmp):
    bus = SilentBus(tmp, "accepts")
    table = []
    try:
        with Xvfb() as xvfb:
            for mode in ("headless", "window"):
                for sent, at in ((signal.SIGTERM, 0.2), (signal.SIGTERM, 1.0), (signal.SIGTERM, 3.0),
                                 (signal.SIGINT, 0.5)):
                    if mode == "window" and sent == signal.SIGINT:
                        continue
                    name = f"{mode}-{sent.name}-{at}"
                    extra = {"DBUS_SESSION_BUS_ADDRESS": bus.address}
                    env = xvfb.env(VELMO_VIEW__TITLE="velmo-" + name, **extra) if mode == "window" else \
                        headless_env(extra)
                    spawned = time.monotonic()
                    client = StampedClient(client_args(tmp, name, mode == "headless", NO_FRAME_LIMIT), env)
                    time.sleep(max(0.0, spawned + at - time.monotonic()))
                    # Not before main has caught the signals (a loaded machine
                    # may take longer than 0.2 s to get there).
                    check(client.wait_stamp("main", 30) is not None, f"{name}: the client never reached main")
                    client.process.send_signal(sent)
                    code, took = client.ended(60)
                    first = client.stamp("first-frame")
                    table.append((mode, sent.name, at, "before" if first is None or first > at else "after", code,
                                  took))
                    check_clean(name, client, code, took, END_SECONDS)
                    check(client.count("the start did not reach the frame loop") == 0,
                          f"{name}: the start was held: {client.output()[-2000:]}")
    finally:
        bus.close()
    print("mode      signal   at (s)  first frame  exit  ended after (s)")
    for mode, name, at, first, code, took in table:
        print(f"{mode:9} {name:8} {at:6.1f}  {first:11}  {code!s:4}  {took:.2f}")


def run_system(tmp):
    if not check(NotificationServer.available(),
                 "the case needs dbus-run-session and python3-dbus with python3-gi (tools/install-deps.sh)"):
        return
    server = NotificationServer(os.path.join(tmp, "server.jsonl"), ["actions", "body", "sound"])
    bus = SilentBus(tmp, "accepts", "system-bus")
    try:
        if not server.address:
            return
        env = headless_env({"DBUS_SESSION_BUS_ADDRESS": server.address, "DBUS_SYSTEM_BUS_ADDRESS": bus.address})
        client = StampedClient(client_args(tmp, "system", True, NO_FRAME_LIMIT), env)
        check_start("system", client, "the system bus (" + bus.address + ")")

        check(until(lambda: server.calls("Notify"), 60), "the notification never reached the session bus's server")
        client.process.send_signal(signal.SIGTERM)
        code, took = client.ended(60)
        check_clean("system", client, code, took, END_SECONDS)
        check(not [l for l in client.lines if l.startswith("notifications:")],
              f"the notifications had trouble with the session bus: {client.output()[-2000:]}")
    finally:
        bus.close()
        server.stop()


# The page's game: once the test's flag file is there, one page.
PAGE_JS = """
var files = cc.FileUtils.getInstance();
var flag = files.getWritablePath() + 'open-page';
var scene = cc.Scene.create();
var opened = false;
scene.schedule(function () {
    if (!scene.updated) { scene.updated = true; log('game: first update'); }
    if (opened) { log('game: after the page'); opened = false; }
    if (!scene.asked && files.isFileExist(flag)) {
        scene.asked = opened = true;
        util.showWebView(files.getStringFromFile(flag));
    }
}, 0);
cc.Director.getInstance().replaceScene(scene);
"""


# Every page is one of a colour.
PAGE = "<!DOCTYPE html><html><body style='margin:0;background:rgb(200,30,60)'></body></html>"


def run_page(tmp):
    pages = PagePeer(lambda path: PAGE)
    bundle = write_files(os.path.join(tmp, "page"), {"main.js": PAGE_JS})
    silent = SilentBus(tmp, "accepts")
    daemon = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address=1"], stdout=subprocess.PIPE,
                              stderr=subprocess.DEVNULL, text=True)
    try:
        address = daemon.stdout.readline().strip()
        check(address.startswith("unix:"), f"the bus daemon gave no address: {address!r}")
        with Xvfb() as xvfb:
            for when, bus in (("from the start", silent.address), ("after the start", address),
                              ("after the start, then back", address)):
                # The bus daemon answers each start.
                daemon.send_signal(signal.SIGCONT)
                name = when.replace(" ", "-").replace(",", "")
                title = "velmo-page-" + name
                env = xvfb.env(VELMO_VIEW__TITLE=title, DBUS_SESSION_BUS_ADDRESS=bus)
                writable = os.path.join(tmp, "w-page-" + name)
                client = StampedClient(["--resources", bundle, "--writable", writable, "--size", "320x240",
                                        "--frames", NO_FRAME_LIMIT], env)
                if not check(xvfb.find_window(title, env) is not None and
                             until(lambda: client.count("game: first update") == 1, 60), f"{when}: no game"):
                    client.ended(10)
                    continue
                if when != "from the start":
                    daemon.send_signal(signal.SIGSTOP)
                with open(os.path.join(writable, "open-page"), "w") as f:
                    f.write(pages.base + "/page")

                def page_window():
                    return bool(xvfb.windows(f"^{title} web page$", env))
                if when != "from the start":
                    asked = time.monotonic()
                    held = "web view: GTK has not started within 3 s (a desktop service it greets, such as the " \
                           "session bus, does not answer): the page shows once it is up"
                    check(until(lambda: client.count(held) == 1, 60), f"{when}: no line on GTK's start: "
                                                                       f"{client.output()[-2000:]}")
                    check(until(lambda: client.count("game: after the page") == 1, 30), f"{when}: the game stopped")
                    print(f"page {when}: the game went on {time.monotonic() - asked:.1f} s after it asked")
                    check(not page_window(), f"{when}: a page's window while GTK's start waits on the bus")
                    if when.endswith("then back"):
                        daemon.send_signal(signal.SIGCONT)
                if when != "after the start":
                    check(until(page_window, 60), f"{when}: the page's window never showed: "
                                                  f"{client.output()[-2000:]}")
                client.process.send_signal(signal.SIGTERM)
                code, took = client.ended(60)
                check_clean("page " + when, client, code, took, END_SECONDS)
                print(f"page {when}: exit {code}, {took:.2f} s after SIGTERM")
    finally:
        daemon.send_signal(signal.SIGCONT)
        daemon.kill()
        daemon.wait()
        silent.close()
        pages.stop()


def run_held_start(tmp):
    with Xvfb() as xvfb:
        # The display takes the connection and never answers its set-up.
        xvfb.process.send_signal(signal.SIGSTOP)
        try:
            env = xvfb.env(DBUS_SESSION_BUS_ADDRESS="unix:path=" + os.path.join(tmp, "no-bus"))
            client = StampedClient(client_args(tmp, "held", False, NO_FRAME_LIMIT), env)
            check(client.wait_stamp("main", 30) is not None, "the client never reached main")
            time.sleep(max(0.0, 1.0 - (time.monotonic_ns() // 1000 - client.spawned) / 1e6))
            check(client.process.poll() is None, f"the client ended before the signal: {client.output()[-2000:]}")
            client.process.send_signal(signal.SIGTERM)
            code, took = client.ended(60)
            print(f"held-start: exit {code}, {took:.2f} s after SIGTERM")
            check_clean("held-start", client, code, took, END_SECONDS)
            check(client.count("velmo: the start did not reach the frame loop within 3 s of the signal: the client "
                               "ends at once") == 1, f"the held start's line: {client.output()[-2000:]}")
            check(client.stamp("first-frame") is None, "a first frame on a display that never answered")
        finally:
            xvfb.process.send_signal(signal.SIGCONT)


def run_uneven(tmp):
    upstream = os.path.join(tmp, "daemon-bus")
    daemon = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--address=unix:path=" + upstream,
                               "--print-address=1"], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    try:
        check(daemon.stdout.readline().startswith("unix:"), "the bus daemon gave no address")
        with Xvfb() as xvfb:
            for kind in ("first", "late"):
                for mode in ("headless", "window"):
                    name = f"{kind}-{mode}"
                    bus = UnevenBus(tmp, "bus-" + name, upstream, kind)
                    try:
                        run_uneven_once(tmp, xvfb, name, mode, bus)
                    finally:
                        bus.close()
    finally:
        daemon.kill()
        daemon.wait()


def run_uneven_once(tmp, xvfb, name, mode, bus):
    extra = {"DBUS_SESSION_BUS_ADDRESS": bus.address}
    if mode == "headless":
        client = StampedClient(client_args(tmp, name, True, 20), headless_env(extra))
    else:
        client = StampedWindowClient(xvfb, "velmo-uneven-" + name, client_args(tmp, name, False), extra)
    first = check_start(name, client, "the session bus (" + bus.address + ")",
                        "it greeted one connection, and not a second beside it within 1000 ms")
    if first is not None:
        # The stamps count from the spawn, the proxy's times are the clock's.
        at = client.spawned / 1e6 + first
        served = bus.first_later_service()
        if served is not None:
            check(at < served, f"{name}: the first frame waited for the proxy's later connection: it came "
                               f"{at - served:.2f} s after the proxy served it")
    if mode == "window" and client.window is not None:
        check(until(lambda: client.count("game: first update") == 1, 30), f"{name}: the game never updated")
        check(close_window(xvfb.display, int(client.window)), f"{name}: the close was not sent")
    code, took = client.ended(60)
    check_clean(name, client, code, took, END_SECONDS if mode == "window" else None)
    check(client.count("game: first update") == 1, f"{name}: the game never updated")
    # The check's two, kept away from everything after it.
    check(len(bus.accepted) == 2, f"{name}: {len(bus.accepted)} connections to the bus, wanted the check's two")
    print(f"{name}: first frame {first} s after the spawn, exit {code}")


def on_display(run):
    """A case of run that needs the window tools."""
    def case(tmp):
        if check(window_tools(), "Xvfb and xdotool are needed (tools/install-deps.sh)"):
            run(tmp)
    return case


for name, run in [("headless", run_headless), ("window", on_display(run_window)), ("signals", on_display(run_signals)),
                  ("system", run_system), ("page", on_display(run_page)), ("held-start", on_display(run_held_start)),
                  ("uneven", on_display(run_uneven))]:
    CASES.add(name, run)

if __name__ == "__main__":
    CASES.main()
