// The caches from scripts: textures, sprite sheets and animations loaded,
// looked up and purged; a purged singleton's old script object is dead and
// a new lookup works. Fixtures: files/sheet.png (8 x 8), files/sheet.plist
// (frames a.png and b.png, 4 x 4 each), files/walk.plist (animation "walk").

assert(openView(64, 64), 'a GL context for the textures');

test('the texture cache loads once per file and lists what it holds', function () {
  var cache = cc.TextureCache.getInstance();
  assert(cache === cc.TextureCache.getInstance());
  var tex = cache.addImage('files/sheet.png');
  assert(tex instanceof cc.Texture2D);
  assertEq(tex.getPixelsWide(), 8);
  assert(cache.addImage('files/sheet.png') === tex, 'the same texture object');
  var full = cc.FileUtils.getInstance().fullPathForFilename('files/sheet.png');
  assert(cache.textureForKey(full) === tex);
  assert(cache.snapshotTextures()[full] === tex, 'the snapshot names it by its full path');
  assertEq(cache.addImage('files/missing.png'), null);
  assertEq(cache.textureForKey('files/nothing.png'), null);
  cache.removeTextureForKey(full);
  assertEq(cache.textureForKey(full), null);
  var rows = [
    [function () { cache.removeTexture(null); }, 'Error processing arguments'],
    [function () { cache.removeTexture(new cc.Node()); }, 'Invalid Native Object'],
    [function () { cc.TextureCache.reloadAllTextures(1); }, 'wrong number of arguments'],
    [function () { cache.addImage(); }, 'wrong number of arguments: 0, was expecting 1'],
    // The engine allows one texture cache.
    [function () { new cc.TextureCache(); }, 'second instance of a singleton'],
    [function () { new cc.TextureCache(1); }, 'wrong number of arguments: 1, was expecting 0'],
  ];
  rows.forEach(function (r, i) { assertThrows(r[0], r[1], 'row ' + i); });
  assertEq(cc.TextureCache.reloadAllTextures(), undefined);
});

test('sprite sheets load through each form of addSpriteFrames', function () {
  var frames = cc.SpriteFrameCache.getInstance();
  assertThrows(function () { new cc.SpriteFrameCache(); }, 'cannot be constructed');
  frames.addSpriteFrames('files/sheet.plist');
  var a = frames.getSpriteFrame('a.png');
  assert(a instanceof cc.SpriteFrame);
  assertEq(a.getRect().x + ',' + a.getRect().width, '0,4');
  assertEq(frames.getSpriteFrame('b.png').getRect().x, 4);
  assertEq(frames.getSpriteFrame('nope.png'), null);
  frames.removeSpriteFrameByName('a.png');
  assertEq(frames.getSpriteFrame('a.png'), null);
  frames.addSpriteFrames('files/sheet.plist', 'files/sheet.png');
  assert(frames.getSpriteFrame('a.png') !== null, 'with a texture file name');
  frames.removeSpriteFramesFromFile('files/sheet.plist');
  assertEq(frames.getSpriteFrame('b.png'), null);
  var tex = cc.TextureCache.getInstance().addImage('files/sheet.png');
  frames.addSpriteFrames('files/sheet.plist', tex);
  assert(frames.getSpriteFrame('b.png').getTexture() === tex, 'with a texture object');
  var rows = [
    [function () { frames.addSpriteFrames('files/sheet.plist', null); }, 'wrong number of arguments'],
    [function () { frames.addSpriteFrames('files/sheet.plist', {}); }, 'Invalid Native Object'],
    [function () { frames.addSpriteFrames('files/sheet.plist', 'x', 1); }, 'wrong number of arguments'],
    [function () { frames.addSpriteFrame(null, 'x'); }, 'Error processing arguments'],
  ];
  rows.forEach(function (r, i) { assertThrows(r[0], r[1], 'row ' + i); });
  // init gives the singleton new, empty storage.
  assertEq(frames.init(), true);
  assertEq(frames.getSpriteFrame('b.png'), null);
});

test('animations load from a list and by hand', function () {
  var frames = cc.SpriteFrameCache.getInstance();
  frames.addSpriteFrames('files/sheet.plist');
  var cache = cc.AnimationCache.getInstance();
  cache.addAnimations('files/walk.plist');
  var walk = cache.getAnimation('walk');
  assert(walk instanceof cc.Animation);
  assertEq(walk.getTotalDelayUnits(), 3);
  assertEq(walk.getDelayPerUnit(), Math.fround(0.1));
  assert(cache.getAnimation('walk') === walk);
  walk.retain();  // the cache is its only owner
  cache.removeAnimation('walk');
  assertEq(cache.getAnimation('walk'), null);
  cache.addAnimation(walk, 'again');
  walk.release();
  assert(cache.getAnimation('again') === walk);
  var rows = [
    [function () { cache.addAnimationsWithDictionary(null); }, 'Error processing arguments'],
    [function () { cache.addAnimationsWithDictionary(undefined, 'x'); }, 'Error processing arguments'],
    [function () { cache.addAnimationsWithDictionary({}, 1, 2); }, 'wrong number of arguments: 3, was expecting 1'],
    [function () { cache.addAnimation(null, 'x'); }, 'Error processing arguments'],
  ];
  rows.forEach(function (r, i) { assertThrows(r[0], r[1], 'row ' + i); });
  // A cache made by a script is separate and works from the start.
  var own = new cc.AnimationCache();
  assertEq(own.getAnimation('again'), null);
  own.addAnimation(walk, 'mine');
  assert(own.getAnimation('mine') === walk);
  assertEq(cache.getAnimation('mine'), null);
  var shaders = new cc.ShaderCache();
  assertEq(shaders.getProgram('anything'), null);
});

test('after a purge the old cache object is dead and a new lookup works', function () {
  var cases = [
    [cc.AnimationCache, 'purgeSharedAnimationCache', function (c) { return c.getAnimation('x'); }],
    [cc.SpriteFrameCache, 'purgeSharedSpriteFrameCache', function (c) { return c.getSpriteFrame('x'); }],
    [cc.TextureCache, 'purgeSharedTextureCache', function (c) { return c.textureForKey('x'); }],
  ];
  cases.forEach(function (c) {
    var old = c[0].getInstance();
    c[0][c[1]]();
    assertThrows(function () { c[2](old); }, 'Invalid Native Object', c[1]);
    var fresh = c[0].getInstance();
    assert(fresh !== old, c[1] + ' gives a new object');
    assertEq(c[2](fresh), null, c[1]);
  });
  // The new texture cache loads again.
  var tex = cc.TextureCache.getInstance().addImage('files/sheet.png');
  assertEq(tex.getPixelsHigh(), 8);
});

test('the shader cache hands out the built-in programs and takes new ones', function () {
  var shaders = cc.ShaderCache.getInstance();
  assert(shaders === cc.ShaderCache.getInstance());
  var builtin = shaders.getProgram('ShaderPositionTextureColor');
  assert(builtin instanceof cc.GLProgram);
  assert(shaders.getProgram('ShaderPositionTextureColor') === builtin);
  assertEq(shaders.getProgram('no such program'), null);
  // A script-made cache is empty and separate from the shared one.
  var own = new cc.ShaderCache();
  assertEq(own.getProgram('ShaderPositionTextureColor'), null);
  own.addProgram(builtin, 'mine');
  assert(own.getProgram('mine') === builtin);
  assertEq(shaders.getProgram('mine'), null);
  assertThrows(function () { own.addProgram(null, 'x'); }, 'Error processing arguments');
  assertThrows(function () { own.addProgram(new cc.Node(), 'x'); }, 'Invalid Native Object');
  assertThrows(function () { new cc.ShaderCache(1); }, 'wrong number of arguments: 1, was expecting 0');
});
