// cc.TileMapAtlas: the creators, cells read and written by colour, the
// colour-first argument order, and the TGA record that has no script form.

var viewReady = openView(64, 64);

test('cells of the 2 x 2 map', function () {
  assert(viewReady, 'a headless GL view');
  var atlas = cc.TileMapAtlas.create('res/tmx/tiles8.png', 'res/tmx/map_bottomup.tga', 8, 8);
  assert(atlas instanceof cc.TileMapAtlas && atlas instanceof cc.AtlasNode);
  assertEq(atlas.getQuadsToDraw(), 3);
  var empty = atlas.getTileAt({x: 1, y: 0});
  assertEq([empty.r, empty.g, empty.b].join(','), '0,9,9');
  atlas.setTile({r: 3, g: 0, b: 0}, {x: 0, y: 0});
  assertEq(atlas.getTileAt({x: 0, y: 0}).r, 3);
  atlas.setTile({r: 3, g: 0, b: 0}, {x: 1, y: 0});
  assertEq(atlas.getTileAt({x: 1, y: 0}).r, 0, 'an empty cell stays empty');
  assertThrows(function () { atlas.setTile(5, {x: 0, y: 0}); }, 'Error processing arguments');
  assertThrows(function () { atlas.getTileAt(5); }, 'Error processing arguments');
  assertThrows(function () { atlas.getTileAt({x: 2, y: 0}); }, 'Invalid position.x');
  assertThrows(function () { atlas.setTile({r: 0, g: 1, b: 1}, {x: 0, y: 0}); }, 'R component must be non 0');

  // No script form of the TGA record: undefined out, every value refused in.
  assertEq(atlas.getTGAInfo(), undefined);
  assertThrows(function () { atlas.setTGAInfo({}); }, 'Error processing arguments');
  assertEq(atlas.getTileAt({x: 1, y: 1}).r, 3, 'the node keeps its own map');
  atlas.releaseMap();
  assertThrows(function () { atlas.getTileAt({x: 0, y: 0}); }, 'tgaInfo must not be nil');
  runFrames(1);
});

test('creators and argument counts', function () {
  assertEq(cc.TileMapAtlas.create('res/tmx/tiles8.png', 'res/tmx/none.tga', 8, 8), null);
  var e = assertThrows(function () { cc.TileMapAtlas.create('res/tmx/tiles8.png', 'res/tmx/map_bottomup.tga', 8); },
                       'wrong number of arguments');
  assertEq(String(e.message), 'wrong number of arguments');
  var made = new cc.TileMapAtlas();
  assertEq(made.getTGAInfo(), undefined);
  assertThrows(function () { made.initWithTileFile('res/tmx/tiles8.png', 'res/tmx/map_bottomup.tga', 8); },
               'wrong number of arguments: 3, was expecting 4');
  assertEq(made.initWithTileFile('res/tmx/tiles8.png', 'res/tmx/map_bottomup.tga', 8, 8), true);
  assertEq(made.getTileAt({x: 0, y: 1}).r, 2);
  assertThrows(function () { new cc.TileMapAtlas(1); }, 'wrong number of arguments: 1, was expecting 0');
});
