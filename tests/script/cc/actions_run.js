// Actions run on a node of the running scene, the director stepped at a
// fixed 1/32 s: the first step after a start counts no time, so an action of
// duration d ends on step d * 32 + 1 and is then gone from the node.

function near(actual, expected, what) {
  assert(Math.abs(actual - expected) < 1e-4, what + ': expected ' + expected + ', got ' + actual);
}

function freshNode() {
  var node = cc.Node.create();
  runningScene().addChild(node);
  return node;
}

test('a move by 100 over one second: 46.875 after 16 steps, 100 and gone on the 33rd', function () {
  var node = freshNode();
  node.runAction(cc.MoveBy.create(1, {x: 100, y: 0}));
  stepDirector(16);
  assertEq(node.getPositionX(), 46.875);
  stepDirector(16);
  assertEq(node.getPositionX(), 96.875);
  assertEq(node.getNumberOfRunningActions(), 1, 'still running before the end');
  stepDirector(1);
  assertEq(node.getPositionX(), 100);
  assertEq(node.getPositionY(), 0);
  assertEq(node.getNumberOfRunningActions(), 0);
  stepDirector(4);
  assertEq(node.getPositionX(), 100, 'nothing moves it afterwards');
});

// One run of a move (0.5 s), a fade-out (0.25 s) and a call-function on a
// node with an opacity: x and opacity after each step, and the step the
// callback ran on.
function traceSequence(make) {
  var node = new cc.NodeRGBA();
  runningScene().addChild(node);
  var calls = [];
  var self = {name: 'self'};
  var step = 0;
  var call = cc.CallFunc.create(function (target, data) {
    calls.push({step: step, self: this, target: target, data: data});
  }, self, 'payload');
  node.runAction(make(cc.MoveBy.create(0.5, {x: 50, y: 0}), cc.FadeOut.create(0.25), call));
  var xs = [];
  var opacities = [];
  for (step = 1; step <= 30; ++step) {
    stepDirector(1);
    xs.push(node.getPositionX());
    opacities.push(node.getOpacity());
  }
  return {node: node, xs: xs, opacities: opacities, calls: calls, self: self};
}

test('a sequence of a move, a fade and a call-function with a script callback', function () {
  var run = traceSequence(function (a, b, c) { return cc.Sequence.create(a, b, c); });
  near(run.xs[0], 0, 'the first step counts no time');
  near(run.xs[8], 25, 'half the move after 8/32 s');
  near(run.xs[16], 50, 'the move is whole at 0.5 s');
  near(run.xs[24], 50, 'the fade does not move the node');
  assertEq(run.opacities[16], 255, 'the fade starts when the move ends');
  assertEq(run.opacities[20], 127, 'half faded at 0.625 s');
  assertEq(run.opacities[24], 0, 'faded out at 0.75 s');
  assertEq(run.calls.length, 1, 'the callback runs once');
  assertEq(run.calls[0].step, 25, 'at 0.75 s, when the fade has ended');
  assert(run.calls[0].self === run.self, 'with the given this');
  assert(run.calls[0].target === run.node, 'with the node');
  assertEq(run.calls[0].data, 'payload');
  assertEq(run.node.getNumberOfRunningActions(), 0, 'the sequence is gone after it');
});

test('a sequence or spawn from a script array runs exactly as one from arguments', function () {
  var fromArgs = traceSequence(function (a, b, c) { return cc.Sequence.create(a, b, c); });
  var fromArray = traceSequence(function (a, b, c) { return cc.Sequence.create([a, b, c]); });
  assertEq(fromArray.xs.join(), fromArgs.xs.join());
  assertEq(fromArray.opacities.join(), fromArgs.opacities.join());
  assertEq(fromArray.calls[0].step, fromArgs.calls[0].step);

  function traceSpawn(make) {
    var node = freshNode();
    node.runAction(make(cc.MoveBy.create(1, {x: 100, y: 0}), cc.MoveBy.create(0.5, {x: 0, y: 40})));
    var out = [];
    for (var i = 0; i < 36; ++i) {
      stepDirector(1);
      out.push(node.getPositionX() + '/' + node.getPositionY() + '/' + node.getNumberOfRunningActions());
    }
    return out;
  }
  var spawnArgs = traceSpawn(function (a, b) { return cc.Spawn.create(a, b); });
  var spawnArray = traceSpawn(function (a, b) { return cc.Spawn.create([a, b]); });
  assertEq(spawnArray.join(' '), spawnArgs.join(' '));
  // Entry i is after step i + 1, at (i / 32) s.
  assertEq(spawnArgs[8], '25/20/1', 'both halfway along at 0.25 s');
  assertEq(spawnArgs[16], '50/40/1', 'the shorter move is whole at 0.5 s');
  assertEq(spawnArgs[31], '96.875/40/1');
  assertEq(spawnArgs[32], '100/40/0', 'both whole and gone at 1 s');
});

test('eased moves follow their curve while the director runs', function () {
  // [make the ease over a move by 100 in one second, x at 0.5 s, x at the end]
  var rows = [
    [function (m) { return cc.EaseIn.create(m, 2); }, 25, 100],
    [function (m) { return cc.EaseOut.create(m, 2); }, 70.71068, 100],
    [function (m) { return cc.EaseInOut.create(m, 2); }, 50, 100],
    [function (m) { return cc.EaseSineInOut.create(m); }, 50, 100],
    // The exponential-in curve ends at 2^0 - 0.001.
    [function (m) { return cc.EaseExponentialIn.create(m); }, 3.025, 99.9],
    [function (m) { return cc.EaseBounceOut.create(m); }, 76.5625, 100],
    [function (m) { return cc.EaseBackIn.create(m); }, -8.76975, 100],
  ];
  rows.forEach(function (row, i) {
    var node = freshNode();
    node.runAction(row[0](cc.MoveBy.create(1, {x: 100, y: 0})));
    stepDirector(17);
    near(node.getPositionX(), row[1], 'row ' + i + ' at 0.5 s');
    stepDirector(16);
    near(node.getPositionX(), row[2], 'row ' + i + ' at the end');
    assertEq(node.getNumberOfRunningActions(), 0, 'row ' + i + ' is gone');
  });
});

test('a repeated sequence and a repeat-forever keep running by the same clock', function () {
  var node = freshNode();
  var there = cc.MoveBy.create(0.25, {x: 8, y: 0});
  node.runAction(cc.Repeat.create(cc.Sequence.create(there, there.reverse()), 2));
  stepDirector(13);
  assertEq(node.getPositionX(), 4, 'halfway back at 0.375 s');
  stepDirector(8);
  assertEq(node.getPositionX(), 4, 'halfway out again at 0.625 s');
  stepDirector(11);
  assertEq(node.getNumberOfRunningActions(), 1);
  stepDirector(1);
  assertEq(node.getPositionX(), 0);
  assertEq(node.getNumberOfRunningActions(), 0, 'two rounds, then gone');

  var spinner = freshNode();
  var forever = cc.RepeatForever.create(cc.RotateBy.create(0.5, 90));
  spinner.runAction(forever);
  stepDirector(65);
  assertEq(spinner.getNumberOfRunningActions(), 1, 'a repeat-forever never ends');
  spinner.stopAction(forever);
  assertEq(spinner.getNumberOfRunningActions(), 0);
});
