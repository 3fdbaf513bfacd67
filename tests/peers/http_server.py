#!/usr/bin/env python3
"""Loopback HTTP peer for the network tests.

Prints its port on the first line of standard output, then serves until
killed. Routes:
  /ok                 200, body "abc"
  /status/<code>      that status, body "status <code>"
  /redirect           302 to /ok
  /echo               200, body "<METHOD> <body>", header X-Echo-Test: the
                      request's X-Test header; any method
  /nul                200, body "ab\\0cd"
  /utf8               200, UTF-8 text "h\u00e9llo \u4e16\u754c"
  /json               200, application/json {"a": [1, 2], "b": "\u00e9"}
  /raw?body=HEX&head=HEX
                      200, the body's bytes as they are; the head bytes (no
                      blank, CR, LF or zero among them) as the reason phrase
                      of the status line and as the value of X-Raw
  /bytes?n=N          200, N bytes 0..255 repeating; with chunked=1 sent in
                      chunks of 64 KiB, with no length declared
  /gzip?n=N           200, Content-Encoding gzip: N bytes "z" compressed
  /slow?chunks=N&delay=S&size=B
                      200, N chunks of B bytes, S seconds apart
  /stall              200 with Content-Length 100, one byte, then silence
  /tv/patch.php?c=C   200 "ok": records a code upload (C and the body)
  /uploads?suffix=S   200, JSON of the last upload as the web server checks
                      it: {"signed": C == md5(decimal len(B) + S), "plain":
                      the body is "d=" + B with B Base64 (its "+/=" not
                      escaped), "code": the gunzipped text (UTF-8), "length"}
  /res/<name>         the package loader's resources: card_7.zip, pack,
                      x.zip (any query), kind2.zip, dirs.zip (directory
                      entries only), evil.zip (entries "../evil.txt",
                      "/abs.txt", "a/../../up.txt" and "ok.txt"), text.gz,
                      exact.gz (inflates to exactly 30 times its size;
                      ?minus=1: one byte less), levels.gz (40 levels of a
                      64x64 tile layer as JSON, over 600 times its size),
                      bytes.gz?n=N (N bytes "e"), other names 404
With "--tls CERT KEY" it speaks https with that certificate.
"""
import base64
import gzip
import hashlib
import io
import json
import re
import sys
import time
import zipfile
import zlib
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from urllib.parse import parse_qs, urlparse


UPLOADS = []


def _zip(entries):
    """A zip archive of (name, data) pairs; data None makes a directory entry."""
    out = io.BytesIO()
    with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as archive:
        for name, data in entries:
            info = zipfile.ZipInfo(name)
            if data is None:
                info.external_attr = 0o40755 << 16
                archive.writestr(info, b"")
            else:
                info.compress_type = zipfile.ZIP_DEFLATED
                archive.writestr(info, data)
    return out.getvalue()


def _gzip(data):
    return gzip.compress(data, mtime=0)


def _exact(minus):
    """A gzip stream of "e" * n where n is exactly 30 times the stream's length."""
    for n in range(30, 400000, 30):
        packed = _gzip(b"e" * (n - minus))
        if len(packed) * 30 == n:
            return packed
    raise RuntimeError("no exact stream")


def _levels():
    """40 levels with a 64x64 tile layer each, as JSON, gzipped: a text that
    inflates to over 600 times its size, as level data does."""
    text = json.dumps({"levels": [{"name": "level-%d" % (n + 1), "width": 64, "height": 64,
                                   "layers": [{"name": "ground", "data": [0] * 4096}]} for n in range(40)]})
    packed = gzip.compress(text.encode(), 9, mtime=0)
    if len(text) < 600 * len(packed):
        raise RuntimeError("the levels inflate to only %d times their size" % (len(text) // len(packed)))
    return packed


def _resource(name, query):
    if name in ("card_7.zip", "pack", "x.zip", "kind2.zip"):
        stem = name.split(".")[0]
        return _zip([(stem + "/", None), (stem + "/a.txt", ("from " + name).encode())])
    if name == "dirs.zip":
        return _zip([("d1/", None), ("d1/d2/", None)])
    if name == "evil.zip":
        return _zip([("../evil.txt", b"x"), ("/abs.txt", b"x"), ("a/../../up.txt", b"x"), ("ok.txt", b"fine")])
    if name == "text.gz":
        return _gzip("h\u00e9llo \u4e16\u754c, a text in memory".encode("utf-8"))
    if name == "exact.gz":
        return _exact(1 if query.get("minus") == ["1"] else 0)
    if name == "levels.gz":
        return _levels()
    if name == "bytes.gz":
        return _gzip(b"e" * int(query["n"][0]))
    return None


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, fmt, *args):
        sys.stderr.write("http peer: " + (fmt % args) + "\n")

    def _send(self, code, body, content_type="text/plain", extra=None):
        self.send_response(code)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body)))
        for name, value in (extra or {}).items():
            self.send_header(name, value)
        self.end_headers()
        if self.command != "HEAD":
            self.wfile.write(body)

    def _body(self):
        length = int(self.headers.get("Content-Length") or 0)
        return self.rfile.read(length) if length else b""

    def _route(self):
        url = urlparse(self.path)
        query = parse_qs(url.query)
        path = url.path
        body = self._body()
        if path == "/ok":
            return self._send(200, b"abc")
        if path.startswith("/status/"):
            code = int(path.split("/")[2])
            return self._send(code, ("status %d" % code).encode())
        if path == "/redirect":
            return self._send(302, b"moved", extra={"Location": "/ok"})
        if path == "/echo":
            return self._send(200, self.command.encode() + b" " + body,
                              extra={"X-Echo-Test": self.headers.get("X-Test", "")})
        if path == "/nul":
            return self._send(200, b"ab\0cd")
        if path == "/utf8":
            return self._send(200, "h\u00e9llo \u4e16\u754c".encode("utf-8"), "text/plain; charset=utf-8")
        if path == "/json":
            return self._send(200, '{"a": [1, 2], "b": "\u00e9"}'.encode("utf-8"), "application/json")
        if path == "/raw":
            # Bytes in no particular encoding: the reason phrase and header
            # text go out as given, one character per byte.
            head = bytes.fromhex(query.get("head", [""])[0]).decode("latin-1") or "OK"
            data = bytes.fromhex(query.get("body", [""])[0])
            self.send_response(200, head)
            self.send_header("Content-Type", "application/octet-stream")
            self.send_header("Content-Length", str(len(data)))
            self.send_header("X-Raw", head)
            self.end_headers()
            self.wfile.write(data)
            return None
        if path == "/bytes":
            n = int(query.get("n", ["256"])[0])
            data = bytes(range(256)) * (n // 256) + bytes(range(n % 256))
            if query.get("chunked") == ["1"]:
                self.send_response(200)
                self.send_header("Transfer-Encoding", "chunked")
                self.end_headers()
                for at in range(0, n, 65536):
                    piece = data[at:at + 65536]
                    self.wfile.write(b"%x\r\n%s\r\n" % (len(piece), piece))
                self.wfile.write(b"0\r\n\r\n")
                return None
            return self._send(200, data, "application/octet-stream")
        if path == "/gzip":
            n = int(query.get("n", ["256"])[0])
            compressor = zlib.compressobj(9, zlib.DEFLATED, 31)
            packed = compressor.compress(b"z" * n) + compressor.flush()
            return self._send(200, packed, "text/plain", extra={"Content-Encoding": "gzip"})
        if path == "/slow":
            chunks = int(query.get("chunks", ["5"])[0])
            delay = float(query.get("delay", ["0.2"])[0])
            size = int(query.get("size", ["10"])[0])
            self.send_response(200)
            self.send_header("Content-Length", str(chunks * size))
            self.end_headers()
            for _ in range(chunks):
                self.wfile.write(b"s" * size)
                self.wfile.flush()
                time.sleep(delay)
            return None
        if path == "/stall":
            self.send_response(200)
            self.send_header("Content-Length", "100")
            self.end_headers()
            self.wfile.write(b"x")
            self.wfile.flush()
            time.sleep(60)
            return None
        if path == "/tv/patch.php":
            UPLOADS.append({"c": query.get("c", [""])[0], "body": body})
            return self._send(200, b"ok")
        if path == "/uploads":
            if not UPLOADS:
                return self._send(404, b"no upload")
            last = UPLOADS[-1]
            suffix = query.get("suffix", [""])[0]
            body = last["body"].decode("latin-1")
            b64 = body[2:] if body.startswith("d=") else ""
            plain = body.startswith("d=") and re.fullmatch(r"[A-Za-z0-9+/]*=*", b64) is not None
            try:
                code = gzip.decompress(base64.b64decode(b64, validate=True)).decode("utf-8")
            except Exception:  # noqa: BLE001 - any failure means the upload is unreadable
                code = None
            signed = last["c"] == hashlib.md5((str(len(b64)) + suffix).encode()).hexdigest()
            report = {"signed": signed, "plain": plain, "code": code, "length": len(b64)}
            return self._send(200, json.dumps(report).encode(), "application/json")
        if path.startswith("/res/"):
            data = _resource(path[len("/res/"):], query)
            if data is None:
                return self._send(404, b"<html>not found</html>")
            return self._send(200, data, "application/octet-stream")
        return self._send(404, b"no such route")

    do_GET = _route
    do_POST = _route
    do_PUT = _route
    do_DELETE = _route
    do_HEAD = _route


def main():
    server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    if len(sys.argv) == 4 and sys.argv[1] == "--tls":
        import ssl
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(sys.argv[2], sys.argv[3])
        server.socket = context.wrap_socket(server.socket, server_side=True)
    print(server.server_address[1], flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    main()
