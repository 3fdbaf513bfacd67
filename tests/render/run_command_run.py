#!/usr/bin/env python3
"""The README's run command, tools/run.sh, started from where a studio
stands: relative paths given to it mean what they mean where it was typed.

The command is the checkout's own script, run from a copy of the checkout's
tools beside a stand-in for the release tree (its installs and builds are
stubs on PATH, and its build/release/proj.linux/velmo starts the tested
client), so the case builds nothing:

- from a directory outside the checkout, with a relative --resources,
  --writable and --screenshot: the game runs, its writes and the screenshot
  land where the user stands;
- from inside the game, with --resources .: the game in that directory runs.

Usage: run_command_run.py --velmo VELMO run-command
"""
import os
import shutil
import subprocess

from client_support import SOURCE, Cases, build, check, headless_env, middle, read_shot, sanitizer_reports, write_files

CASES = Cases("client.")

MAIN_JS = """
var size = cc.Director.getInstance().getWinSize();
var scene = cc.Scene.create();
scene.addChild(cc.LayerColor.create({r: 20, g: 200, b: 60, a: 255}, size.width, size.height));
cc.Director.getInstance().replaceScene(scene);
sys.localStorage.setItem('ran', 'yes');
log('run-command: the game in ' + 'this bundle ran');
// Ends once its scene has been drawn; the frame limit only guards.
scene.scheduleOnce(function () { cc.Director.getInstance().end(); }, 0);
"""
GREEN = (20, 200, 60)


def stand_in_checkout(tmp):
    """A checkout whose run command is the real tools/run.sh, whose
    dependency install and cmake are stubs, and whose release client is the
    tested one."""
    checkout = os.path.join(tmp, "checkout")
    os.makedirs(os.path.join(checkout, "tools"))
    shutil.copy(os.path.join(SOURCE, "tools", "run.sh"), os.path.join(checkout, "tools", "run.sh"))
    stubs = os.path.join(tmp, "stubs")
    write_files(checkout, {
        "tools/install-deps.sh": "exit 0\n",
        # The client keeps the directory it was started in.
        "build/release/proj.linux/velmo": f'#!/bin/sh\nexec "{os.path.abspath(build.velmo)}" "$@"\n',
    })
    write_files(stubs, {"cmake": "#!/bin/sh\nexit 0\n"})
    for program in (os.path.join(checkout, "build/release/proj.linux/velmo"), os.path.join(stubs, "cmake")):
        os.chmod(program, 0o755)
    return checkout, stubs


def run_command(checkout, stubs, cwd, args):
    env = headless_env({"PATH": stubs + os.pathsep + os.environ["PATH"]})
    return subprocess.run(["bash", os.path.join(checkout, "tools", "run.sh")] + args, cwd=cwd, env=env, text=True,
                          capture_output=True, timeout=100)


def checked(name, r):
    output = r.stdout + r.stderr
    check(r.returncode == 0, f"{name}: exit {r.returncode}: {r.stderr[-2000:]}")
    check("run-command: the game in this bundle ran" in output, f"{name}: the game did not run: {output[-2000:]}")
    check(not sanitizer_reports(output), f"{name}: a sanitizer report: {output[-3000:]}")


@CASES.case("run-command")
def run_command_case(tmp):
    checkout, stubs = stand_in_checkout(tmp)
    studio = os.path.join(tmp, "studio")
    write_files(os.path.join(studio, "mygame"), {"main.js": MAIN_JS})

    # From the game's parent, outside the checkout: every path relative.
    r = run_command(checkout, stubs, studio, ["--resources", "mygame", "--writable", "saves", "--screenshot",
                                              "shot.png", "--headless", "--frames", "100000"])
    checked("from the game's parent", r)
    shot = os.path.join(studio, "shot.png")
    check(os.path.isfile(shot), f"the screenshot is not where the command was typed: {os.listdir(studio)}")
    if os.path.isfile(shot):
        check(middle(read_shot(shot)) == GREEN, "the screenshot is not the game's frame")
    check(os.path.isfile(os.path.join(studio, "saves", "jsb.sqlite")),
          f"the game's store is not in the relative --writable: {os.listdir(studio)}")
    check(not os.path.exists(os.path.join(checkout, "shot.png")) and not os.path.exists(
        os.path.join(checkout, "saves")), "the run wrote into the checkout")

    # From inside the game: --resources . is the game, and the headless
    # run's own screenshot goes to the relative --writable.
    game = os.path.join(studio, "mygame")
    r = run_command(checkout, stubs, game, ["--resources", ".", "--writable", "../saves2", "--headless"])
    checked("from inside the game", r)
    check(os.path.isfile(os.path.join(studio, "saves2", "screenshot.png")),
          f"the headless screenshot is not in ../saves2: {os.listdir(studio)}")


if __name__ == "__main__":
    CASES.main()
