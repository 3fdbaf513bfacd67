// The draw node, clipping node, motion streak, progress timer and parallax
// node as scripts reach them, and the two progress actions: the creators'
// forms, the counts and messages of their rows, the values that go in as
// plain integers, and the rows whose engine side refuses every call.

var viewReady = openView(64, 64);
var red = {r: 1, g: 0, b: 0, a: 1};

test('draw node rows', function () {
  assert(viewReady, 'a headless GL view');
  var e = assertThrows(function () { new cc.DrawNode(1); }, 'wrong number of arguments: 1, was expecting 0');
  var node = cc.DrawNode.create();
  assert(node instanceof cc.DrawNode && node instanceof cc.Node);
  assertThrows(function () { node.drawDot({x: 1, y: 1}, 2); }, 'wrong number of arguments: 2, was expecting 3');
  node.drawDot({x: 10, y: 10}, 4, red);
  node.drawSegment({x: 0, y: 0}, {x: 5, y: 5}, 1, red);
  assertThrows(function () { node.drawPoly('x', red, 1, red); }, 'Vertex should be anArray object');
  assertThrows(function () { node.drawPoly([{x: 0, y: 0}, {x: 1, y: 0}, 3], red, 1, red); },
               'Error processing arguments');
  assertThrows(function () { node.drawPoly([], red, 1); }, 'wrong number of arguments: 3, was expecting 4');
  node.drawPoly([{x: 0, y: 0}, {x: 8, y: 0}, {x: 8, y: 8}], red, 1, red);
  node.setBlendFunc('x', 1);
  assertThrows(function () { cc.DrawNode.prototype.setBlendFunc.call({}, 1, 1); }, 'Invalid Native Object');
  var made = new cc.DrawNode();
  assertEq(made.init(), true);
  node.clear();
});

test('motion streak create forms', function () {
  var c = {r: 10, g: 20, b: 30};
  var texture = cc.TextureCache.getInstance().addImage('res/quad.png');
  assert(texture instanceof cc.Texture2D);
  var byFile = cc.MotionStreak.create(1, 1, 4, c, 'res/quad.png');
  assert(byFile instanceof cc.MotionStreak);
  assert(byFile.getTexture() === texture, 'the file form loads through the cache');
  var byTexture = cc.MotionStreak.create(1, 1, 4, c, texture);
  assert(byTexture instanceof cc.MotionStreak && byTexture.getTexture() === texture);
  assertThrows(function () { cc.MotionStreak.create(1, 1, 4, c, {}); }, 'Invalid Native Object');
  [null, true].forEach(function (last) {
    var e = assertThrows(function () { cc.MotionStreak.create(1, 1, 4, c, last); }, 'wrong number of arguments');
    assertEq(String(e.message), 'wrong number of arguments');
  });
  // A number is taken as a file name: there is none, so no texture.
  assert(cc.MotionStreak.create(1, 1, 4, c, 5) instanceof cc.MotionStreak);
  assertThrows(function () { cc.MotionStreak.create(1, 1, 4, c); }, 'wrong number of arguments');
  assertThrows(function () { cc.MotionStreak.create(1, 1, 4, c, texture, 1); }, 'wrong number of arguments');
  assertEq(cc.MotionStreak.create(1e30, 1, 4, c, texture), null, 'a fade past the point cap');
  assertEq(cc.MotionStreak.create(0, 1, 4, c, texture), null, 'no fade');
  var made = new cc.MotionStreak();
  assertThrows(function () { made.initWithFade(1, 1, 4, c); }, 'wrong number of arguments');
  assertEq(made.initWithFade(1, 1, 4, c, texture), true);
});

test('motion streak rows', function () {
  var streak = cc.MotionStreak.create(1, -1, 10, {r: 1, g: 2, b: 3}, 'res/quad.png');
  assertThrows(function () { streak.setPosition(1, 2); }, 'wrong number of arguments: 2, was expecting 1');
  assertEq(streak.isStartingPositionInitialized(), false);
  streak.setPosition({x: 5, y: 6});
  assertEq(streak.isStartingPositionInitialized(), true);
  var p = streak.getPosition();
  assertEq(p.x + ',' + p.y, '0,0', 'the node itself stays at the origin');
  streak.setFastMode(false);
  assertEq(streak.isFastMode(), false);
  streak.setStartingPositionInitialized(false);
  assertEq(streak.isStartingPositionInitialized(), false);
  assertEq(streak.isOpacityModifyRGB(), false);
  streak.setOpacityModifyRGB(true);
  assertEq(streak.isOpacityModifyRGB(), false);
  streak.update(0.1);
  streak.tintWithColor({r: 9, g: 9, b: 9});
  streak.reset();
  // The alpha belongs to the points.
  assertThrows(function () { streak.getOpacity(); }, 'Opacity no supported');
  assertThrows(function () { streak.setOpacity(256); }, 'Set opacity no supported');
  assertThrows(function () { streak.setOpacity(); }, 'wrong number of arguments: 0, was expecting 1');
});

test('progress timer rows', function () {
  var sprite = cc.Sprite.create('res/quad.png');
  var timer = cc.ProgressTimer.create(sprite);
  assert(timer instanceof cc.ProgressTimer && timer instanceof cc.NodeRGBA);
  assert(timer.getSprite() === sprite && timer.getSprite() === timer.getSprite());
  assertThrows(function () { cc.ProgressTimer.create(null); }, 'Error processing arguments');
  // The opacity passes its low byte to the sprite.
  [[256, 0], [255, 255], [300, 44]].forEach(function (c) {
    timer.setOpacity(c[0]);
    assertEq(timer.getOpacity(), c[1], 'opacity ' + c[0]);
    assertEq(sprite.getOpacity(), c[1]);
  });
  timer.setColor({r: 1, g: 2, b: 3});
  assertEq(sprite.getColor().g, 2);
  assertEq(timer.getType(), 0);
  [1, 7, 0].forEach(function (t) {
    timer.setType(t);
    assertEq(timer.getType(), t);
  });
  var e = assertThrows(function () { timer.setReverseDirection(); }, 'wrong number of arguments');
  assertEq(String(e.message), 'wrong number of arguments');
  assertThrows(function () { timer.setPercentage(); }, 'wrong number of arguments: 0, was expecting 1');
  timer.setReverseDirection(true);
  assertEq(timer.isReverseDirection(), true);
  timer.setReverseDirection('');
  assertEq(timer.isReverseDirection(), false);
  timer.setReverseDirection({});
  assertEq(timer.isReverseDirection(), true);
  timer.setPercentage(150);
  assertEq(timer.getPercentage(), 100);
  timer.setMidpoint({x: 2, y: 0.25});
  assertEq(timer.getMidpoint().x, 1);
  assertEq(timer.getMidpoint().y, 0.25);
  timer.setBarChangeRate({x: 0, y: 1});
  assertEq(timer.getBarChangeRate().x, 0);
  assertThrows(function () { timer.setSprite(null); }, 'Error processing arguments');
  var made = new cc.ProgressTimer();
  assertEq(made.initWithSprite(sprite), true);
  assertEq(made.getPercentage(), 0);
});

test('progress actions', function () {
  var to = cc.ProgressTo.create(2, 100);
  assert(to instanceof cc.ProgressTo && to instanceof cc.ActionInterval);
  var e = assertThrows(function () { cc.ProgressTo.create(2); }, 'wrong number of arguments');
  assertEq(String(e.message), 'wrong number of arguments');
  var fromTo = cc.ProgressFromTo.create(1.5, 0, 100);
  var back = fromTo.reverse();
  assert(back instanceof cc.ProgressFromTo && back !== fromTo);
  assertEq(back.getDuration(), 1.5);
  assertThrows(function () { fromTo.reverse(1); }, 'wrong number of arguments: 1, was expecting 0');
  assertThrows(function () { to.startWithTarget(); }, 'wrong number of arguments: 0, was expecting 1');
  assertThrows(function () { to.startWithTarget(5); }, 'Error processing arguments');
  assertThrows(function () { to.startWithTarget({}); }, 'Invalid Native Object');
  var made = new cc.ProgressFromTo();
  assertEq(made.initWithDuration(1, 0, 50), true);
  assertEq(made.getDuration(), 1);

  var timer = cc.ProgressTimer.create(cc.Sprite.create('res/quad.png'));
  back.startWithTarget(timer);
  back.update(0);
  assertEq(timer.getPercentage(), 100);
  back.update(1);
  assertEq(timer.getPercentage(), 0);
  // Run by the director: ProgressTo from 0 to 50 in a quarter second.
  runningScene().addChild(timer);
  timer.runAction(cc.ProgressTo.create(0.25, 50));
  stepDirector(10);
  assertEq(timer.getPercentage(), 50);
  // On another node the action changes nothing.
  var other = cc.Sprite.create('res/quad.png');
  runningScene().addChild(other);
  other.runAction(cc.ProgressFromTo.create(0.1, 0, 100));
  stepDirector(5);
  assertEq(other.getOpacity(), 255);
});

test('clipping node rows', function () {
  assertThrows(function () { new cc.ClippingNode(); });
  var bare = cc.ClippingNode.create();
  assert(bare instanceof cc.ClippingNode && bare instanceof cc.Node);
  assertEq(bare.getStencil(), null);
  assertEq(bare.getAlphaThreshold(), 1);
  assertEq(bare.isInverted(), false);
  var stencil = cc.Sprite.create('res/quad.png');
  var clip = cc.ClippingNode.create(stencil);
  assert(clip.getStencil() === stencil && clip.getStencil() === clip.getStencil());
  assert(clip.getStencil() instanceof cc.Sprite);
  [null].forEach(function (v) {
    var e = assertThrows(function () { cc.ClippingNode.create(v); }, 'wrong number of arguments');
    assertEq(String(e.message), 'wrong number of arguments');
  });
  var e = assertThrows(function () { clip.init(undefined); }, 'wrong number of arguments');
  assertEq(String(e.message), 'wrong number of arguments');
  assertThrows(function () { cc.ClippingNode.create({}); }, 'Invalid Native Object');
  assertEq(bare.init(), true);
  assertEq(bare.init(stencil), true);
  assert(bare.getStencil() === stencil);
  assertThrows(function () { clip.setStencil(null); }, 'Error processing arguments');
  assert(clip.getStencil() === stencil, 'a stencil cannot be removed');
  clip.setAlphaThreshold(0.5);
  assertEq(clip.getAlphaThreshold(), 0.5);
  clip.setInverted(1);
  assertEq(clip.isInverted(), true);
  clip.visit();
});

test('parallax node rows', function () {
  var root = cc.Node.create();
  var parallax = cc.ParallaxNode.create();
  root.addChild(parallax);
  parallax.setPosition(100, 0);
  var child = cc.Node.create();
  parallax.addChild(child, 1, {x: 0.5, y: 1}, {x: 10, y: 20});
  assertEq(parallax.getChildrenCount(), 1);
  root.visit();
  var p = child.getPosition();
  assertEq(p.x + ',' + p.y, '-40,20');
  root.setPosition(20, 0);
  root.visit();
  assertEq(child.getPosition().x, -120 + 60 + 10, 'the parent moved the absolute position');

  var e = assertThrows(function () { parallax.addChild(cc.Node.create(), 1); }, 'wrong number of arguments');
  assertEq(String(e.message), 'wrong number of arguments');
  e = assertThrows(function () { parallax.addChild(5, 1, {x: 0, y: 0}, {x: 0, y: 0}); }, 'wrong number of arguments');
  assertEq(String(e.message), 'wrong number of arguments');
  assertThrows(function () { parallax.addChild({}, 1, {x: 0, y: 0}, {x: 0, y: 0}); }, 'Invalid Native Object');
  assertThrows(function () { parallax.addChild(cc.Node.create(), 1, 5); },
               'ParallaxNode: use addChild:z:parallaxRatio:positionOffset instead');
  assertEq(parallax.getChildrenCount(), 1);
  assertThrows(function () { parallax.removeChild(child); }, 'wrong number of arguments: 1, was expecting 2');

  // The records have no script form.
  assertEq(parallax.getParallaxArray(), undefined);
  assertThrows(function () { parallax.setParallaxArray([]); }, 'Error processing arguments');
  root.setPosition(0, 0);
  root.visit();
  assertEq(child.getPosition().x, -40, 'the node keeps its own records');
  parallax.removeChild(child, true);
  assertEq(parallax.getChildrenCount(), 0);
  var made = new cc.ParallaxNode();
  made.addChild(cc.Node.create(), 0, {x: 1, y: 1}, {x: 0, y: 0});
  made.removeAllChildrenWithCleanup(true);
  assertEq(made.getChildrenCount(), 0);
});
