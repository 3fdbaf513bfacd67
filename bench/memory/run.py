#!/usr/bin/env python3
"""Memory of a long session: resets of the script host, physics records and levels.

Runs the release client headless on bundles written here, each case a game a
studio ships, and reads its memory as the kernel counts it:

  update-empty    a main.js that makes a scene and calls util.showUpdate()
                  three frames later, booted --boots-empty times (300)
  update-200k     the same with 200,000 small objects kept in a global,
                  booted --boots-200k times (40)
  restart-empty   the first with __restartVM() called before
                  util.showUpdate(): the restart's reset leaves the new
                  global empty (nothing else boots after __restartVM), so
                  the update scene boots the game again and resets once more
  restart-200k    the second with __restartVM() the same way
  userdata-cycle  --rounds rounds (60) of 40 spaces of 200 bodies, each body
                  with a shape and the user data {body, shape, sprite} that
                  leads back to it, each space dropped and forceGC() run
                  twice a round
  userdata-id     the same rounds with the user data {id: n}
  userdata-space  the same rounds with the user data {space: s, id: n}, which
                  leads back to the body's space
  level-physics   a physics level replaced by a fresh copy of itself at the
                  end of every round of 60 frames, --level-rounds rounds
                  (200): three static cups of segments, up to 40 balls as
                  physics sprites in a batch node, each with a circle shape,
                  added to the space and removed from it as the round runs,
                  a begin handler, a label set every frame, a radial
                  progress timer and a menu
  level-armatures an armature town replaced by a fresh copy of itself at each
                  area change, every 180 frames (3 s), --town-rounds areas
                  (300): 40 villagers that are armatures of the two kinds
                  of tests/fixtures/Studio/armature/town/, each with a name
                  label, walking, waving on a timer of its own (a repeating
                  schedule, or a one-shot armed again at each wave) and
                  heard through its movement and frame callbacks; every
                  1.5 s four leave and four new ones come. Each area adds
                  the two export files as it starts.
  level-armatures-unused
                  the same town whose area exit calls
                  removeUnusedSpriteFrames(), as ports do: the next area's
                  adding of the export files must add their sheets again
                  (a run whose villagers came without a body says so)
  sample-main     the sample's first scene (samples/main.js) replaced by a
                  fresh one through the fade the sample comes back to it
                  with, --level-rounds rounds
  sample-second   the sample's second scene the same way, through the turn
                  of tiles the sample goes to it with

A boot case runs the game for one boot and for all its boots, each to its
end by SIGTERM once the last boot asks for its reset: the peak RSS of each
(the kernel's, from wait4) and their ratio, which the case wants within 1.10;
the RSS at the first, middle and last boot; and the median time from a
boot's call (util.showUpdate or __restartVM) to the next boot's first line,
which holds the frames between and the reset itself. A userdata case reads
the RSS after rounds 1, 10, 30 and the last, and wants the growth from round
10 to the last within 5 %; a level or sample case reads it after rounds 1,
20, 100 and the last, and wants the growth from round 20 to the last within
2 %; a town case after rounds 1, 150, 200 and the last, and wants the growth
from round 150 to the last below 1 %. --series DIR writes every reading of
a round case, one file a case and client. Each reading stops the client
(SIGSTOP) while /proc is read, so it is the memory of that moment.

The reset alone is timed by bench_ResetBench (bench/memory/ResetBench.cpp,
built with -DVELMO_BENCH=ON): the host's reset of a global holding nothing
and one holding the 200,000 objects.

--baseline OTHER/proj.linux/velmo runs a second client (a build of main, say)
on the same bundles, case by case after this one, for a before-and-after.

  python3 bench/memory/run.py                     # builds build/release first
  python3 bench/memory/run.py --no-build --cases update-200k,userdata-cycle
  python3 bench/memory/run.py --no-build --cases level-physics,sample-main,sample-second
  python3 bench/memory/run.py --no-build --cases level-armatures,level-armatures-unused --series /tmp/rss
  python3 bench/memory/run.py --no-build --baseline /work/wt/base/build/release/proj.linux/velmo
"""
import argparse
import os
import re
import shutil
import signal
import statistics
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "support"))
import bench_support as bench  # noqa: E402

ROOT = bench.ROOT
SAMPLES = os.path.join(ROOT, "samples")
TOWN = os.path.join(ROOT, "tests", "fixtures", "Studio", "armature", "town")
TIMEOUT = 1800
LINE = re.compile(r"^bench (boot|reset|round|done) ([0-9]+)")

BOOT_JS = """
var KEEP = %(keep)d, HOW = '%(how)s';
var keep = [];
for (var i = 0; i < KEEP; i++) keep.push({i: i, name: 'object ' + i});
log('bench boot ' + Date.now());
var director = cc.Director.getInstance();
var scene = cc.Scene.create();
if (director.getRunningScene()) director.replaceScene(scene); else director.runWithScene(scene);
var frames = 0;
scene.schedule(function () {
    if (++frames !== 3) return;
    log('bench reset ' + Date.now());
    // __restartVM leaves the new global empty: the game boots again
    // through the update scene, as one that restarts per level does.
    if (HOW === 'restart') __restartVM();
    util.showUpdate();
}, 0);
"""

ROUNDS_JS = """
var ROUNDS = %(rounds)d, SPACES = 40, BODIES = 200, RECORD = '%(record)s';
var director = cc.Director.getInstance();
var scene = cc.Scene.create();
if (director.getRunningScene()) director.replaceScene(scene); else director.runWithScene(scene);
var v0 = {x: 0, y: 0}, round = 0;
function play() {
    for (var s = 0; s < SPACES; s++) {
        var space = new cp.Space();
        space.setGravity({x: 0, y: -100});
        for (var i = 0; i < BODIES; i++) {
            var body = space.addBody(new cp.Body(1, cp.momentForCircle(1, 0, 4, v0)));
            body.setPos({x: (i %% 20) * 10, y: Math.floor(i / 20) * 10});
            var shape = space.addShape(new cp.CircleShape(body, 4, v0));
            var sprite = cc.Sprite.create();
            var id = s * BODIES + i;
            body.setUserData(RECORD === 'cycle' ? {body: body, shape: shape, sprite: sprite} :
                             RECORD === 'space' ? {space: space, id: id} : {id: id});
        }
        space.step(1 / 60);
    }
    forceGC();
    forceGC();
}
scene.schedule(function () {
    if (round < ROUNDS) {
        play();
        log('bench round ' + (++round));
    } else if (round++ === ROUNDS) {
        log('bench done 0');
    }
}, 0);
"""


# A studio's play scene, replaced by a fresh copy of itself at the end of
# each round: the level the rounds of level-physics play.
LEVEL_JS = """
var ROUNDS = %(rounds)d, FRAMES = 60, BALLS = 40;
var director = cc.Director.getInstance();
var size = director.getWinSize();
var v0 = {x: 0, y: 0};
var round = 0;

function level() {
    var scene = cc.Scene.create();
    var layer = cc.Layer.create();
    scene.addChild(layer);
    var space = new cp.Space();
    space.setGravity({x: 0, y: -600});
    for (var c = 0; c < 3; c++) {
        var x = 150 + c * 250, w = 90, y = 80;
        [[x - w, y + 120, x - w, y], [x - w, y, x + w, y], [x + w, y, x + w, y + 120]].forEach(function (p) {
            var side = new cp.SegmentShape(space.getStaticBody(), {x: p[0], y: p[1]}, {x: p[2], y: p[3]}, 4);
            side.setElasticity(0.4);
            side.setFriction(0.8);
            side.setCollisionType(1);
            space.addStaticShape(side);
        });
    }
    var hits = 0;
    space.addCollisionHandler(2, 1, function () { hits++; return true; }, null, null, null);
    var batch = cc.SpriteBatchNode.create('ball.png', BALLS);
    layer.addChild(batch);
    var label = cc.LabelTTF.create('round 0', 'DejaVu Sans', 20);
    label.setPosition(size.width / 2, size.height - 30);
    layer.addChild(label);
    var timer = cc.ProgressTimer.create(cc.Sprite.create('ring.png'));
    timer.setType(0);
    timer.setPosition(size.width - 40, size.height - 40);
    layer.addChild(timer);
    var menu = cc.Menu.create(cc.MenuItemFont.create('Again', function () {}));
    menu.setPosition(60, size.height - 30);
    layer.addChild(menu);
    var balls = [], frame = 0, made = 0;
    layer.schedule(function () {
        frame++;
        if (balls.length < BALLS) {
            var body = space.addBody(new cp.Body(1, cp.momentForCircle(1, 0, 8, v0)));
            body.setPos({x: 60 + (made * 37) %% (size.width - 120), y: size.height - 20});
            var shape = space.addShape(new cp.CircleShape(body, 8, v0));
            shape.setElasticity(0.5);
            shape.setCollisionType(2);
            var sprite = cc.PhysicsSprite.create('ball.png');
            sprite._setCPBody(body.getHandle());
            batch.addChild(sprite);
            balls.push({body: body, shape: shape, sprite: sprite, born: frame});
            made++;
        }
        space.step(1 / 60);
        for (var i = balls.length - 1; i >= 0; i--) {
            var b = balls[i];
            if (frame - b.born > 30 || b.body.getPos().y < -20) {
                space.removeShape(b.shape);
                space.removeBody(b.body);
                batch.removeChild(b.sprite, true);
                balls.splice(i, 1);
            }
        }
        label.setString('round ' + round + ' frame ' + frame + ' hits ' + hits);
        timer.setPercentage(frame * 100 / FRAMES);
        if (frame === FRAMES) {
            log('bench round ' + (++round));
            if (round <= ROUNDS) director.replaceScene(level());
        }
    }, 0);
    return scene;
}

if (director.getRunningScene()) director.replaceScene(level()); else director.runWithScene(level());
"""

# An armature town, replaced by a fresh copy of itself at each area change
# (the end of a round of 180 frames, 3 s): 40 villagers that are armatures
# of the two kinds of tests/fixtures/Studio/armature/town/, each walking
# to and fro with its name over it, waving at a time of its own (a
# repeating schedule, or a one-shot armed again at each wave) and heard
# through its movement and frame callbacks; every 1.5 s four leave and four
# new ones come. The area adds the two export files as it starts, as a game
# loading its level does; with UNUSED the area's exit calls
# removeUnusedSpriteFrames first, as ports do to keep memory down.
TOWN_JS = """
var ROUNDS = %(rounds)d, FRAMES = 180, VILLAGERS = 40, SWAP = 90, LEAVING = 4, UNUSED = %(unused)s;
var KINDS = ['villager', 'farmer'];
var director = cc.Director.getInstance();
var size = director.getWinSize();
var manager = ccs.ArmatureDataManager.getInstance();
var round = 0, made = 0, told = false;

function villager(layer) {
    var n = made++, kind = KINDS[n %% KINDS.length];
    var armature = ccs.Armature.create(kind);
    if (armature.getBone('body').getDisplayRenderNode() === null && !told) {
        told = true;
        log('bench note from area ' + round + ' on, villagers show no body');
    }
    armature.setPosition(50 + (n %% 10) * 90, 40 + (Math.floor(n / 10) %% 5) * 100);
    armature.setScale(2);
    var record = {armature: armature, n: n, waves: 0, heard: 0};
    var animation = armature.getAnimation();
    animation.setMovementEventCallFunc(function (a, type, id) {
        this.heard++;
        if (id === 'wave' && type === 1) animation.play('walk');
    }, record);
    animation.setFrameEventCallFunc(function (bone, name) { this.waves++; }, record);
    animation.play('walk');
    var label = cc.LabelTTF.create(kind + ' ' + n, 'DejaVu Sans', 10);
    label.setPosition(0, 60);
    armature.addChild(label);
    armature.runAction(cc.RepeatForever.create(cc.Sequence.create(
        cc.MoveBy.create(1, {x: 24, y: 0}), cc.MoveBy.create(1, {x: -24, y: 0}))));
    var wait = 0.7 + (n %% 7) * 0.2;
    if (n %% 2) {
        // A one-shot timer armed again at each wave.
        var wave = function () { animation.play('wave'); armature.scheduleOnce(wave, wait); };
        armature.scheduleOnce(wave, wait);
    } else {
        armature.schedule(function () { animation.play('wave'); }, wait);
    }
    layer.addChild(armature);
    return record;
}

function town() {
    KINDS.forEach(function (kind) { manager.addArmatureFileInfo('town/' + kind + '.ExportJson'); });
    var scene = cc.Scene.create();
    var layer = cc.LayerColor.create({r: 70, g: 110, b: 60, a: 255}, size.width, size.height);
    scene.addChild(layer);
    var title = cc.LabelTTF.create('area 0', 'DejaVu Sans', 16);
    title.setPosition(size.width / 2, size.height - 20);
    layer.addChild(title);
    var people = [];
    for (var i = 0; i < VILLAGERS; i++) people.push(villager(layer));
    var frame = 0;
    layer.schedule(function () {
        frame++;
        if (frame %% SWAP === 0 && frame < FRAMES) {
            for (var k = 0; k < LEAVING; k++) {
                var gone = people.shift();
                gone.armature.removeFromParent();
                people.push(villager(layer));
            }
        }
        title.setString('area ' + round + ' frame ' + frame + ' villagers ' + people.length);
        if (frame === FRAMES) {
            log('bench round ' + (++round));
            if (round <= ROUNDS) {
                if (UNUSED) cc.SpriteFrameCache.getInstance().removeUnusedSpriteFrames();
                director.replaceScene(town());
            }
        }
    }, 0);
    return scene;
}

if (director.getRunningScene()) director.replaceScene(town()); else director.runWithScene(town());
"""

# Appended to a copy of the sample's main.js: replaces one of its scenes by
# a fresh one through the transition the sample shows it with, and ends a
# round once the transition is over and the scene has run a while.
SAMPLE_DRIVER = """
(function () {
    var WHICH = '%(which)s', HOLD = 40;
    var director = cc.Director.getInstance();
    var frames = 0, round = 0, at = 0;
    var ticker = cc.Node.create();
    ticker.retain();
    director.getScheduler().scheduleCallbackForTarget(ticker, function () {
        frames++;
        if (frames - at < HOLD || director.getRunningScene() instanceof cc.TransitionScene) return;
        if (at > 0) log('bench round ' + (++round));
        at = frames;
        director.replaceScene(WHICH === 'main' ? cc.TransitionFade.create(0.5, sample.scenes.main())
                                               : cc.TransitionTurnOffTiles.create(0.6, sample.scenes.second()));
    }, 0);
})();
"""


class Case:
    """A game of one kind ("boots" or "rounds"): files maps a bundle path to
    its text or bytes, copied names a directory copied in first; a round
    case reads the RSS after rounds marks[0], [1], [2] and the last and wants
    the growth from marks[1] to the last within bound %."""

    def __init__(self, name, kind, count, files, copied=None, marks=(1, 10, 30), bound=5):
        self.name = name
        self.kind = kind
        self.count = count
        self.files = files
        self.copied = copied
        self.marks = marks
        self.bound = bound

    def write(self, bundle):
        if self.copied:
            shutil.copytree(self.copied, bundle)
        else:
            os.makedirs(bundle)
        for name, content in self.files.items():
            path = os.path.join(bundle, name)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            if isinstance(content, bytes):
                with open(path, "wb") as f:
                    f.write(content)
            else:
                with open(path, "a") as f:
                    f.write(content)


def cases(args):
    table = []
    for how in ("update", "restart"):
        for keep, boots, label in ((0, args.boots_empty, "empty"), (200000, args.boots_200k, "200k")):
            table.append(Case(f"{how}-{label}", "boots", boots, {"main.js": BOOT_JS % {"keep": keep, "how": how}}))
    for record in ("cycle", "id", "space"):
        table.append(Case(f"userdata-{record}", "rounds", args.rounds,
                          {"main.js": ROUNDS_JS % {"rounds": args.rounds, "record": record}}))
    levels = {"marks": (1, 20, 100), "bound": 2}
    table.append(Case("level-physics", "rounds", args.level_rounds,
                      {"main.js": LEVEL_JS % {"rounds": args.level_rounds}, "ball.png": bench.disc_png(16),
                       "ring.png": bench.png(32, 32, lambda x, y: b"\x40\xc0\xff\xff")}, **levels))
    town = {os.path.join("town", name): open(os.path.join(TOWN, name), "rb").read() for name in os.listdir(TOWN)}
    for name, unused in (("level-armatures", "false"), ("level-armatures-unused", "true")):
        table.append(Case(name, "rounds", args.town_rounds,
                          dict(town, **{"main.js": TOWN_JS % {"rounds": args.town_rounds, "unused": unused}}),
                          marks=(1, 150, 200), bound=1))
    for which in ("main", "second"):
        table.append(Case(f"sample-{which}", "rounds", args.level_rounds,
                          {"main.js": SAMPLE_DRIVER % {"which": which}}, copied=SAMPLES, **levels))
    return table


def run(binary, bundle, writable, stop_after, kind):
    """Runs the client until the stop_after-th reset (boots) or round line;
    returns (peak MB, [(n, MB)] read at each boot or round line, [ms from
    each reset call to the next boot], exit code)."""
    env = dict(os.environ, ALSOFT_DRIVERS="null")
    env.pop("DISPLAY", None)
    env.pop("WAYLAND_DISPLAY", None)
    command = [binary, "--resources", bundle, "--headless", "--writable", writable,
               "--frames", str(10 ** 8)]
    readings, waits, tail, notes = [], [], [], []
    called = None
    ended = False
    with bench.watched(command, env, TIMEOUT) as process:
        for line in process.stderr:
            match = LINE.match(line)
            if not match:
                if line.startswith("bench note ") and line[11:].strip() not in notes:
                    notes.append(line[11:].strip())
                tail = (tail + [line.rstrip()])[-5:]
                continue
            what, stamp = match.group(1), int(match.group(2))
            if what == "reset":
                called = stamp
                if kind == "boots" and len(readings) >= stop_after:
                    process.send_signal(signal.SIGTERM)
                    ended = True
                    break
                continue
            if what == "boot" and called is not None:
                waits.append(stamp - called)
            if what in ("boot", "round"):
                readings.append((len(readings) + 1, bench.rss_mb(process.pid)))
                if kind == "rounds" and len(readings) >= stop_after:
                    process.send_signal(signal.SIGTERM)
                    ended = True
                    break
        process.stderr.read()
        _, status, usage = os.wait4(process.pid, 0)
        process.returncode = os.waitstatus_to_exitcode(status)
    if not ended:
        bench.failed(f"the client ended before its last {'boot' if kind == 'boots' else 'round'} "
                     f"(exit {process.returncode}): {' '.join(command)}", tail)
        return None
    for note in notes:
        print("  the game noted: " + note, flush=True)
    return usage.ru_maxrss / 1024, readings, waits, process.returncode


def at(readings, n):
    for k, mb in readings:
        if k == n:
            return mb
    return None


def show(value, width=8, digits=1):
    return f"{value:{width}.{digits}f}" if value is not None else " " * (width - 3) + "n/a"


def write_series(directory, case, name, readings):
    """Every reading of a run, one "n MB" line each, for a plot."""
    os.makedirs(directory, exist_ok=True)
    with open(os.path.join(directory, f"{case.name}-{name}.tsv"), "w") as f:
        for n, mb in readings:
            f.write(f"{n}\t{mb:.1f}\n" if mb is not None else f"{n}\t\n")


def measure(name, binary, case, work, series=None):
    bundle = os.path.join(work, case.name, "bundle")
    if not os.path.isdir(bundle):
        case.write(bundle)
    writable = os.path.join(work, case.name, f"writable-{name}")
    if case.kind == "boots":
        one = run(binary, bundle, writable, 1, "boots")
        many = run(binary, bundle, writable, case.count, "boots")
        if not one or not many:
            return None
        peak_one, peak_many = one[0], many[0]
        readings = many[1]
        middle = at(readings, (case.count + 1) // 2)
        wait = statistics.median(many[2]) if many[2] else None
        ratio = peak_many / peak_one
        print(f"{case.name:15s} {name:9s} boots {case.count:4d}  peak MB one {show(peak_one)}  all {show(peak_many)}"
              f"  ratio {ratio:5.2f} ({'within' if ratio <= 1.10 else 'past'} 1.10)"
              f"  RSS MB boot 1 {show(at(readings, 1))} middle {show(middle)} last {show(readings[-1][1])}"
              f"  ms call to boot {show(wait, 6, 0)}", flush=True)
        return ratio <= 1.10
    result = run(binary, bundle, writable, case.count, "rounds")
    if not result:
        return None
    readings = result[1]
    if series:
        write_series(series, case, name, readings)
    first, base, middle = case.marks
    start, last = at(readings, base), readings[-1][1]
    growth = (last - start) / start * 100 if start else None
    within = growth is not None and growth < case.bound
    print(f"{case.name:15s} {name:9s} rounds {case.count:3d}  RSS MB round {first} {show(at(readings, first))}"
          f"  {base} {show(start)}  {middle} {show(at(readings, middle))}  {case.count} {show(last)}"
          f"  growth {base}-{case.count} {show(growth, 6)} % ({'within' if within else 'past'} {case.bound} %)"
          f"  peak MB {show(result[0])}", flush=True)
    return within


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    bench.add_client_options(parser, jobs=3)
    parser.add_argument("--cases", help="a comma list of case names (default: all)")
    parser.add_argument("--boots-empty", type=int, default=300)
    parser.add_argument("--boots-200k", type=int, default=40)
    parser.add_argument("--rounds", type=int, default=60, help="rounds of the userdata cases")
    parser.add_argument("--level-rounds", type=int, default=200, help="rounds of the level and sample cases")
    parser.add_argument("--town-rounds", type=int, default=300, help="rounds of the armature town cases")
    parser.add_argument("--keep", action="store_true", help="keep the temporary directory")
    parser.add_argument("--series", help="a directory for every round's RSS of each round case, one file a client")
    args = parser.parse_args()

    clients = bench.client_binaries(args)
    table = cases(args)
    if args.cases:
        wanted = args.cases.split(",")
        unknown = [w for w in wanted if w not in {c.name for c in table}]
        if unknown:
            sys.exit(f"unknown cases {', '.join(unknown)}; there are {', '.join(c.name for c in table)}")
        table = [c for c in table if c.name in wanted]

    work = tempfile.mkdtemp(prefix="velmo-memory-")
    print(f"headless, one client at a time; load {bench.load()} before", flush=True)
    verdicts = []
    try:
        for case in table:
            for name, path in clients:
                verdict = measure(name, path, case, work, args.series)
                if name == "client":
                    verdicts.append(verdict)
    finally:
        if args.keep:
            print(f"kept in {work}")
        else:
            shutil.rmtree(work, ignore_errors=True)
    print(f"load {bench.load()} after")
    return 0 if all(v is not None for v in verdicts) else 1


if __name__ == "__main__":
    sys.exit(main())
