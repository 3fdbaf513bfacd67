// The shapes' geometry getters in the conventions of the interface cp
// offers, whatever the library under it keeps: a segment's normal is its
// direction from a to b turned a quarter turn counter-clockwise (the
// perpendicular (-y, x) of the unit direction, in single precision); a box
// is wound clockwise from its bottom-left corner, (l, b), (l, t), (r, t),
// (r, b); a polygon keeps the vertices given, in their order, each moved by
// the offset. Both the plain functions and the class methods answer so, and
// the shapes still collide where they lie. Each row's values are worked out
// by hand from those definitions.

var v0 = {x: 0, y: 0};

function pairs(verts) {
  var out = [];
  for (var i = 0; i < verts.length; i += 2) { out.push([verts[i], verts[i + 1]]); }
  return out;
}

function sameVerts(name, count, vertAt, expected) {
  assertEq(count, expected.length, name + ': vertex count');
  for (var i = 0; i < expected.length; ++i) {
    var v = vertAt(i);
    assertEq(v.x, expected[i][0], name + ': x of vertex ' + i);
    assertEq(v.y, expected[i][1], name + ': y of vertex ' + i);
  }
}

test('a segment normal turns the direction from a to b counter-clockwise', function () {
  // The unit direction d / |d| in floats: 1/5 is 0.20000000298023224, so
  // (3, 4) / 5 is (0.6000000238418579, 0.800000011920929); 1/13 is
  // 0.07692307978868484, so (-5, -12) / 13 is (-0.38461539149284363,
  // -0.9230769872665405). The normal is (-d.y, d.x) of that.
  var rows = [
    ['along +x', {x: 0, y: 0}, {x: 10, y: 0}, [0, 1]],
    ['along -x', {x: 10, y: 0}, {x: 0, y: 0}, [0, -1]],
    ['along +y', {x: 0, y: 0}, {x: 0, y: 5}, [-1, 0]],
    ['a 3-4-5 slope', {x: 1, y: 1}, {x: 4, y: 5}, [-0.800000011920929, 0.6000000238418579]],
    ['a 5-12-13 slope down', {x: 2, y: 3}, {x: -3, y: -9}, [0.9230769872665405, -0.38461539149284363]],
    ['no length (NaN, as vnormalize of the zero vector)', {x: 5, y: 5}, {x: 5, y: 5}, [NaN, NaN]],
  ];
  var body = cp.bodyNew(1, 1);
  var object = new cp.Body(1, 1);
  // In the shape's own frame: neither the body's place nor its turn counts.
  cp.bodySetPos(body, {x: 100, y: 200});
  cp.bodySetAngle(body, Math.PI / 2);
  object.setAngle(1);
  rows.forEach(function (row) {
    var plain = cp.segmentShapeGetNormal(cp.segmentShapeNew(body, row[1], row[2], 2));
    var method = new cp.SegmentShape(object, row[1], row[2], 0).getNormal();
    [['function', plain], ['method', method]].forEach(function (form) {
      assertEq(form[1].x, row[3][0], row[0] + ' (' + form[0] + '): x');
      assertEq(form[1].y, row[3][1], row[0] + ' (' + form[0] + '): y');
    });
  });
});

test('boxes are wound clockwise from the bottom-left corner', function () {
  var body = cp.bodyNew(1, 1);
  var rows = [
    // width and height: the box centred on the body, (-w/2, -h/2, w/2, h/2)
    ['2 x 4', cp.boxShapeNew(body, 2, 4), [[-1, -2], [-1, 2], [1, 2], [1, -2]]],
    ['3 x 1', cp.boxShapeNew(body, 3, 1), [[-1.5, -0.5], [-1.5, 0.5], [1.5, 0.5], [1.5, -0.5]]],
    ['the box 1 2 5 3', cp.boxShapeNew2(body, {l: 1, b: 2, r: 5, t: 3}), [[1, 2], [1, 3], [5, 3], [5, 2]]],
    ['the box -4 -1 0 6', cp.boxShapeNew2(body, {l: -4, b: -1, r: 0, t: 6}), [[-4, -1], [-4, 6], [0, 6], [0, -1]]],
  ];
  rows.forEach(function (row) {
    sameVerts(row[0], cp.polyShapeGetNumVerts(row[1]), function (i) { return cp.polyShapeGetVert(row[1], i); },
              row[2]);
  });
});

test('a polygon keeps the vertices given, in their order, moved by the offset', function () {
  var body = new cp.Body(1, 1);
  var rows = [
    ['a square from the origin', [0, 0, 0, 1, 1, 1, 1, 0], v0, [[0, 0], [0, 1], [1, 1], [1, 0]]],
    ['the square from its top-right corner', [1, 1, 1, 0, 0, 0, 0, 1], v0, [[1, 1], [1, 0], [0, 0], [0, 1]]],
    ['a triangle moved by (10, 20)', [0, 0, 0, 2, 2, 0], {x: 10, y: 20}, [[10, 20], [10, 22], [12, 20]]],
    // 0.1 is 0.10000000149011612 in a float; 1 + that, rounded to a float,
    // is 1.100000023841858.
    ['a square moved by 0.1 in x', [0, 0, 0, 1, 1, 1, 1, 0], {x: 0.1, y: 0},
     [[0.10000000149011612, 0], [0.10000000149011612, 1], [1.100000023841858, 1], [1.100000023841858, 0]]],
    ['a hexagon', [0, 1, 1, 2, 2, 2, 3, 1, 2, 0, 1, 0], v0, pairs([0, 1, 1, 2, 2, 2, 3, 1, 2, 0, 1, 0])],
  ];
  rows.forEach(function (row) {
    var poly = new cp.PolyShape(body, row[1], row[2]);
    sameVerts(row[0] + ' (method)', poly.getNumVerts(), function (i) { return poly.getVert(i); }, row[3]);
    var handle = poly.getHandle();
    sameVerts(row[0] + ' (function)', cp.polyShapeGetNumVerts(handle),
              function (i) { return cp.polyShapeGetVert(handle, i); }, row[3]);
    assertThrows(function () { poly.getVert(row[3].length); }, 'Index out of range.');
  });
});

test('boxes and polygons still collide where they lie', function () {
  var space = cp.spaceNew();
  var body = cp.spaceGetStaticBody(space);
  var box = cp.spaceAddStaticShape(space, cp.boxShapeNew2(body, {l: 0, b: 0, r: 100, t: 10}));
  var poly = new cp.PolyShape(new cp.Body(Infinity, Infinity), [200, 0, 200, 10, 300, 10, 300, 0], v0);
  cp.spaceAddStaticShape(space, poly.getHandle());
  [[{x: 50, y: 5}, box], [{x: 250, y: 5}, poly.getHandle()], [{x: 150, y: 5}, null]].forEach(function (row) {
    assertEq(cp.spacePointQueryFirst(space, row[0], 4294967295, 0), row[1], 'at x ' + row[0].x);
  });
  // A ball dropped on each comes to rest on its top, 10 up.
  cp.spaceSetGravity(space, {x: 0, y: -100});
  var balls = [50, 250].map(function (x) {
    var ball = cp.spaceAddBody(space, cp.bodyNew(1, cp.momentForCircle(1, 0, 5, v0)));
    cp.bodySetPos(ball, {x: x, y: 40});
    cp.spaceAddShape(space, cp.circleShapeNew(ball, 5, v0));
    return ball;
  });
  for (var i = 0; i < 240; ++i) { cp.spaceStep(space, 1 / 60); }
  balls.forEach(function (ball, i) {
    var y = cp.bodyGetPos(ball).y;
    assert(Math.abs(y - 15) < 0.5, 'ball ' + i + ' rests at y ' + y + ', not 15');
  });
});
