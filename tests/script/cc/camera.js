// cc.Camera: the dirty flag through the vector setters, the vector getters
// as {x, y, z}, and a node's camera as its one cc.Camera object.

openView(64, 48);

var EPSILON = 1.1920928955078125e-07;
function xyz(v) { return v.x + ',' + v.y + ',' + v.z; }

test('the vector setters mark the camera dirty; restore brings the defaults back', function () {
  assertEq(cc.Camera.getZEye(), EPSILON);
  assertThrows(function () { cc.Camera.getZEye(1); }, 'wrong number of arguments');
  var c = new cc.Camera();
  assertEq(c.isDirty(), false);
  assertEq(xyz(c.getEye()), '0,0,' + EPSILON);
  assertEq(xyz(c.getCenter()), '0,0,0');
  assertEq(xyz(c.getUp()), '0,1,0');
  var setters = [['setEye', 'getEye'], ['setCenter', 'getCenter'], ['setUp', 'getUp']];
  setters.forEach(function (s) {
    c.restore();
    c[s[0]](1, 2.5, '3');
    assertEq(c.isDirty(), true, s[0]);
    assertEq(xyz(c[s[1]]()), '1,2.5,3', s[0]);
  });
  c.locate();
  assertEq(c.isDirty(), false, 'locate rebuilds and clears the flag');
  c.setEye(0.1, 'x', 0);
  assertEq(c.getEye().x, Math.fround(0.1));
  assert(isNaN(c.getEye().y), 'NaN is stored, not refused');
  c.restore();
  assertEq(c.isDirty(), false);
  assertEq(xyz(c.getEye()), '0,0,' + EPSILON);
  c.setDirty(1);
  assertEq(c.isDirty(), true);
  assertEq(c.init(), undefined, 'init has no result');
  assertEq(c.isDirty(), false);
  assert(c.getEye() !== c.getEye(), 'fresh objects');
  assertEq(Object.keys(c.getUp()).join(''), 'xyz');
});

test('argument checks', function () {
  var c = new cc.Camera();
  var errors = [
    [function () { c.setEye(1, 2); }, 'wrong number of arguments: 2, was expecting 3'],
    [function () { new cc.Camera(1); }, 'wrong number of arguments: 1, was expecting 0'],
    [function () { c.getCenter(1); }, 'wrong number of arguments: 1, was expecting 0'],
    [function () { c.setUp(1, 2, {valueOf: function () { throw new Error('boom'); }}); }, 'boom'],
    [function () { cc.Camera.prototype.getEye.call(new cc.Node()); }, 'Invalid Native Object'],
    [function () { cc.Camera.prototype.isDirty.call({}); }, 'Invalid Native Object'],
  ];
  errors.forEach(function (e) { assertThrows(e[0], e[1]); });
  ['getEye', 'getCenter', 'getUp'].forEach(function (name) {
    var d = Object.getOwnPropertyDescriptor(cc.Camera.prototype, name);
    assert(!d.enumerable && !d.writable && !d.configurable && d.value.length === 0, name);
  });
});

test('a node\'s camera is one cc.Camera object that moves with the node', function () {
  var node = new cc.Node();
  var cam = node.getCamera();
  assert(cam instanceof cc.Camera);
  assert(node.getCamera() === cam);
  gc();
  assert(node.getCamera() === cam, 'after a moving collection');
  cam.setCenter(5, 6, 7);
  assertEq(xyz(node.getCamera().getCenter()), '5,6,7');
});
