#!/usr/bin/env python3
"""A game booted again and again as a player meets it, headless: its main.js
counts its boots in localStorage, drops three balls on a floor whose user
data ({body, shape, sprite}) leads back to their bodies, runs forceGC() and
logs each ball's name from the begin callback (the record read back through
the arbiter's body), then 30 frames later queues a promise job and asks for
the next boot: through __restartVM() and util.showUpdate() on odd boots
(the restart's reset finds the job still queued), through util.showUpdate()
alone on even ones (the job runs before the update scene's reset). The
fifth boot stays. Every boot finds each of its balls' records, no job of an
old boot runs once a later boot has begun (the old game's scripts ran in
the new one's first frame), and SIGTERM ends the client cleanly with no
sanitizer report.

Usage: reset_run.py --velmo VELMO boots
"""
import os
import re
import signal

from client_support import Cases, Client, check, check_lines, headless_env, sanitizer_reports, write_files

CASES = Cases("client.reset-")
BOOTS = 5

MAIN_JS = """
var boot = Number(sys.localStorage.getItem('boots') || 0) + 1;
sys.localStorage.setItem('boots', String(boot));
log('boot ' + boot);
var director = cc.Director.getInstance();
var scene = cc.Scene.create();
if (director.getRunningScene()) director.replaceScene(scene); else director.runWithScene(scene);

var v0 = {x: 0, y: 0};
var space = new cp.Space();
space.setGravity({x: 0, y: -100});
var floor = space.addStaticShape(new cp.SegmentShape(space.getStaticBody(), {x: -60, y: 0}, {x: 60, y: 0}, 1));
floor.setCollisionType(1);
(function () {
    for (var i = 0; i < 3; i++) {
        var body = space.addBody(new cp.Body(1, cp.momentForCircle(1, 0, 4, v0)));
        body.setPos({x: i * 12 - 12, y: 6});
        var shape = space.addShape(new cp.CircleShape(body, 4, v0));
        shape.setCollisionType(2);
        body.setUserData({body: body, shape: shape, sprite: {name: 'ball ' + i}});
    }
})();
space.addCollisionHandler(2, 1, function (arb) {
    var body = arb.getBodies()[0], data = body.getUserData();
    log('boot ' + boot + ' hit ' + (data && data.body === body && data.shape === arb.getShapes()[0] ?
                                    data.sprite.name : 'lost'));
    return true;
}, null, null, null);
forceGC();

var frames = 0;
scene.schedule(function () {
    space.step(1 / 60);
    if (++frames !== 30) return;
    if (boot === BOOTS) {
        log('last boot');
        return;
    }
    Promise.resolve().then(function () { log('job of boot ' + boot); });
    if (boot % 2 === 1) __restartVM();
    util.showUpdate();
}, 0);
"""


@CASES.case("boots", timeout=240)
def boots(tmp):
    bundle = write_files(os.path.join(tmp, "b"), {"main.js": f"var BOOTS = {BOOTS};\n" + MAIN_JS})
    client = Client(["--resources", bundle, "--writable", os.path.join(tmp, "w"), "--headless",
                     "--frames", "100000000"], headless_env({"ALSOFT_DRIVERS": "null"}))
    try:
        reached = client.wait_for("last boot", 180)
        client.signal(signal.SIGTERM)
        ended = client.end(30)
    finally:
        client.kill()
    out = client.output()
    check(reached, f"the game did not reach its boot {BOOTS}: {out[-3000:]}")
    check(ended and client.code == 0, f"exit {client.code} at SIGTERM: {out[-2000:]}")
    lines = [line.strip() for line in out.splitlines()]
    started = [int(m.group(1)) for m in (re.fullmatch(r"boot ([0-9]+)", line) for line in lines) if m]
    check(started == list(range(1, BOOTS + 1)), f"the boots came as {started}: {out[-3000:]}")
    for boot in range(1, BOOTS + 1):
        hits = sorted(line for line in lines if line.startswith(f"boot {boot} hit "))
        check(hits == [f"boot {boot} hit ball {i}" for i in range(3)],
              f"boot {boot}: the balls' records read back as {hits}")
    # Where each boot begins: no job of an earlier one after it.
    begun = {}
    for index, line in enumerate(lines):
        match = re.fullmatch(r"boot ([0-9]+)", line)
        if match:
            begun[int(match.group(1))] = index
    for index, line in enumerate(lines):
        match = re.fullmatch(r"job of boot ([0-9]+)", line)
        if match:
            old = int(match.group(1))
            check(old % 2 == 0, f"the job of boot {old}, queued before its restart, ran")
            check(index < begun.get(old + 1, len(lines)), f"the job of boot {old} ran after boot {old + 1} began")
    # The update scene's own pictures are not in the bundle; the scripts'
    # errors would be.
    check_lines("the boots", out, absent=("Invalid Native Object", "jsb: ERROR", re.compile(r"main\.js:[0-9]+:")))
    check(not sanitizer_reports(out), f"a sanitizer report: {out[-3000:]}")


if __name__ == "__main__":
    CASES.main()
