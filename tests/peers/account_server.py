#!/usr/bin/env python3
"""Loopback account server for the login-session tests.

Usage: account_server.py DIR. Prints its port on the first line of standard
output, then serves until killed. GET /TarvinixSDK/ios/qd/login.php reads
the bytes of DIR/answer (empty when there is none), appends the request's raw
query, then its decoded values as JSON ({"key": [...], ...}), as two lines to
DIR/requests.txt and answers 200 with those bytes; any other path is 404.
"""
import json
import os
import sys
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from urllib.parse import parse_qs, urlparse


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    directory = "."

    def log_message(self, fmt, *args):
        pass  # the query holds the token: it stays out of the test's log

    def do_GET(self):
        url = urlparse(self.path)
        if url.path != "/TarvinixSDK/ios/qd/login.php":
            body = b"no such route"
            self.send_response(404)
        else:
            # The answer is read before the request is logged: once a test
            # sees the request, rewriting the answer cannot change its answer.
            try:
                with open(os.path.join(self.directory, "answer"), "rb") as answer:
                    body = answer.read()
            except FileNotFoundError:
                body = b""
            values = parse_qs(url.query, keep_blank_values=True)
            with open(os.path.join(self.directory, "requests.txt"), "a", encoding="utf-8") as log:
                log.write(url.query + "\n" + json.dumps(values, sort_keys=True) + "\n")
            self.send_response(200)
        self.send_header("Content-Type", "text/plain")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)


def main():
    Handler.directory = sys.argv[1]
    server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    print(server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
