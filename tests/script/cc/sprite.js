// cc.Sprite: creators and initialisers chosen by count, the sprite's own
// removeChild, the field accessors, object identity of textures, frames and
// batch nodes, and setBlendFunc.

var viewReady = openView(64, 64);

function r(v) { return v.x + ',' + v.y + ',' + v.width + ',' + v.height; }
function s(v) { return v.width + 'x' + v.height; }

test('the view is there', function () { assert(viewReady, 'a headless GL view'); });

test('creators pick the overload by count; a file that does not load gives null', function () {
  assert(cc.Sprite.create() instanceof cc.Sprite);
  var whole = cc.Sprite.create('res/quad.png');
  assertEq(s(whole.getContentSize()), '8x8');
  var part = cc.Sprite.create('res/quad.png', {x: 4, y: 0, width: 4, height: 4});
  assertEq(r(part.getTextureRect()), '4,0,4,4');
  assertEq(cc.Sprite.create('res/missing.png'), null);
  var plain = [
    function () { cc.Sprite.create(null); },
    function () { cc.Sprite.create('res/quad.png', 5); },
    function () { cc.Sprite.create('res/quad.png', {x: 0, y: 0, width: 1, height: 1}, 1); },
    function () { cc.Sprite.createWithTexture(null); },
    function () { cc.Sprite.createWithTexture(whole.getTexture(), 5); },
    function () { cc.Sprite.createWithSpriteFrame(); },
    function () { cc.Sprite.createWithSpriteFrameName(); },
  ];
  plain.forEach(function (fn, i) {
    var e = assertThrows(fn, 'wrong number of arguments');
    assertEq(String(e.message), 'wrong number of arguments', 'case ' + i);
  });
  assertThrows(function () { cc.Sprite.createWithTexture({}); }, 'Invalid Native Object');
  assertThrows(function () { cc.Sprite.createWithSpriteFrame(5); }, 'Error processing arguments');
  assertThrows(function () { cc.Sprite.createWithSpriteFrame({}); }, 'Invalid Native Object');
  assertThrows(function () { cc.Sprite.createWithSpriteFrameName(null); }, 'Error processing arguments');
  assertThrows(function () { cc.Sprite.createWithSpriteFrameName(true); }, 'Error processing arguments');
  assertThrows(function () { new cc.Sprite(1); }, 'wrong number of arguments: 1, was expecting 0');
});

test('init reaches initWithFile and init; initWithTexture takes 1, 3 or 2 arguments', function () {
  var a = new cc.Sprite();
  assertEq(a.init(), true);
  assertEq(a.init('res/quad.png', {x: 0, y: 4, width: 4, height: 4}), true);
  assertEq(r(a.getTextureRect()), '0,4,4,4');
  assertEq(a.init('res/missing.png'), false);
  assertThrows(function () { a.init('res/quad.png', {x: 0, y: 0, width: 1, height: 1}, true); },
               'wrong number of arguments');
  var texture = cc.Sprite.create('res/quad.png').getTexture();
  var b = new cc.Sprite();
  assertEq(b.initWithTexture(texture, {x: 0, y: 0, width: 2, height: 6}, true), true);
  assertEq(b.isTextureRectRotated(), true);
  assertEq(b.initWithTexture(texture, {x: 0, y: 0, width: 2, height: 6}), true);
  assertEq(b.isTextureRectRotated(), false);
  assertEq(b.initWithTexture(texture), true);
  assertEq(s(b.getContentSize()), '8x8');
  assertThrows(function () { b.initWithTexture(texture, 5); }, 'wrong number of arguments');
  assertThrows(function () { b.initWithTexture(new cc.Node()); }, 'Invalid Native Object');
});

test('a texture, a frame and a batch node keep their one script object', function () {
  var a = cc.Sprite.create('res/quad.png');
  var b = cc.Sprite.create('res/quad.png');
  var texture = a.getTexture();
  assert(texture instanceof cc.Texture2D, 'a cc.Texture2D');
  assert(a.getTexture() === texture && b.getTexture() === texture, 'the cache\'s one texture, one object');
  assert(cc.Sprite.createWithTexture(texture).getTexture() === texture);
  var frame = cc.SpriteFrame.createWithTexture(texture, {x: 4, y: 4, width: 4, height: 4});
  assert(frame.getTexture() === texture);
  var c = cc.Sprite.createWithSpriteFrame(frame);
  assertEq(r(c.getTextureRect()), '4,4,4,4');
  assertEq(c.isFrameDisplayed(frame), true);
  c.setDisplayFrame(cc.SpriteFrame.createWithTexture(texture, {x: 0, y: 0, width: 2, height: 2}));
  assertEq(c.isFrameDisplayed(frame), false);
  assertEq(c.getBatchNode(), null);
  assertEq(c.getTextureAtlas(), null);

  var batch = cc.SpriteBatchNode.createWithTexture(texture);
  batch.addChild(a);
  assert(a.getBatchNode() === batch, 'the batch node\'s own object');
  assertEq(a.getTextureAtlas(), null, 'atlases have no script class');
  a.setBatchNode(batch);
  assertThrows(function () { b.setBatchNode(batch); }, 'Error processing arguments');
  assertEq(b.getBatchNode(), null);
  assertThrows(function () { b.setBatchNode(null); }, 'Error processing arguments');
  assertThrows(function () { b.setTexture(null); }, 'Error processing arguments');
  assertThrows(function () { b.setTexture(batch); }, 'Invalid Native Object');
});

test('the sprite\'s own rows replace the node\'s, and the field accessors', function () {
  var parent = cc.Sprite.create('res/quad.png');
  var child = cc.Sprite.create('res/quad.png');
  parent.addChild(child, 3, 7);
  assertEq(child.getZOrder(), 3);
  assertEq(child.getTag(), 7);
  assertThrows(function () { parent.removeChild(child); }, 'wrong number of arguments: 1, was expecting 2');
  assertThrows(function () { parent.reorderChild(null, 1); }, 'Error processing arguments');
  parent.removeChild(child, true);
  assertEq(parent.getChildrenCount(), 0);

  assertThrows(function () { parent.setTextureRect({x: 0, y: 0, width: 2, height: 2}, true); },
               'wrong number of arguments');
  parent.setTextureRect({x: 0, y: 0, width: 2, height: 4}, true, {width: 10, height: 12});
  assertEq(parent.isTextureRectRotated(), true);
  assertEq(s(parent.getContentSize()), '10x12');
  assertEq(parent.getOffsetPosition().x, 4);
  parent.setFlipX(true);
  assertEq(parent.isFlippedX(), true);
  assertEq(parent.isFlippedY(), false);
  parent.setAtlasIndex(-5);
  assertEq(parent.getAtlasIndex(), 0, 'an unsigned index');
  parent.setDirty(1);
  assertEq(parent.isDirty(), true);

  var rows = [[300, 44], [256, 0], [-1, 255], ['128', 128]];
  rows.forEach(function (row) {
    parent.setOpacity(row[0]);
    assertEq(parent.getOpacity(), row[1], 'opacity ' + row[0]);
  });
  assertThrows(function () { parent.setOpacity('x'); }, 'Error processing arguments');
  assertThrows(function () { parent.setDisplayFrameWithAnimationName(5); },
               'wrong number of arguments: 1, was expecting 2');
  assertThrows(function () { parent.setDisplayFrameWithAnimationName(null, 'x'); }, 'Error processing arguments');
  assertThrows(function () { cc.Sprite.prototype.setFlipX.call(new cc.Node(), true); }, 'Invalid Native Object');
  assert(parent instanceof cc.NodeRGBA && parent instanceof cc.Node);
});

test('setBlendFunc takes two numbers on sprites, batch nodes and atlas nodes', function () {
  [cc.Sprite, cc.SpriteBatchNode, cc.AtlasNode].forEach(function (cls) {
    var d = Object.getOwnPropertyDescriptor(cls.prototype, 'setBlendFunc');
    assert(d && !d.enumerable && !d.writable && !d.configurable, 'attributes');
    assertEq(d.value.length, 2);
  });
  var sprite = cc.Sprite.create('res/quad.png');
  assertEq(sprite.setBlendFunc(1, 0), undefined);
  assertThrows(function () { sprite.setBlendFunc(1); }, 'wrong number of arguments: 1, was expecting 2');
  assertThrows(function () { sprite.setBlendFunc.call({}, 1, 0); }, 'Invalid Native Object');
  assertThrows(function () { sprite.setBlendFunc.call(new cc.Node(), 1, 0); }, 'Invalid Native Object');
  assertThrows(function () { sprite.setBlendFunc({valueOf: function () { throw new Error('boom'); }}, 0); }, 'boom');
});

test('blend factors reach the drawing', function () {
  // A sprite over a red layer: with (ONE, ZERO) it replaces the red, with
  // (ZERO, ONE) the red shows through.
  var scene = cc.Scene.create();
  scene.addChild(cc.LayerColor.create({r: 255, g: 0, b: 0, a: 255}, 64, 64));
  var over = cc.Sprite.create('res/quad.png');
  over.setPosition(16, 16);
  over.setScale(2);
  var through = cc.Sprite.create('res/quad.png');
  through.setPosition(48, 48);
  through.setScale(2);
  over.setBlendFunc(1, 0);
  through.setBlendFunc(0, 1);
  scene.addChild(over);
  scene.addChild(through);
  var director = cc.Director.getInstance();
  director.setProjection(0);
  director.runWithScene(scene);
  runFrames(2);
  // over's bottom-left quarter is blue; through leaves the layer's red.
  var p = framePixel(10, 10);
  assertEq([p.r, p.g, p.b].join(','), '0,0,255');
  p = framePixel(42, 42);
  assertEq([p.r, p.g, p.b].join(','), '255,0,0');
});

test('function tables, statics and prototype chains of the sprite and label classes', function () {
  var rows = [
    // class, enumerable prototype functions, statics, parent
    [cc.SpriteFrame, 19, 2, Object.prototype],
    [cc.AnimationFrame, 8, 0, Object.prototype],
    [cc.Animation, 17, 0, Object.prototype],
    [cc.AtlasNode, 16, 1, cc.NodeRGBA.prototype],
    [cc.LabelAtlas, 5, 1, cc.AtlasNode.prototype],
    [cc.Sprite, 51, 4, cc.NodeRGBA.prototype],
    [cc.SpriteBatchNode, 25, 2, cc.Node.prototype],
    [cc.LabelTTF, 23, 2, cc.Sprite.prototype],
    [cc.LabelBMFont, 31, 2, cc.SpriteBatchNode.prototype],
  ];
  rows.forEach(function (row) {
    var cls = row[0];
    var name = cls.name || String(cls);
    assertEq(Object.keys(cls.prototype).length, row[1], 'functions of ' + name);
    assertEq(Object.keys(cls).length, row[2], 'statics of ' + name);
    assert(Object.getPrototypeOf(cls.prototype) === row[3], 'parent of ' + name);
    assertEq(Object.keys(cls.prototype)[row[1] - 1], 'ctor', 'ctor last in ' + name);
  });
  assertEq(typeof cc.Animation.create, 'function');
  assertEq(cc.Animation.create.length, 0);
  assertEq(Object.keys(cc.Sprite.prototype).indexOf('isFlippedX'), 3);
  assertEq(cc.Sprite.prototype.removeChild.length, 2);
  assertEq(cc.SpriteBatchNode.prototype.removeAllChildren.length, 1);
  assertEq(cc.LabelTTF.prototype.enableShadow.length, 3);
});

test('frames and animations from the caches are their one object', function () {
  var texture = cc.TextureCache.getInstance().addImage('res/quad.png');
  assert(texture === cc.Sprite.create('res/quad.png').getTexture(), 'the cache\'s texture object');
  var frames = cc.SpriteFrameCache.getInstance();
  frames.addSpriteFrame(cc.SpriteFrame.createWithTexture(texture, {x: 4, y: 0, width: 4, height: 4}), 'green');
  frames.addSpriteFrame(cc.SpriteFrame.createWithTexture(texture, {x: 0, y: 4, width: 4, height: 4}), 'blue');
  var green = frames.getSpriteFrame('green');
  assert(green instanceof cc.SpriteFrame);
  assert(frames.getSpriteFrame('green') === green, 'one object per cached frame');
  var sprite = cc.Sprite.createWithSpriteFrameName('green');
  assertEq(sprite.isFrameDisplayed(green), true);
  assertThrows(function () { cc.Sprite.createWithSpriteFrameName('absent'); }, 'absent');
  var walk = cc.Animation.create([green, frames.getSpriteFrame('blue')], 0.1);
  cc.AnimationCache.getInstance().addAnimation(walk, 'walk');
  assert(cc.AnimationCache.getInstance().getAnimation('walk') === walk);
  assert(walk.getFrames()[0].getSpriteFrame() === green);
  sprite.setDisplayFrameWithAnimationName('walk', 1);
  assertEq(sprite.isFrameDisplayed(frames.getSpriteFrame('blue')), true);
  assertThrows(function () { sprite.setDisplayFrameWithAnimationName('walk', 2); }, 'Invalid frame');
  cc.AnimationCache.getInstance().addAnimation(new cc.Animation(), 'bare');
  assertThrows(function () { sprite.setDisplayFrameWithAnimationName('bare', 0); }, 'Invalid frame');
  frames.removeSpriteFrames();
  cc.AnimationCache.purgeSharedAnimationCache();
});
