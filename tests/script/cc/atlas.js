// cc.AtlasNode and cc.LabelAtlas: the creators, the three initWithString
// forms (two of five arguments), opacity bytes, quads per character and the
// texture atlas no script can hold.

var viewReady = openView(64, 64);

function s(v) { return v.width + 'x' + v.height; }

test('cc.AtlasNode.create takes exactly four arguments', function () {
  assert(viewReady, 'a headless GL view');
  var n = cc.AtlasNode.create('res/quad.png', 4, 4, 3);
  assert(n instanceof cc.AtlasNode && n instanceof cc.NodeRGBA);
  assertEq(n.getQuadsToDraw(), 3);
  assert(n.getTexture() === cc.Sprite.create('res/quad.png').getTexture(), 'the cache\'s texture object');
  assertEq(n.getTextureAtlas(), null);
  assertEq(cc.AtlasNode.create('res/missing.png', 4, 4, 3), null);
  var e = assertThrows(function () { cc.AtlasNode.create('res/quad.png', 4, 4); }, 'wrong number of arguments');
  assertEq(String(e.message), 'wrong number of arguments');
  assertThrows(function () { cc.AtlasNode.create('res/quad.png', 4, 'x', 3); }, 'Error processing arguments');
  assertThrows(function () { new cc.AtlasNode(1); }, 'wrong number of arguments: 1, was expecting 0');
  assertThrows(function () { n.setTextureAtlas(n); }, 'Invalid Native Object');
  assertThrows(function () { n.setTextureAtlas(null); }, 'Error processing arguments');
  // The plain atlas node fills no quads; asking it to is an error, not an abort.
  assertThrows(function () { n.updateAtlasValues(); }, 'Abstract updateAtlasValue');
  // More quads than the atlas holds draw nothing rather than read past it.
  n.setQuadsToDraw(1000000);
  n.visit();
  assertEq(n.getQuadsToDraw(), 1000000);
});

test('opacity bytes and the unscaled colour', function () {
  var n = cc.AtlasNode.create('res/quad.png', 4, 4, 1);
  [[300, 44], [256, 0], [-1, 255]].forEach(function (row) {
    n.setOpacity(row[0]);
    assertEq(n.getOpacity(), row[1], 'opacity ' + row[0]);
  });
  assertThrows(function () { n.setOpacity('x'); }, 'Error processing arguments');
  n.setOpacity(128);
  n.setColor({r: 200, g: 100, b: 50});
  var c = n.getColor();
  assertEq([c.r, c.g, c.b].join(','), '200,100,50');
  assertEq(n.initWithTexture(n.getTexture(), 2, 2, 5), true);
  assertEq(n.getQuadsToDraw(), 5);
  assertThrows(function () { n.initWithTexture({}, 2, 2, 5); }, 'Invalid Native Object');
  assertThrows(function () { n.initWithTexture(null, 2, 'x', 5); }, 'Error processing arguments');
  assertThrows(function () { n.initWithTileFile('res/quad.png', 2, 2); }, 'wrong number of arguments: 3, was expecting 4');
});

test('label atlases from an image, a texture or a character-map list', function () {
  var label = cc.LabelAtlas._create('0123', 'res/quad.png', 4, 4, 48);
  assert(label instanceof cc.LabelAtlas && label instanceof cc.AtlasNode);
  assertEq(label.getString(), '0123');
  assertEq(label.getQuadsToDraw(), 4);
  assertEq(s(label.getContentSize()), '16x4');
  var listed = cc.LabelAtlas._create('12', 'res/digits.plist');
  assertEq(s(listed.getContentSize()), '8x4');
  assertEq(cc.LabelAtlas.create, undefined, 'only _create');
  var plain = [
    function () { cc.LabelAtlas._create('1', 'res/quad.png', 4); },
    function () { cc.LabelAtlas._create('1', label.getTexture(), 4, 4, 48); },
    function () { new cc.LabelAtlas().initWithString('1', 'res/quad.png', 4); },
    function () { new cc.LabelAtlas().initWithString('1', null, 4, 4, 48); },
    function () { new cc.LabelAtlas().initWithString('1', 'res/quad.png', 4, 4, 'x'); },
  ];
  plain.forEach(function (fn, i) {
    var e = assertThrows(fn, 'wrong number of arguments');
    assertEq(String(e.message), 'wrong number of arguments', 'case ' + i);
  });
  assertThrows(function () { new cc.LabelAtlas().initWithString('1', {}, 4, 4, 48); }, 'Invalid Native Object');

  var fromTexture = new cc.LabelAtlas();
  assertEq(fromTexture.initWithString('321', label.getTexture(), 4, 4, 48), true);
  assertEq(fromTexture.getQuadsToDraw(), 3);
  assert(fromTexture.getTexture() === label.getTexture());
  var fromFile = new cc.LabelAtlas();
  assertEq(fromFile.initWithString('0', 'res/quad.png', 4, 4, '48'), true, 'a digit string is its number');
  assertEq(new cc.LabelAtlas().initWithString('0', 'res/digits.plist'), true);

  label.setString('01234567');
  assertEq(label.getQuadsToDraw(), 8);
  assertEq(s(label.getContentSize()), '32x4');
  label.setString('');
  assertEq(label.getString(), null, 'an empty text is null');
  assertEq(label.getTextureAtlas(), null);
  label.setColor({r: 1, g: 2, b: 3});
  assert(label.setBlendFunc === cc.AtlasNode.prototype.setBlendFunc, 'inherited');
});

test('a label atlas draws its cells', function () {
  // '3012': white, red, green, blue cells of 4 x 4, scaled 4 times.
  var scene = cc.Scene.create();
  var label = cc.LabelAtlas._create('3012', 'res/quad.png', 4, 4, 48);
  label.setAnchorPoint(0, 0);
  label.setScale(4);
  scene.addChild(label);
  var director = cc.Director.getInstance();
  director.setProjection(0);
  director.runWithScene(scene);
  runFrames(2);
  var expected = ['255,255,255', '255,0,0', '0,255,0', '0,0,255'];
  expected.forEach(function (rgb, i) {
    var p = framePixel(i * 16 + 8, 8);
    assertEq([p.r, p.g, p.b].join(','), rgb, 'cell ' + i);
  });
});

test('a label atlas made without init keeps its text and draws nothing', function () {
  var label = new cc.LabelAtlas();
  label.setString('12');
  assertEq(label.getString(), '12');
  label.updateAtlasValues();
  assertEq(label.getTexture(), null);
  label.visit();
});
