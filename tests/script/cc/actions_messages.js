// The messages of the action classes' script functions: the native check of
// `this` first, then the count (counted for methods and own constructors,
// plain for statics and overloads), then the conversions.

function errorOf(fn) {
  try { fn(); } catch (e) { return String(e && e.message !== undefined ? e.message : e); }
  return null;
}

var PLAIN = 'wrong number of arguments';
var PROCESSING = 'Error processing arguments';
var INVALID = 'Invalid Native Object';
function counted(given, expected) {
  return 'wrong number of arguments: ' + given + ', was expecting ' + expected;
}

test('the message table of the base, composite, transform and instant actions', function () {
  var node = cc.Node.create();
  var move = cc.MoveBy.create(1, {x: 1, y: 0});
  var rows = [
    ['getTag on a plain object', function () { cc.Action.prototype.getTag.call({}); }, INVALID],
    ['setTag without its argument', function () { move.setTag(); }, counted(0, 1)],
    ['this is checked before the count', function () { cc.Action.prototype.setTag.call({}); }, INVALID],
    ['setTag with a text', function () { move.setTag('x'); }, PROCESSING],
    ['setTarget with null', function () { move.setTarget(null); }, PROCESSING],
    ['new cc.Action with an argument', function () { new cc.Action(1); }, counted(1, 0)],
    ['new cc.RepeatForever with an argument', function () { new cc.RepeatForever(move); }, counted(1, 0)],
    ['cc.Speed.create with one argument', function () { cc.Speed.create(move); }, PLAIN],
    ['cc.Follow.create with no argument', function () { cc.Follow.create(); }, PLAIN],
    ['cc.Follow.create with three arguments', function () { cc.Follow.create(node, {x: 0, y: 0, width: 1, height: 1}, 3); }, PLAIN],
    ['cc.Follow.create with a number as rectangle', function () { cc.Follow.create(node, 5); }, PROCESSING],
    ['Follow.initWithTarget with none', function () { new cc.Follow().initWithTarget(); }, counted(0, 1)],
    ['cc.Repeat.create with a NaN count', function () { cc.Repeat.create(move, NaN); }, PROCESSING],
    ['initWithTwoActions with null second', function () { new cc.Sequence().initWithTwoActions(move, null); }, PROCESSING],
    ['initWithTwoActions with a plain first', function () { new cc.Spawn().initWithTwoActions({}, move); }, INVALID],
    ['cc.RotateBy.create with one number', function () { cc.RotateBy.create(1); }, PLAIN],
    ['cc.RotateBy.create with four numbers', function () { cc.RotateBy.create(1, 2, 3, 4); }, PLAIN],
    ['RotateTo.initWithDuration with one number', function () { new cc.RotateTo().initWithDuration(1); }, PLAIN],
    ['ScaleTo.initWithDuration on a plain object', function () { cc.ScaleTo.prototype.initWithDuration.call({}, 1, 2); }, INVALID],
    ['cc.MoveBy.create with a number as delta', function () { cc.MoveBy.create(1, 5); }, PROCESSING],
    ['cc.JumpBy.create with an undefined count', function () { cc.JumpBy.create(1, {x: 0, y: 0}, 10, undefined); }, PROCESSING],
    ['cc.JumpTo.create with an undefined count', function () { cc.JumpTo.create(1, {x: 0, y: 0}, 10, undefined); }, PROCESSING],
    ['new cc.SkewTo with an argument', function () { new cc.SkewTo(1); }, counted(1, 0)],
    ['BezierBy.initWithDuration with one argument', function () { new cc.BezierBy().initWithDuration(1); }, counted(1, 2)],
    ['cc.Show.create with an argument', function () { cc.Show.create(1); }, PLAIN],
    ['new cc.Place with an argument', function () { new cc.Place({x: 0, y: 0}); }, counted(1, 0)],
    ['cc.FlipX.create with none', function () { cc.FlipX.create(); }, PLAIN],
    ['FlipX.initWithFlipX with none', function () { new cc.FlipX().initWithFlipX(); }, counted(0, 1)],
    ['cc.Place.create with a number', function () { cc.Place.create(5); }, PROCESSING],
    ['CallFunc.initWithTarget with null', function () { new cc.CallFunc().initWithTarget(null); }, PROCESSING],
    ['CallFunc.initWithTarget with a plain object', function () { new cc.CallFunc().initWithTarget({}); }, INVALID],
    ['CallFunc.execute with an argument', function () { new cc.CallFunc().execute(1); }, counted(1, 0)],
  ];
  rows.forEach(function (row) { assertEq(errorOf(row[1]), row[2], row[0]); });
  // Classes of the dummy kind take and ignore arguments.
  [cc.ActionInterval, cc.Sequence, cc.Repeat, cc.Spawn, cc.SkewBy, cc.MoveBy, cc.EaseIn].forEach(function (C) {
    assert(new C(1, 2) instanceof C);
  });
});

test('the message table of the appearance, ease, manager, tween and spline actions', function () {
  var node = cc.Node.create();
  var inner = cc.MoveBy.create(1, {x: 1, y: 0});
  var manager = new cc.ActionManager();
  var orbit = cc.OrbitCamera.create(1, 1, 0, 0, 90, 0, 0);
  var rows = [
    ['cc.Blink.create with a text count', function () { cc.Blink.create(1, 'many'); }, PROCESSING],
    ['cc.FadeTo.create with a NaN opacity', function () { cc.FadeTo.create(1, NaN); }, PROCESSING],
    ['cc.OrbitCamera.create with six numbers', function () { cc.OrbitCamera.create(1, 2, 3, 4, 5, 6); }, PLAIN],
    ['OrbitCamera.initWithDuration with six', function () { orbit.initWithDuration(1, 2, 3, 4, 5, 6); }, counted(6, 7)],
    ['sphericalRadius with none', function () { orbit.sphericalRadius(); }, counted(0, 3)],
    ['sphericalRadius on a plain object', function () { cc.OrbitCamera.prototype.sphericalRadius.call({}); }, INVALID],
    ['cc.TargetedAction.create with a plain target', function () { cc.TargetedAction.create({}, inner); }, INVALID],
    ['cc.TargetedAction.create with a null target', function () { cc.TargetedAction.create(null, inner); }, PROCESSING],
    ['setForcedTarget with null', function () { new cc.TargetedAction().setForcedTarget(null); }, PROCESSING],
    ['new cc.Animate with an argument', function () { new cc.Animate(1); }, counted(1, 0)],
    ['cc.EaseIn.create without its rate', function () { cc.EaseIn.create(inner); }, PLAIN],
    ['cc.EaseSineIn.create with a rate', function () { cc.EaseSineIn.create(inner, 2); }, PLAIN],
    ['cc.EaseOut.create with a number', function () { cc.EaseOut.create(5, 2); }, PROCESSING],
    ['cc.EaseOut.create with a plain object', function () { cc.EaseOut.create({}, 2); }, INVALID],
    ['getRate with an argument', function () { cc.EaseIn.create(inner, 2).getRate(1); }, counted(1, 0)],
    ['the sine ease reaches the one-argument initWithAction', function () { new cc.EaseSineIn().initWithAction(inner, 2); }, counted(2, 1)],
    ['the in-out rate ease reaches the two-argument one', function () { new cc.EaseInOut().initWithAction(inner); }, counted(1, 2)],
    ['cc.EaseElastic.create with none', function () { cc.EaseElastic.create(); }, PLAIN],
    ['cc.EaseElastic.create with three', function () { cc.EaseElastic.create(inner, 1, 2); }, PLAIN],
    ['cc.EaseElastic.create with a number alone', function () { cc.EaseElastic.create(5); }, PLAIN],
    ['cc.EaseElasticOut.create with a plain object', function () { cc.EaseElasticOut.create({}, 1); }, INVALID],
    ['elastic initWithAction with none', function () { new cc.EaseElasticIn().initWithAction(); }, counted(0, 1)],
    ['elastic initWithAction with three', function () { new cc.EaseElasticIn().initWithAction(inner, 1, 2); }, counted(3, 1)],
    ['elastic initWithAction with two numbers', function () { new cc.EaseElasticIn().initWithAction(5, 5); }, PROCESSING],
    ['cc.EaseBounceOut.create with a number', function () { cc.EaseBounceOut.create(5); }, PROCESSING],
    ['cc.EaseBounceOut.create with two', function () { cc.EaseBounceOut.create(inner, inner); }, PLAIN],
    ['new cc.ActionManager with an argument', function () { new cc.ActionManager(1); }, counted(1, 0)],
    ['addAction with two arguments', function () { manager.addAction(inner, node); }, counted(2, 3)],
    ['getActionByTag with a NaN tag', function () { manager.getActionByTag(NaN, node); }, PROCESSING],
    ['getActionByTag with a plain target', function () { manager.getActionByTag(3, {}); }, INVALID],
    ['getActionByTag with a number target', function () { manager.getActionByTag(3, 5); }, PROCESSING],
    ['resumeTargets with a script array', function () { manager.resumeTargets([]); }, INVALID],
    ['cc.ActionTween.create with a null key', function () { cc.ActionTween.create(1, null, 0, 1); }, PROCESSING],
    ['cc.ActionTween.create with three', function () { cc.ActionTween.create(1, 'k', 0); }, PLAIN],
    ['tween initWithDuration with five', function () { new cc.ActionTween().initWithDuration(1, 'k', 0, 1, 2); }, counted(5, 4)],
    ['new cc.CardinalSplineBy with an argument', function () { new cc.CardinalSplineBy(1); }, counted(1, 0)],
    ['CatmullRomTo.initWithDuration with three', function () { new cc.CatmullRomTo().initWithDuration(1, [], 0); }, counted(3, 2)],
    ['CardinalSplineTo.initWithDuration with a number as points', function () { new cc.CardinalSplineTo().initWithDuration(1, 5, 0); }, PROCESSING],
  ];
  rows.forEach(function (row) { assertEq(errorOf(row[1]), row[2], row[0]); });
  assertEq(orbit.sphericalRadius(1, 2, 3), undefined);
  assertEq(cc.ActionCamera.create, undefined, 'the camera base has no create');
  assertEq(typeof cc.OrbitCamera.create, 'function');
});

test('an object argument without a native stops the conversions at once', function () {
  var seen = 0;
  var spy = {valueOf: function () { seen++; return 1; }};
  assertEq(errorOf(function () { cc.Speed.create({}, spy); }), INVALID);
  assertEq(seen, 0, 'the speed after the bad action is not converted');
  assertEq(errorOf(function () { cc.TargetedAction.create(null, {}); }), INVALID,
           'a non-object only marks the first argument failed; the second is still examined');
});
