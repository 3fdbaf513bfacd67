#!/usr/bin/env python3
"""Maps in the map editor's own project layout, in the client run to its end.

The bundle is the project tools/make_tmx_fixtures.py writes as the editor
(Debian's tiled) writes its files: maps/level1.tmx names its tileset
../tilesets/terrain.tsx, whose image terrain.png lies beside the TSX file,
and holds a map property of two lines as the element's text. The game
shows the map at its own size under the 2D projection in a 128 x 96 frame,
and logs the property.

- project: the project's files are as the editor writes them (it writes
  each map and the tileset back byte for byte), the frame is the editor's
  own picture of the map (`tmxrasterizer --no-smoothing`, over the black
  clear colour) within one step in every pixel, the property reads as its
  two lines, and the run ends cleanly with no line about the tileset's
  image.

Usage: tmx_tiled_run.py --velmo VELMO project
"""
import json
import os
import shutil
import subprocess

from client_support import FIXTURES, Cases, check, read_png, read_shot, run_client, within_one_step, write_files

CASES = Cases("client.tmx-tiled-")
PROJECT = os.path.join(FIXTURES, "tilemap_parallax_nodes", "tiled")
WIDTH, HEIGHT = 128, 96

MAIN_JS = r"""
var director = cc.Director.getInstance();
// One unit a pixel everywhere, so each texel lands on one pixel.
director.setProjection(0);
var scene = cc.Scene.create();
var map = cc.TMXTiledMap.create('maps/level1.tmx');
scene.addChild(map);
director.replaceScene(scene);
log('tiled: size ' + map.getContentSize().width + ' x ' + map.getContentSize().height);
log('tiled: many ' + JSON.stringify(map.getProperty('many')));
"""


def editor_env(tmp):
    runtime = os.path.join(tmp, "runtime")
    os.makedirs(runtime, mode=0o700, exist_ok=True)
    return dict(os.environ, QT_QPA_PLATFORM="offscreen", XDG_RUNTIME_DIR=runtime)


def as_the_editor_writes(tmp, project):
    """Each map and the tileset of the project, read and written again by
    the editor, is the same file."""
    files = [("--export-map", "tmx", os.path.join(project, "maps", name))
             for name in sorted(os.listdir(os.path.join(project, "maps")))]
    files.append(("--export-tileset", "tsx", os.path.join(project, "tilesets", "terrain.tsx")))
    for option, kind, path in files:
        again = path + ".again"
        done = subprocess.run(["tiled", option, kind, path, again], env=editor_env(tmp), capture_output=True,
                              text=True, timeout=60)
        check(done.returncode == 0, f"tiled {option} {path}: exit {done.returncode}: {done.stderr[-1000:]}")
        if done.returncode == 0:
            with open(path, "rb") as mine, open(again, "rb") as editors:
                check(mine.read() == editors.read(), f"the editor writes {path} otherwise: see {again}")
            os.remove(again)


def editor_picture(tmp, tmx):
    """The editor's picture of the map, rows of (r, g, b) over black."""
    out = os.path.join(tmp, "editor.png")
    done = subprocess.run(["tmxrasterizer", "--no-smoothing", tmx, out], env=editor_env(tmp), capture_output=True,
                          text=True, timeout=60)
    check(done.returncode == 0, f"tmxrasterizer (Debian's tiled): exit {done.returncode}: {done.stderr[-1000:]}")
    width, height, rows = read_png(out, alpha=True)
    check((width, height) == (WIDTH, HEIGHT), f"the editor's picture is {width} x {height}")
    return [[tuple((c * p[3] + 127) // 255 for c in p[:3]) for p in row] for row in rows]


@CASES.case("project")
def project(tmp):
    bundle = os.path.join(tmp, "bundle")
    shutil.copytree(PROJECT, bundle)
    as_the_editor_writes(tmp, bundle)
    write_files(bundle, {"main.js": MAIN_JS})
    expected = editor_picture(tmp, os.path.join(bundle, "maps", "level1.tmx"))
    shot = os.path.join(tmp, "frame.png")
    r = run_client(["--resources", bundle, "--writable", os.path.join(tmp, "writable"), "--headless", "--frames", "8",
                    "--size", f"{WIDTH}x{HEIGHT}", "--screenshot", shot])
    output = r.stdout + r.stderr
    check(r.returncode == 0, f"exit {r.returncode}: {r.stderr[-2000:]}")
    check(f"tiled: size {WIDTH} x {HEIGHT}" in output, f"no map of the frame's size: {output[-2000:]!r}")
    many = "tiled: many " + json.dumps("first line\nsecond line")
    check(many in output, f"no line {many!r}: {output[-2000:]!r}")
    check("terrain.png: the file cannot be read" not in output and "is neither beside" not in output,
          f"the tileset's image was not found: {output[-2000:]!r}")
    frame = read_shot(shot)
    if frame:
        check((len(frame[0]), len(frame)) == (WIDTH, HEIGHT), f"the frame is {len(frame[0])} x {len(frame)}")
        within_one_step("level1.tmx", (((x, y), frame[y][x], expected[y][x]) for y in range(HEIGHT)
                                       for x in range(WIDTH)))


if __name__ == "__main__":
    CASES.main()
