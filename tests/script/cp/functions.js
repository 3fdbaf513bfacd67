// The cp plain functions: the surface (283 functions, fixed, in order, with
// their declared lengths), the calling pattern (exact counts, every
// conversion before a failure, numbers for library booleans, single
// precision), handles that only a live object of their kind gives, the
// library's preconditions as script errors, and a falling circle whose
// begin callback decides the collision.

var F32_01 = 0.10000000149011612;

test('cp holds 19 classes, then 283 functions, fixed and in order, and no constants', function () {
  var all = Object.getOwnPropertyNames(cp);
  assertEq(all.length, 302);
  assert(all.every(function (n) { return typeof cp[n] === 'function'; }), 'classes and functions only');
  assertEq(all.slice(0, 19).join(), 'Base,Constraint,GrooveJoint,SimpleMotor,PivotJoint,PinJoint,SlideJoint,' +
           'GearJoint,DampedRotarySpring,DampedSpring,RatchetJoint,RotaryLimitJoint,Arbiter,Space,Body,Shape,' +
           'CircleShape,SegmentShape,PolyShape');
  var names = all.slice(19);
  assertEq(names.length, 283);
  assertEq(names[0], 'arbiterGetCount');
  assertEq(names[272], 'vunrotate');
  assertEq(names[273], 'spaceAddCollisionHandler');
  assertEq(names[282], 'recenterPoly');
  names.forEach(function (name) {
    var d = Object.getOwnPropertyDescriptor(cp, name);
    assert(d.enumerable && !d.writable && !d.configurable, name + ' is enumerable, read-only and permanent');
  });
  [['spaceAddCollisionHandler', 8], ['bodyNewStatic', 0], ['pivotJointNew', 3], ['pivotJointNew2', 4],
   ['dampedSpringNew', 7], ['spacePointQueryFirst', 4], ['vadd', 2]].forEach(function (row) {
    assertEq(cp[row[0]].length, row[1], row[0]);
  });
  var d = Object.getOwnPropertyDescriptor(global, 'cp');
  assert(d.enumerable && d.writable && d.configurable, 'cp is an ordinary property of the global object');
});

test('math results: single precision, numbers for booleans, NaN where the library gives it', function () {
  var v = function (x, y) { return {x: x, y: y}; };
  var rows = [
    ['fabs(0.1)', cp.fabs(0.1), F32_01],
    ['veql', cp.veql(v(1, 2), v(1, 2)), 1],
    ['veql differs', cp.veql(v(1, 2), v(1, 3)), 0],
    ['vnear', cp.vnear(v(0, 0), v(1, 0), 2), 1],
    ['vnormalize x', cp.vnormalize(v(0, 0)).x, NaN],
    ['vnormalize_safe x', cp.vnormalize_safe(v(0, 0)).x, 0],
    ['vtoangle', cp.vtoangle(v(0, 1)), 1.5707963705062866],
    ['vforangle x', cp.vforangle(0).x, 1],
    ['vadd of a number', cp.vadd(5, v(1, 2)).x, NaN],
    ['fclamp', cp.fclamp(5, 0, 1), 1],
    ['fclamp01', cp.fclamp01(-3), 0],
    ['momentForBox', cp.momentForBox(1, 2, 2), 0.6666666865348816],
    ['bBArea', cp.bBArea(cp.bBNew(0, 0, 10, 10)), 100],
    ['bBSegmentQuery miss', cp.bBSegmentQuery(cp.bBNew(0, 0, 1, 1), v(5, 5), v(6, 6)), Infinity],
    ['bBIntersectsSegment miss', cp.bBIntersectsSegment(cp.bBNew(0, 0, 1, 1), v(5, 5), v(6, 6)), 0],
    ['bBContainsVect on the edge', cp.bBContainsVect(cp.bBNew(0, 0, 1, 1), v(1, 0)), 1],
    ['box without t', cp.bBArea({l: 0, b: 0, r: 1}), NaN],
    ['areaForPoly square', cp.areaForPoly([0, 0, 0, 1, 1, 1, 1, 0]), 1],
    ['areaForPoly empty', cp.areaForPoly([]), 0],
    ['areaForPoly string element', cp.areaForPoly([0, 0, 'a', 1]), NaN],
    ['centroidForPoly', cp.centroidForPoly([0, 0, 0, 2, 2, 2, 2, 0]).x, 1],
  ];
  rows.forEach(function (row) { assertEq(row[1], row[2], row[0]); });
  var box = cp.bBNew(1, 2, 3, 4);
  assertEq(Object.keys(box).join(), 'l,b,r,t');
  assertEq(typeof cp.veql(v(1, 2), v(1, 2)), 'number');
});

test('counts are exact and conversions fail after all have run', function () {
  var v = {x: 0, y: 0};
  var rows = [
    [function () { cp.vadd(v); }, 'Invalid number of arguments'],
    [function () { cp.vadd(v, v, v); }, 'Invalid number of arguments'],
    [function () { cp.bodyNewStatic(1); }, 'Invalid number of arguments'],
    [function () { cp.spaceNew(1); }, 'Invalid number of arguments'],
    [function () { cp.pivotJointNew(1, 2); }, 'Invalid number of arguments'],
    [function () { cp.pivotJointNew(1, 2, v, v, v); }, 'Invalid number of arguments'],
    [function () { cp.pivotJointNew2(1, 2, v); }, 'Invalid number of arguments'],
    [function () { cp.arbiterGetPoint(1); }, 'Invalid number of arguments'],
    [function () { cp.vadd(null, v); }, 'Not a valid JS object'],
    [function () { cp.bBArea(null); }, 'Not a valid JS object'],
    [function () { cp.bodyGetMass(NaN); }, 'Error processing arguments'],
    [function () { cp.bodyGetMass({}); }, 'Error processing arguments'],
    [function () { cp.areaForPoly([1, 2, 3]); }, 'Array lenght should be even'],
    [function () { cp.areaForPoly({}); }, 'Object must be an array'],
    [function () { cp.momentForPoly(1, [1], v); }, 'Array lenght should be even'],
    [function () { cp.recenterPoly([0, 0]); }, 'recenterPoly is not implemented'],
  ];
  rows.forEach(function (row, i) { assertThrows(row[0], row[1]); });
});

test('handles: only a live object of the kind; 0 is none; freed and made-up handles fail', function () {
  var body = cp.bodyNew(1, 1);
  var space = cp.spaceNew();
  assert(body > 0 && space > 0, 'handles are positive numbers');
  assertThrows(function () { cp.spaceGetGravity(body); }, 'Error processing arguments');
  assertThrows(function () { cp.bodyGetMass(space); }, 'Error processing arguments');
  assertThrows(function () { cp.bodyGetMass(0); }, 'Error processing arguments');
  assertThrows(function () { cp.bodyGetMass(body + 1000); }, 'Error processing arguments');
  assertEq(cp.bodyGetSpace(body), 0, 'a body in no space answers 0');
  assertEq(cp.bodyIsRogue(body), 1);
  assertEq(cp.bodyInit(body, 2, 2), body, 'init gives the same handle');
  cp.bodyFree(body);
  assertThrows(function () { cp.bodyGetMass(body); }, 'Error processing arguments');
  cp.spaceFree(space);
  assertThrows(function () { cp.spaceStep(space, 1); }, 'Error processing arguments');
});

test('bodies, shapes and spaces keep the older rules', function () {
  var space = cp.spaceNew();
  var body = cp.spaceAddBody(space, cp.bodyNew(1, cp.momentForCircle(1, 0, 1, {x: 0, y: 0})));
  assertEq(cp.spaceContainsBody(space, body), 1);
  cp.bodySetPos(body, {x: 10, y: 20});
  var circle = cp.spaceAddShape(space, cp.circleShapeNew(body, 1, {x: 0, y: 0}));
  var bb = cp.shapeCacheBB(circle);
  assertEq([bb.l, bb.b, bb.r, bb.t].join(), '9,19,11,21');
  assertEq(cp.shapeGetLayers(circle), 4294967295);
  cp.shapeSetLayers(circle, -1);
  assertEq(cp.shapeGetLayers(circle), 0);
  cp.shapeSetLayers(circle, 4294967295);
  cp.shapeSetGroup(circle, -1);
  assertEq(cp.shapeGetGroup(circle), 4294967295);
  cp.shapeSetSensor(circle, true);
  assertEq(cp.shapeGetSensor(circle), 1);
  cp.shapeSetSensor(circle, 0);
  cp.spaceSetDamping(space, 0.1);
  assertEq(cp.spaceGetDamping(space), F32_01);
  cp.spaceSetCollisionPersistence(space, -5);
  assertEq(cp.spaceGetCollisionPersistence(space), 0);
  cp.spaceSetIterations(space, 20);
  assertEq(cp.spaceGetIterations(space), 20);
  assertEq(cp.spaceIsLocked(space), 0);
  assertEq(cp.spacePointQueryFirst(space, {x: 100, y: 100}, 4294967295, 0), null);
  assertEq(cp.spacePointQueryFirst(space, {x: 10, y: 20}, 4294967295, 0), circle);
  assertEq(cp.bodyGetSpace(body), space);
  assertEq(cp.bodyGetRot(body).x, 1);
  var box = cp.boxShapeNew(body, 2, 4);
  assertEq(cp.polyShapeGetNumVerts(box), 4);
  assertEq(cp.bodyIsStatic(cp.bodyNewStatic()), 1);
  var other = cp.bodyNew(1, 1);
  var pin = cp.pinJointNew(body, other, {x: 0, y: 0}, {x: 0, y: 0});
  assertEq(cp.constraintGetA(pin), body);
  assertEq(cp.constraintGetB(pin), other);
  assertEq(cp.constraintGetSpace(pin), 0);
  cp.pinJointSetDist(pin, 5);
  assertEq(cp.pinJointGetDist(pin), 5);
  var spring = cp.dampedSpringNew(body, other, {x: 0, y: 0}, {x: 0, y: 0}, 1, 1, 1);
  cp.dampedSpringSetAnchr1(spring, {x: 1, y: 2});
  assertEq(cp.dampedSpringGetAnchr1(spring).y, 2);
  assert(cp.pivotJointNew(body, other, {x: 0, y: 0}) > 0 && cp.pivotJointNew(body, other, {x: 0, y: 0}, {x: 1, y: 1}) > 0);
  cp.spaceRemoveShape(space, circle);
  cp.spaceRemoveBody(space, body);
  assertEq(cp.spaceContainsBody(space, body), 0);
  cp.spaceFree(space);
});

test('what would stop the library is a catchable script error', function () {
  var space = cp.spaceNew();
  var body = cp.spaceAddBody(space, cp.bodyNew(1, 1));
  var spring = cp.dampedSpringNew(body, cp.bodyNew(1, 1), {x: 0, y: 0}, {x: 0, y: 0}, 1, 1, 1);
  var shape = cp.circleShapeNew(body, 1, {x: 0, y: 0});
  var rows = [
    [function () { cp.pinJointGetDist(spring); }, 'Constraint is not a cpPinJoint'],
    [function () { cp.slideJointSetMax(spring, 1); }, 'Constraint is not a cpSlideJoint'],
    [function () { cp.segmentShapeGetA(shape); }, 'Shape is not a segment shape.'],
    [function () { cp.polyShapeGetVert(cp.boxShapeNew(body, 1, 1), 4); }, 'Index out of range.'],
    [function () { cp.spaceAddBody(space, body); }, 'You have already added this body to this space'],
    [function () { cp.spaceRemoveShape(space, shape); }, 'Cannot remove a shape that was not added'],
    [function () { cp.bodySetMass(body, 0); }, 'Mass must be positive and non-zero.'],
    [function () { cp.bodySetMass(body, -1); }, 'Mass must be positive and non-zero.'],
    [function () { cp.bodySetMoment(body, NaN); }, 'Moment of Inertia must be positive'],
    [function () { cp.bodyNew(0, 1); }, 'Mass must be positive and non-zero.'],
    [function () { cp.bodyFree(body); }, 'Cannot free a body that is in a space'],
    [function () { cp.spaceStep(space, NaN); }, 'Time step is NaN.'],
  ];
  rows.forEach(function (row) { assertThrows(row[0], row[1]); });
  cp.spaceAddShape(space, shape);
  assertThrows(function () { cp.shapeSetBody(shape, cp.bodyNew(1, 1)); }, 'You cannot change the body on an active shape');
  cp.bodySetPos(body, {x: 1});
  assertEq(cp.bodyGetPos(body).y, NaN, 'a NaN position is kept');
  assertThrows(function () { cp.spaceStep(space, 1 / 60); }, "Body's position is invalid.");
  cp.bodySetPos(body, {x: 0, y: 0});
  cp.spaceSetDamping(space, NaN);
  assertEq(cp.spaceGetDamping(space), NaN, 'NaN damping is kept');
  assertThrows(function () { cp.spaceStep(space, 1 / 60); }, 'Damping must be positive.');
  cp.spaceSetDamping(space, 1);
  cp.spaceStep(space, 1 / 60);
  cp.spaceFree(space);
});

// A circle falls on a static segment; begin's result decides each run.
function fallingScene(begin) {
  var space = cp.spaceNew();
  cp.spaceSetGravity(space, {x: 0, y: -100});
  var ground = cp.segmentShapeNew(cp.spaceGetStaticBody(space), {x: -50, y: 0}, {x: 50, y: 0}, 1);
  cp.shapeSetCollisionType(ground, 1);
  cp.spaceAddStaticShape(space, ground);
  var body = cp.spaceAddBody(space, cp.bodyNew(1, cp.momentForCircle(1, 0, 5, {x: 0, y: 0})));
  cp.bodySetPos(body, {x: 0, y: 10});
  var ball = cp.spaceAddShape(space, cp.circleShapeNew(body, 5, {x: 0, y: 0}));
  cp.shapeSetCollisionType(ball, 2);
  return {space: space, body: body, ground: ground, ball: ball};
}

function runFalling(scene, steps) {
  var error = null;
  for (var i = 0; i < steps; i++) {
    try { cp.spaceStep(scene.space, 1 / 60); } catch (e) { if (!error) error = e; }
  }
  return error;
}

test('begin returning undefined, false, 0 or throwing: collide, pass, collide, pass', function () {
  var thrown = new Error('from begin');
  var rows = [
    [function () {}, true],
    [function () { return false; }, false],
    [function () { return 0; }, true],
    [function () { throw thrown; }, false],
  ];
  rows.forEach(function (row, i) {
    var scene = fallingScene();
    var seen = [];
    var self = {tag: i};
    cp.spaceAddCollisionHandler(scene.space, 2, 1, function (arb, space) {
      seen.push([typeof arb, space, this]);
      assertEq(cp.spaceIsLocked(space) > 0, true, 'the space is locked in a callback');
      var shapes = cp.arbiterGetShapes(arb);
      assertEq(shapes[0], scene.ball, 'element 0 is of the first type');
      return row[0].apply(this, arguments);
    }.bind(self), null, undefined, null);
    var error = runFalling(scene, 120);
    var y = cp.bodyGetPos(scene.body).y;
    assert(seen.length >= 1, 'begin ran (row ' + i + ')');
    assertEq(seen[0][0], 'number', 'the plain form gives handles');
    assertEq(seen[0][1], scene.space);
    assertEq(seen[0][2], self);
    assertEq(y > 0, row[1], 'row ' + i + ': rests on the ground or falls through (y ' + y + ')');
    assertEq(error === thrown, i === 3, 'step throws the script\'s own error (row ' + i + ')');
    cp.spaceFree(scene.space);
  });
});

test('(2, 1) is removed by (1, 2); one pair in two spaces; a replaced handler stops', function () {
  var a = fallingScene(), b = fallingScene();
  var calls = {a: 0, b: 0, first: 0};
  cp.spaceAddCollisionHandler(a.space, 2, 1, function () { calls.a++; return false; }, null, null, null);
  cp.spaceAddCollisionHandler(b.space, 2, 1, function () { calls.first++; }, null, null, null);
  cp.spaceAddCollisionHandler(b.space, 1, 2, function () { calls.b++; return false; }, null, null, null);
  cp.spaceRemoveCollisionHandler(a.space, 1, 2);
  runFalling(a, 120);
  runFalling(b, 120);
  assertEq(calls.a, 0, 'removed through the swapped pair');
  assert(cp.bodyGetPos(a.body).y > 0, 'the default handler collides again');
  assertEq(calls.first, 0, 'the replaced handler is not called');
  assert(calls.b >= 1, 'the other space keeps its handler');
  assert(cp.bodyGetPos(b.body).y < 0, 'and it lets the ball pass');
  assertThrows(function () { cp.spaceAddCollisionHandler(a.space, 1, 2, 5, null, null, null); },
               'Collision callbacks must be functions');
  assertThrows(function () { cp.spaceAddCollisionHandler(a.space, NaN, 2, null, null, null, null); },
               'Error parsing arguments');
  cp.spaceFree(a.space);
  cp.spaceFree(b.space);
});

test('inside a step the space refuses changes; arbiter handles end with the callback', function () {
  var scene = fallingScene();
  var kept = null, refused = null, depth = 0;
  cp.spaceAddCollisionHandler(scene.space, 2, 1, function (arb, space) {
    kept = arb;
    depth = cp.arbiterGetCount(arb);
    try { cp.spaceRemoveShape(space, scene.ball); } catch (e) { refused = e; }
    try { cp.spaceStep(space, 1 / 60); } catch (e) { refused = refused || e; }
  }, null, null, null);
  runFalling(scene, 120);
  assert(depth >= 1, 'contacts counted');
  assert(refused && String(refused.message).indexOf('cpSpaceStep') >= 0, 'a locked space refuses');
  assert(String(refused.message).indexOf('cp has no post-step callback: note the change in the callback and make ' +
                                         'it after the step returns') >= 0, 'the refusal says what works');
  assertThrows(function () { cp.arbiterGetCount(kept); }, 'Error processing arguments');
  cp.spaceFree(scene.space);
});

test('user data keeps its identity through a moving collection; freeing a space removes its members', function () {
  var space = cp.spaceNew();
  var body = cp.spaceAddBody(space, cp.bodyNew(1, 1));
  assertEq(cp.bodyGetUserData(body), null);
  (function () { cp.bodySetUserData(body, {name: 'kept'}); })();
  var first = cp.bodyGetUserData(body);
  first = null;
  gc();
  assertEq(cp.bodyGetUserData(body).name, 'kept');
  assertEq(cp.bodyGetUserData(body), cp.bodyGetUserData(body));
  cp.bodySetUserData(body, null);
  assertEq(cp.bodyGetUserData(body), null);
  cp.spaceFree(space);
  assertEq(cp.bodyGetSpace(body), 0, 'the member left the freed space');
  cp.bodyFree(body);
});
