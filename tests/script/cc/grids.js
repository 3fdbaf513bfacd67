// The grid classes: creation and its messages, the shared prototype
// functions, vertices and tiles as plain objects both ways, the refusals of
// positions and sizes no grid has, the one script object of a node's grid,
// and the grid a script sets on a node (what it takes, what it draws).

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

test('setGrid takes a grid or null, and refuses anything else', function () {
  var node = cc.Node.create();
  var grid = cc.Grid3D.create({width: 2, height: 2});
  assertEq(cc.Node.prototype.setGrid.length, 1);
  assertEq(cc.Sprite.prototype.setGrid, cc.Node.prototype.setGrid, 'one function for every node class');
  assertEq(node.setGrid(grid), undefined);
  assertEq(node.getGrid(), grid, 'the grid\'s one script object');
  grid = null;
  gc();
  var kept = node.getGrid();
  assert(kept instanceof cc.Grid3D, 'the node holds the grid');
  assertEq(kept.getGridSize().width, 2);
  var tiles = cc.TiledGrid3D.create({width: 3, height: 1});
  node.setGrid(tiles);
  assertEq(node.getGrid(), tiles, 'replaced');
  var rows = [
    ['no argument', function () { node.setGrid(); }, counted(0, 1)],
    ['two arguments', function () { node.setGrid(kept, 1); }, counted(2, 1)],
    ['a number', function () { node.setGrid(5); }, PROCESSING],
    ['undefined', function () { node.setGrid(undefined); }, PROCESSING],
    ['a string', function () { node.setGrid('grid'); }, PROCESSING],
    ['an unpaired object', function () { node.setGrid({}); }, INVALID],
    ['a node for a grid', function () { node.setGrid(cc.Node.create()); }, INVALID],
    ['an action for a grid', function () { node.setGrid(cc.Waves3D.create(1, {width: 2, height: 2}, 1, 1)); }, INVALID],
    ['on a plain object', function () { cc.Node.prototype.setGrid.call({}, kept); }, INVALID],
  ];
  rows.forEach(function (r) {
    var message = errorOf(r[1]);
    assert(message !== null && message.indexOf(r[2]) === 0, r[0] + ': ' + message);
    assertEq(node.getGrid(), tiles, r[0] + ' leaves the grid');
  });
  node.setGrid(null);
  assertEq(node.getGrid(), null, 'null removes the grid');
  node.setGrid(null);
  assertEq(node.getGrid(), null, 'and again');
  assertEq(kept.getGridSize().width, 2, 'a removed grid the script holds lives on');
});

test('a grid set by script draws the node through it', function () {
  var scene = cc.Scene.create();
  scene.addChild(cc.LayerColor.create({r: 0, g: 0, b: 96, a: 255}, 64, 48));
  var red = cc.LayerColor.create({r: 255, g: 0, b: 0, a: 255}, 32, 24);
  scene.addChild(red, 1);
  var director = cc.Director.getInstance();
  director.setDisplayStats(false);
  director.setProjection(0);
  director.runWithScene(scene);
  function colour(x, y) { var p = framePixel(x, y); return [p.r, p.g, p.b].join(','); }
  var RED = '255,0,0', BLUE = '0,0,96';
  runFrames(2);
  var without = [colour(8, 8), colour(28, 20), colour(40, 8), colour(8, 30)];
  assertEq(without.join(' '), [RED, RED, BLUE, BLUE].join(' '));

  // An undistorted mesh draws what no grid draws.
  var mesh = cc.Grid3D.create({width: 1, height: 1});
  mesh.setActive(true);
  red.setGrid(mesh);
  runFrames(2);
  assertEq([colour(8, 8), colour(28, 20), colour(40, 8), colour(8, 30)].join(' '), without.join(' '));

  // Moving the mesh 16 to the right moves the picture with it.
  [[0, 0], [1, 0], [0, 1], [1, 1]].forEach(function (c) {
    var v = mesh.vertex({x: c[0], y: c[1]});
    mesh.setVertex({x: c[0], y: c[1]}, {x: v.x + 16, y: v.y, z: v.z});
  });
  runFrames(2);
  assertEq([colour(8, 8), colour(20, 8), colour(44, 8), colour(52, 8)].join(' '), [BLUE, RED, RED, BLUE].join(' '));

  // Removed, the node draws as before.
  red.setGrid(null);
  runFrames(2);
  assertEq([colour(8, 8), colour(28, 20), colour(40, 8), colour(8, 30)].join(' '), without.join(' '));
});
