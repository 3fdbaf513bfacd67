// The grid classes: creation and its messages, the shared prototype
// functions, vertices and tiles as plain objects both ways, the refusals of
// positions and sizes no grid has, and the one script object of a node's
// grid.

var viewReady = openView(64, 48);

function errorOf(fn) {
  try { fn(); } catch (e) { return String(e && e.message !== undefined ? e.message : e); }
  return null;
}

var PLAIN = 'wrong number of arguments';
var PROCESSING = 'Error processing arguments';
var INVALID = 'Invalid Native Object';
function counted(given, expected) {
  return 'wrong number of arguments: ' + given + ', was expecting ' + expected;
}

test('the view is there', function () { assert(viewReady, 'a headless GL view'); });

test('grids are created inactive, of their class and size', function () {
  var mesh = cc.Grid3D.create({width: 10, height: 8});
  assert(mesh instanceof cc.Grid3D, 'a cc.Grid3D');
  assert(mesh instanceof cc.GridBase, 'a cc.GridBase too');
  assertEq(mesh.getGridSize().width, 10);
  assertEq(mesh.getGridSize().height, 8);
  assertEq(mesh.isActive(), false);
  assertEq(mesh.getStep().x, Math.fround(6.4));
  assertEq(mesh.getStep().y, 6);
  var tiles = cc.TiledGrid3D.create({width: 4, height: 3});
  assert(tiles instanceof cc.TiledGrid3D, 'a cc.TiledGrid3D');
  assert(!(tiles instanceof cc.Grid3D), 'not a cc.Grid3D');
  var base = cc.GridBase.create({width: 2, height: 2});
  assert(base instanceof cc.GridBase && !(base instanceof cc.Grid3D), 'a plain cc.GridBase');
  assertEq(cc.Grid3D.create.length, 1);
  assertEq(cc.GridBase.create.length, 1);
  assertEq(cc.GridBase.prototype.initWithSize.length, 1);
});

test('the messages of creation and construction', function () {
  var size = {width: 2, height: 2};
  var rows = [
    ['create with two arguments', function () { cc.Grid3D.create(size, null); }, PLAIN],
    ['create with a number for the texture', function () { cc.TiledGrid3D.create(size, 5, true); }, PLAIN],
    ['create with an unpaired texture', function () { cc.Grid3D.create(size, {}, true); }, INVALID],
    ['create with no size', function () { cc.Grid3D.create(5); }, PLAIN],
    ['new cc.Grid3D with an argument', function () { new cc.Grid3D(1); }, counted(1, 0)],
    ['new cc.TiledGrid3D with an argument', function () { new cc.TiledGrid3D(size); }, counted(1, 0)],
    ['vertex without its position', function () { cc.Grid3D.create(size).vertex(); }, counted(0, 1)],
    ['vertex with a number', function () { cc.Grid3D.create(size).vertex(3); }, PROCESSING],
    ['setVertex with one argument', function () { cc.Grid3D.create(size).setVertex({x: 0, y: 0}); }, counted(1, 2)],
    ['setVertex with a number as vertex', function () { cc.Grid3D.create(size).setVertex({x: 0, y: 0}, 5); }, PROCESSING],
    ['setTile with a corner missing', function () {
      var v = {x: 0, y: 0, z: 0};
      cc.TiledGrid3D.create(size).setTile({x: 0, y: 0}, {bl: v, br: v, tl: v});
    }, PROCESSING],
    ['a grid function on a plain object', function () { cc.GridBase.prototype.getStep.call({}); }, INVALID],
    ['a 3D grid function on a tiled grid', function () {
      cc.Grid3D.prototype.vertex.call(cc.TiledGrid3D.create(size), {x: 0, y: 0});
    }, INVALID],
  ];
  rows.forEach(function (r) {
    var message = errorOf(r[1]);
    assert(message !== null && message.indexOf(r[2]) === 0, r[0] + ': ' + message);
  });
  assert(new cc.GridBase(1, 2, 3) instanceof cc.GridBase, 'new cc.GridBase ignores its arguments');
  var texture = new cc.Texture2D();
  assert(texture.initWithString('Hi', 'Arial', 12), 'a texture');
  var own = cc.Grid3D.create({width: 2, height: 2}, texture, true);
  assert(own instanceof cc.Grid3D && own.isTextureFlipped(), 'made on the texture given, flipped');
});

test('3D and tiled grids share the base functions and own their geometry', function () {
  ['getStep', 'setActive', 'getReuseGrid', 'setReuseGrid', 'getGridSize', 'isActive'].forEach(function (name) {
    assertEq(cc.Grid3D.prototype[name], cc.GridBase.prototype[name], name);
    assertEq(cc.TiledGrid3D.prototype[name], cc.GridBase.prototype[name], name);
    assertEq(cc.Grid3D.prototype.hasOwnProperty(name), false, name);
  });
  ['calculateVertexPoints', 'reuse', 'blit'].forEach(function (name) {
    assert(cc.Grid3D.prototype.hasOwnProperty(name), 'cc.Grid3D has its own ' + name);
    assert(cc.Grid3D.prototype[name] !== cc.GridBase.prototype[name], name);
  });
  var mesh = cc.Grid3D.create({width: 3, height: 3});
  mesh.setReuseGrid(2);
  assertEq(mesh.getReuseGrid(), 2);
  mesh.setActive(true);
  assertEq(mesh.isActive(), true);
});

test('vertices and tiles cross as plain objects', function () {
  var mesh = cc.Grid3D.create({width: 4, height: 3});
  var v = mesh.vertex({x: 1, y: 1});
  assertEq(JSON.stringify(v), '{"x":16,"y":16,"z":0}');
  mesh.setVertex({x: 1, y: 1}, {x: 5.5, y: -6, z: 7});
  assertEq(JSON.stringify(mesh.vertex({x: 1, y: 1})), '{"x":5.5,"y":-6,"z":7}');
  assertEq(JSON.stringify(mesh.originalVertex({x: 1, y: 1})), '{"x":16,"y":16,"z":0}');
  assert(mesh.vertex({x: 1, y: 1}) !== mesh.vertex({x: 1, y: 1}), 'a new object on every call');
  gc();
  // The top-right point is there; the reuse makes the current the original.
  assertEq(mesh.vertex({x: 4, y: 3}).x, 64);
  mesh.setReuseGrid(1);
  mesh.reuse();
  assertEq(mesh.originalVertex({x: 1, y: 1}).z, 7);

  var tiles = cc.TiledGrid3D.create({width: 4, height: 3});
  var q = tiles.tile({x: 1, y: 0});
  assertEq(JSON.stringify(q), '{"bl":{"x":16,"y":0,"z":0},"br":{"x":32,"y":0,"z":0},' +
                              '"tl":{"x":16,"y":16,"z":0},"tr":{"x":32,"y":16,"z":0}}');
  var moved = {bl: {x: 1, y: 2, z: 3}, br: {x: 4, y: 5, z: 6}, tl: {x: 7, y: 8, z: 9}, tr: {x: 10, y: 11, z: 12}};
  tiles.setTile({x: 1, y: 0}, moved);
  assertEq(JSON.stringify(tiles.tile({x: 1, y: 0})), JSON.stringify(moved));
  assertEq(tiles.originalTile({x: 1, y: 0}).tr.x, 32);
});

test('positions outside the arrays, fractional or negative are refused', function () {
  var mesh = cc.Grid3D.create({width: 4, height: 3});
  var tiles = cc.TiledGrid3D.create({width: 4, height: 3});
  var rows = [
    [function () { mesh.vertex({x: 99, y: 0}); }, 'outside the grid'],
    [function () { mesh.setVertex({x: 0, y: 4}, {x: 9, y: 9, z: 9}); }, 'outside the grid'],
    [function () { mesh.vertex({x: 0.5, y: 0}); }, 'Numbers must be integers'],
    [function () { mesh.originalVertex({x: -1, y: 0}); }, 'Numbers must be integers'],
    [function () { mesh.vertex({x: NaN, y: 0}); }, 'Numbers must be integers'],
    [function () { tiles.tile({x: 4, y: 0}); }, 'outside the grid'],
    [function () { tiles.setTile({x: 0, y: 3}, tiles.tile({x: 0, y: 0})); }, 'outside the grid'],
    [function () { tiles.originalTile({x: 1.5, y: 1}); }, 'Numbers must be integers'],
    [function () { new cc.Grid3D().vertex({x: 0, y: 0}); }, 'not initialised'],
    [function () { new cc.TiledGrid3D().setTile({x: 0, y: 0}, tiles.tile({x: 0, y: 0})); }, 'not initialised'],
    [function () { new cc.Grid3D().calculateVertexPoints(); }, 'not initialised'],
  ];
  rows.forEach(function (r, i) { assertThrows(r[0], r[1]); });
  assertEq(mesh.vertex({x: 0, y: 3}).y, 48, 'nothing was written');
  // The arrays keep the size they were made for.
  mesh.setGridSize({width: 50, height: 50});
  assertEq(mesh.getGridSize().width, 50);
  assertThrows(function () { mesh.vertex({x: 20, y: 20}); }, 'outside the grid');
  mesh.blit();
  mesh.reuse();
  mesh.calculateVertexPoints();
  assertEq(mesh.vertex({x: 20, y: 20}).x, 320, 'a new layout takes the stored size');
});

test('sizes of no grid are refused and fractions are cut', function () {
  [{width: -1, height: 2}, {width: 0, height: 2}, {width: NaN, height: 2}, {width: 2, height: 0.5},
   {width: 1e6, height: 1e6}, {width: Infinity, height: 1}].forEach(function (size) {
    assertThrows(function () { cc.Grid3D.create(size); }, 'grid.max_cells');
    assertThrows(function () { cc.TiledGrid3D.create(size); }, 'grid.max_cells');
  });
  var cut = cc.Grid3D.create({width: 2.5, height: 3});
  assertEq(cut.getGridSize().width, 2);
  assertEq(cut.getStep().x, 32);
  var late = new cc.Grid3D();
  assertEq(late.initWithSize({width: 2, height: 3}), true);
  assertEq(late.vertex({x: 2, y: 3}).y, 48);
  assertThrows(function () { late.initWithSize({width: 0, height: 3}); }, 'grid.max_cells');
});

test('a plain grid base and an uninitialised grid have nothing to draw', function () {
  var base = cc.GridBase.create({width: 2, height: 2});
  base.calculateVertexPoints();
  base.reuse();
  base.blit();
  var bare = new cc.Grid3D();
  bare.setActive(true);
  bare.blit();
  bare.reuse();
  bare.beforeDraw();
  bare.afterDraw(cc.Node.create());
  bare.setTextureFlipped(true);
  assertEq(bare.isTextureFlipped(), true);
  assertEq(bare.getGridSize().width, 0);
});

test('a node gives its grid as the grid\'s one script object', function () {
  var node = cc.Node.create();
  assertEq(node.getGrid(), null);
  var waves = cc.Waves3D.create(1, {width: 3, height: 2}, 1, 5);
  waves.startWithTarget(node);
  var grid = node.getGrid();
  assert(grid instanceof cc.Grid3D, 'a cc.Grid3D');
  assertEq(node.getGrid(), grid);
  gc();
  assertEq(node.getGrid(), grid, 'the same object after a moving collection');
  assertEq(grid.isActive(), true);
  assertEq(grid.getGridSize().width, 3);
  cc.TurnOffTiles.create(1, {width: 2, height: 2}).startWithTarget(node);
  assert(node.getGrid() instanceof cc.TiledGrid3D, 'replaced by a tiled grid');
  assertEq(grid.isActive(), false, 'the old grid was switched off');
});
