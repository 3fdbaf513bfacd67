"""The peers a run talks to: the page peer (PagePeer: the pages a game's web
view opens and the orders it polls), the update server (UpdateServer) and
the notification server on a session bus of its own (NotificationServer)."""
import http.server
import json
import os
import shutil
import subprocess
import sys
import threading
import urllib.request

from .places import PEERS, SOURCE
from .report import check
from .runs import wait_or_kill
from .windows import dbus_python


class LargePage:
    """A page body of head, then line count times, sent a thousand lines at
    a time."""

    def __init__(self, head, line, count):
        self.head, self.line, self.count = head, line, count

    def length(self):
        return len(self.head) + self.count * len(self.line)

    def pieces(self):
        yield self.head
        for _ in range(self.count // 1000):
            yield self.line * 1000
        yield self.line * (self.count % 1000)


class PagePeer(http.server.ThreadingHTTPServer):
    """The web server of a run's pages, on 127.0.0.1 (base is its address):
    pages maps a path to its page (text, bytes or a LargePage; a function of
    the path giving one, or None for a 404), served as text/html. It notes
    every path asked for but /next, and answers three of its own as
    text/plain: /seen (a page's script asks for it synchronously: the page's
    web process is running it), /seen-yet ("yes" once /seen was asked, else
    "no") and /next (the next of the orders given, or "none"). stop() ends
    it."""

    daemon_threads = True

    def __init__(self, pages=None):
        super().__init__(("127.0.0.1", 0), PageHandler)
        self.pages = pages or {}
        self.base = "http://127.0.0.1:%d" % self.server_address[1]
        self.lock = threading.Lock()
        self.paths = []
        self.orders = []
        self.sent = set()
        threading.Thread(target=self.serve_forever, daemon=True).start()

    def order(self, text):
        with self.lock:
            self.orders.append(text)

    def seen(self, path):
        """Whether path was asked for."""
        with self.lock:
            return path in self.paths

    def sent_whole(self, path):
        """Whether the page of path was sent to its end."""
        with self.lock:
            return path in self.sent

    def stop(self):
        self.shutdown()
        self.server_close()


class PageHandler(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        peer = self.server
        if self.path == "/next":
            with peer.lock:
                return self.answer(200, peer.orders.pop(0) if peer.orders else "none", "text/plain")
        with peer.lock:
            peer.paths.append(self.path)
            seen = "/seen" in peer.paths
        if self.path == "/seen":
            return self.answer(200, "seen", "text/plain")
        if self.path == "/seen-yet":
            return self.answer(200, "yes" if seen else "no", "text/plain")
        page = peer.pages(self.path) if callable(peer.pages) else peer.pages.get(self.path)
        if not isinstance(page, LargePage):
            return self.answer(200 if page is not None else 404, page or "", "text/html")
        self.send_response(200)
        self.send_header("Content-Type", "text/html")
        self.send_header("Content-Length", str(page.length()))
        self.end_headers()
        try:
            for piece in page.pieces():
                self.wfile.write(piece)
        except OSError:
            return
        with peer.lock:
            peer.sent.add(self.path)

    def answer(self, code, body, content_type):
        data = body.encode() if isinstance(body, str) else body
        self.send_response(code)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        try:
            self.wfile.write(data)
        except OSError:
            pass

    def log_message(self, *args):
        pass


class UpdateServer:
    """tests/peers/update_server.py on 127.0.0.1 over its scenario file
    (directory/scenario.json, first what offer(versions=versions) writes),
    and the settings file directory/update.settings (settings) that points
    the client's update check at it, with the lines of more added; stop()
    ends it."""

    def __init__(self, directory, more="", versions=None):
        self.directory = directory
        self.scenario = os.path.join(directory, "scenario.json")
        self.offer(versions=versions)
        self.peer = subprocess.Popen([sys.executable, "-u", os.path.join(PEERS, "update_server.py"), self.scenario],
                                     stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        self.port = int(self.peer.stdout.readline())
        self.settings = os.path.join(directory, "update.settings")
        with open(self.settings, "w") as f:
            f.write(f'update.version_host = "http://127.0.0.1:{self.port}"\n'
                    f'update.base_url = "http://127.0.0.1:{self.port}/"\n' + more)

    def package(self, name, entries):
        """The package directory/name.zip of entries (tools/make_update_zip.py's
        list: name, data, ...); its path."""
        spec = os.path.join(self.directory, name + ".json")
        with open(spec, "w") as f:
            json.dump(entries, f)
        path = os.path.join(self.directory, name + ".zip")
        subprocess.run([sys.executable, os.path.join(SOURCE, "tools", "make_update_zip.py"), spec, path], check=True,
                       timeout=60)
        return path

    def offer(self, package=None, versions=None):
        """What the server answers from now on: the answers to the versions
        (A is offered B, B is the last, unless versions says), and B's
        package entry (update_server.py's: {"file": path}, a mode...), or no
        package. The scenario is replaced at once: a request reads the old
        one or the new one whole."""
        with open(self.scenario + ".new", "w") as f:
            json.dump({"versions": versions or {"A": "B", "B": "B"}, "packages": {"B": package} if package else {}},
                      f)
        os.replace(self.scenario + ".new", self.scenario)

    def requests(self, prefix=""):
        """The requests the server logged whose "METHOD path" starts with
        prefix."""
        with urllib.request.urlopen(f"http://127.0.0.1:{self.port}/_log", timeout=5) as answer:
            lines = [json.loads(l) for l in answer.read().decode().splitlines()]
        return [r for r in lines if (r["method"] + " " + r["path"]).startswith(prefix)]

    def stop(self):
        self.peer.kill()
        self.peer.wait()


class NotificationServer:
    """tests/peers/notification_server.py under a session bus of its own
    (dbus-run-session), logging to log, with the arguments given (the
    capabilities it offers, --never-answer METHOD, --listen-only); address
    is the bus's, or None (a failure noted) when the server gave none.
    stop() ends the server and its bus. available() tells whether it can
    run here."""

    def __init__(self, log, arguments):
        self.log = log
        self.peer = subprocess.Popen(["dbus-run-session", "--", dbus_python(), "-u",
                                      os.path.join(PEERS, "notification_server.py"), log] + list(arguments),
                                     stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                                     text=True)
        address = self.peer.stdout.readline().strip()
        self.address = address if address.startswith("unix:") else None
        check(self.address, f"the notification server gave no bus address: {address!r}")

    @staticmethod
    def available():
        return bool(dbus_python() and shutil.which("dbus-run-session"))

    def calls(self, name=None):
        """The calls the server logged (whole lines), of method name or all."""
        if not os.path.exists(self.log):
            return []
        with open(self.log, encoding="utf-8") as f:
            entries = [json.loads(l) for l in f if l.endswith("\n")]
        return [e for e in entries if name is None or e["call"] == name]

    def stop(self):
        """Its standard input closed, the server ends, and its bus with it."""
        self.peer.stdin.close()
        wait_or_kill(self.peer, 30)
