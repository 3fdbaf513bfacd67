#!/usr/bin/env python3
"""The client's settings and the files it reads at start, as a user meets
them: the client run headless to its end (exit code, sanitizer report).

  ranges-low / ranges-high  every declared numeric setting (the sources'
      declarations, found by tools/check_settings.py) at the lowest and at
      the highest value of its range, all in one run (and one run a key,
      to name them, only when that fails): the client starts, runs its
      frames and ends with exit 0 and no report. The range of each
      key is the one the client itself states when refusing a value past it,
      so a key the client does not check at start fails too.
  files  a settings file past the bound, and a FIFO, /dev/zero or a
      directory as the settings file: exit 2 at once with one line naming
      the file (and the bound).
  not-files  a FIFO, a directory and /dev/zero in place of the saved copy of
      the script engine's built-in code and of a property list the game
      reads: the client starts and ends well, one line naming each.

Usage: settings_run.py --velmo VELMO ranges-low|ranges-high|files|not-files
"""
import concurrent.futures
import os
import re
import subprocess
import sys

from client_support import (SOURCE, Cases, check, fail, headless_env, run_client, sanitizer_reports, write_files,
                            write_png)

sys.path.insert(0, os.path.join(SOURCE, "tools"))
import check_settings  # noqa: E402

CASES = Cases("client.settings-")
# Exercises the start's common paths: an image, a sprite with no texture
# (the engine's own white one), a label, a property list, the default
# screenshot of a headless run.
MAIN_JS = """
var scene = cc.Scene.create();
var image = cc.Sprite.create('probe.png');
if (image) scene.addChild(image);
scene.addChild(cc.Sprite.create());
scene.addChild(cc.LabelTTF.create('settings', 'Arial', 12));
cc.SpriteFrameCache.getInstance().addSpriteFrames('frames.plist');
cc.Director.getInstance().replaceScene(scene);
log('settings: ready');
"""


def run(args, extra=None, timeout=100):
    return run_client(args, headless_env(extra, keep_settings=False), timeout)


def make_bundle(tmp):
    bundle = write_files(os.path.join(tmp, "bundle"), {"main.js": MAIN_JS})
    write_png(os.path.join(bundle, "probe.png"), 4, 4, (200, 10, 10))
    with open(os.path.join(bundle, "frames.plist"), "w") as f:
        f.write('<?xml version="1.0" encoding="UTF-8"?>\n<plist version="1.0"><dict><key>frames</key><dict/>'
                '<key>metadata</key><dict><key>format</key><integer>2</integer><key>textureFileName</key>'
                '<string>probe.png</string></dict></dict></plist>\n')
    return bundle


def declared_numeric():
    return sorted({key for kind, key, _ in check_settings.declarations(SOURCE) if kind in ("IntSetting", "RealSetting")})


def stated_range(key, tmp):
    """The range the client states for key when refusing a value below it."""
    name = "VELMO_" + key.upper().replace(".", "__")
    r = run(["--resources", make_bundle_once(tmp), "--writable", os.path.join(tmp, "w"), "--headless", "--frames",
             "1"], {name: "-9223372036854775808"})
    m = re.search(r"setting " + re.escape(key) + r" = \S+ is outside (\S+) to (\S+)$", r.stderr.strip())
    if r.returncode != 2 or not m:
        fail(f"{key}: the client does not check it at start (exit {r.returncode}, {r.stderr[-300:]!r})")
        return None
    return m.group(1), m.group(2)


_bundle = None


def make_bundle_once(tmp):
    global _bundle
    if _bundle is None:
        _bundle = make_bundle(tmp)
    return _bundle


def run_at(ends, tmp, index):
    """A start with each (key, value) of ends set: None, or what went wrong."""
    values = {"VELMO_" + key.upper().replace(".", "__"): value for key, value in ends}
    what = ", ".join(f"{key} = {value}" for key, value in ends) if len(ends) < 4 else f"{len(ends)} keys"
    writable = os.path.join(tmp, f"w{index}")
    try:
        r = run(["--resources", make_bundle_once(tmp), "--writable", writable, "--headless", "--frames", "30"],
                values)
    except subprocess.TimeoutExpired:
        return f"{what}: the client did not end"
    out = r.stdout + r.stderr
    if r.returncode != 0 or sanitizer_reports(out) or "settings: ready" not in out:
        tail = "\n".join(l for l in out.splitlines() if l.strip())[-1500:]
        return f"{what}: exit {r.returncode}: {tail}"
    return None


def ranges(tmp, case):
    keys = declared_numeric()
    check(len(keys) > 40, f"only {len(keys)} declared numeric settings found in the sources")
    ends = []
    for key in keys:
        stated = stated_range(key, tmp)
        if stated:
            ends.append((key, stated[0] if case == "ranges-low" else stated[1]))
    # One start with every key at its end (but the view's height, in a
    # start of its own: with the width at its end too, one frame would be
    # a gigabyte of pixels); only when one fails, a start a key, to name
    # the keys that fail alone.
    apart = [e for e in ends if e[0] == "view.height"]
    together = run_at([e for e in ends if e not in apart], tmp, "all") or (apart and run_at(apart, tmp, "apart"))
    if together:
        alone = []
        with concurrent.futures.ThreadPoolExecutor(max_workers=3) as pool:
            for problem in pool.map(lambda a: run_at([a[1]], tmp, a[0]), enumerate(ends)):
                if problem:
                    alone.append(problem)
        for problem in alone or [f"every key at its {case[7:]} end at once: {together}"]:
            fail(problem)
    print(f"{len(ends)} settings started at their {case[7:]} end")


# Many starts each (the ranges: one a key when one fails): 300 s.
for case in ("ranges-low", "ranges-high"):
    CASES.add(case, ranges, case, timeout=300)


@CASES.case("files", timeout=300)
def files(tmp):
    bundle = make_bundle(tmp)
    big = os.path.join(tmp, "big.settings")
    with open(big, "w") as f:
        f.write("# padding\n" * (1024 * 1024 // 10 + 1))
    fifo = os.path.join(tmp, "fifo.settings")
    os.mkfifo(fifo)
    bound = "over the 1048576 bytes a settings file may hold"
    oversized_bundle = write_files(os.path.join(tmp, "oversized"), {"main.js": MAIN_JS})
    os.symlink(big, os.path.join(oversized_bundle, "velmo.settings"))
    table = [
        ("a settings file past the bound", ["--resources", bundle, "--settings", big], big + ":0: is ", bound),
        ("a bundle's settings past the bound", ["--resources", oversized_bundle],
         os.path.join(oversized_bundle, "velmo.settings") + ":0: is ", bound),
        ("a FIFO", ["--resources", bundle, "--settings", fifo], fifo + ":0:", "is not a regular file"),
        ("/dev/zero", ["--resources", bundle, "--settings", "/dev/zero"], "/dev/zero:0:", "is not a regular file"),
        ("a directory", ["--resources", bundle, "--settings", tmp], tmp + ":0:", "is a directory"),
    ]
    for what, args, named, why in table:
        try:
            r = run(["--writable", os.path.join(tmp, "w"), "--headless", "--frames", "2"] + args, timeout=60)
        except subprocess.TimeoutExpired:
            fail(f"{what}: the start hangs")
            continue
        lines = [l for l in r.stderr.splitlines() if l.strip()]
        check(r.returncode == 2, f"{what}: exit {r.returncode}, not 2")
        check(len(lines) == 1 and named in lines[0] and why in lines[0],
              f"{what}: stderr {r.stderr[-500:]!r}, wanted one line naming {named!r} with {why!r}")
    # At the bound it is read.
    at = os.path.join(tmp, "at.settings")
    with open(at, "w") as f:
        f.write("#" * (1024 * 1024 - 1) + "\n")
    r = run(["--resources", bundle, "--writable", os.path.join(tmp, "w"), "--headless", "--frames", "2",
             "--settings", at])
    check(r.returncode == 0, f"a settings file at the bound: exit {r.returncode}: {r.stderr[-500:]!r}")


@CASES.case("not-files", timeout=300)
def not_files(tmp):
    cache = os.path.join(tmp, "cache")
    saved = os.path.join(cache, "velmo", "script-builtins.bin")
    for kind in ("fifo", "directory", "/dev/zero"):
        for target in ("saved copy", "plist"):
            work = os.path.join(tmp, f"{kind.strip('/').replace('/', '-')}-{target.replace(' ', '-')}")
            bundle = make_bundle(work)
            path = saved if target == "saved copy" else os.path.join(bundle, "frames.plist")
            if os.path.lexists(path):
                if os.path.isdir(path) and not os.path.islink(path):
                    os.rmdir(path)
                else:
                    os.remove(path)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            if kind == "fifo":
                os.mkfifo(path)
            elif kind == "directory":
                os.mkdir(path)
            else:
                os.symlink("/dev/zero", path)
            what = f"a {kind} as the {target}"
            try:
                r = run(["--resources", bundle, "--writable", os.path.join(work, "w"), "--headless", "--frames",
                         "30"], {"XDG_CACHE_HOME": cache}, timeout=60)
            except subprocess.TimeoutExpired:
                fail(f"{what}: the start hangs")
                continue
            out = r.stdout + r.stderr
            check(r.returncode == 0 and not sanitizer_reports(out) and "settings: ready" in out,
                  f"{what}: exit {r.returncode}: {out[-1500:]}")
            named = [l for l in out.splitlines() if path in l]
            check(len(named) == 1 and "not a regular file; not read" in named[0],
                  f"{what}: wanted one line naming {path}, got {named}")
            # Nothing replaced what holds the name.
            still = {"fifo": lambda p: os.path.exists(p) and not os.path.isfile(p) and not os.path.isdir(p),
                     "directory": os.path.isdir,
                     "/dev/zero": lambda p: os.path.islink(p) and os.readlink(p) == "/dev/zero"}[kind]
            check(still(path), f"{what}: the name no longer holds the {kind}")
            if kind == "directory" and os.path.isdir(path):
                os.rmdir(path)
            elif os.path.lexists(path):
                os.remove(path)

if __name__ == "__main__":
    CASES.main()
