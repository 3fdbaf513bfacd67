// cc.Touch and cc.Set: touch locations in view and GL coordinates, set
// membership by identity, copies that go with the frame, and the second set
// constructor.

var viewReady = openView(64, 48);
function frame() { cc.Director.getInstance().mainLoop(); }
function xy(p) { return p.x + ',' + p.y; }

test('a touch captures its start once and keeps the previous location', function () {
  assert(viewReady, 'a headless view');
  var t = new cc.Touch();
  assertEq(xy(t.getLocationInView()), '0,0');
  assertEq(xy(t.getPreviousLocationInView()), '0,0');
  assertEq(xy(t.getStartLocationInView()), '0,0');
  assertEq(t.getId(), 0);
  t.setTouchInfo(3, 10, 20);
  t.setTouchInfo(3, 30, 40);
  assertEq(xy(t.getLocationInView()), '30,40');
  assertEq(xy(t.getPreviousLocationInView()), '10,20');
  assertEq(xy(t.getStartLocationInView()), '10,20');
  assertEq(t.getId(), 3);
  var director = cc.Director.getInstance();
  function near(p, q, what) {
    assert(Math.abs(p.x - q.x) < 1e-4 && Math.abs(p.y - q.y) < 1e-4, what + ': ' + xy(p) + ' vs ' + xy(q));
  }
  near(t.getLocation(), director.convertToGL({x: 30, y: 40}), 'GL coordinates through the director');
  near(t.getStartLocation(), director.convertToGL({x: 10, y: 20}), 'the start in GL coordinates');
  near(t.getPreviousLocation(), director.convertToGL({x: 10, y: 20}), 'the previous location in GL coordinates');
  var d = t.getDelta(), now = t.getLocation(), before = t.getPreviousLocation();
  near(d, {x: now.x - before.x, y: now.y - before.y}, 'the delta');
  t.setTouchInfo('4', '5.5', 'x');
  assertEq(t.getId(), 4);
  assertEq(t.getLocationInView().x, 5.5);
  assert(isNaN(t.getLocationInView().y), 'a float takes NaN');
  var errors = [
    [function () { t.setTouchInfo(1, 2); }, 'wrong number of arguments: 2, was expecting 3'],
    [function () { new cc.Touch(1); }, 'wrong number of arguments: 1, was expecting 0'],
    [function () { t.setTouchInfo('x', 1, 2); }, 'Error processing arguments'],
    [function () { cc.Touch.prototype.getId.call(new cc.Node()); }, 'Invalid Native Object'],
  ];
  errors.forEach(function (e) { assertThrows(e[0], e[1]); });
  assertEq(Object.keys(cc.Touch.prototype).join(','),
           'getPreviousLocationInView,getLocation,getDelta,getStartLocationInView,getStartLocation,getId,' +
           'setTouchInfo,getLocationInView,getPreviousLocation,ctor');
});

test('a touch made by new goes with the frame', function () {
  var t = new cc.Touch();
  t.setTouchInfo(1, 1, 1);
  frame();
  assertThrows(function () { t.getId(); }, 'Invalid Native Object');
});

test('set membership is by identity; adding twice keeps one', function () {
  var s = cc.Set.create();
  assertEq(s.count(), 0);
  assertEq(s.anyObject(), null);
  var a = new cc.Node(), b = new cc.Node();
  s.addObject(a);
  s.addObject(a);
  assertEq(s.count(), 1);
  assert(s.anyObject() === a, 'the member\'s own script object');
  assertEq(s.containsObject(a), true);
  assertEq(s.containsObject(b), false);
  s.removeObject(b);
  assertEq(s.count(), 1, 'removing a non-member changes nothing');
  s.removeObject(a);
  assertEq(s.count(), 0);
  s.addObject(a);
  s.addObject(b);
  s.removeAllObjects();
  assertEq(s.count(), 0);
  assertEq(s.anyObject(), null);
  var errors = [
    [function () { s.containsObject(null); }, 'Error processing arguments'],
    [function () { s.addObject(5); }, 'Error processing arguments'],
    [function () { s.addObject({}); }, 'Invalid Native Object'],
    [function () { cc.Set.create(1); }, 'wrong number of arguments'],
    [function () { s.count(1); }, 'wrong number of arguments: 1, was expecting 0'],
  ];
  errors.forEach(function (e) { assertThrows(e[0], e[1]); });
  assertEq(cc.Set.prototype.ctor, undefined);
});

test('copies are independent and go with the frame like every object made for scripts', function () {
  var n = new cc.Node();
  n.retain();
  ['copy', 'mutableCopy'].forEach(function (name) {
    var s = cc.Set.create();
    s.addObject(n);
    var c = s[name]();
    assert(c !== s && c instanceof cc.Set, name);
    assertEq(c.count(), 1, name);
    assert(c.anyObject() === n, name + ' holds the same member');
    c.addObject(new cc.Node());
    assertEq(s.count(), 1, name + ' adding to the copy leaves the set');
    frame();
    assertThrows(function () { c.count(); }, 'Invalid Native Object');
  });
  // The member outlives every copy; nothing else holds it now but the script.
  assertEq(n.getTag(), -1);
  n.release();
});

test('the prototype\'s constructor makes empty sets; cc.Set itself refuses new', function () {
  var Ctor = cc.Set.prototype.constructor;
  assert(Ctor !== cc.Set);
  assertEq(Ctor.prototype, cc.Set.prototype);
  var made = Ctor();
  assert(made instanceof cc.Set);
  assertEq(made.count(), 0);
  assertEq(Ctor(1), null, 'with arguments: null, no exception');
  assertEq(new Ctor().count(), 0);
  assertThrows(function () { new cc.Set(); }, 'cannot be constructed');
  assert(cc.Set.create() instanceof Ctor);
});
