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
import gzip
import os
import re
import socket
import struct
import subprocess
import sys
import tempfile
import threading

velmo = sys.argv[1]
only = set(sys.argv[2:])
failures = []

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
# kept (plain texts that must still appear), code (default 0), and
# optionally prepare: a function of the row's directory that starts what
# the row needs (a peer) and returns a dict merged into the row, with
# "stop" (a function) to end it after the run.
ROWS = [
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
