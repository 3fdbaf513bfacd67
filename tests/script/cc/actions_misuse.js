// Misuse from script raises a script error and leaves the engine running:
// actions made with new and never initialised, objects of the wrong kind
// where an action or a node belongs, operations a class does not have.

function errorOf(fn) {
  try { fn(); } catch (e) { return String(e && e.message !== undefined ? e.message : e); }
  return null;
}

function freshNode() {
  var node = cc.Node.create();
  runningScene().addChild(node);
  return node;
}

test('running an empty sequence raises and leaves nothing behind to tick', function () {
  var node = freshNode();
  var message = errorOf(function () { node.runAction(new cc.Sequence()); });
  assert(message !== null, 'raised');
  assert(message.indexOf('inner action') >= 0, message);
  assertEq(node.getNumberOfRunningActions(), 0);
  node.runAction(cc.MoveBy.create(1, {x: 32, y: 0}));
  stepDirector(33);
  assertEq(node.getPositionX(), 32, 'the node still runs actions');
});

test('actions without their inner parts refuse every use', function () {
  var node = cc.Node.create();
  var uses = [
    ['start a new sequence', function () { new cc.Sequence().startWithTarget(node); }],
    ['update a new sequence', function () { new cc.Sequence().update(0.5); }],
    ['reverse a new sequence', function () { new cc.Sequence().reverse(); }],
    ['clone a new sequence', function () { new cc.Sequence().clone(); }],
    ['start a new spawn', function () { new cc.Spawn().startWithTarget(node); }],
    ['stop a new spawn', function () { new cc.Spawn().stop(); }],
    ['start a new repeat', function () { new cc.Repeat().startWithTarget(node); }],
    ['update a new repeat', function () { new cc.Repeat().update(0.5); }],
    ['step a new repeat-forever', function () { new cc.RepeatForever().step(0.1); }],
    ['step a new speed', function () { new cc.Speed().step(0.1); }],
    ['ask a new speed whether it is done', function () { new cc.Speed().isDone(); }],
    ['update a new ease', function () { new cc.EaseIn().update(0.5); }],
    ['reverse a new ease', function () { new cc.EaseSineIn().reverse(); }],
    ['start a new elastic ease', function () { new cc.EaseElasticIn().startWithTarget(node); }],
    ['update a new animate', function () { var a = new cc.Animate(); a.startWithTarget(node); a.update(0.5); }],
    ['clone a new ease', function () { new cc.EaseIn().clone(); }],
    ['clone a new elastic ease', function () { new cc.EaseElasticOut().clone(); }],
    ['clone a new repeat', function () { new cc.Repeat().clone(); }],
    ['update a new targeted action', function () { new cc.TargetedAction().update(0.5); }],
    ['start a new spline', function () { new cc.CardinalSplineTo().startWithTarget(node); }],
    ['reverse a plain interval action', function () { cc.ActionInterval.create(1).reverse(); }],
    ['the amplitude of a plain interval action', function () { cc.ActionInterval.create(1).getAmplitudeRate(); }],
    ['reverse the elastic base', function () { cc.EaseElastic.create(cc.DelayTime.create(1)).reverse(); }],
    ['reverse a fade-to', function () { cc.FadeTo.create(1, 5).reverse(); }],
  ];
  uses.forEach(function (use) { assert(errorOf(use[1]) !== null, use[0] + ' raises'); });
  // Operations that only act on a target do nothing before a start.
  [cc.Show.create(), cc.Hide.create(), cc.ToggleVisibility.create(), cc.Place.create({x: 1, y: 1}),
   cc.MoveBy.create(1, {x: 1, y: 1}), cc.OrbitCamera.create(1, 1, 0, 0, 90, 0, 0)].forEach(function (a) {
    a.update(1);
  });
  new cc.CardinalSplineTo().updatePosition({x: 1, y: 2});
  cc.Blink.create(1, 2).stop();
});

test('objects of the wrong kind are refused where actions and nodes belong', function () {
  var node = cc.Node.create();
  var move = cc.MoveBy.create(1, {x: 1, y: 0});
  var manager = new cc.ActionManager();
  var rows = [
    ['an action as a node', function () { move.startWithTarget(cc.DelayTime.create(1)); }],
    ['a node as an action', function () { node.runAction(cc.Node.create()); }],
    ['a node as the first of two actions', function () { new cc.Sequence().initWithTwoActions(node, move); }],
    ['a node in a sequence', function () { cc.Sequence.create(move, node); }],
    ['a number in a spawn', function () { cc.Spawn.create(move, 5); }],
    ['a node in a sequence array', function () { cc.Sequence.create([move, node]); }],
    ['a speed inside an ease', function () { cc.EaseIn.create(cc.Speed.create(move, 1), 2); }],
    ['an action as the manager\'s target node', function () { manager.addAction(move, cc.DelayTime.create(1), false); }],
    ['a node as the repeated action', function () { cc.Repeat.create(node, 2); }],
    ['a sequence method on a node', function () { cc.Sequence.prototype.update.call(node, 0.5); }],
  ];
  rows.forEach(function (row) { assertEq(errorOf(row[1]), 'Invalid Native Object', row[0]); });
  assertEq(node.getNumberOfRunningActions(), 0);
  assertEq(manager.numberOfRunningActionsInTarget(node), 0);
});

test('an action on a node that cannot show it runs without effect', function () {
  var node = freshNode();
  node.runAction(cc.Sequence.create(cc.FlipX.create(true), cc.FadeTo.create(0.25, 10),
                                    cc.TintBy.create(0.25, 1, 2, 3)));
  stepDirector(20);
  assertEq(node.getNumberOfRunningActions(), 0, 'done on time');
});
