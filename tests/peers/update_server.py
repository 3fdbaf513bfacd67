#!/usr/bin/env python3
"""Loopback update server for the update engine's tests.

Usage: update_server.py SCENARIO.json

Prints its port on the first line of standard output, then serves until
killed. The scenario file is read again at every request, so a test changes
the server's answers between steps by rewriting it:

  {"versions": {"A": "B", "B": {"answer": "C", "delay": 6}, "C": "C"},
   "packages": {"B": {"file": "/path/B.zip"},
                "C": {"file": "/path/C.zip", "mode": "nolength"}}}

Routes:
  GET  /TarvinixVersion/version.php?version=V&plaform=P
       the answer of V as plain text (after "delay" seconds); an unknown V
       answers V itself; "html" answers "<html>...", "status" another code,
       "endless" an answer without a length that never ends
  HEAD, GET /<V>/package.zip
       the package file of V; "mode" is one of
         (none)     Content-Length and the whole file
         nolength   no Content-Length (HEAD has none, GET ends at close)
         404        404 with an HTML body
         slow       the file in 4 pieces, "delay" seconds apart
         cut        Content-Length of the file, half of it, then close
         short      a GET body shorter than the HEAD's Content-Length, with
                    a matching Content-Length of its own
         stall      Content-Length, a few bytes, then silence for 60 s
         redirect   302 to "location" (a file: or ftp: URL, say)
       "times": the mode holds for that many GETs, then the whole file;
       "head": the status a HEAD gets instead (405, say), with no body
  GET  /_log  the requests so far, one JSON object per line: method, path,
       user agent
"""
import json
import os
import socket
import sys
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from urllib.parse import parse_qs, urlparse

scenario_path = sys.argv[1]
log_lock = threading.Lock()
request_log = []
get_counts = {}


def scenario():
    with open(scenario_path, "rb") as f:
        return json.load(f)


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, fmt, *args):
        sys.stderr.write("update peer: " + (fmt % args) + "\n")

    def _send(self, code, body, length=True, content_type="text/plain"):
        self.send_response(code)
        self.send_header("Content-Type", content_type)
        if length:
            self.send_header("Content-Length", str(len(body)))
        else:
            self.send_header("Connection", "close")
            self.close_connection = True
        self.end_headers()
        if self.command != "HEAD":
            self.wfile.write(body)

    def _record(self):
        with log_lock:
            request_log.append({"method": self.command, "path": self.path,
                                "agent": self.headers.get("User-Agent", "")})

    def _version(self, query):
        asked = query.get("version", [""])[0]
        answer = scenario().get("versions", {}).get(asked, asked)
        if isinstance(answer, str):
            answer = {"answer": answer}
        if answer.get("delay"):
            time.sleep(answer["delay"])
        if answer.get("html"):
            return self._send(200, b"<html><body>busy</body></html>\n", content_type="text/html")
        if answer.get("endless"):
            self.send_response(200)
            self.send_header("Content-Type", "text/plain")
            self.send_header("Connection", "close")
            self.end_headers()
            self.close_connection = True
            chunk = b"1" * 65536
            while True:  # until the client hangs up
                self.wfile.write(chunk)
        return self._send(answer.get("status", 200), answer.get("answer", asked).encode() + b"\n")

    def _package(self, version):
        entry = scenario().get("packages", {}).get(version)
        if entry is None:
            return self._send(404, b"<html>not found</html>", content_type="text/html")
        with open(entry["file"], "rb") as f:
            data = f.read()
        mode = entry.get("mode", "")
        if self.command == "GET":
            with log_lock:
                get_counts[version] = get_counts.get(version, 0) + 1
                count = get_counts[version]
            if "times" in entry and count > entry["times"]:
                mode = ""
        elif "times" in entry:
            mode = ""  # the probe sees the package as the retry will get it
        if self.command == "HEAD" and "head" in entry:
            return self._send(entry["head"], b"")
        if mode == "404":
            return self._send(404, b"<html>not found</html>", content_type="text/html")
        if mode == "redirect":
            self.send_response(302)
            self.send_header("Location", entry["location"])
            self.send_header("Content-Length", "0")
            return self.end_headers()
        if mode == "nolength":
            return self._send(200, data, length=False, content_type="application/zip")
        if self.command == "HEAD" or mode == "":
            return self._send(200, data, content_type="application/zip")
        if mode == "short":
            return self._send(200, data[: len(data) // 2], content_type="application/zip")
        self.send_response(200)
        self.send_header("Content-Type", "application/zip")
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        if mode == "slow":
            step = max(1, len(data) // 4 + 1)
            for at in range(0, len(data), step):
                self.wfile.write(data[at:at + step])
                self.wfile.flush()
                time.sleep(entry.get("delay", 0.2))
            return None
        if mode == "cut":
            self.wfile.write(data[: len(data) // 2])
            self.wfile.flush()
            self.connection.shutdown(socket.SHUT_RDWR)
            self.close_connection = True
            return None
        if mode == "stall":
            self.wfile.write(data[:16])
            self.wfile.flush()
            time.sleep(60)
            self.close_connection = True
            return None
        return self._send(500, b"unknown mode")

    def _route(self):
        url = urlparse(self.path)
        if url.path == "/_log":
            with log_lock:
                lines = "".join(json.dumps(r) + "\n" for r in request_log)
            return self._send(200, lines.encode())
        self._record()
        if url.path == "/TarvinixVersion/version.php":
            return self._version(parse_qs(url.query))
        parts = url.path.strip("/").split("/")
        if len(parts) == 2 and parts[1] == "package.zip":
            return self._package(parts[0])
        return self._send(404, b"<html>no route</html>", content_type="text/html")

    def do_GET(self):
        try:
            self._route()
        except (BrokenPipeError, ConnectionResetError):
            pass

    do_HEAD = do_GET


class Server(ThreadingHTTPServer):
    daemon_threads = True


def main():
    server = Server(("127.0.0.1", 0), Handler)
    print(server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    os.environ.setdefault("PYTHONUNBUFFERED", "1")
    main()
