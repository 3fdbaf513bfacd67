#!/usr/bin/env python3
"""A physics level replaced by a fresh copy of itself, headless, as a game
plays it round after round: each round's scene holds a space with a floor, a
begin handler and balls added and removed as it runs. At each round's end
the script asks whether the space of the round before still answers by its
handle: the scene the director let go must have taken its space with it,
with no collection asked for by the script (without that each round's space
stayed until a collection that never came, and memory grew by the round).
The space of the running round answers all along, and the client ends by
itself after its frames with no sanitizer report.

Usage: scene_rounds_run.py --velmo VELMO physics
"""
import os
import re

from client_support import Cases, check, check_lines, headless_env, run_client, sanitizer_reports, write_files

CASES = Cases("client.scene-rounds-")
ROUNDS = 6
FRAMES = 12

MAIN_JS = """
var director = cc.Director.getInstance();
var v0 = {x: 0, y: 0};
var round = 0, last = null;

// What the plain functions answer for a space's handle: 'answers', or the
// error they raise for it.
function asked(handle) {
    try {
        cp.spaceGetGravity(handle);
        return 'answers';
    } catch (e) {
        return String(e.message || e);
    }
}

function level() {
    var scene = cc.Scene.create();
    var space = new cp.Space();
    space.setGravity({x: 0, y: -600});
    var floor = space.addStaticShape(new cp.SegmentShape(space.getStaticBody(), {x: 0, y: 10}, {x: 480, y: 10}, 2));
    floor.setCollisionType(1);
    var hits = 0;
    space.addCollisionHandler(2, 1, function () { hits++; return true; }, null, null, null);
    var handle = space.getHandle(), before = last, balls = [], frame = 0;
    last = handle;
    scene.schedule(function () {
        frame++;
        var body = space.addBody(new cp.Body(1, cp.momentForCircle(1, 0, 6, v0)));
        body.setPos({x: 20 + frame * 30, y: 20});
        var shape = space.addShape(new cp.CircleShape(body, 6, v0));
        shape.setCollisionType(2);
        balls.push({body: body, shape: shape});
        if (balls.length > 8) {
            var gone = balls.shift();
            space.removeShape(gone.shape);
            space.removeBody(gone.body);
        }
        space.step(1 / 60);
        if (frame !== FRAMES) return;
        round++;
        log('round ' + round + ': this space ' + asked(handle) + '; the last one ' +
            (before === null ? 'none' : asked(before)) + '; hits ' + (hits > 0 ? 'some' : 'none'));
        if (round < ROUNDS) director.replaceScene(level());
        else log('rounds done');
    }, 0);
    return scene;
}

if (director.getRunningScene()) director.replaceScene(level()); else director.runWithScene(level());
"""


@CASES.case("physics")
def physics(tmp):
    bundle = write_files(os.path.join(tmp, "b"), {"main.js": f"var ROUNDS = {ROUNDS}, FRAMES = {FRAMES};\n" + MAIN_JS})
    r = run_client(["--resources", bundle, "--writable", os.path.join(tmp, "w"), "--headless",
                    "--frames", str(ROUNDS * (FRAMES + 2) + 20)], headless_env({"ALSOFT_DRIVERS": "null"}))
    out = r.stdout + r.stderr
    check(r.returncode == 0, f"exit {r.returncode}: {out[-3000:]}")
    check("rounds done" in out, f"the rounds did not all run: {out[-3000:]}")
    rounds = [m.groups() for m in (re.fullmatch(r"round ([0-9]+): this space (.*); the last one (.*); hits (.*)",
                                                line.strip()) for line in out.splitlines()) if m]
    check([int(n) for n, _, _, _ in rounds] == list(range(1, ROUNDS + 1)), f"the rounds came as {rounds}")
    for n, this, previous, hits in rounds:
        check(this == "answers", f"round {n}: its own space did not answer: {this}")
        check(hits == "some", f"round {n}: the balls never hit the floor")
        wanted = "none" if n == "1" else "Error processing arguments"
        check(previous == wanted, f"round {n}: the space of the round before, whose scene went, gave "
                                  f"{previous!r}, not {wanted!r}")
    check_lines("the rounds", out, absent=("Invalid Native Object", re.compile(r"main\.js:[0-9]+:")))
    check(not sanitizer_reports(out), f"a sanitizer report: {out[-3000:]}")


if __name__ == "__main__":
    CASES.main()
