// cc.Timer, cc.Scheduler and cc.Component: the generated rows, the lifetime
// of what they make, and components on nodes.

test('a timer keeps its handler and interval in single precision', function () {
  var t = cc.Timer.timerWithScriptHandler(7, 0.5);
  assert(t instanceof cc.Timer);
  assertEq(t.getScriptHandler(), 7);
  assertEq(t.getInterval(), 0.5);
  assertEq(cc.Timer.timerWithScriptHandler(3.9, 1).getScriptHandler(), 3);
  t.setInterval(0.1);
  assertEq(t.getInterval(), Math.fround(0.1));
  assertEq(t.initWithScriptHandler(-4, 2), true);
  assertEq(t.getScriptHandler(), -4);
  var rows = [
    [function () { cc.Timer.timerWithScriptHandler(NaN, 1); }, 'Error processing arguments'],
    [function () { cc.Timer.timerWithScriptHandler(1); }, 'wrong number of arguments'],
    [function () { t.setInterval(); }, 'wrong number of arguments: 0, was expecting 1'],
    [function () { t.initWithScriptHandler(1); }, 'wrong number of arguments: 1, was expecting 2'],
    [function () { new cc.Timer(1); }, 'wrong number of arguments: 1, was expecting 0'],
    [function () { cc.Timer.prototype.getInterval.call(new cc.Scheduler()); }, 'Invalid Native Object'],
  ];
  rows.forEach(function (r, i) { assertThrows(r[0], r[1], 'row ' + i); });
  var fresh = new cc.Timer();
  assertEq(fresh.getScriptHandler(), 0);
  assertEq(fresh.getInterval(), 0);
});

test('a kept timer dies with the frame that made it', function () {
  var kept = cc.Timer.timerWithScriptHandler(7, 0.5);
  assertEq(kept.getScriptHandler(), 7);
  // Driven by hand it starts, then fires its handler, which names no node.
  kept.update(0.1);
  kept.update(0.6);
  assertEq(kept.getInterval(), 0.5);
  stepDirector();
  assertThrows(function () { kept.getScriptHandler(); }, 'Invalid Native Object');
  assertThrows(function () { kept.update(0.1); }, 'Invalid Native Object');
});

test('a scheduler keeps its time scale', function () {
  var s = new cc.Scheduler();
  assertEq(s.getTimeScale(), 1);
  s.setTimeScale(2);
  assertEq(s.getTimeScale(), 2);
  s.setTimeScale(0.1);
  assertEq(s.getTimeScale(), Math.fround(0.1));
  assertThrows(function () { s.getTimeScale(1); }, 'wrong number of arguments: 1, was expecting 0');
  // The hand-written schedule rows share the prototype.
  assertEq(typeof s.scheduleCallbackForTarget, 'function');
  assertEq(Object.getOwnPropertyNames(cc.Scheduler).indexOf('create'), -1, 'no statics');
});

test('a component from create, its name and its enabled flag', function () {
  assertThrows(function () { new cc.Component(); }, 'cannot be constructed');
  var c = cc.Component.create();
  assertEq(c.getName(), null);
  assertEq(c.isEnabled(), true);
  assertEq(c.getOwner(), null);
  assertEq(c.init(), true);
  assertEq(c.serialize({}), true);
  c.update(0.5);
  c.setName(42);
  assertEq(c.getName(), '42');
  c.setName('');
  assertEq(c.getName(), null);
  c.setEnabled('');
  assertEq(c.isEnabled(), false);
  c.setEnabled('on');
  assertEq(c.isEnabled(), true);
  var rows = [
    [function () { c.setName(true); }, 'Error processing arguments'],
    [function () { c.setOwner(null); }, 'Error processing arguments'],
    [function () { c.setOwner({}); }, 'Invalid Native Object'],
    [function () { c.setOwner(new cc.Scheduler()); }, 'Invalid Native Object'],
    [function () { c.serialize(); }, 'wrong number of arguments: 0, was expecting 1'],
    [function () { cc.Component.create(1); }, 'wrong number of arguments'],
  ];
  rows.forEach(function (r, i) { assertThrows(r[0], r[1], 'row ' + i); });
});

test('a component added to a node is found, owned and released', function () {
  var node = new cc.Node();
  node.retain();
  var c = cc.Component.create();
  c.setName('brain');
  assertEq(node.addComponent(c), true);
  assert(node.getComponent('brain') === c, 'the same script object');
  assert(c.getOwner() === node);
  stepDirector();
  assertEq(c.getName(), 'brain', 'the node keeps it past the frame');
  // Removed in the frame that made it, so the frame's pool still holds it.
  var d = cc.Component.create();
  d.setName('legs');
  node.addComponent(d);
  assertEq(node.removeComponent(d), true);
  assertEq(d.getOwner(), null);
  assertEq(node.getComponent('legs'), null);
  assert(node.getComponent('brain') === c);
  node.release();
});

test('at time scale 2 a one-second move ends on the 17th step of 1/32 s', function () {
  var node = cc.Node.create();
  runningScene().addChild(node);
  var scheduler = node.getScheduler();
  assert(scheduler instanceof cc.Scheduler);
  scheduler.setTimeScale(2);
  try {
    node.runAction(cc.MoveBy.create(1, {x: 64, y: 0}));
    // The first step starts the move; each later one counts 2/32 s.
    var xs = [];
    for (var i = 0; i < 17; ++i) {
      stepDirector();
      xs.push(node.getPositionX());
    }
    assertEq(xs[0], 0);
    assertEq(xs[1], 4);
    assertEq(xs[15], 60);
    assertEq(node.getNumberOfRunningActions(), 0, 'done after the 17th step');
    assertEq(xs[16], 64);
  } finally {
    scheduler.setTimeScale(1);
    node.removeFromParent();
  }
});
