#!/usr/bin/env python3
"""The script checker as a studio's CI runs it: each row writes a small tree
of scripts, runs velmo_script_check on the row's paths and checks its exit
code and the lines it prints (regular expressions, each found on its
stream), and that the texts a row names are absent.

A row: a name; files (path -> text, under the row's directory); the
arguments (with {dir} for that directory); the exit code; the lines wanted
on stdout and on stderr; texts that must appear on neither.

Usage: script_check_run.py VELMO_SCRIPT_CHECK
"""
import os
import re
import subprocess
import sys
import tempfile

checker = sys.argv[1]
failures = []

ROWS = [
    # Every .js below a directory, nothing else; no error.
    {"name": "clean", "files": {"a.js": "var a = 1;\n", "sub/b.js": "function f() { return [1, 2]; }\n",
                                "notes.txt": "not a script ((("},
     "args": ["{dir}"], "code": 0, "out": [r"^2 files checked, 0 with syntax errors$"]},
    # A syntax error: its file and line, and the count.
    {"name": "syntax-error", "files": {"ok.js": "var a = 1;\n", "bad.js": "var a = 1;\nvar x = ;\n"},
     "args": ["{dir}"], "code": 1,
     "out": [r"^\S*/bad\.js:2: SyntaxError: expected expression, got ';'$", r"^2 files checked, 1 with syntax errors$"]},
    # A file named on its own is checked whatever its extension.
    {"name": "one-file", "files": {"game.txt": "if (\n"}, "args": ["{dir}/game.txt"], "code": 1,
     "out": [r"^\S*/game\.txt:\d+: SyntaxError: ", r"^1 files checked, 1 with syntax errors$"]},
    # A byte-order mark is no error.
    {"name": "byte-order-mark", "files": {"bom.js": "\ufeffvar a = 1;\n"}, "args": ["{dir}"], "code": 0,
     "out": [r"^1 files checked, 0 with syntax errors$"]},
    # No path: the usage, as an error.
    {"name": "no-path", "args": [], "code": 2, "err": [r"^usage: \S*velmo_script_check PATH\.\.\.$"]},
    # A path that is not there is an error, named, and nothing is checked,
    # even beside one that is.
    {"name": "missing-path", "files": {"a.js": "var a = 1;\n"}, "args": ["{dir}", "{dir}/scirpts", "{dir}/b.js"],
     "code": 2, "err": [r"^\S*velmo_script_check: \S*/scirpts does not exist$",
                        r"^\S*velmo_script_check: \S*/b\.js does not exist$"],
     "absent": ["files checked", "skipped"]},
    # --help (or -h) prints the usage and checks nothing, wherever it stands.
    {"name": "help", "args": ["--help"], "code": 0,
     "out": [r"^usage: \S*velmo_script_check PATH\.\.\.$", r"^Exit code: 0 when"], "absent": ["does not exist"]},
    {"name": "help-beside-paths", "files": {"bad.js": "var x = ;\n"}, "args": ["{dir}", "-h"], "code": 0,
     "out": [r"^usage: "], "absent": ["files checked", "does not exist"]},
]


def run_row(tmp, row):
    directory = os.path.join(tmp, row["name"])
    os.makedirs(directory)
    for name, text in row.get("files", {}).items():
        path = os.path.join(directory, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)
    args = [a.replace("{dir}", directory) for a in row["args"]]
    r = subprocess.run([checker] + args, capture_output=True, text=True, timeout=60)
    name = row["name"]
    if r.returncode != row["code"]:
        failures.append(f"{name}: exit {r.returncode}, wanted {row['code']}: {r.stdout}{r.stderr}")
    for stream, text in (("out", r.stdout), ("err", r.stderr)):
        for line in row.get(stream, []):
            if not re.search(line, text, re.MULTILINE):
                failures.append(f"{name}: no line /{line}/ on std{stream}: {text!r}")
    for text in row.get("absent", []):
        if text in r.stdout + r.stderr:
            failures.append(f"{name}: {text!r} is printed: {r.stdout}{r.stderr}")


with tempfile.TemporaryDirectory() as tmp:
    for row in ROWS:
        run_row(tmp, row)

for f in failures:
    print("FAIL", f)
sys.exit(1 if failures else 0)
