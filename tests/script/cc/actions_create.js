// The hand-written creators of the action classes: sequences and spawns
// from arguments or one array, Bezier paths and splines from arrays of
// points, call-function actions with a script callback; and the forms each
// refuses.

function errorOf(fn) {
  try { fn(); } catch (e) { return String(e && e.message !== undefined ? e.message : e); }
  return null;
}

function runToEnd(action, setup) {
  var node = cc.Node.create();
  if (setup) setup(node);
  action.startWithTarget(node);
  action.update(1);
  return node;
}

test('sequences and spawns from arguments or one array', function () {
  var one = cc.DelayTime.create(1);
  var two = cc.DelayTime.create(2);
  var rows = [
    // [make, class, duration]
    [function () { return cc.Sequence.create(one, two); }, cc.Sequence, 3],
    [function () { return cc.Sequence.create([one, two]); }, cc.Sequence, 3],
    [function () { return cc.Sequence.create(one, two, one); }, cc.Sequence, 4],
    [function () { return cc.Sequence.create(one); }, cc.Sequence, 1],
    [function () { return cc.Spawn.create(one, two); }, cc.Spawn, 2],
    [function () { return cc.Spawn.create([one, two, one]); }, cc.Spawn, 2],
    [function () { return cc.Spawn.create([two]); }, cc.Spawn, 2],
  ];
  rows.forEach(function (row, i) {
    var action = row[0]();
    assert(action instanceof row[1], 'row ' + i);
    assertEq(action.getDuration(), row[2], 'row ' + i);
  });
  assertEq(cc.Sequence.create([]), null, 'an empty array makes no action');
  assertEq(errorOf(function () { cc.Sequence.create(); }), 'wrong number of arguments');
  assertEq(errorOf(function () { cc.Spawn.create(); }), 'wrong number of arguments');
  assertEq(errorOf(function () { cc.Sequence.create(one, null); }), 'Invalid Native Object');
  assertEq(errorOf(function () { cc.Spawn.create({}); }), 'Invalid Native Object');
  assertEq(errorOf(function () { cc.Sequence.create([one], two); }), 'Invalid Native Object',
           'an array is one list, not an item among others');
  assertEq(cc.Sequence.create.length, 0);
});

test('Bezier paths from three points: first control, second control, end', function () {
  var path = [{x: 0, y: 100}, {x: 50, y: 100}, {x: 60, y: 20}];
  var by = cc.BezierBy.create(2, path);
  assert(by instanceof cc.BezierBy);
  assertEq(by.getDuration(), 2);
  var node = runToEnd(by, function (n) { n.setPosition(10, 10); });
  assertEq(node.getPositionX(), 70, 'relative to the start');
  assertEq(node.getPositionY(), 30);
  var to = cc.BezierTo.create(1, path.concat([{x: 999, y: 999}]));
  assert(to instanceof cc.BezierTo);
  node = runToEnd(to, function (n) { n.setPosition(10, 10); });
  assertEq(node.getPositionX(), 60, 'absolute; only the first three points count');
  assertEq(node.getPositionY(), 20);
  var init = new cc.BezierBy();
  assertEq(init.initWithDuration(1, path), true);
  assertEq(runToEnd(init).getPositionX(), 60);
  var rows = [
    [function () { cc.BezierBy.create(2); }, 'wrong number of arguments: 1, was expecting 2'],
    [function () { cc.BezierTo.create(2, path, 3); }, 'wrong number of arguments: 3, was expecting 2'],
    [function () { cc.BezierBy.create(2, path.slice(0, 2)); }, 'Error processing arguments'],
    [function () { cc.BezierTo.create(2, [{x: 0, y: 0}, 5, {x: 1, y: 1}]); }, 'Error processing arguments'],
    [function () { cc.BezierTo.create(2, {x: 1, y: 1}); }, 'Error processing arguments'],
    [function () { new cc.BezierTo().initWithDuration(1, 7); }, 'Error processing arguments'],
  ];
  rows.forEach(function (row, i) { assertEq(errorOf(row[0]), row[1], 'row ' + i); });
});

test('splines from arrays of points, and their points read back', function () {
  var points = [{x: 0, y: 0}, {x: 10, y: 0}, {x: 10, y: 20}];
  var to = cc.CardinalSplineTo.create(3, points, 0);
  assert(to instanceof cc.CardinalSplineTo);
  assertEq(JSON.stringify(to.getPoints()), JSON.stringify(points));
  assertEq(runToEnd(to).getPositionY(), 20, 'ends on the last point');
  var by = cc.CardinalSplineBy.create(1, points, 0.5);
  assert(by instanceof cc.CardinalSplineBy);
  var node = runToEnd(by, function (n) { n.setPosition(100, 100); });
  assertEq(node.getPositionX(), 110, 'relative to the start');
  by.updatePosition({x: 10, y: 20});
  assertEq(node.getPositionX(), 110, 'the By form adds the start position');
  assertEq(node.getPositionY(), 120);
  assert(cc.CatmullRomTo.create(1, points) instanceof cc.CatmullRomTo);
  assert(cc.CatmullRomBy.create(1, points) instanceof cc.CatmullRomBy);
  assertEq(new cc.CardinalSplineTo().getPoints(), null, 'no points before initWithDuration');
  var init = new cc.CatmullRomTo();
  assertEq(init.initWithDuration(1, points.slice(0, 2)), true);
  assertEq(init.getPoints().length, 2);
  assertEq(JSON.stringify(init.reverse().getPoints()), JSON.stringify([points[1], points[0]]));
  var rows = [
    [function () { cc.CardinalSplineTo.create(1, points); }, 'wrong number of arguments: 2, was expecting 3'],
    [function () { cc.CardinalSplineBy.create(1, 5, 0); }, 'Error processing arguments'],
    [function () { cc.CardinalSplineTo.create(1, points, {valueOf: function () { throw new Error('tension'); }}); }, 'tension'],
    [function () { cc.CatmullRomTo.create(1); }, 'wrong number of arguments: 1, was expecting 2'],
    [function () { cc.CatmullRomBy.create(1, [{x: 0, y: 0}, 'a']); }, 'Error processing arguments'],
  ];
  rows.forEach(function (row, i) { assertEq(errorOf(row[0]), row[1], 'row ' + i); });
  assert(errorOf(function () { cc.CatmullRomTo.create(1, []); }) !== null, 'a spline needs a point');
});

test('call-function actions call their script function with this and data', function () {
  var calls = [];
  var self = {};
  var node = cc.Node.create();
  var call = cc.CallFunc.create(function (target, data) { calls.push([this, target, data]); }, self, 42);
  assert(call instanceof cc.CallFunc);
  assertEq(call.getDuration(), 0);
  call.startWithTarget(node);
  call.execute();
  assertEq(calls.length, 1);
  assert(calls[0][0] === self && calls[0][1] === node);
  assertEq(calls[0][2], 42);
  call.update(1);
  assertEq(calls.length, 2, 'update executes too');
  var fresh = new cc.CallFunc();
  assertEq(fresh.getTargetCallback(), null);
  assertEq(fresh.getScriptHandler(), 0);
  fresh.execute();
  fresh.setTargetCallback(node);
  assert(fresh.getTargetCallback() === node, 'the node\'s own script object');
  fresh.setTargetCallback(node);
  assertEq(fresh.initWithTarget(node), true);
  assert(fresh.reverse() instanceof cc.CallFunc, 'an instant action reverses into a copy');
});
