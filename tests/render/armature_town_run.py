#!/usr/bin/env python3
"""A town's villager after removeUnusedSpriteFrames, headless, as a port that
calls it at each area's exit meets it: the villager on screen keeps
drawing (its skins hold their frames' texture), but the sheet's frames are
all removed, since no skin holds a frame; a villager made then shows
nothing, and the run says so once a frame name; the villager's export file
added again adds its sheet again, and a villager made after is drawn. The
three stand side by side in the last frame, read back: the first and the
last show their body's colour, the middle one the ground's. The game ends
by itself once the last one was drawn, with no sanitizer report.

Usage: armature_town_run.py --velmo VELMO town
"""
import os
import re
import shutil

from client_support import (FIXTURES, Cases, check, check_lines, headless_env, read_shot, run_client,
                            sanitizer_reports, write_files)

CASES = Cases("client.armature-")
TOWN = os.path.join(FIXTURES, "Studio", "armature", "town")
GROUND = (70, 110, 60)
BODY = (200, 60, 40)
# Where the three villagers stand; each body's middle is 72 px above its
# feet at the scale of 3 (the body bone 14 units up, 20 units tall).
SPOTS = {"kept": 160, "lost": 480, "found": 800}
FEET = 200

MAIN_JS = """
var director = cc.Director.getInstance();
director.setProjection(0);
var size = director.getWinSize();
var manager = ccs.ArmatureDataManager.getInstance();
var cache = cc.SpriteFrameCache.getInstance();
var scene = cc.Scene.create();
scene.addChild(cc.LayerColor.create({r: %d, g: %d, b: %d, a: 255}, size.width, size.height));
function villager(x) {
    var armature = ccs.Armature.create('villager');
    armature.setScale(3);
    armature.setPosition({x: x, y: %d});
    scene.addChild(armature);
    return armature;
}
function body() { return cache.getSpriteFrame('villager/body.png') === null ? 'gone' : 'there'; }
manager.addArmatureFileInfo('town/villager.ExportJson');
villager(%d);
if (director.getRunningScene()) director.replaceScene(scene); else director.runWithScene(scene);
var frame = 0;
scene.schedule(function () {
    frame++;
    if (frame === 2) {
        cache.removeUnusedSpriteFrames();
        log('town: frames removed, body ' + body());
        var lost = villager(%d);
        log('town: made without its sheet, body shown ' + (lost.getBone('body').getDisplayRenderNode() !== null));
        manager.addArmatureFileInfo('town/villager.ExportJson');
        log('town: file added again, body ' + body());
        var found = villager(%d);
        log('town: made after, body shown ' + (found.getBone('body').getDisplayRenderNode() !== null));
    } else if (frame === 4) {
        // Frame 3 drew the three; it is the last frame the run keeps.
        log('town: drawn');
        director.end();
    }
}, 0);
""" % (GROUND + (FEET, SPOTS["kept"], SPOTS["lost"], SPOTS["found"]))


@CASES.case("town")
def town(tmp):
    bundle = write_files(os.path.join(tmp, "bundle"), {"main.js": MAIN_JS})
    os.makedirs(os.path.join(bundle, "town"))
    for name in ("villager.ExportJson", "villager.plist", "villager.png"):
        shutil.copy(os.path.join(TOWN, name), os.path.join(bundle, "town"))
    shot = os.path.join(tmp, "frame.png")
    # The frame bound only guards a run that never ends itself.
    r = run_client(["--resources", bundle, "--writable", os.path.join(tmp, "writable"), "--headless",
                    "--frames", "600", "--screenshot", shot], headless_env({"ALSOFT_DRIVERS": "null"}))
    out = r.stdout + r.stderr
    check(r.returncode == 0, f"exit {r.returncode}: {out[-3000:]}")
    check(not sanitizer_reports(out), f"a sanitizer report: {out[-3000:]}")
    check_lines("town", out,
                once=[r"^town: frames removed, body gone$", r"^town: made without its sheet, body shown false$",
                      r"^town: file added again, body there$", r"^town: made after, body shown true$",
                      r"^town: drawn$", r"removing unused frame: villager/body\.png$",
                      # Two arms show one frame: one line for both.
                      r"^Engine: armature villager, bone arm_left: no sprite frame villager/arm\.png in the "
                      r"sprite-frame cache, the display is empty \(removeUnusedSpriteFrames removes the frames "
                      r"armatures show; adding the armature file again adds its sheets again\)$"],
                absent=["bone arm_right:", re.compile(r"main\.js:[0-9]+:")])
    frame = read_shot(shot, "town")
    if not frame:
        return
    height = len(frame)
    for name, x in SPOTS.items():
        got = tuple(frame[height - 1 - (FEET + 72)][x][:3])
        wanted = GROUND if name == "lost" else BODY
        check(max(abs(a - b) for a, b in zip(got, wanted)) <= 2,
              f"the {name} villager's body at {x},{FEET + 72} is {got}, not {wanted}")


if __name__ == "__main__":
    CASES.main()
