// The grid actions for scripts: creation, lengths and messages of the bases,
// the 3D effects and the tile effects; prototype chains and the functions
// they share; 32-bit float read-backs; the grids getGrid makes; vertex and
// tile access through a started action; shuffles in place; the
// refusals of operations that need a start; and the centres of the lens,
// ripple and twirl set in either form.

var viewReady = openView(60, 40);

function errorOf(fn) {
  try { fn(); } catch (e) { return String(e && e.message !== undefined ? e.message : e); }
  return null;
}

var PLAIN = 'wrong number of arguments';
var PROCESSING = 'Error processing arguments';
function counted(given, expected) {
  return 'wrong number of arguments: ' + given + ', was expecting ' + expected;
}
var SIZE = {width: 4, height: 3};

test('the view is there', function () { assert(viewReady, 'a headless GL view'); });

test('every class has its create with its declared length and its parent', function () {
  var rows = [
    ['GridAction', 2, 'ActionInterval'], ['Grid3DAction', null, 'GridAction'],
    ['TiledGrid3DAction', null, 'GridAction'], ['StopGrid', 0, 'ActionInstant'], ['ReuseGrid', 1, 'ActionInstant'],
    ['Waves3D', 4, 'Grid3DAction'], ['FlipX3D', 1, 'Grid3DAction'], ['FlipY3D', 1, 'FlipX3D'],
    ['Lens3D', 4, 'Grid3DAction'], ['Ripple3D', 6, 'Grid3DAction'], ['Shaky3D', 4, 'Grid3DAction'],
    ['Liquid', 4, 'Grid3DAction'], ['Waves', 6, 'Grid3DAction'], ['Twirl', 5, 'Grid3DAction'],
    ['PageTurn3D', 2, 'Grid3DAction'], ['ShakyTiles3D', 4, 'TiledGrid3DAction'],
    ['ShatteredTiles3D', 4, 'TiledGrid3DAction'], ['ShuffleTiles', 3, 'TiledGrid3DAction'],
    ['FadeOutTRTiles', 2, 'TiledGrid3DAction'], ['FadeOutBLTiles', 2, 'FadeOutTRTiles'],
    ['FadeOutUpTiles', 2, 'FadeOutTRTiles'], ['FadeOutDownTiles', 2, 'FadeOutUpTiles'],
    ['TurnOffTiles', 2, 'TiledGrid3DAction'], ['WavesTiles3D', 4, 'TiledGrid3DAction'],
    ['JumpTiles3D', 4, 'TiledGrid3DAction'], ['SplitRows', 2, 'TiledGrid3DAction'],
    ['SplitCols', 2, 'TiledGrid3DAction'],
  ];
  rows.forEach(function (r) {
    var cls = cc[r[0]];
    assertEq(typeof cls, 'function', r[0]);
    if (r[1] === null) {
      assertEq(cls.hasOwnProperty('create'), false, r[0] + ' has no create');
    } else {
      assertEq(cls.create.length, r[1], r[0] + '.create.length');
    }
    assertEq(Object.getPrototypeOf(cls.prototype), cc[r[2]].prototype, r[0] + ' derives from ' + r[2]);
    assert(new cls(1, 2) instanceof cls, 'new ' + r[0] + ' ignores its arguments');
  });
});

test('prototypes share what they inherit and shadow what they own', function () {
  assertEq(cc.FadeOutDownTiles.prototype.transformTile, cc.FadeOutUpTiles.prototype.transformTile);
  assertEq(cc.FadeOutBLTiles.prototype.update, cc.FadeOutTRTiles.prototype.update);
  assertEq(cc.FadeOutBLTiles.prototype.transformTile, cc.FadeOutTRTiles.prototype.transformTile);
  assert(cc.FadeOutUpTiles.prototype.transformTile !== cc.FadeOutTRTiles.prototype.transformTile, 'Up has its own');
  assert(cc.JumpTiles3D.prototype.getAmplitudeRate !== cc.ActionInterval.prototype.getAmplitudeRate, 'shadowed');
  assert(cc.Waves3D.prototype.getAmplitudeRate !== cc.ActionInterval.prototype.getAmplitudeRate, 'shadowed');
  assertEq(cc.FlipX3D.prototype.getAmplitudeRate, cc.ActionInterval.prototype.getAmplitudeRate);
  assertEq(Object.getOwnPropertyNames(cc.FlipY3D.prototype).sort().join(','), 'constructor,ctor,update');
  assertEq(cc.PageTurn3D.prototype.initWithDuration, cc.GridAction.prototype.initWithDuration);
  assertEq(cc.FadeOutTRTiles.prototype.startWithTarget, cc.GridAction.prototype.startWithTarget);
  // Called through another class's prototype, a virtual acts as the object's own.
  var bl = cc.FadeOutBLTiles.create(1, {width: 4, height: 4});
  assertEq(cc.FadeOutTRTiles.prototype.testFunc.call(bl, {width: 2, height: 2}, 0), 64);
  var flipY = cc.FlipY3D.create(1);
  assertEq(flipY.initWithSize({width: 1, height: 1}, 2), true);
  assertEq(flipY.initWithDuration(3), true);
  assertEq(flipY.getDuration(), 3);
});

test('values read back as the 32-bit floats they are stored as', function () {
  var waves = cc.Waves3D.create(3, {width: 15, height: 10}, 5, 40);
  assert(waves instanceof cc.Waves3D, 'a cc.Waves3D');
  assertEq(waves.getAmplitude(), 40);
  assertEq(waves.getAmplitudeRate(), 1);
  waves.setAmplitude(0.1);
  assertEq(waves.getAmplitude(), 0.10000000149011612);
  waves.setAmplitude(2.5);
  assertEq(waves.getAmplitude(), 2.5);
  assertEq(cc.Lens3D.create(1, SIZE, {x: 1, y: 2}, 10).getLensEffect(), 0.699999988079071);
  var ripple = cc.Ripple3D.create(1, SIZE, {x: 240, y: 160}, 30, 2, 5);
  var centre = ripple.getPosition();
  assertEq(centre.x, 240);
  assertEq(centre.y, 160);
  centre.x = 0;
  assertEq(ripple.getPosition().x, 240, 'the point is a copy');
  assert(ripple.getPosition() !== ripple.getPosition(), 'a new object each call');
  var tiles = cc.WavesTiles3D.create(1, SIZE, 2, 40);
  assertEq(tiles.getAmplitude(), 40);
  assertEq(tiles.getAmplitudeRate(), 1);
  tiles.setAmplitudeRate(0.25);
  assertEq(tiles.getAmplitudeRate(), 0.25);
  // Counts: negative ones become 0, fractions are cut; NaN fails.
  assertEq(cc.Waves3D.create(1, SIZE, -3, 1) instanceof cc.Waves3D, true);
  assertThrows(function () { cc.Waves3D.create(1, SIZE, 'many', 1); }, PROCESSING);
});

test('the message table of the grid actions', function () {
  var waves = cc.Waves3D.create(1, SIZE, 1, 1);
  var rows = [
    ['GridAction.create with one argument', function () { cc.GridAction.create(1); }, PLAIN],
    ['GridAction.create with a number as size', function () { cc.GridAction.create(1, 5); }, PROCESSING],
    ['Waves3D.create with three arguments', function () { cc.Waves3D.create(3, SIZE, 5); }, PLAIN],
    ['Waves3D.initWithDuration with three', function () { waves.initWithDuration(3, SIZE, 5); }, counted(3, 4)],
    ['getAmplitude with an argument', function () { waves.getAmplitude(1); }, counted(1, 0)],
    ['vertex without a position', function () { waves.vertex(); }, counted(0, 1)],
    ['vertex with a number', function () { waves.vertex(5); }, PROCESSING],
    ['setVertex with one argument', function () { waves.setVertex({x: 0, y: 0}); }, counted(1, 2)],
    ['setTile with one argument', function () { cc.SplitRows.create(1, 2).setTile({x: 0, y: 0}); }, counted(1, 2)],
    ['startWithTarget with null', function () { waves.startWithTarget(null); }, PROCESSING],
    ['startWithTarget with a plain object', function () { waves.startWithTarget({}); }, 'Invalid Native Object'],
    ['ReuseGrid.create with letters', function () { cc.ReuseGrid.create('abc'); }, PROCESSING],
    ['ReuseGrid.initWithTimes with letters', function () { new cc.ReuseGrid().initWithTimes('abc'); }, PROCESSING],
    ['ShakyTiles3D.create with three', function () { cc.ShakyTiles3D.create(1, SIZE, 5); }, PLAIN],
    ['ShakyTiles3D.create with a number as size', function () { cc.ShakyTiles3D.create(1, 4, 5, true); }, PROCESSING],
    ['TurnOffTiles.create with one', function () { cc.TurnOffTiles.create(2); }, PLAIN],
    ['TurnOffTiles.create with a number as size', function () { cc.TurnOffTiles.create(2, 5, 5); }, PLAIN],
    ['TurnOffTiles.create with four', function () { cc.TurnOffTiles.create(2, {width: 8, height: 6}, 5, 1); }, PLAIN],
    ['shuffle with one argument', function () { cc.ShuffleTiles.create(1, SIZE, 1).shuffle([]); }, counted(1, 2)],
    ['shuffle with a NaN count', function () { cc.ShuffleTiles.create(1, SIZE, 1).shuffle([], NaN); }, PROCESSING],
    ['shuffle of a count past the array', function () { cc.ShuffleTiles.create(1, SIZE, 1).shuffle([1], 2); }, PROCESSING],
    ['shuffle of fractions', function () { cc.TurnOffTiles.create(1, SIZE).shuffle([1.5, 2], 2); }, PROCESSING],
    ['shuffle of text', function () { cc.TurnOffTiles.create(1, SIZE).shuffle('abc', 1); }, PROCESSING],
    ['shuffle of negative numbers', function () { cc.TurnOffTiles.create(1, SIZE).shuffle([-1], 1); }, PROCESSING],
    ['placeTile with a number as offset', function () { cc.ShuffleTiles.create(1, SIZE, 1).placeTile({x: 0, y: 0}, 5); }, PROCESSING],
    ['FlipX3D.initWithSize of 2 x 2', function () { new cc.FlipX3D().initWithSize({width: 2, height: 2}, 1); }, 'Grid size must be (1,1)'],
  ];
  rows.forEach(function (r) {
    var message = errorOf(r[1]);
    assert(message !== null && message.indexOf(r[2]) === 0, r[0] + ': ' + message);
  });
  assert(cc.TurnOffTiles.create(2, {width: 8, height: 6}) instanceof cc.TurnOffTiles, 'two arguments');
  assert(cc.TurnOffTiles.create(2, {width: 8, height: 6}, 5) instanceof cc.TurnOffTiles, 'three arguments');
  var plain = new cc.GridAction();
  assertEq(plain.initWithDuration(2, {width: 10, height: 8}), true);
  assertEq(plain.getDuration(), 2);
  var reversed = cc.Waves3D.create(1, SIZE, 1, 1).reverse();
  assert(reversed instanceof cc.ActionInterval && !(reversed instanceof cc.GridAction), 'a cc.ActionInterval');
});

test('getGrid makes a new grid of the action\'s kind on every call', function () {
  var waves = cc.Waves3D.create(1, SIZE, 1, 1);
  var a = waves.getGrid(), b = waves.getGrid();
  assert(a instanceof cc.Grid3D && b instanceof cc.Grid3D, 'cc.Grid3D objects');
  assert(a !== b, 'two objects');
  assertEq(a.getGridSize().width, 4);
  var tiles = cc.JumpTiles3D.create(1, SIZE, 1, 1).getGrid();
  assert(tiles instanceof cc.TiledGrid3D, 'a cc.TiledGrid3D');
  assert(cc.GridAction.prototype.getGrid.call(waves) instanceof cc.Grid3D, 'the virtual reaches the object\'s own');
  assertThrows(function () { cc.GridAction.create(1, SIZE).getGrid(); }, 'plain grid action');
  assertThrows(function () { new cc.Grid3DAction().getGrid(); }, 'grid.max_cells');
});

test('vertices and tiles through a started action', function () {
  var node = cc.Node.create();
  var waves = cc.Waves3D.create(1, SIZE, 1, 10);
  assertThrows(function () { waves.vertex({x: 0, y: 0}); }, 'not running');
  waves.startWithTarget(node);
  assertEq(JSON.stringify(waves.originalVertex({x: 1, y: 1})), '{"x":15,"y":' + Math.fround(40 / 3) + ',"z":0}');
  waves.setVertex({x: 1, y: 1}, {x: 1, y: 2, z: 3});
  assertEq(JSON.stringify(node.getGrid().vertex({x: 1, y: 1})), '{"x":1,"y":2,"z":3}');
  waves.update(0.25);
  assert(waves.vertex({x: 1, y: 1}).z !== 0, 'the update moved it');
  assertThrows(function () { waves.vertex({x: 5, y: 0}); }, 'outside the grid');
  var split = cc.SplitRows.create(1, 2);
  assertThrows(function () { split.tile({x: 0, y: 0}); }, 'not running');
  split.startWithTarget(node);
  var quad = split.originalTile({x: 0, y: 1});
  assertEq(quad.tr.x, 60);
  split.setTile({x: 0, y: 1}, {bl: quad.tl, br: quad.tr, tl: quad.tl, tr: quad.tr});
  assertEq(split.tile({x: 0, y: 1}).bl.y, 40);
  split.update(0.5);
  assertEq(split.tile({x: 0, y: 1}).bl.x, 30, 'the odd row went right by half the window');
  assertThrows(function () { waves.vertex({x: 0, y: 0}); }, 'no grid of its kind');
});

test('stop and reuse grid on nodes with and without an active grid', function () {
  var bare = cc.Node.create();
  assert(new cc.StopGrid(1) instanceof cc.StopGrid, 'new ignores its argument');
  cc.StopGrid.create().startWithTarget(bare);
  cc.ReuseGrid.create(2).startWithTarget(bare);
  assertEq(bare.getGrid(), null);
  var node = cc.Node.create();
  cc.Liquid.create(1, SIZE, 1, 1).startWithTarget(node);
  cc.ReuseGrid.create(2).startWithTarget(node);
  assertEq(node.getGrid().getReuseGrid(), 2);
  var grid = node.getGrid();
  cc.Ripple3D.create(1, SIZE, {x: 0, y: 0}, 5, 1, 1).startWithTarget(node);
  assertEq(node.getGrid(), grid, 'reused');
  assertEq(grid.getReuseGrid(), 1);
  cc.StopGrid.create().startWithTarget(node);
  assertEq(grid.isActive(), false);
  assertEq(node.getGrid(), grid, 'still attached');
  assert(cc.StopGrid.create().reverse() instanceof cc.ActionInstant, 'an instant');
});

test('the fade-out tests, the turn-off overloads and the shuffle\'s deltas', function () {
  var tr = cc.FadeOutTRTiles.create(1, {width: 4, height: 4});
  assertEq(tr.testFunc({width: 2, height: 2}, 0), 1);
  assertEq(tr.testFunc({width: 2, height: 2}, 1), 0.015625);
  assertEq(cc.FadeOutBLTiles.create(1, {width: 4, height: 4}).testFunc({width: 2, height: 2}, 0), 64);
  var shuffle = cc.ShuffleTiles.create(1, SIZE, 7);
  assertThrows(function () { shuffle.getDelta({width: 0, height: 0}); }, 'tile order');
  assertThrows(function () { shuffle.update(0.5); }, 'tile order');
  assertThrows(function () { shuffle.placeTile({x: 0, y: 0}, {x: 1, y: 0}); }, 'not running');
  var node = cc.Node.create();
  shuffle.startWithTarget(node);
  var seen = {};
  for (var i = 0; i < 4; ++i) {
    for (var j = 0; j < 3; ++j) {
      var d = shuffle.getDelta({width: i, height: j});
      assert(d.width === Math.round(d.width) && d.height === Math.round(d.height), 'whole numbers');
      var to = (i + d.width) + ',' + (j + d.height);
      assert(i + d.width >= 0 && i + d.width <= 3 && j + d.height >= 0 && j + d.height <= 2, 'inside: ' + to);
      assert(!seen[to], 'one tile a place: ' + to);
      seen[to] = true;
    }
  }
  assertThrows(function () { shuffle.getDelta({width: 4, height: 0}); }, 'outside the grid');
  // The offset moves the tile by whole steps of 15 x 13.33.
  shuffle.placeTile({x: 1, y: 1}, {x: 1, y: -0.5});
  var q = node.getGrid().tile({x: 1, y: 1});
  assertEq(q.bl.x, 30);
  assertEq(q.bl.y, Math.fround(Math.fround(40 / 3) - 6));
  var off = cc.TurnOffTiles.create(1, SIZE);
  assertThrows(function () { off.turnOffTile({x: 0, y: 0}); }, 'not running');
  assertThrows(function () { off.update(0.5); }, 'tile order');
});

test('shuffle reorders the script array in place', function () {
  var shuffle = cc.ShuffleTiles.create(1, SIZE, 1);
  var values = [5, 6, 7];
  assertEq(shuffle.shuffle(values, 3), undefined);
  assertEq(values.slice().sort().join(','), '5,6,7', 'a permutation: ' + values.join(','));
  var long = [];
  for (var k = 0; k < 40; ++k) long.push(k * 3);
  var copy = long.slice();
  cc.TurnOffTiles.create(1, SIZE).shuffle(long, 30);
  assertEq(long.slice(30).join(','), copy.slice(30).join(','), 'entries past the count stay');
  assertEq(long.slice(0, 30).sort(function (a, b) { return a - b; }).join(','), copy.slice(0, 30).join(','));
  assert(long.join(',') !== copy.join(','), 'something moved');
  var one = [9];
  shuffle.shuffle(one, 1);
  assertEq(one[0], 9);
  shuffle.shuffle([], 0);
  var big = [4294967295, 0];
  shuffle.shuffle(big, 2);
  assertEq(big.slice().sort().join(','), '0,4294967295');
});

test('a plain grid action in a sequence refuses its start', function () {
  var node = cc.Node.create();
  var seq = cc.Sequence.create(cc.GridAction.create(1, SIZE), cc.Place.create({x: 3, y: 4}));
  seq.startWithTarget(node);
  assertThrows(function () { seq.update(0.1); }, 'plain grid action');
  assertEq(node.getGrid(), null);
  assertThrows(function () { node.runAction(cc.GridAction.create(1, SIZE)); }, 'plain grid action');
  assertEq(node.getNumberOfRunningActions(), 0);
});

test('shaking by a range of 0 or less moves nothing', function () {
  [cc.Shaky3D.create(1, SIZE, 0, true), cc.ShakyTiles3D.create(1, SIZE, -4, true),
   cc.ShatteredTiles3D.create(1, SIZE, 0, true)].forEach(function (shaky) {
    var node = cc.Node.create();
    shaky.startWithTarget(node);
    shaky.update(0.5);
    var grid = node.getGrid();
    var same = grid instanceof cc.Grid3D
      ? JSON.stringify(grid.vertex({x: 2, y: 1})) === JSON.stringify(grid.originalVertex({x: 2, y: 1}))
      : JSON.stringify(grid.tile({x: 2, y: 1})) === JSON.stringify(grid.originalTile({x: 2, y: 1}));
    assert(same, 'unmoved');
  });
});

test('the effects\' centres take one point or two numbers', function () {
  var make = {
    Lens3D: function () { return cc.Lens3D.create(1, SIZE, {x: 1, y: 2}, 10); },
    Ripple3D: function () { return cc.Ripple3D.create(1, SIZE, {x: 1, y: 2}, 10, 1, 1); },
    Twirl: function () { return cc.Twirl.create(1, SIZE, {x: 1, y: 2}, 1, 1); },
  };
  Object.keys(make).forEach(function (name) {
    var proto = cc[name].prototype;
    var d = Object.getOwnPropertyDescriptor(proto, 'setPosition');
    assert(d, name + ' has its own setPosition');
    assertEq([d.enumerable, d.writable, d.configurable, d.value.length].join(), 'false,false,false,1', name);
    var a = make[name](), b = make[name]();
    assertEq(a.setPosition, b.setPosition, name + ': one function on the prototype');
    assertEq(a.setPosition(10, 20), undefined);
    assertEq(JSON.stringify(a.getPosition()), '{"x":10,"y":20}', name + ' from two numbers');
    a.setPosition({x: 0.1, y: -3});
    assertEq(a.getPosition().x, Math.fround(0.1), name + ' from a point, as a 32-bit float');
    assertEq(a.getPosition().y, -3);
    a.setPosition('7', 0.2);
    assertEq(a.getPosition().x, 7, name + ': numbers as the script converts them');
    assertEq(a.getPosition().y, Math.fround(0.2));
    var rows = [
      ['no argument', function () { a.setPosition(); }, counted(0, 1)],
      ['three arguments', function () { a.setPosition(1, 2, 3); }, counted(3, 1)],
      ['a number alone', function () { a.setPosition(5); }, PROCESSING],
      ['null', function () { a.setPosition(null); }, PROCESSING],
      ['a string alone', function () { a.setPosition('1,2'); }, PROCESSING],
      ['on a plain object', function () { proto.setPosition.call({}, 1, 2); }, 'Invalid Native Object'],
      ['on a node', function () { proto.setPosition.call(cc.Node.create(), 1, 2); }, 'Invalid Native Object'],
    ];
    rows.forEach(function (r) {
      var message = errorOf(r[1]);
      assert(message !== null && message.indexOf(r[2]) === 0, name + ', ' + r[0] + ': ' + message);
      assertEq(a.getPosition().x, 7, name + ', ' + r[0] + ' leaves the centre');
    });
    // Numbers convert as the script converts them, and a float keeps NaN.
    a.setPosition('a', 1);
    assert(isNaN(a.getPosition().x) && a.getPosition().y === 1, name + ': a letter is NaN');
    a.setPosition({x: 4});
    assert(a.getPosition().x === 4 && isNaN(a.getPosition().y), name + ': a missing y is NaN');
  });
  assert(cc.Lens3D.prototype.setPosition !== cc.Ripple3D.prototype.setPosition, 'each effect has its own');
  assert(cc.Twirl.prototype.setPosition !== cc.Node.prototype.setPosition, 'not the node\'s');
  assertThrows(function () { cc.Lens3D.prototype.setPosition.call(make.Twirl(), 1, 2); }, 'Invalid Native Object');
});

test('a lens recomputes only when its centre moves', function () {
  var node = cc.Node.create();
  // 4 x 3 cells of 15 x 40/3 in the 60 x 40 window; the centre is vertex (2, 1).
  var lens = cc.Lens3D.create(1, SIZE, {x: 30, y: 40 / 3}, 20);
  lens.startWithTarget(node);
  lens.update(0);
  var near = lens.vertex({x: 1, y: 1});
  assert(near.z > 0, 'a vertex inside the radius is lifted');
  assertEq(lens.vertex({x: 2, y: 1}).z, 0, 'the centre keeps its z');
  assertEq(lens.vertex({x: 0, y: 3}).z, 0, 'a vertex past the radius keeps its z');
  var marked = {x: near.x, y: near.y, z: 99};
  lens.setVertex({x: 1, y: 1}, marked);
  lens.update(0.5);
  assertEq(lens.vertex({x: 1, y: 1}).z, 99, 'a second update writes nothing');
  lens.setPosition(30, 40 / 3);
  lens.update(0.5);
  assertEq(lens.vertex({x: 1, y: 1}).z, 99, 'the same centre in two numbers changes nothing');
  lens.setPosition({x: 30, y: 40 / 3});
  lens.update(0.5);
  assertEq(lens.vertex({x: 1, y: 1}).z, 99, 'nor as a point');
  lens.setPosition(15, 40 / 3);
  lens.update(0.5);
  assertEq(lens.vertex({x: 1, y: 1}).z, 0, 'a moved centre recomputes: vertex (1, 1) is the centre now');
  assert(lens.vertex({x: 2, y: 1}).z > 0, 'and the old centre is lifted');
});

test('a ripple and a twirl move around the centre a script sets', function () {
  var node = cc.Node.create();
  var ripple = cc.Ripple3D.create(1, SIZE, {x: 0, y: 0}, 10, 2, 5);
  ripple.startWithTarget(node);
  ripple.setPosition(30, 40 / 3);
  ripple.update(0.3);
  assertEq(ripple.vertex({x: 0, y: 0}).z, 0, 'far from the new centre: unchanged');
  assertEq(ripple.vertex({x: 4, y: 3}).z, 0, 'far from the new centre: unchanged');
  assert(ripple.vertex({x: 2, y: 1}).z !== 0, 'at the new centre: raised or lowered');
  var twirl = cc.Twirl.create(1, SIZE, {x: 0, y: 0}, 1, 2);
  twirl.startWithTarget(node);
  twirl.setPosition({x: 15, y: 40 / 3});
  twirl.update(0.3);
  assertEq(JSON.stringify(twirl.vertex({x: 1, y: 1})), JSON.stringify(twirl.originalVertex({x: 1, y: 1})),
           'the vertex at the centre stays');
  assert(twirl.vertex({x: 3, y: 2}).x !== twirl.originalVertex({x: 3, y: 2}).x, 'another one turns');
});
