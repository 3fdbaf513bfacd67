// The hand-written rows on the global object, cc and cc.Node: their
// attributes and declared lengths, the point functions, retain/release and
// the empty node handlers.

function descriptor(target, name) {
  var d = Object.getOwnPropertyDescriptor(target, name);
  if (!d) throw new Error('missing ' + name);
  return (d.enumerable ? 'e' : '-') + (d.writable ? 'w' : '-') + (d.configurable ? 'c' : '-') + ' ' +
         d.value.length;
}

test('rows carry their attributes and declared lengths', function () {
  var node = cc.Node.prototype;
  var rows = [
    [node, 'retain', '--- 0'], [node, 'release', '--- 0'], [node, 'clone', '--- 1'],
    [node, 'onExit', 'ew- 1'], [node, 'onEnter', 'ew- 1'],
    [node, 'onEnterTransitionDidFinish', 'ew- 0'], [node, 'onExitTransitionDidStart', 'ew- 0'],
    [node, 'init', 'ew- 0'],
    [node, 'schedule', '--- 1'], [node, 'scheduleOnce', '--- 1'],
    [node, 'scheduleUpdateWithPriority', '--- 1'], [node, 'unscheduleUpdate', '--- 0'],
    [node, 'scheduleUpdate', '--- 0'], [node, 'unschedule', '--- 1'],
    [node, 'unscheduleAllCallbacks', '--- 0'],
    [node, 'setContentSize', '--- 1'], [node, 'setAnchorPoint', '--- 1'],
    [cc, 'registerTargetedDelegate', '--- 1'], [cc, 'registerStandardDelegate', '--- 1'],
    [cc, 'unregisterTouchDelegate', '--- 1'],
    [cc, 'pAdd', '--- 1'], [cc, 'pDistance', '--- 1'], [cc, 'pSub', '--- 0'], [cc, 'pNeg', '--- 0'],
    [cc, 'pMult', '--- 0'], [cc, 'pMidpoint', '--- 0'], [cc, 'pDot', '--- 0'], [cc, 'pCross', '--- 0'],
    [cc, 'pPerp', '--- 0'], [cc, 'pRPerp', '--- 0'], [cc, 'pProject', '--- 0'], [cc, 'pRotate', '--- 0'],
    [cc, 'pNormalize', '--- 0'], [cc, 'pClamp', '--- 2'], [cc, 'pLengthSQ', '--- 1'],
    [cc, 'pLength', '--- 1'],
    [global, 'garbageCollect', '--- 1'],
  ];
  rows.forEach(function (r) { assertEq(descriptor(r[0], r[1]), r[2], r[1]); });
  assert(!('garbageCollect' in cc) || cc.garbageCollect !== global.garbageCollect,
         'garbageCollect belongs to the global object');
  garbageCollect();
});

function near(a, b) { return Math.abs(a - b) < 1e-6 || (a !== a && b !== b); }
function pt(p) { return '(' + p.x + ', ' + p.y + ')'; }

test('point functions compute in single precision', function () {
  var f = Math.fround;
  var cases = [
    ['pAdd', [{x: 1, y: 2}, {x: 3, y: 4}], {x: 4, y: 6}],
    ['pSub', [{x: 1, y: 2}, {x: 3, y: 6}], {x: -2, y: -4}],
    ['pNeg', [{x: 1, y: -2}], {x: -1, y: 2}],
    ['pMult', [{x: 1, y: 2}, 0.1], {x: f(f(1) * f(0.1)), y: f(2 * f(0.1))}],
    ['pMidpoint', [{x: 1, y: 2}, {x: 3, y: 6}], {x: 2, y: 4}],
    ['pDot', [{x: 1, y: 2}, {x: 3, y: 4}], 11],
    ['pCross', [{x: 1, y: 0}, {x: 0, y: 1}], 1],
    ['pPerp', [{x: 1, y: 2}], {x: -2, y: 1}],
    ['pRPerp', [{x: 1, y: 2}], {x: 2, y: -1}],
    ['pProject', [{x: 2, y: 3}, {x: 1, y: 0}], {x: 2, y: 0}],
    ['pProject', [{x: 2, y: 3}, {x: 0, y: 0}], {x: NaN, y: NaN}],
    ['pRotate', [{x: 1, y: 0}, {x: 0, y: 1}], {x: 0, y: 1}],
    ['pNormalize', [{x: 0, y: 0}], {x: 1, y: 0}],
    ['pNormalize', [{x: 3, y: 4}], {x: f(0.6), y: f(0.8)}],
    ['pClamp', [{x: 5, y: -5}, {x: 0, y: 0}, {x: 2, y: 2}], {x: 2, y: 0}],
    ['pClamp', [{x: 5, y: 1}, {x: 2, y: 2}, {x: 0, y: 0}], {x: 2, y: 1}],
    ['pLengthSQ', [{x: 3, y: 4}], 25],
    ['pLength', [{x: 3, y: 4}], 5],
    ['pDistance', [{x: 1, y: 1}, {x: 4, y: 5}], 5],
    ['pLength', [{x: 0.1, y: 0}], f(0.1)],
  ];
  cases.forEach(function (c) {
    var got = cc[c[0]].apply(cc, c[1]);
    if (typeof c[2] === 'number') {
      assert(near(got, c[2]), c[0] + ' gave ' + got + ', expected ' + c[2]);
    } else {
      assert(near(got.x, c[2].x) && near(got.y, c[2].y), c[0] + ' gave ' + pt(got) + ', expected ' + pt(c[2]));
    }
  });
});

test('point functions check the count first, then every argument', function () {
  assertThrows(function () { cc.pAdd({x: 1, y: 2}); }, 'wrong number of arguments: 1, was expecting 2');
  assertThrows(function () { cc.pClamp({x: 1, y: 2}, {x: 0, y: 0}); },
               'wrong number of arguments: 2, was expecting 3');
  assertThrows(function () { cc.pNeg(5); }, 'Error processing arguments');
  assertThrows(function () { cc.pMult({x: 1, y: 1}, {valueOf: function () { throw new Error('boom'); }}); },
               'boom');
  // Both getters run even though the first argument already failed.
  var read = 0;
  var spy = {get x() { ++read; return 1; }, get y() { ++read; return 1; }};
  assertThrows(function () { cc.pAdd(5, spy); }, 'Error processing arguments');
  assertEq(read, 2);
});

test('retain and release need a native partner', function () {
  assertThrows(function () { cc.Node.prototype.retain.call({}); }, 'Invalid Native Object.');
  assertThrows(function () { cc.Node.prototype.release.call({}); }, 'Invalid Native Object.');
});

test('release gives back only what the script retained', function () {
  var n = new cc.Node();
  // Nobody but the frame's pool holds it: a release would free it under the pool.
  assertThrows(function () { n.release(); }, 'release without retain');
  n.retain();
  n.retain();
  n.release();
  n.release();
  assertThrows(function () { n.release(); }, 'release without retain');
  assertEq(n.getTag(), -1, 'the node is still alive');
});

test('empty node handlers accept anything', function () {
  var n = new cc.Node();
  assertEq(n.onEnter(1, 2, 3), undefined);
  n.init('x');
  n.onExit();
});

test('two-form setters take an object or two numbers', function () {
  var n = new cc.Node();
  n.setContentSize(10, 20);
  assertEq(n.getContentSize().height, 20);
  n.setContentSize({width: 3, height: 4});
  assertEq(n.getContentSize().width, 3);
  n.setAnchorPoint(0.25, 0.75);
  assertEq(n.getAnchorPoint().y, 0.75);
  n.setAnchorPoint({x: 1, y: 0});
  assertEq(n.getAnchorPoint().x, 1);
  assertThrows(function () { n.setAnchorPoint(); }, 'wrong number of arguments: 0, was expecting 1');
  assertThrows(function () { n.setContentSize('big'); }, 'Error processing arguments');
  assertThrows(function () { cc.Node.prototype.setAnchorPoint.call({}, 1, 2); }, 'Invalid Native Object');
});

test('schedule functions check their arguments', function () {
  var n = new cc.Node();
  assertThrows(function () { n.schedule(); }, 'wrong number of arguments');
  assertThrows(function () { n.scheduleOnce(); }, 'wrong number of arguments');
  assertThrows(function () { n.scheduleUpdate(1); }, 'wrong number of arguments: 1, was expecting 0');
  assertThrows(function () { n.scheduleUpdateWithPriority(); }, 'wrong number of arguments: 0, was expecting 1');
  assertThrows(function () { cc.Node.prototype.schedule.call({}, function () {}); }, 'Invalid Native Object');
  assertEq(n.unschedule(function () {}, 2), undefined, 'two arguments do nothing');
  n.unscheduleAllCallbacks();
});

test('clone of a node without a copy operation raises instead of stopping', function () {
  var n = new cc.Node();
  assertThrows(function () { n.clone(); }, 'wrong number of arguments');
  assertThrows(function () { n.clone(1); }, 'wrong number of arguments');
  assertThrows(function () { cc.Node.prototype.clone.call({}); }, 'Invalid Native Object');
  assertEq(n.getTag(), -1, 'the node is untouched');
});

test('__associateObjWithNative moves a native to another script object', function () {
  assertEq(__associateObjWithNative.length, 2);
  var holder = new cc.Node();
  holder.setTag(7);
  var target = {};
  // Any count but two, or a holder without a native, changes nothing.
  __associateObjWithNative(target);
  __associateObjWithNative(target, holder, 3);
  __associateObjWithNative(target, {});
  assertEq(holder.getTag(), 7);
  __associateObjWithNative(target, holder);
  // The native now answers through the new object; the holder is a plain object.
  assertEq(cc.Node.prototype.getTag.call(target), 7);
  assertThrows(function () { holder.getTag(); }, 'Invalid Native Object');
  var parent = new cc.Node();
  parent.addChild(cc.Node.create());
  var child = parent.getChildren()[0];
  var other = {};
  __associateObjWithNative(other, child);
  assert(parent.getChildren()[0] === other, 'a lookup of the native gives the new object');
  gc();
  assertEq(cc.Node.prototype.getParent.call(other), parent);
});

test('the second constructor of sets makes empty sets and nothing with arguments', function () {
  var C = cc.Set.prototype.constructor;
  assert(C !== cc.Set, 'a constructor of its own');
  var s = C();
  assertEq(s.count(), 0);
  assert(s instanceof cc.Set);
  assertEq(C(1), null);
});
