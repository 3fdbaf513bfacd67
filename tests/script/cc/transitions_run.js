// Transitions run from script: the events script scenes see across a
// replace and a push then pop, touches dropped while a transition runs, the
// hand-over pass of every class at the runner's 1/32 s step, a duration of
// 0, the released transition's script object, the transitions that have
// nothing to run with, and the director refusing a transition made by new.

var viewReady = openView(64, 48);
var director = cc.Director.getInstance();

// A scene that logs the events the engine sends its script object.
class Logged extends cc.Scene {
  constructor(name, log) { super(); this.init(); this.name = name; this.log = log; }
  onEnter() { this.log.push(this.name + '.enter'); }
  onExit() { this.log.push(this.name + '.exit'); }
  onEnterTransitionDidFinish() { this.log.push(this.name + '.enterDone'); }
  onExitTransitionDidStart() { this.log.push(this.name + '.exitStart'); }
}

function show(scene) {
  if (director.getRunningScene()) director.replaceScene(scene); else director.runWithScene(scene);
  stepDirector(1);
  assert(director.getRunningScene() === scene, 'the scene runs');
  return scene;
}

// Passes until the running scene is `scene` (at most 100), or -1.
function passesUntil(scene) {
  for (var n = 1; n <= 100; ++n) {
    stepDirector(1);
    if (director.getRunningScene() === scene) return n;
  }
  return -1;
}

// The pass of the hand-over of a transition of d seconds at 1/32 s a pass:
// pass 1 switches to the transition, pass 2 is its actions' first tick
// (no time), d * 32 passes later the last action ends and finish schedules
// the hand-over, whose first tick (no time) comes in that same pass, and the
// next pass hands over. An action ends only on a tick that counts time, so
// a zero-length one takes one pass.
function handOverPass(d) { return 2 + Math.max(1, Math.floor(d * 32)) + 1; }

// Every class with an effect, made by its create.
var kinds = [
  ['RotoZoom', function (d, s) { return cc.TransitionRotoZoom.create(d, s); }],
  ['JumpZoom', function (d, s) { return cc.TransitionJumpZoom.create(d, s); }],
  ['MoveInL', function (d, s) { return cc.TransitionMoveInL.create(d, s); }],
  ['MoveInR', function (d, s) { return cc.TransitionMoveInR.create(d, s); }],
  ['MoveInT', function (d, s) { return cc.TransitionMoveInT.create(d, s); }],
  ['MoveInB', function (d, s) { return cc.TransitionMoveInB.create(d, s); }],
  ['SlideInL', function (d, s) { return cc.TransitionSlideInL.create(d, s); }],
  ['SlideInR', function (d, s) { return cc.TransitionSlideInR.create(d, s); }],
  ['SlideInT', function (d, s) { return cc.TransitionSlideInT.create(d, s); }],
  ['SlideInB', function (d, s) { return cc.TransitionSlideInB.create(d, s); }],
  ['ShrinkGrow', function (d, s) { return cc.TransitionShrinkGrow.create(d, s); }],
  ['TurnOffTiles', function (d, s) { return cc.TransitionTurnOffTiles.create(d, s); }],
  ['FadeTR', function (d, s) { return cc.TransitionFadeTR.create(d, s); }],
  ['FadeBL', function (d, s) { return cc.TransitionFadeBL.create(d, s); }],
  ['FadeUp', function (d, s) { return cc.TransitionFadeUp.create(d, s); }],
  ['FadeDown', function (d, s) { return cc.TransitionFadeDown.create(d, s); }],
  ['SplitCols', function (d, s) { return cc.TransitionSplitCols.create(d, s); }],
  ['SplitRows', function (d, s) { return cc.TransitionSplitRows.create(d, s); }],
  ['FlipX', function (d, s) { return cc.TransitionFlipX.create(d, s); }],
  ['FlipY', function (d, s) { return cc.TransitionFlipY.create(d, s, 1); }],
  ['FlipAngular', function (d, s) { return cc.TransitionFlipAngular.create(d, s); }],
  ['ZoomFlipX', function (d, s) { return cc.TransitionZoomFlipX.create(d, s, 0); }],
  ['ZoomFlipY', function (d, s) { return cc.TransitionZoomFlipY.create(d, s); }],
  ['ZoomFlipAngular', function (d, s) { return cc.TransitionZoomFlipAngular.create(d, s); }],
  ['Fade', function (d, s) { return cc.TransitionFade.create(d, s); }],
  ['CrossFade', function (d, s) { return cc.TransitionCrossFade.create(d, s); }],
  ['PageTurn forwards', function (d, s) { return cc.TransitionPageTurn.create(d, s, false); }],
  ['PageTurn backwards', function (d, s) { return cc.TransitionPageTurn.create(d, s, true); }],
  ['ProgressRadialCCW', function (d, s) { return cc.TransitionProgressRadialCCW.create(d, s); }],
  ['ProgressRadialCW', function (d, s) { return cc.TransitionProgressRadialCW.create(d, s); }],
  ['ProgressHorizontal', function (d, s) { return cc.TransitionProgressHorizontal.create(d, s); }],
  ['ProgressVertical', function (d, s) { return cc.TransitionProgressVertical.create(d, s); }],
  ['ProgressInOut', function (d, s) { return cc.TransitionProgressInOut.create(d, s); }],
  ['ProgressOutIn', function (d, s) { return cc.TransitionProgressOutIn.create(d, s); }],
];

function atRest(scene, what) {
  var p = scene.getPosition();
  assertEq([p.x, p.y, scene.getScale(), scene.getRotation()].join(','), '0,0,1,0', what + ' at rest');
  var eye = scene.getCamera().getEye();
  assertEq(eye.x + ',' + eye.y, '0,0', what + "'s camera restored");
  assert(!scene.getCamera().isDirty(), what + "'s camera not dirty");
}

test('a replace: each script scene sees its events once, touches during it are dropped', function () {
  assert(viewReady, 'a headless view');
  var log = [];
  var a = show(new Logged('A', log));
  a.retain(); // looked at after the replace let it go
  var b = new Logged('B', log);
  var taps = 0;
  class Pad extends cc.Layer {
    onTouchesBegan(ts) { taps += ts.length; }
  }
  var pad = new Pad();
  pad.init();
  pad.setTouchEnabled(true);
  b.addChild(pad);
  log.length = 0;
  director.replaceScene(cc.TransitionMoveInL.create(0.5, b));
  stepDirector(1);
  assertEq(log.join(' '), 'A.exitStart B.enter');
  touches('began', [[1, 5, 5]]);
  touches('ended', [[1, 5, 5]]);
  assertEq(passesUntil(b), handOverPass(0.5) - 1);
  assertEq(log.join(' '), 'A.exitStart B.enter A.exit B.enterDone');
  assertEq(taps, 0, 'the touch during the transition was dropped');
  touches('began', [[2, 5, 5]]);
  touches('ended', [[2, 5, 5]]);
  assertEq(taps, 1, 'touches reach the new scene once it runs');
  atRest(b, 'B');
  atRest(a, 'A');
  a.release();
});

test('a push then a pop: the outgoing scene comes back visible', function () {
  var log = [];
  var a = show(new Logged('A', log));
  var b = new Logged('B', log);
  log.length = 0;
  director.pushScene(cc.TransitionFade.create(0.5, b));
  assertEq(passesUntil(b), handOverPass(0.5));
  assertEq(log.join(' '), 'A.exitStart B.enter A.exit B.enterDone');
  log.length = 0;
  director.popScene();
  stepDirector(1);
  assert(director.getRunningScene() === a);
  assertEq(log.join(' '), 'B.exitStart B.exit A.enter A.enterDone');
  assert(a.isVisible(), 'A shown again');
});

test('every class hands over in the same pass; a duration of 0 completes', function () {
  [0.5, 0].forEach(function (d) {
    kinds.forEach(function (k) {
      var a = show(cc.Scene.create());
      a.retain(); // looked at after the replace let it go
      var b = cc.Scene.create();
      var t = k[1](d, b);
      assert(t instanceof cc.TransitionScene, k[0] + ' is a transition');
      director.replaceScene(t);
      assertEq(passesUntil(b), handOverPass(d), k[0] + ' with d = ' + d);
      atRest(b, k[0] + ': B');
      atRest(a, k[0] + ': A');
      assert(a.isVisible() && b.isVisible(), k[0] + ': both visible');
      a.release();
      gc();
      // The director has let the transition go with the frame's pool.
      assertThrows(function () { t.finish(); }, 'Invalid Native Object');
    });
  });
});

test('the fade through white is white at half time, then shows B', function () {
  var red = cc.Scene.create();
  red.addChild(cc.LayerColor.create({r: 255, g: 0, b: 0, a: 255}));
  show(red);
  var blue = cc.Scene.create();
  blue.addChild(cc.LayerColor.create({r: 0, g: 0, b: 255, a: 255}));
  director.replaceScene(cc.TransitionFade.create(0.5, blue, {r: 255, g: 255, b: 255}));
  stepDirector(2 + 8); // the switch, the first tick, then 8 / 32 s: d / 2
  var p = framePixel(32, 24);
  assert(p.r >= 250 && p.g >= 250 && p.b >= 250, 'white: ' + JSON.stringify(p));
  assert(passesUntil(blue) > 0, 'B runs');
  p = framePixel(32, 24);
  assertEq([p.r, p.g, p.b].join(','), '0,0,255', 'B');
});

test('transitions with nothing to run with hand over at the next tick', function () {
  [['a plain TransitionScene', function (s) { return cc.TransitionScene.create(0.5, s); }],
   ['a plain TransitionSceneOriented', function (s) { return cc.TransitionSceneOriented.create(0.5, s, 1); }],
   ['a plain TransitionProgress', function (s) { return cc.TransitionProgress.create(0.5, s); }]]
    .forEach(function (c) {
      show(cc.Scene.create());
      var b = cc.Scene.create();
      director.replaceScene(c[1](b));
      assertEq(passesUntil(b), 3, c[0] + ': the switch, the uncounted tick, the hand-over');
      var taps = 0;
      class Pad extends cc.Layer { onTouchesBegan(ts) { taps += ts.length; } }
      var pad = new Pad();
      pad.init();
      pad.setTouchEnabled(true);
      b.addChild(pad);
      touches('began', [[3, 1, 1]]);
      touches('ended', [[3, 1, 1]]);
      assertEq(taps, 1, c[0] + ': touch dispatch back on');
    });
});

test('a transition from new has no scenes: the director and its operations refuse it', function () {
  var a = show(cc.Scene.create());
  var blank = new cc.TransitionFade();
  assertThrows(function () { director.replaceScene(blank); }, 'initWithDuration was not called');
  assertThrows(function () { director.pushScene(blank); }, 'initWithDuration was not called');
  // (onEnter and onExit are the script's own no-ops on every node.)
  ['finish', 'hideOutShowIn', 'cleanup', 'draw'].forEach(function (name) {
    assertThrows(function () { blank[name](); }, 'initWithDuration was not called');
  });
  stepDirector(2);
  assert(director.getRunningScene() === a, 'A still runs');
  var b = cc.Scene.create();
  var later = new cc.TransitionMoveInB();
  assertEq(later.initWithDuration(0.5, b), true);
  director.replaceScene(later);
  assertEq(passesUntil(b), handOverPass(0.5));
});

test('the running scene as the incoming one is a script error', function () {
  var a = show(cc.Scene.create());
  assertThrows(function () { cc.TransitionCrossFade.create(0.5, a); },
               'Incoming scene must be different from the outgoing scene');
  assertThrows(function () { cc.TransitionFlipX.create(0.5, a, 0); },
               'Incoming scene must be different from the outgoing scene');
  var t = new cc.TransitionPageTurn();
  assertThrows(function () { t.initWithDuration(0.5, a, true); },
               'Incoming scene must be different from the outgoing scene');
  assertThrows(function () { cc.TransitionScene.prototype.initWithDuration.call(new cc.TransitionRotoZoom(), 1, a); },
               'Incoming scene must be different from the outgoing scene');
  stepDirector(2);
  assert(director.getRunningScene() === a, 'A still runs');
});

test('a script subclass gets a plain transition from ctor, scenes only from initWithDuration', function () {
  class Mine extends cc.TransitionRotoZoom {
    constructor() { super(); this.ctor(); }
  }
  show(cc.Scene.create());
  var t = new Mine();
  assertThrows(function () { director.replaceScene(t); }, 'initWithDuration was not called');
  var b = cc.Scene.create();
  assertEq(t.initWithDuration(0.5, b), true);
  director.replaceScene(t);
  // Paired with a plain transition, which has no effect: the next tick.
  assertEq(passesUntil(b), 3);
});

test('a change while a transition runs: the last scene asked for runs, the scenes left stop', function () {
  var log = [];
  // Script scenes whose update and child action show whether they still tick.
  class Live extends Logged {
    constructor(name, log) {
      super(name, log);
      this.ticks = 0;
      this.scheduleUpdate();
      this.spinner = cc.Node.create();
      this.addChild(this.spinner);
      this.spinner.runAction(cc.RepeatForever.create(cc.RotateBy.create(1, 90)));
    }
    update() { ++this.ticks; }
  }
  function still(scenes, what) {
    var before = scenes.map(function (s) { return [s.ticks, s.spinner.getRotation()]; });
    stepDirector(4);
    scenes.forEach(function (s, i) {
      assertEq(s.ticks + ',' + s.spinner.getRotation(), before[i].join(','), what + ': ' + s.name + ' stopped');
    });
  }
  function ticking(s, what) {
    var t = s.ticks, r = s.spinner.getRotation();
    stepDirector(2);
    assert(s.ticks > t && s.spinner.getRotation() !== r, what + ': ' + s.name + ' ticks');
  }

  // A fade to B, and ten passes later a cross-fade to C.
  var a = show(new Live('A', log));
  var b = new Live('B', log);
  var c = new Live('C', log);
  [a, b, c].forEach(function (s) { s.retain(); }); // kept across passes, looked at after the director let them go
  log.length = 0;
  director.replaceScene(cc.TransitionFade.create(0.5, b));
  stepDirector(10);
  director.replaceScene(cc.TransitionCrossFade.create(0.3, c));
  assert(passesUntil(c) > 0, 'C, the last scene asked for, runs');
  assertEq(log.join(' '), 'A.exitStart B.enter A.exit B.enterDone B.exitStart C.enter B.exit C.enterDone');
  still([a, b], 'replaced');
  ticking(c, 'replaced');
  [a, b].forEach(function (s) { s.release(); });

  // A covered by a pushed fade to B, and popped back to midway.
  log.length = 0;
  var d = new Live('D', log);
  d.retain();
  director.pushScene(cc.TransitionFade.create(0.5, d));
  stepDirector(10);
  director.popScene();
  stepDirector(1);
  assert(director.getRunningScene() === c, 'C back');
  assertEq(log.join(' '), 'C.exitStart D.enter C.exit D.enterDone D.exitStart D.exit C.enter C.enterDone');
  still([d], 'popped');
  ticking(c, 'popped');
  assert(c.isVisible(), 'C shown again');
  atRest(c, 'C');
  [c, d].forEach(function (s) { s.release(); });
});
