// What the action classes do with the values scripts give them: overloads
// picked by the count, narrowed counts, defaults, float read-backs, and the
// script classes that reverse() and clone() hand back.

function startedOn(action, setup) {
  var node = cc.Node.create();
  if (setup) setup(node);
  action.startWithTarget(node);
  action.update(1);
  return node;
}

test('two numbers give both axes, three give X and Y', function () {
  // [action, read the node, expected]
  var rows = [
    [cc.RotateBy.create(1, 30), function (n) { return [n.getRotationX(), n.getRotationY()]; }, [30, 30]],
    [cc.RotateBy.create(1, 10, 20), function (n) { return [n.getRotationX(), n.getRotationY()]; }, [10, 20]],
    [cc.RotateTo.create(1, 45), function (n) { return [n.getRotationX(), n.getRotationY()]; }, [45, 45]],
    [cc.ScaleTo.create(1, 3), function (n) { return [n.getScaleX(), n.getScaleY()]; }, [3, 3]],
    [cc.ScaleTo.create(1, 2, 4), function (n) { return [n.getScaleX(), n.getScaleY()]; }, [2, 4]],
    [cc.ScaleBy.create(1, 2, 0.5), function (n) { return [n.getScaleX(), n.getScaleY()]; }, [2, 0.5]],
    [cc.SkewTo.create(1, 10, 20), function (n) { return [n.getSkewX(), n.getSkewY()]; }, [10, 20]],
    [cc.MoveTo.create(1, {x: 5, y: 6}), function (n) { return [n.getPositionX(), n.getPositionY()]; }, [5, 6]],
    [cc.JumpTo.create(1, {x: 7, y: 0}, 30, 2), function (n) { return [n.getPositionX(), n.getPositionY()]; }, [7, 0]],
    [cc.Place.create({x: 9, y: 8}), function (n) { return [n.getPositionX(), n.getPositionY()]; }, [9, 8]],
    [cc.Hide.create(), function (n) { return [n.isVisible()]; }, [false]],
  ];
  rows.forEach(function (row, i) {
    assertEq(row[1](startedOn(row[0])).join(), row[2].join(), 'row ' + i);
  });
  var scale = new cc.ScaleTo();
  assertEq(scale.initWithDuration(1, 2, 3), true);
  assertEq(startedOn(scale).getScaleY(), 3);
  assertEq(scale.initWithDuration(2, 5), true);
  assertEq(scale.getDuration(), 2);
  assertEq(startedOn(scale).getScaleX(), 5);
});

test('counts and numbers are narrowed as the tables say', function () {
  var inner = cc.DelayTime.create(1.5);
  // cc.Repeat: the count is truncated and clamped at 0.
  assertEq(cc.Repeat.create(inner, 2.7).getDuration(), 3);
  assertEq(cc.Repeat.create(inner, -1).getDuration(), 1.1920928955078125e-7, '-1 repeats 0 times');
  assertEq(cc.Speed.create(inner, '2').getSpeed(), 2);
  var place = new cc.Place();
  var node = cc.Node.create();
  place.initWithPosition({x: 3, y: 4});
  place.startWithTarget(node);
  place.step(0);
  assertEq(node.getPositionX(), 3, 'step of an instant action updates with 1');
  var a = cc.Action.create();
  assertEq(a.getTag(), -1);
  assertEq(a.getTarget(), null);
  assertEq(a.getOriginalTarget(), null);
  assertEq(cc.ActionInterval.create(0).getDuration(), 1.1920928955078125e-7, 'a zero duration becomes epsilon');
});

test('follow boundaries, ease rates and periods read back as the natives keep them', function () {
  var node = cc.Node.create();
  assertEq(cc.Follow.create(node).isBoundarySet(), false, 'one argument: the zero rectangle');
  assertEq(cc.Follow.create(node, {x: 0, y: 0, width: 100, height: 100}).isBoundarySet(), true);
  var f = new cc.Follow();
  assertEq(f.initWithTarget(node), true);
  assertEq(f.isBoundarySet(), false);
  f.setBoudarySet(true);
  assertEq(f.isBoundarySet(), true);

  var inner = cc.MoveBy.create(3, {x: 1, y: 0});
  var ease = cc.EaseIn.create(inner, 2);
  assertEq(ease.getRate(), 2);
  assertEq(ease.getDuration(), 3);
  assert(ease.getInnerAction() === inner, 'the very inner object');
  ease.setRate(0.1);
  assertEq(ease.getRate(), 0.10000000149011612);
  var blank = new cc.EaseIn(inner, 2);
  assertEq(blank.getInnerAction(), null, 'new ignores its arguments');
  assertEq(blank.getRate(), 0);
  assertEq(blank.initWithAction(inner, 2), true);
  assert(blank.getInnerAction() === inner);
  assertEq(blank.getRate(), 2);

  assertEq(cc.EaseElasticIn.create(inner).getPeriod(), 0.30000001192092896);
  assertEq(cc.EaseElasticOut.create(inner, 0.5).getPeriod(), 0.5);
  var elastic = new cc.EaseElasticInOut();
  assertEq(elastic.initWithAction(inner), true);
  assertEq(elastic.getPeriod(), 0.30000001192092896, 'initWithAction passes the default');
  var bounce = new cc.EaseBounce();
  [[0, 0], [0.25, 0.47265625], [0.5, 0.765625], [1, 1]].forEach(function (row) {
    assertEq(bounce.bounceTime(row[0]), row[1], 'bounceTime ' + row[0]);
  });
});

test('reverse and clone come back with the class the natives make', function () {
  var inner = function () { return cc.MoveBy.create(1, {x: 10, y: 0}); };
  var points = [{x: 0, y: 0}, {x: 10, y: 0}, {x: 10, y: 10}];
  // [action, class of its reverse]
  var rows = [
    [inner(), cc.MoveBy], [cc.MoveTo.create(1, {x: 1, y: 1}), cc.MoveBy],
    [cc.RotateBy.create(1, 10), cc.RotateBy], [cc.SkewBy.create(1, 1, 2), cc.SkewBy],
    [cc.JumpBy.create(1, {x: 1, y: 0}, 5, 2), cc.JumpBy], [cc.ScaleBy.create(1, 2), cc.ScaleBy],
    [cc.BezierBy.create(1, points), cc.BezierBy],
    [cc.Blink.create(1, 3), cc.Blink], [cc.FadeIn.create(0.5), cc.FadeOut], [cc.FadeOut.create(0.5), cc.FadeIn],
    [cc.TintBy.create(1, 1, 2, 3), cc.TintBy], [cc.DelayTime.create(1), cc.DelayTime],
    [cc.Show.create(), cc.Hide], [cc.Hide.create(), cc.Show], [cc.FlipX.create(true), cc.FlipX],
    [cc.FlipY.create(true), cc.FlipY], [cc.ToggleVisibility.create(), cc.ToggleVisibility],
    [cc.Sequence.create(inner(), inner()), cc.Sequence], [cc.Spawn.create(inner(), inner()), cc.Spawn],
    [cc.Repeat.create(inner(), 2), cc.Repeat], [cc.RepeatForever.create(inner()), cc.RepeatForever],
    [cc.Speed.create(inner(), 2), cc.Speed],
    [cc.EaseIn.create(inner(), 2), cc.EaseIn], [cc.EaseInOut.create(inner(), 2), cc.EaseInOut],
    [cc.EaseExponentialIn.create(inner()), cc.EaseExponentialOut],
    [cc.EaseExponentialOut.create(inner()), cc.EaseExponentialIn],
    [cc.EaseSineIn.create(inner()), cc.EaseSineOut], [cc.EaseSineInOut.create(inner()), cc.EaseSineInOut],
    [cc.EaseElasticIn.create(inner()), cc.EaseElasticOut], [cc.EaseElasticInOut.create(inner()), cc.EaseElasticInOut],
    [cc.EaseBounceIn.create(inner()), cc.EaseBounceOut], [cc.EaseBounce.create(inner()), cc.EaseBounce],
    [cc.EaseBackIn.create(inner()), cc.EaseBackOut], [cc.EaseBackInOut.create(inner()), cc.EaseBackInOut],
    [cc.ActionTween.create(1, 'k', 0, 1), cc.ActionTween],
    [cc.CardinalSplineTo.create(1, points, 0), cc.CardinalSplineTo],
    [cc.CatmullRomTo.create(1, points), cc.CardinalSplineTo],
    [cc.CatmullRomBy.create(1, points), cc.CardinalSplineBy],
    // A camera action plays backwards through a class scripts have no name
    // for: the declared interval class stands in.
    [cc.OrbitCamera.create(1, 1, 0, 0, 90, 0, 0), cc.ActionInterval],
  ];
  rows.forEach(function (row, i) {
    var action = row[0];
    var reversed = action.reverse();
    assertEq(Object.getPrototypeOf(reversed), row[1].prototype, 'reverse of row ' + i);
    assert(reversed !== action.reverse(), 'row ' + i + ': every reverse is a new object');
    var copy = action.clone();
    assertEq(Object.getPrototypeOf(copy), Object.getPrototypeOf(action), 'clone of row ' + i);
    assert(copy !== action);
    // (A zero duration may come back as the interval's epsilon.)
    if (action instanceof cc.FiniteTimeAction) {
      assert(Math.abs(copy.getDuration() - action.getDuration()) < 1e-6, 'row ' + i + ' copies its duration');
    }
  });
  var ease = cc.EaseIn.create(inner(), 2);
  assertEq(ease.reverse().getRate(), 0.5, 'a rate ease reverses with 1 / rate');
  assertEq(cc.EaseInOut.create(inner(), 2).reverse().getRate(), 2, 'the in-out ease keeps its rate');
  var scale = cc.ScaleBy.create(1, 2, 4);
  var node = startedOn(scale.reverse());
  assertEq(node.getScaleX(), 0.5);
  assertEq(node.getScaleY(), 0.25);
  assertEq(startedOn(scale).getScaleY(), 4, 'the reversed action keeps its own factors');
});

test('the action manager counts, pauses and looks up by tag', function () {
  var manager = new cc.ActionManager();
  var node = cc.Node.create();
  var other = cc.Node.create();
  assertEq(manager.numberOfRunningActionsInTarget(node), 0);
  var a = cc.MoveBy.create(1, {x: 1, y: 0});
  a.setTag(7);
  manager.addAction(a, node, false);
  assertEq(manager.numberOfRunningActionsInTarget(node), 1);
  manager.pauseTarget(node);
  assertEq(manager.numberOfRunningActionsInTarget(node), 1, 'paused actions still count');
  assert(manager.getActionByTag(7, node) === a, 'the action\'s own script object');
  assertEq(manager.getActionByTag(8, node), null);
  assertEq(manager.getActionByTag(7, other), null);
  var b = cc.DelayTime.create(1);
  manager.addAction(b, other, true);
  assertEq(manager.getActionByTag(-1, other), null, '-1 looks up the tag 0');
  b.setTag(0);
  assert(manager.getActionByTag(-1, other) === b);
  manager.removeActionByTag(7, node);
  assertEq(manager.numberOfRunningActionsInTarget(node), 0);
  manager.removeAllActions();
  assertEq(manager.numberOfRunningActionsInTarget(other), 0);
});

test('an action lives past the frame only while something holds it', function () {
  var kept = cc.MoveBy.create(1, {x: 1, y: 0});
  var dropped = cc.MoveBy.create(1, {x: 1, y: 0});
  kept.retain();
  stepDirector(1);
  assertEq(kept.getDuration(), 1, 'retained by the script');
  assertThrows(function () { dropped.getDuration(); }, 'Invalid Native Object');
  kept.release();
  assertThrows(function () { kept.getDuration(); }, 'Invalid Native Object', 'its last reference went');
  assertThrows(function () { cc.DelayTime.create(1).release(); }, 'release without retain');
  assertThrows(function () { cc.Action.prototype.retain.call({}); }, 'Invalid Native Object.');
});

test('the classes are fixed properties of cc and enumerate their rows in table order', function () {
  var before = cc.Action;
  cc.Action = 1;
  assert(cc.Action === before, 'read-only');
  assert(Object.keys(cc).indexOf('Action') >= 0, 'enumerable');
  assertEq(Object.keys(cc.EaseElasticInOut.prototype).join(), 'reverse,update,ctor');
  assertEq(Object.keys(cc.EaseElasticIn.prototype).join(), 'update,reverse,ctor');
  assertEq(Object.keys(cc.EaseSineInOut.prototype).join(), 'reverse,update,ctor');
  assertEq(cc.FiniteTimeAction.create, undefined);
  assertEq(cc.Sequence.create.length, 0);
  assertEq(cc.BezierTo.create.length, 2);
  assertEq(cc.RotateTo.create.length, 2);
  assert(Object.getPrototypeOf(cc.MoveTo.prototype) === cc.MoveBy.prototype);
  assert(Object.getPrototypeOf(cc.EaseIn.prototype) === cc.EaseRateAction.prototype);
  assert(Object.getPrototypeOf(cc.OrbitCamera.prototype) === cc.ActionCamera.prototype);
  assert(Object.getPrototypeOf(cc.ActionInstant.prototype) === cc.FiniteTimeAction.prototype);
  assertEq(Object.getPrototypeOf(cc.ActionManager.prototype), Object.prototype);
});

test('pausing every running target hands back the set of exactly those, for this frame', function () {
  // A manager lives past the frame only while something native holds it.
  var manager = cc.Director.getInstance().getActionManager();
  var empty = manager.pauseAllRunningActions();
  assert(empty instanceof cc.Set, 'a set, never null');
  assertEq(empty.count(), 0);
  var running = cc.Node.create();
  var paused = cc.Node.create();
  manager.addAction(cc.MoveBy.create(1, {x: 8, y: 0}), running, false);
  manager.addAction(cc.MoveBy.create(1, {x: 8, y: 0}), paused, true);
  var set = manager.pauseAllRunningActions();
  assertEq(set.count(), 1);
  assert(set.containsObject(running) && !set.containsObject(paused));
  manager.resumeTargets(set);
  var again = manager.pauseAllRunningActions();
  assertEq(again.count(), 1, 'the resumed target runs again; the paused one stays paused');
  assert(again.containsObject(running));
  running.retain();
  stepDirector(1);
  assertThrows(function () { manager.resumeTargets(again); }, 'Invalid Native Object');
  assertEq(manager.numberOfRunningActionsInTarget(running), 1, 'still there, still paused');
  // The manager retains its targets and they retain it: let them go.
  manager.removeAllActions();
  running.release();
});

test('a frame animation action hands back its animation object', function () {
  var anim = cc.Animation.create();
  var animate = cc.Animate.create(anim);
  assert(animate.getAnimation() === anim, 'the same script object');
  var back = animate.reverse();
  assert(back instanceof cc.Animate);
  assert(back.getAnimation() instanceof cc.Animation);
  assert(back.getAnimation() !== anim, 'the reverse plays a new animation');
  var fresh = new cc.Animate();
  assertEq(fresh.getAnimation(), null);
  assertEq(fresh.initWithAnimation(anim), true);
  assert(fresh.getAnimation() === anim);
  var other = cc.Animation.create();
  fresh.setAnimation(other);
  assert(fresh.getAnimation() === other);
  assertThrows(function () { fresh.setAnimation(null); }, 'Error processing arguments');
  assertThrows(function () { fresh.setAnimation(cc.Node.create()); }, 'Invalid Native Object');
});
