// The transition classes' script surface: the generated pattern on
// cc.TransitionScene (counts, conversions, "Invalid Native Object", a
// throwing valueOf, constructors), the oriented and flip overloads, the
// hidden two-argument initWithDuration, the recipes' hooks and their result
// classes, the fade's overload form, the page turn, the progress kinds'
// dummy constructors and the ease interface reached across.

var viewReady = openView(64, 48);
var director = cc.Director.getInstance();
if (!director.getRunningScene()) {
  director.runWithScene(cc.Scene.create());
  stepDirector(1);
}

function protoOf(o) { return Object.getPrototypeOf(o); }

test('TransitionScene follows the generated pattern', function () {
  assert(viewReady, 'a headless view');
  var b = cc.Scene.create();
  var t = cc.TransitionScene.create(0.5, b);
  assertEq(protoOf(t), cc.TransitionScene.prototype);
  assertEq(protoOf(cc.TransitionScene.prototype), cc.Scene.prototype);
  assertEq(Object.keys(cc.TransitionScene.prototype).join(','), 'draw,finish,initWithDuration,cleanup,hideOutShowIn,ctor');
  assertEq(cc.TransitionScene.create.length, 2);

  assertThrows(function () { cc.TransitionScene.prototype.finish.call({}); }, 'Invalid Native Object');
  assertThrows(function () { t.finish(1); }, 'wrong number of arguments: 1, was expecting 0');
  assertThrows(function () { cc.TransitionScene.create(1); }, 'wrong number of arguments');
  assertThrows(function () { cc.TransitionScene.create(1, {}); }, 'Invalid Native Object');
  assertThrows(function () { cc.TransitionScene.create(1, null); }, 'Error processing arguments');
  assertThrows(function () { cc.TransitionScene.create(1, 2); }, 'Error processing arguments');
  assertEq(t.initWithDuration('2.5', cc.Scene.create()), true, 'a string duration converts');

  var thrown = {};
  var e = assertThrows(function () { t.initWithDuration({valueOf: function () { throw thrown; }}, b); });
  assert(e === thrown, 'the exception of valueOf reaches the script, not the processing error');

  var made = new cc.TransitionScene();
  assertEq(protoOf(made), cc.TransitionScene.prototype);
  assertThrows(function () { new cc.TransitionScene(1); }, 'wrong number of arguments: 1, was expecting 0');
  var desc = Object.getOwnPropertyDescriptor(cc, 'TransitionScene');
  assert(desc.enumerable && !desc.writable, 'cc.TransitionScene is enumerable and read-only');

  stepDirector(1);
  gc();
  assertThrows(function () { t.finish(); }, 'Invalid Native Object');
  assertThrows(function () { made.hideOutShowIn(); }, 'Invalid Native Object');
});

test('the oriented base and the flips: overloads, defaults and the hidden initWithDuration', function () {
  var b = cc.Scene.create();
  assertThrows(function () { cc.TransitionSceneOriented.create(0.5, b); }, 'wrong number of arguments');
  assertThrows(function () { cc.TransitionSceneOriented.create(0.5, b, undefined); }, 'Error processing arguments');
  var o = cc.TransitionSceneOriented.create(0.5, b, 1);
  assertEq(protoOf(o), cc.TransitionSceneOriented.prototype);
  assertThrows(function () { o.initWithDuration(0.5, b); }, 'wrong number of arguments: 2, was expecting 3');

  ['FlipX', 'FlipY', 'FlipAngular', 'ZoomFlipX', 'ZoomFlipY', 'ZoomFlipAngular'].forEach(function (name) {
    var C = cc['Transition' + name];
    assertEq(protoOf(C.prototype), cc.TransitionSceneOriented.prototype, name);
    assertEq(Object.keys(C.prototype).length, 0, name + ' has no member functions of its own');
    assert(protoOf(C.create(0.5, b)) === C.prototype, name + ' with two arguments');
    assert(protoOf(C.create(0.5, b, 7)) === C.prototype, name + ' with an orientation of 7');
    assertThrows(function () { C.create(0.5, b, undefined); }, 'wrong number of arguments');
    assertThrows(function () { C.create(0.5, null); }, 'wrong number of arguments');
    assertThrows(function () { C.create(0.5, {}); }, 'Invalid Native Object');
    assertThrows(function () { C.create(0.5); }, 'wrong number of arguments');
    var f = C.create(0.5, b);
    assertThrows(function () { f.initWithDuration(0.5, b); }, 'wrong number of arguments: 2, was expecting 3');
    assertEq(f.initWithDuration(0.5, cc.Scene.create(), 0), true);
  });
});

test('the flips default to the orientation of their kind', function () {
  // A quarter of the way in, the outgoing scene's camera has turned one way
  // or the other: the two-argument create turns as the explicit default.
  function eyeOf(make) {
    var out = cc.Scene.create();
    director.replaceScene(out);
    stepDirector(1);
    out.retain();
    var b = cc.Scene.create();
    director.replaceScene(make(b));
    stepDirector(6);
    var eye = out.getCamera().getEye();
    out.release();
    stepDirector(20);
    assert(director.getRunningScene() === b, 'handed over');
    return [eye.x, eye.y, eye.z].join(',');
  }
  [['FlipX', 1, 0], ['FlipY', 0, 1], ['FlipAngular', 1, 0], ['ZoomFlipX', 1, 0], ['ZoomFlipY', 0, 1],
   ['ZoomFlipAngular', 1, 0]].forEach(function (c) {
    var C = cc['Transition' + c[0]];
    var byDefault = eyeOf(function (s) { return C.create(0.5, s); });
    assertEq(byDefault, eyeOf(function (s) { return C.create(0.5, s, c[1]); }), c[0] + ' defaults to ' + c[1]);
    assert(byDefault !== eyeOf(function (s) { return C.create(0.5, s, c[2]); }), c[0] + ': the other turns apart');
  });
});

test('move-ins and slide-ins: their hooks reach the object\'s own class', function () {
  var b = cc.Scene.create();
  var l = cc.TransitionMoveInL.create(0.5, b);
  assertEq(protoOf(l), cc.TransitionMoveInL.prototype);
  assert(cc.TransitionMoveInL.create('0.5', b) instanceof cc.TransitionMoveInL, 'a string duration');
  assertThrows(function () { cc.TransitionMoveInL.create(0.5, null); }, 'Error processing arguments');
  assertThrows(function () { cc.TransitionMoveInL.create(0.5, {}); }, 'Invalid Native Object');
  assertThrows(function () { cc.TransitionMoveInL.create(0.5, b, 1); }, 'wrong number of arguments');

  var r = cc.TransitionMoveInR.create(0.5, b);
  assertEq(r.action, cc.TransitionMoveInL.prototype.action, 'inherited from MoveInL');
  var moveTo = r.action();
  assertEq(protoOf(moveTo), cc.MoveTo.prototype);
  var eased = r.easeActionWithAction(moveTo);
  assertEq(protoOf(eased), cc.EaseOut.prototype);
  assert(eased !== moveTo, 'a new object for the eased action');
  assertEq(protoOf(r.action()), cc.MoveTo.prototype);
  assertThrows(function () { r.easeActionWithAction(null); }, 'Error processing arguments');
  assertThrows(function () { r.easeActionWithAction({}); }, 'Invalid Native Object');
  assertThrows(function () { r.initScenes(1); }, 'wrong number of arguments: 1, was expecting 0');

  ['SlideInR', 'SlideInB', 'SlideInT'].forEach(function (name) {
    var s = cc['Transition' + name].create(0.5, b);
    assertEq(Object.keys(cc['Transition' + name].prototype).join(','), 'action,initScenes,ctor', name);
    assertEq(protoOf(s.action()), cc.MoveBy.prototype, name);
    assertEq(protoOf(s.easeActionWithAction(s.action())), cc.EaseOut.prototype, name);
  });
  var g = cc.TransitionShrinkGrow.create(0.5, b);
  assertEq(protoOf(g.easeActionWithAction(cc.ScaleTo.create(1, 2))), cc.EaseOut.prototype);

  var rz = new cc.TransitionRotoZoom();
  assertEq(protoOf(rz), cc.TransitionRotoZoom.prototype);
  assertEq(cc.TransitionRotoZoom.prototype.hasOwnProperty('ctor'), false);
});

test('the ease interface: no objects of its own, reached across from the transitions that have it', function () {
  var e = assertThrows(function () { new cc.TransitionEaseScene(); }, 'cannot be constructed');
  assertEq(e.message.indexOf('wrong number'), -1);
  var ease = cc.TransitionEaseScene.prototype.easeActionWithAction;
  var b = cc.Scene.create();
  assertEq(protoOf(ease.call(cc.TransitionShrinkGrow.create(0.5, b), cc.ScaleTo.create(1, 2))),
           cc.EaseOut.prototype, 'the shrink-grow eases out');
  assertEq(protoOf(ease.call(cc.TransitionSplitCols.create(0.5, b), cc.ScaleTo.create(1, 2))),
           cc.EaseInOut.prototype, 'the split eases in and out');
  var same = cc.ScaleTo.create(1, 2);
  assert(ease.call(cc.TransitionFadeUp.create(0.5, b), same) === same, 'a tile fade gives the action back');
  assertThrows(function () { ease.call(cc.TransitionFlipX.create(0.5, b), same); }, 'Invalid Native Object');
  assertThrows(function () { ease.call(cc.TransitionScene.create(0.5, b), same); }, 'Invalid Native Object');
  assertThrows(function () { ease.call({}, same); }, 'Invalid Native Object');
});

test('the fade takes the overload form; the cross-fade draws nothing of its own', function () {
  var b = cc.Scene.create();
  assertEq(protoOf(cc.TransitionFade.create(0.5, b)), cc.TransitionFade.prototype);
  assertEq(protoOf(cc.TransitionFade.create(0.5, b, {r: 255, g: 255, b: 255})), cc.TransitionFade.prototype);
  assertThrows(function () { cc.TransitionFade.create(0.5, null); }, 'wrong number of arguments');
  assertThrows(function () { cc.TransitionFade.create(0.5, b, 3); }, 'wrong number of arguments');
  assertThrows(function () { cc.TransitionFade.create(0.5); }, 'wrong number of arguments');
  assertThrows(function () { cc.TransitionFade.create(0.5, b, {r: 1, g: 1, b: 1}, 4); }, 'wrong number of arguments');
  assertThrows(function () { cc.TransitionFade.create(0.5, {}); }, 'Invalid Native Object');
  assertThrows(function () { cc.TransitionCrossFade.create(0.5, null); }, 'Error processing arguments');
  assertThrows(function () { cc.TransitionCrossFade.create(0.5, {}); }, 'Invalid Native Object');
  assertEq(new cc.TransitionFade().initWithDuration(0.5, b), true);
  assertEq(new cc.TransitionFade().initWithDuration(0.5, b, {r: 0, g: 9, b: 0}), true);
  var x = cc.TransitionCrossFade.create(0.5, b);
  assertThrows(function () { x.draw(1); }, 'wrong number of arguments: 1, was expecting 0');
});

test('tiles and splits: their grid actions and eases', function () {
  var b = cc.Scene.create();
  var cols = cc.TransitionSplitCols.create(2, b);
  var split = cols.action();
  assertEq(protoOf(split), cc.SplitCols.prototype);
  assertEq(split.getDuration(), 1);
  assertEq(protoOf(cc.TransitionSplitRows.create(2, b).action()), cc.SplitRows.prototype);
  assertEq(protoOf(cols.easeActionWithAction(split)), cc.EaseInOut.prototype);
  assertEq(protoOf(cc.TransitionSplitRows.create(2, b).easeActionWithAction(split)), cc.EaseInOut.prototype);
  var off = cc.TransitionTurnOffTiles.create(0.5, b);
  assert(off.easeActionWithAction(split) === split, 'turn-off tiles gives the action back');
  [['FadeTR', cc.FadeOutTRTiles], ['FadeBL', cc.FadeOutBLTiles], ['FadeUp', cc.FadeOutUpTiles],
   ['FadeDown', cc.FadeOutDownTiles]].forEach(function (c) {
    var t = cc['Transition' + c[0]].create(0.5, b);
    assertEq(protoOf(t.actionWithSize({width: 4, height: 3})), c[1].prototype, c[0]);
    assert(t.easeActionWithAction(split) === split, c[0] + ' gives the action back');
    assertThrows(function () { t.actionWithSize(3); }, 'Error processing arguments');
  });
});

test('the page turn: exact counts, and backwards an ActionInterval', function () {
  var b = cc.Scene.create();
  assertThrows(function () { cc.TransitionPageTurn.create(0.5, b); }, 'wrong number of arguments');
  assertThrows(function () { cc.TransitionPageTurn.create(0.5, null, true); }, 'Error processing arguments');
  var forwards = cc.TransitionPageTurn.create(0.5, b, false);
  var backwards = cc.TransitionPageTurn.create(0.5, b, true);
  assertEq(protoOf(forwards.actionWithSize({width: 16, height: 12})), cc.PageTurn3D.prototype);
  assertEq(protoOf(backwards.actionWithSize({width: 16, height: 12})), cc.ActionInterval.prototype);
  assertThrows(function () { backwards.initWithDuration(0.5, b); }, 'wrong number of arguments: 2, was expecting 3');
  assertEq(new cc.TransitionPageTurn().initWithDuration(0.5, b, 1), true);
});

test('the progress transitions: no members, dummy constructors for the kinds', function () {
  var b = cc.Scene.create();
  assertThrows(function () { new cc.TransitionProgress(1); }, 'wrong number of arguments: 1, was expecting 0');
  assert(cc.TransitionProgress.create(0.5, b) instanceof cc.TransitionProgress);
  ['RadialCCW', 'RadialCW', 'Horizontal', 'Vertical', 'InOut', 'OutIn'].forEach(function (name) {
    var C = cc['TransitionProgress' + name];
    assertEq(protoOf(C.prototype), cc.TransitionProgress.prototype, name);
    assertEq(Object.keys(C.prototype).length, 0, name);
    var made = new C(1, 2, 3);
    assertEq(protoOf(made), C.prototype, name + ' from new with any arguments');
    assertEq(made.initWithDuration(0.5, b), true, name + ': the inherited initWithDuration');
    assertEq(protoOf(C.create(0.5, b)), C.prototype, name);
  });
  assertEq(Object.keys(cc.TransitionProgress.prototype).length, 0);
});
