// cc.TMXObjectGroup, cc.TMXLayerInfo, cc.TMXTilesetInfo, cc.TMXMapInfo,
// cc.TMXLayer and cc.TMXTiledMap: containers that cross as copies, lookups
// of missing names, GIDs and flip flags, the flags of one cell and the copy
// of every cell, tile sprites, script-made layers and the refusals that keep
// the engine's own data.

var viewReady = openView(64, 64);

// Plain base64 of 32-bit little-endian GIDs.
function gidData(gids) {
  var abc = 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/';
  var bytes = [];
  gids.forEach(function (g) {
    for (var i = 0; i < 4; ++i) bytes.push(Math.floor(g / Math.pow(256, i)) % 256);
  });
  var out = '';
  for (var i = 0; i < bytes.length; i += 3) {
    var n = (bytes[i] << 16) | ((bytes[i + 1] || 0) << 8) | (bytes[i + 2] || 0);
    out += abc[(n >> 18) & 63] + abc[(n >> 12) & 63];
    out += i + 1 < bytes.length ? abc[(n >> 6) & 63] : '=';
    out += i + 2 < bytes.length ? abc[n & 63] : '=';
  }
  return out;
}

var H = 2147483648, V = 1073741824, D = 536870912;

// A 3 x 2 orthogonal map of 8-pixel tiles: one flipped tile, one empty cell.
function smallMap(extra) {
  return '<map version="1.0" orientation="orthogonal" width="3" height="2" tilewidth="8" tileheight="8">' +
    '<property name="level" value="7"/>' +
    '<tileset firstgid="1" name="t" tilewidth="8" tileheight="8"><image source="tiles8.png"/>' +
    '<tile id="0"><property name="kind" value="first"/></tile></tileset>' +
    '<layer name="L1" width="3" height="2"><property name="speed" value="2"/>' +
    '<data encoding="base64">' + gidData([5 + H, 0, 2, 3, 4, 6]) + '</data></layer>' +
    '<objectgroup name="g" x="1"><property name="owner" value="me"/>' +
    '<object name="door" x="1" y="2" width="3" height="4"/></objectgroup>' + (extra || '') + '</map>';
}

function point(x, y) { return {x: x, y: y}; }

test('object groups: copies, missing names and the group name', function () {
  var info = cc.TMXMapInfo.formatWithXML(smallMap(), 'res/tmx');
  assert(info instanceof cc.TMXMapInfo);
  var groups = info.getObjectGroups();
  assertEq(groups.length, 1);
  var g = groups[0];
  assert(g instanceof cc.TMXObjectGroup);
  assert(info.getObjectGroups()[0] === g, 'the same script object on every call');
  assertEq(g.getGroupName(), 'g');
  assertEq(g.getPositionOffset().x, 8);
  assertEq(g.propertyNamed('owner'), 'me');
  assertEq(g.propertyNamed('nobody'), null);
  assertEq(JSON.stringify(g.objectNamed('nope')), '{}');
  var door = g.objectNamed('door');
  assertEq(door.x, '9');
  assertEq(door.y, '10', '16 - 2 - 4');
  assertEq(door.type, null, 'an absent type: an empty string, which crosses as null');

  var p1 = g.getProperties();
  var p2 = g.getProperties();
  assert(p1 !== p2, 'a new object on every call');
  p1.owner = 'you';
  assertEq(g.propertyNamed('owner'), 'me', 'a copy changes nothing');
  g.setProperties(p1);
  assertEq(g.propertyNamed('owner'), 'you');
  // An empty object stores no dictionary: lookups then read as empty.
  g.setProperties({});
  assertEq(JSON.stringify(g.getProperties()), '{}');
  assertEq(g.propertyNamed('a'), null);

  var fresh = new cc.TMXObjectGroup();
  assertEq(fresh.getGroupName(), null);
  assertEq(fresh.getObjects().length, 0);
  fresh.setGroupName('x');
  assertEq(fresh.getGroupName(), 'x');
  fresh.setObjects([{name: 'a', x: '1'}]);
  assertEq(fresh.objectNamed('a').x, '1');
  fresh.setObjects([]);
  assertEq(fresh.getObjects().length, 0);
  assertEq(JSON.stringify(fresh.objectNamed('a')), '{}');
  assertThrows(function () { fresh.setObjects(null); }, 'Error processing arguments');
  assertThrows(function () { new cc.TMXObjectGroup(1); }, 'wrong number of arguments: 1, was expecting 0');
});

test('map descriptions: containers, reader state and parsing', function () {
  var info = cc.TMXMapInfo.formatWithXML(smallMap(), 'res/tmx');
  var layers = info.getLayers();
  assertEq(layers.length, 1);
  assert(layers[0] instanceof cc.TMXLayerInfo);
  assert(info.getLayers()[0] === layers[0] && info.getLayers() !== layers, 'a new array of the same objects');
  assertEq(layers[0].getProperties().speed, '2');
  assertEq(JSON.stringify(info.getTileProperties()), '{}', 'numeric keys do not cross');
  assertEq(info.getProperties().level, '7');
  assertEq(info.getOrientation(), 0);
  assertEq(info.getMapSize().width, 3);
  assertEq(info.getTileSize().height, 8);
  assertEq(info.getTMXFileName(), null);
  var ts = info.getTilesets()[0];
  assert(ts instanceof cc.TMXTilesetInfo);
  var r = ts.rectForGID(1);
  var flipped = ts.rectForGID(1 + H);
  assertEq([r.x, r.y, r.width, r.height].join(','), [flipped.x, flipped.y, flipped.width, flipped.height].join(','));

  info.setParentGID(2147483649);
  assertEq(info.getParentGID(), 2147483649);
  info.setOrientation(7);
  assertEq(info.getOrientation(), 7);
  info.setStoringCharacters('false');
  assertEq(info.getStoringCharacters(), true);
  info.setStoringCharacters('');
  assertEq(info.getStoringCharacters(), false);
  info.setCurrentString('abc');
  assertEq(info.getCurrentString(), 'abc');

  // A record made with new parses into containers it makes first.
  var made = new cc.TMXMapInfo();
  assertEq(made.getLayers().length, 0);
  assertEq(JSON.stringify(made.getProperties()), '{}');
  assertEq(made.parseXMLString(smallMap()), true);
  assertEq(made.getLayers().length, 1);
  made.setProperties({});
  made.setTileProperties({a: 'b'});
  assertEq(made.parseXMLString(smallMap()), true, 'a string-keyed tile dictionary is skipped');
  var again = new cc.TMXMapInfo();
  assertEq(again.initWithTMXFile('res/tmx/edge_zlib.tmx'), true);
  assertEq(again.getLayers().length, 3);
  assertEq(again.getTilesets()[1].getTileSet, undefined);
  assert(/res\/tmx\/edge_zlib\.tmx$/.test(again.getTMXFileName()));

  assertEq(cc.TMXMapInfo.formatWithTMXFile('res/tmx/none.tmx'), null);
  assertEq(cc.TMXMapInfo.formatWithXML('<map><layer width="1" height="1"><data encoding="csv">1</data></layer></map>', ''), null);
  assertThrows(function () { cc.TMXMapInfo.formatWithTMXFile(); }, 'wrong number of arguments');
  assertThrows(function () { info.initWithXML('x'); }, 'wrong number of arguments: 1, was expecting 2');
});

test('tiles: GIDs, flags, sprites and positions', function () {
  assert(viewReady, 'a headless GL view');
  var map = cc.TMXTiledMap.createWithXML(smallMap(), 'res/tmx');
  assert(map instanceof cc.TMXTiledMap);
  var layer = map.getLayer('L1');
  assert(layer instanceof cc.TMXLayer && layer instanceof cc.SpriteBatchNode);
  assert(map.getLayer('L1') === layer);
  assertEq(map.getLayer('L2'), null);
  assertEq(map.getProperty('level'), '7');
  assertEq(map.getProperty('none'), null);
  assertEq(layer.getProperty('speed'), '2');
  assertEq(layer.getProperty('none'), null);
  assertEq(map.getPropertiesForGID(1).kind, 'first');
  assertEq(JSON.stringify(map.getPropertiesForGID(2)), '{}');
  assertEq(JSON.stringify(map.getPropertiesForGID(1 + H)), '{}', 'beyond int32: clamped, finds nothing');
  assert(map.getObjectGroup('g') instanceof cc.TMXObjectGroup);
  assertEq(map.getObjectGroup('h'), null);
  assertEq(layer.getLayerName(), 'L1');

  var p = point(0, 0);
  assertEq(layer.getTileGIDAt(p), 5);
  assertEq(layer.getTileGIDAt(p, 'anything'), 5);
  [function () { layer.getTileGIDAt(); }, function () { layer.getTileGIDAt(p, 1, 2); },
   function () { layer.getTileGIDAt('x'); }, function () { layer.setTileGID(5); },
   function () { layer.setTileGID(5, 3); }].forEach(function (f) {
    var e = assertThrows(f, 'wrong number of arguments');
    assertEq(String(e.message), 'wrong number of arguments');
  });
  var q = point(2, 1);
  layer.setTileGID(5 + H, q);
  assertEq(layer.getTileGIDAt(q), 5);
  layer.setTileGID(6, q, -2147483648);
  assertEq(layer.getTileGIDAt(q), 6);
  layer.setTileGID(6, q, V);
  assertEq(layer.getTileGIDAt(q), 6);
  layer.setTileGID(-1, q);
  assertEq(layer.getTileGIDAt(q), 0, 'a negative GID clamps to 0 and removes the tile');

  assertEq(layer.getTileAt(point(1, 0)), null);
  var sprite = layer.getTileAt(point(2, 0));
  assert(sprite instanceof cc.Sprite);
  assert(layer.getTileAt(point(2, 0)) === sprite);
  layer.removeTileAt(point(2, 0));
  assertEq(layer.getTileAt(point(2, 0)), null);

  var at = layer.getPositionAt(point(1, 0));
  assertEq(at.x + ',' + at.y, '8,8');
  assertThrows(function () { layer.addChild(cc.Node.create()); }, 'wrong number of arguments: 1, was expecting 3');
  assertThrows(function () { layer.addChild(cc.Node.create(), 0, 0); }, 'addChild: is not supported on CCTMXLayer');
  assertThrows(function () { layer.removeChild(cc.Node.create()); }, 'wrong number of arguments: 1, was expecting 2');
  assertThrows(function () { layer.removeChild(cc.Sprite.create('res/quad.png'), true); }, 'Tile does not belong to TMXLayer');
  // Outside the layer, or another tileset's GID: script errors, nothing stops.
  assertThrows(function () { layer.getTileGIDAt(point(3, 0)); }, 'TMXLayer: invalid position');
  assertThrows(function () { layer.setTileGID(1, point(-1, 0)); }, 'TMXLayer: invalid position');
  assertThrows(function () { layer.getTileAt(point(0, 2)); }, 'TMXLayer: invalid position');
  layer.setLayerSize({width: 100, height: 100});
  assertThrows(function () { layer.getTileGIDAt(point(50, 50)); }, 'TMXLayer: invalid position');
  layer.setLayerSize({width: 3, height: 2});

  layer.setLayerOrientation(-1);
  assertEq(layer.getLayerOrientation(), 0);
  map.setMapOrientation(-1);
  assertEq(map.getMapOrientation(), -1);
  layer.setLayerOrientation(0);

  // The cells have no script form: setTiles refuses and the layer keeps its own.
  assertThrows(function () { layer.setTiles([]); }, 'Error processing arguments');
  assertEq(layer.getTileGIDAt(p), 5);
  layer.releaseMap();
  assertThrows(function () { layer.getTileGIDAt(p); }, 'TMXLayer: the tiles map has been released');
  runFrames(1);
  assertEq(cc.TMXTiledMap.create('res/tmx/none.tmx'), null);
  assertThrows(function () { cc.TMXTiledMap.createWithXML(smallMap()); }, 'wrong number of arguments');
});

test('the flip flags of a cell and the cells as a Uint32Array', function () {
  assert(viewReady, 'a headless GL view');
  var map = cc.TMXTiledMap.createWithXML(smallMap(), 'res/tmx');
  var layer = map.getLayer('L1');
  var p = point(0, 0), q = point(2, 1);
  assertEq(layer.getTileFlagsAt.length, 2);
  assertEq(layer.getTiles.length, 0);

  // Every cell of the 3 x 2 layer, row by row, with its flag bits.
  var tiles = layer.getTiles();
  assert(tiles instanceof Uint32Array, 'a Uint32Array');
  assertEq(tiles.length, 6);
  assertEq(Array.prototype.join.call(tiles, ','), [5 + H, 0, 2, 3, 4, 6].join(','));
  tiles[0] = 1;
  assertEq(layer.getTileGIDAt(p), 5, 'a copy: writing it changes no cell');
  assert(layer.getTiles() !== tiles && layer.getTiles()[0] === 5 + H, 'a new copy on every call');

  // GID 5 with only the horizontal flip, then the same tile unflipped.
  assertEq(layer.getTileFlagsAt(p), 2147483648);
  assertEq(layer.getTileFlagsAt(point(2, 0)), 0, 'an unflipped tile');
  assertEq(layer.getTileFlagsAt(point(1, 0)), 0, 'an empty cell');
  assertEq(layer.getTileFlagsAt('x'), 2147483648, 'a value that is no point asks for the first cell');
  assertEq(layer.getTileFlagsAt(null), 2147483648);
  layer.setTileGID(5, p);
  assertEq(layer.getTileFlagsAt(p), 0);
  assertEq(layer.getTileGIDAt(p), 5);
  // Flags set as signed numbers read back unsigned.
  [[V, V], [D, D], [-2147483648, H], [-2147483648 + V + D, H + V + D]].forEach(function (c) {
    layer.setTileGID(6, q, c[0]);
    assertEq(layer.getTileFlagsAt(q), c[1], 'flags ' + c[0]);
    assertEq(layer.getTileGIDAt(q), 6);
  });
  assertEq(Array.prototype.join.call(layer.getTiles(), ','), [5, 0, 2, 3, 4, 6 + H + V + D].join(','));

  // A smaller layer size copies the first cells (the product truncated); a
  // negative one none; a larger one than the cells held is refused.
  [[{width: 2, height: 2}, 4], [{width: 1.5, height: 3}, 4], [{width: -3, height: 2}, 0],
   [{width: 0, height: 9}, 0]].forEach(function (c) {
    layer.setLayerSize(c[0]);
    assertEq(layer.getTiles().length, c[1], JSON.stringify(c[0]));
  });
  layer.setLayerSize({width: 4, height: 2});
  assertThrows(function () { layer.getTiles(); }, 'TMXLayer: the layer size exceeds its tiles');
  layer.setLayerSize({width: 3, height: 2});
  assertEq(layer.getTiles().length, 6);

  [function () { layer.getTileFlagsAt(); }, function () { layer.getTileFlagsAt(p, 1); }].forEach(function (f) {
    var e = assertThrows(f, 'wrong number of arguments');
    assertEq(String(e.message), 'wrong number of arguments');
  });
  assertThrows(function () { layer.getTiles(1); }, 'wrong number of arguments: 1, was expecting 0');
  assertThrows(function () { cc.TMXLayer.prototype.getTiles.call(map); }, 'Invalid Native Object');
  assertThrows(function () { cc.TMXLayer.prototype.getTileFlagsAt.call({}, p); }, 'Invalid Native Object');
  // Cells outside the layer, or read after releaseMap: script errors, nothing stops.
  assertThrows(function () { layer.getTileFlagsAt(point(3, 0)); }, 'TMXLayer: invalid position');
  assertThrows(function () { layer.getTileFlagsAt(point(0, -1)); }, 'TMXLayer: invalid position');
  layer.releaseMap();
  assertThrows(function () { layer.getTiles(); }, 'TMXLayer: the tiles map has been released');
  assertThrows(function () { layer.getTileFlagsAt(p); }, 'TMXLayer: the tiles map has been released');
  assertThrows(function () { new cc.TMXLayer().getTiles(); }, 'TMXLayer: the tiles map has been released');
  runFrames(1);
});

test('a layer a script makes owns its cells once', function () {
  var info = cc.TMXMapInfo.formatWithXML(smallMap(), 'res/tmx');
  var made = cc.TMXLayer.create(info.getTilesets()[0], info.getLayers()[0], info);
  assert(made instanceof cc.TMXLayer);
  made.setupTiles();
  assertEq(made.getTileGIDAt(point(2, 0)), 2);
  // A second layer from the same record gets no cells to free twice.
  var second = new cc.TMXLayer();
  assertEq(second.initWithTilesetInfo(info.getTilesets()[0], info.getLayers()[0], info), true);
  second.setupTiles();
  assertThrows(function () { second.getTileGIDAt(point(0, 0)); }, 'the tiles map has been released');
  assertThrows(function () { cc.TMXLayer.create(null, info.getLayers()[0], info); }, 'Error processing arguments');
  assertThrows(function () { made.setTileSet({}); }, 'Invalid Native Object');
  made = second = info = null;
  runFrames(2);
  gc();
  runFrames(1);
});
