// The cp classes: registration (order, parents, descriptors, declared
// lengths), the class pattern (exact counts, conversions before failures,
// single precision, numbers for library booleans, object results that are
// the paired object or a new borrowed one, null for none), `this` and
// arguments that must be live cp objects of their kind, collisions through
// the method form, and ownership across collections that move objects.

var F32_01 = 0.10000000149011612;
var v0 = {x: 0, y: 0};

test('19 classes on cp, parents first, enumerable and read-only, constructors of length 0', function () {
  var chain = [['Constraint', 'Base'], ['PinJoint', 'Constraint'], ['DampedSpring', 'Constraint'],
               ['Arbiter', 'Base'], ['Space', 'Base'], ['Body', 'Base'], ['Shape', 'Base'],
               ['CircleShape', 'Shape'], ['SegmentShape', 'Shape'], ['PolyShape', 'Shape']];
  chain.forEach(function (row) {
    assertEq(Object.getPrototypeOf(cp[row[0]].prototype), cp[row[1]].prototype, row[0]);
    var d = Object.getOwnPropertyDescriptor(cp, row[0]);
    assert(d.enumerable && !d.writable, row[0] + ' is enumerable and read-only');
    assertEq(cp[row[0]].length, 0, row[0] + ' constructor length');
  });
  assertEq(cp.GrooveJoint.length, 0);
  var joint = new cp.PinJoint(new cp.Body(1, 1), new cp.Body(1, 1), v0, v0);
  assert(joint instanceof cp.Constraint && joint instanceof cp.Base, 'a joint is a constraint and a base');
  assertEq(typeof joint.getHandle, 'function');
  assertEq(typeof joint.setHandle, 'function');
  [[cp.Space.prototype.useSpatialHash, 2], [cp.Space.prototype.addCollisionHandler, 7],
   [cp.Space.prototype.removeCollisionHandler, 2], [cp.Arbiter.prototype.getShapes, 2],
   [cp.Body.prototype.setUserData, 1], [cp.Body.prototype.getUserData, 0], [cp.Body.prototype.updateVelocity, 3]]
    .forEach(function (row, i) { assertEq(row[0].length, row[1], 'length ' + i); });
  var d = Object.getOwnPropertyDescriptor(cp.Body.prototype, 'getMass');
  assert(d.enumerable && !d.configurable, 'methods are enumerable and permanent');
});

test('the class pattern: counts, conversions, precision, flags as numbers', function () {
  var space = new cp.Space();
  var plain = cp.Space();
  assert(plain instanceof cp.Space && plain.getHandle() > 0, 'cp.Space without new makes a paired space');
  space.setDamping(0.1);
  assertEq(space.getDamping(), F32_01);
  space.setDamping(NaN);
  assertEq(space.getDamping(), NaN);
  space.setDamping(1);
  space.setIterations(3.9);
  assertEq(space.getIterations(), 3);
  space.setIterations(-3.9);
  assertEq(space.getIterations(), -3);
  space.setIterations(10);
  assertEq(space.isLocked(), 0);
  var body = new cp.Body(1, 1);
  body.setPos({x: 1});
  assertEq(body.getPos().x, 1);
  assertEq(body.getPos().y, NaN);
  body.setPos({x: 2, y: 3});
  var p1 = body.getPos(), p2 = body.getPos();
  assert(p1 !== p2 && p1.x === p2.x && p1.y === p2.y, 'equal but distinct vectors');
  assertEq(typeof body.isSleeping(), 'number');
  assertEq(body.isStatic(), 0);
  assertEq(space.containsBody(body), 0);
  assertEq(body.init(1, 1), body, 'init gives the body\'s own object');
  assertEq(space.init(), space, 'init gives the space\'s own object');
  assertEq(body.getSpace(), null, 'no space is null');
  var rows = [
    [function () { new cp.Space(1); }, 'Invalid number of arguments'],
    [function () { space.step(); }, 'Invalid number of arguments'],
    [function () { space.step(1, 2); }, 'Invalid number of arguments'],
    [function () { space.setIterations(NaN); }, 'Error processing arguments'],
    [function () { body.setPos(null); }, 'Not a valid JS object'],
    [function () { new cp.Constraint(); }, 'No constructor'],
    [function () { new cp.Arbiter(); }, 'No constructor'],
    [function () { new cp.Shape(1); }, 'Invalid number of arguments'],
    [function () { new cp.DampedSpring(body, body, v0, v0, 1, 1); }, 'Invalid number of arguments'],
    [function () { new cp.PivotJoint(body, body, v0, v0); }, 'Invalid number of arguments'],
    [function () { new cp.PinJoint(body, body, null, null); }, 'Not a valid JS object'],
    [function () { new cp.Base(); }, 'Invalid arguments. Expecting 1'],
    [function () { new cp.Base('x'); }, 'Error converting arguments for JSB_cpBase_constructor'],
    [function () { body.getHandle(1); }, 'Invalid number of arguments'],
    [function () { body.setMass(0); }, 'Mass must be positive and non-zero.'],
  ];
  rows.forEach(function (row) { assertThrows(row[0], row[1]); });
  assertEq(space.step(1 / 60), undefined);
  var slide = new cp.SlideJoint(body, new cp.Body(1, 1), v0, v0, '2', 3);
  assertEq(slide.getMin(), 2);
  var thrown = new Error('valueOf');
  var e = assertThrows(function () { new cp.SlideJoint(body, body, v0, v0, {valueOf: function () { throw thrown; }}, 1); });
  assertEq(e, thrown, 'the script sees its own exception');
  slide.setMaxForce(1e40);
  assertEq(slide.getMaxForce(), Infinity);
  var motor = new cp.SimpleMotor(body, new cp.Body(1, 1), 1);
  motor.setRate(0.3);
  assertEq(motor.getRate(), 0.30000001192092896);
  assertEq(motor.getA(), body, 'getA gives the body\'s own object');
  assertEq(motor.getSpace(), null);
  assertThrows(function () { cp.PinJoint.prototype.getDist.call(motor); }, 'Constraint is not a cpPinJoint');
  var spring = new cp.DampedSpring(body, body, v0, v0, 1, 1, 1);
  assert(spring instanceof cp.DampedSpring);
});

test('Base, handles and the static body: identity, borrowed wrappers, Infinity', function () {
  var body = new cp.Body(1, 1);
  var h = body.getHandle();
  assertEq(cp.bodyGetMass(h), 1, 'the handle is the plain functions\' handle');
  var base = new cp.Base(h);
  assertEq(base.getHandle(), h);
  assertEq(cp.Body.prototype.getMass.call(base), 1, 'a Base of a body handle answers body methods');
  var space = new cp.Space();
  base.setHandle(space.getHandle());
  assertEq(base.getHandle(), space.getHandle());
  var fixed = new cp.Body(Infinity, Infinity);
  assertEq(fixed.isStatic(), 1);
  var heavy = new cp.Body(Infinity, 1);
  assertEq(heavy.isStatic(), 0);
  assertEq(heavy.getMass(), Infinity);
  var first = space.getStaticBody();
  assert(first instanceof cp.Body, 'a borrowed cp.Body');
  assertEq(space.getStaticBody(), first, 'the same object while it lives');
});

test('this and arguments must be live cp objects of their kind', function () {
  var space = new cp.Space();
  var body = new cp.Body(1, 1);
  var rows = [
    [function () { cp.Body.prototype.getMass.call(space); }, 'Invalid Native Object'],
    [function () { cp.Body.prototype.getMass.call({}); }, 'Invalid Native Object'],
    [function () { cp.Body.prototype.getMass.call(cp.Body.prototype); }, 'Invalid Native Object'],
    [function () { cp.Body.prototype.getMass.call(new cc.Node()); }, 'Invalid Native Object'],
    [function () { cp.Body.prototype.getMass.call(5); }, 'Invalid jsthis object'],
    [function () { space.addBody(space); }, 'Invalid Native Object'],
    [function () { space.addBody(null); }, 'Error converting jsval to object'],
    [function () { space.addShape({}); }, 'Invalid Native Object'],
  ];
  rows.forEach(function (row) { assertThrows(row[0], row[1]); });
  cp.bodyFree(body.getHandle());
  assertThrows(function () { body.getMass(); }, 'Invalid Native Object');
  body = null;
  gc();
});

test('shapes: tags and layers, fresh boxes, own objects, borrowed cp.Shape, indexes', function () {
  var space = new cp.Space();
  var body = space.addBody(new cp.Body(1, 1));
  var circle = new cp.CircleShape(body, 1, v0);
  assertEq(space.addShape(circle), circle, 'addShape gives its argument');
  circle.setCollisionType(-1);
  assertEq(circle.getCollisionType(), 4294967295);
  circle.setLayers(-1);
  assertEq(circle.getLayers(), 0);
  circle.setLayers(4294967295);
  assertEq(circle.getLayers(), 4294967295);
  circle.setSensor(true);
  assertEq(circle.getSensor(), 1);
  circle.setSensor(5);
  assertEq(circle.getSensor(), 5);
  circle.setSensor(0);
  assert(circle.getBB() !== circle.getBB(), 'a new box at every call');
  assertEq(circle.getBody(), body);
  assertEq(circle.getSpace(), space);
  assertEq(typeof circle.pointQuery({x: 0, y: 0}), 'number');
  assertEq(space.pointQueryFirst({x: 100, y: 100}, 4294967295, 0), null);
  assertEq(space.pointQueryFirst({x: 0, y: 0}, 4294967295, 0), circle, 'its own object, of its own class');
  var plain = cp.circleShapeNew(body.getHandle(), 1, {x: 50, y: 0});
  cp.spaceAddShape(space.getHandle(), plain);
  var found = space.pointQueryFirst({x: 50, y: 0}, 4294967295, 0);
  assert(found instanceof cp.Shape && !(found instanceof cp.CircleShape), 'a new cp.Shape');
  assertEq(typeof found.getBody, 'function');
  assertEq(found.getRadius, undefined);
  var poly = new cp.PolyShape(body, [0, 0, 0, 1, 1, 1, 1, 0], v0);
  assertEq(poly.getNumVerts(), 4);
  assertThrows(function () { poly.getVert(); }, 'Invalid number of arguments');
  assertThrows(function () { poly.getVert(NaN); }, 'Error processing arguments');
  assertThrows(function () { poly.getVert(4); }, 'Index out of range.');
  assertThrows(function () { circle.setBody(new cp.Body(1, 1)); }, 'You cannot change the body on an active shape');
  cp.spaceRemoveShape(space.getHandle(), plain);
  cp.shapeFree(plain);
});

// A circle over a static segment, through the classes.
function classScene() {
  var space = new cp.Space();
  space.setGravity({x: 0, y: -100});
  var ground = new cp.SegmentShape(space.getStaticBody(), {x: -50, y: 0}, {x: 50, y: 0}, 1);
  ground.setCollisionType(1);
  space.addStaticShape(ground);
  var body = space.addBody(new cp.Body(1, cp.momentForCircle(1, 0, 5, v0)));
  body.setPos({x: 0, y: 10});
  var ball = space.addShape(new cp.CircleShape(body, 5, v0));
  ball.setCollisionType(2);
  return {space: space, body: body, ball: ball, ground: ground};
}

test('the method form: a cp.Arbiter and the space\'s own object, with this, also after moving', function () {
  var scene = classScene();
  var self = {name: 'handler'};
  var seen = [];
  scene.space.addCollisionHandler(2, 1, function (arb, space) {
    seen.push({arb: arb, space: space, self: this, shapes: arb.getShapes(), bodies: arb.getBodies(),
               count: arb.getCount(), first: arb.isFirstContact()});
  }.bind(self), null, null, null);
  gc();
  for (var i = 0; i < 60; i++) scene.space.step(1 / 60);
  assert(seen.length >= 1, 'begin ran');
  var s = seen[0];
  assert(s.arb instanceof cp.Arbiter, 'a cp.Arbiter');
  assertEq(s.space, scene.space, 'the registering space\'s own object');
  assertEq(s.self, self);
  assertEq(s.shapes[0], scene.ball, 'its own cp.CircleShape, first type first');
  assertEq(s.shapes[1], scene.ground);
  assertEq(s.bodies[0], scene.body);
  assertEq(typeof s.first, 'number');
  assertThrows(function () { s.arb.getCount(); }, 'Invalid Native Object');
  assert(scene.body.getPos().y > 0, 'it rests on the ground');
});

test('a cp.Arbiter moved by a collection in its callback still works there; kept or re-paired, refused after', function () {
  var scene = classScene();
  var began = [], repaired = [];
  scene.space.addCollisionHandler(2, 1, function (arb) {
    var count = arb.getCount();
    gc();
    began.push({arb: arb, count: count, moved: arb.getCount(), shapes: arb.getShapes()});
    return true;
  }, function (arb) {
    arb.setHandle(scene.body.getHandle());
    repaired.push({arb: arb, handle: arb.getHandle()});
    return true;
  }, null, null);
  for (var i = 0; i < 60; i++) scene.space.step(1 / 60);
  assert(began.length >= 1 && repaired.length >= 1, 'begin and pre-solve ran');
  var b = began[0];
  assert(b.count >= 1 && b.moved === b.count, 'the same answers before and after the collection');
  assertEq(b.shapes[0], scene.ball);
  assertEq(repaired[0].handle, scene.body.getHandle(), 'the re-paired arbiter answers for the body');
  [0, 1].forEach(function (round) {
    began.forEach(function (s) {
      assertThrows(function () { s.arb.getCount(); }, 'Invalid Native Object');
    });
    repaired.forEach(function (s) {
      assertThrows(function () { s.arb.getHandle(); }, 'Invalid Native Object');
    });
    assert(scene.body.getPos().y > 0, 'the body\'s own object still answers (round ' + round + ')');
    gc();
  });
});

test('a body held only by its space keeps falling; an owned space lets its members go', function () {
  var space = new cp.Space();
  space.setGravity({x: 0, y: -100});
  var handle = (function () { var b = space.addBody(new cp.Body(1, 1)); return b.getHandle(); })();
  gc();
  gc();
  for (var i = 0; i < 30; i++) space.step(1 / 60);
  assert(cp.bodyGetPos(handle).y < -1, 'it fell');
  var shapeHandle = (function () {
    var s = new cp.Space();
    var b = s.addBody(new cp.Body(1, 1));
    var c = s.addShape(new cp.CircleShape(b, 1, v0));
    // The handler refers to its space: the space still goes.
    s.addCollisionHandler(0, 0, null, null, null, function () { s.getHandle(); throw new Error('no script in a collection'); });
    return c.getHandle();
  })();
  gc();
  gc();
  gc();
  assertThrows(function () { cp.shapeGetSpace(shapeHandle); }, 'Error processing arguments');
});

test('user data and borrowed wrappers across moving collections', function () {
  var body = new cp.Body(1, 1);
  var data = {name: 'data'};
  body.setUserData(data);
  gc();
  assertEq(body.getUserData(), data);
  assertEq(cp.bodyGetUserData(body.getHandle()), data);
  var space = new cp.Space();
  (function () { space.getStaticBody().mark = 1; })();
  gc();
  gc();
  assertEq(space.getStaticBody().mark, undefined, 'a new wrapper once the first was collected');
  var shape = new cp.CircleShape(body, 1, v0);
  shape.destroy();
  shape.destroy();
  shape = null;
  gc();
});

test('a ball\'s record that refers back to its body is read in its collision after forceGC', function () {
  // As a port finds its objects: body.setUserData({body, shape, sprite}),
  // the body held by nothing but its space.
  var space = new cp.Space();
  space.setGravity({x: 0, y: -100});
  var ground = space.addStaticShape(new cp.SegmentShape(space.getStaticBody(), {x: -50, y: 0}, {x: 50, y: 0}, 1));
  ground.setCollisionType(1);
  (function () {
    for (var i = 0; i < 3; i++) {
      var b = space.addBody(new cp.Body(1, cp.momentForCircle(1, 0, 4, v0)));
      b.setPos({x: i * 12 - 12, y: 6});
      var s = space.addShape(new cp.CircleShape(b, 4, v0));
      s.setCollisionType(2);
      b.setUserData({body: b, shape: s, sprite: {name: 'ball ' + i}});
    }
  })();
  var seen = [];
  space.addCollisionHandler(2, 1, function (arb) {
    var body = arb.getBodies()[0], data = body.getUserData();
    seen.push(data && data.body === body && data.shape === arb.getShapes()[0] ? data.sprite.name : 'lost');
    return true;
  }, null, null, null);
  forceGC();
  gc();
  forceGC();
  for (var i = 0; i < 60 && seen.length < 3; i++) space.step(1 / 60);
  assertEq(seen.sort().join(), 'ball 0,ball 1,ball 2');
});

test('what an object traced for the physics object it owned stays when the object is paired elsewhere', function () {
  var body = new cp.Body(1, 1);
  var handle = body.getHandle();
  body.setUserData({body: body, name: 'kept'});
  body.setHandle(cp.bodyNew(1, 1));
  gc();
  forceGC();
  gc();
  var data = cp.bodyGetUserData(handle);
  assert(data && data.name === 'kept' && data.body === body, 'the user data of the handle the object left');

  var scene = classScene();
  var begins = 0, tagged = 0;
  scene.space.addCollisionHandler(2, 1, function (arb) {
    begins++;
    if (arb.getBodies()[0].tag === 'ball') tagged++;
    return true;
  }, null, null, null);
  scene.body.tag = 'ball';
  var spaceHandle = scene.space.getHandle();
  scene.space.setHandle(cp.spaceNew());
  scene = null;
  gc();
  forceGC();
  gc();
  for (var i = 0; i < 60; i++) cp.spaceStep(spaceHandle, 1 / 60);
  assert(begins >= 1, 'the handler of the space the object left still runs');
  assertEq(tagged, begins, 'the members of the space the object left keep their objects');
});

// Drops 100 bodies on a floor for 120 steps and folds every position into
// one number; the classes and the plain functions must agree exactly.
function hashScene(useClasses) {
  var h = 0;
  var fold = function (p) { h = (h * 31 + Math.round(p.x * 1000)) % 1000000007; h = (h * 31 + Math.round(p.y * 1000)) % 1000000007; };
  if (useClasses) {
    var space = new cp.Space();
    space.setGravity({x: 0, y: -100});
    space.addStaticShape(new cp.SegmentShape(space.getStaticBody(), {x: -500, y: 0}, {x: 500, y: 0}, 1));
    var bodies = [];
    for (var i = 0; i < 100; i++) {
      var b = space.addBody(new cp.Body(1, cp.momentForCircle(1, 0, 4, v0)));
      b.setPos({x: (i % 10) * 9 - 45, y: 10 + Math.floor(i / 10) * 9});
      space.addShape(new cp.CircleShape(b, 4, v0));
      bodies.push(b);
    }
    for (var s = 0; s < 120; s++) space.step(1 / 60);
    bodies.forEach(function (b) { fold(b.getPos()); });
  } else {
    var sp = cp.spaceNew();
    cp.spaceSetGravity(sp, {x: 0, y: -100});
    cp.spaceAddStaticShape(sp, cp.segmentShapeNew(cp.spaceGetStaticBody(sp), {x: -500, y: 0}, {x: 500, y: 0}, 1));
    var hs = [];
    for (var j = 0; j < 100; j++) {
      var bh = cp.spaceAddBody(sp, cp.bodyNew(1, cp.momentForCircle(1, 0, 4, v0)));
      cp.bodySetPos(bh, {x: (j % 10) * 9 - 45, y: 10 + Math.floor(j / 10) * 9});
      cp.spaceAddShape(sp, cp.circleShapeNew(bh, 4, v0));
      hs.push(bh);
    }
    for (var t = 0; t < 120; t++) cp.spaceStep(sp, 1 / 60);
    hs.forEach(function (bh) { fold(cp.bodyGetPos(bh)); });
  }
  return h;
}

test('a 100-body scene hashes alike through classes and plain functions', function () {
  var a = hashScene(true), b = hashScene(false);
  assert(a !== 0, 'the scene moved');
  assertEq(a, b);
});
