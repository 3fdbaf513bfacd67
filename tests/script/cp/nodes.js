// cc.PhysicsSprite and cc.PhysicsDebugNode: a sprite that follows its body
// (and is a plain sprite without one, or once its body is freed), the
// creators' failures as script errors, and the debug node's picture read
// back from the frame: awake red, asleep or rogue grey 0.5, idle grey 0.33,
// joints green, nothing without a space.

var viewReady = openView(64, 64);
var v0 = {x: 0, y: 0};

// Shows the scene, the first one run, later ones replacing it at once.
function show(scene) {
  var director = cc.Director.getInstance();
  director.setDisplayStats(false);
  director.setProjection(0);
  if (director.getRunningScene()) director.replaceScene(scene);
  else director.runWithScene(scene);
}

function px(x, y) { var p = framePixel(x, y); return [p.r, p.g, p.b]; }
function near(p, rgb, tolerance, what) {
  for (var i = 0; i < 3; i++) {
    assert(Math.abs(p[i] - rgb[i]) <= tolerance, what + ': expected ' + rgb + ', got ' + p);
  }
}

test('the classes derive from cc.Sprite and cc.DrawNode', function () {
  assertEq(Object.getPrototypeOf(cc.PhysicsSprite.prototype), cc.Sprite.prototype);
  assertEq(Object.getPrototypeOf(cc.PhysicsDebugNode.prototype), cc.DrawNode.prototype);
  var sprite = new cc.PhysicsSprite();
  assert(sprite instanceof cc.Sprite && sprite instanceof cc.Node);
  assertEq(sprite.getCPBody(), 0, 'no body');
  assertEq(sprite.getIgnoreBodyRotation(), false);
  assertEq(new cc.PhysicsDebugNode().getSpace(), 0);
});

test('a sprite follows its body; without one, or once it is freed, it is a sprite', function () {
  var sprite = new cc.PhysicsSprite();
  sprite.setPosition(5, 6);
  assertEq(sprite.getPosition().x, 5, 'a body-less sprite keeps its own position');
  sprite.setRotation(30);
  assertEq(sprite.getRotation(), 30);
  var body = cp.bodyNew(1, 1);
  cp.bodySetPos(body, {x: 100, y: 100});
  sprite._setCPBody(body);
  assertEq(sprite.getCPBody(), body);
  assertEq(sprite.getPosition().x, 100);
  sprite.setPosition(20, 30);
  assertEq(cp.bodyGetPos(body).y, 30, 'setPosition moves the body');
  assertEq(sprite.getPosition().y, 30);
  sprite.setRotation(90);
  assertEq(cp.bodyGetAngle(body), Math.fround(-90 * Math.fround(0.017453292)), 'the body turns to -pi/2');
  assert(Math.abs(sprite.getRotation() - 90) < 1e-4, 'and the sprite answers 90');
  assertEq(sprite.isDirty(), true);
  sprite.setIgnoreBodyRotation(true);
  sprite.setRotation(45);
  assertEq(sprite.getRotation(), 45, 'ignoring the body, the node turns');
  assertEq(cp.bodyGetAngle(body), Math.fround(-90 * Math.fround(0.017453292)), 'and the body stays');
  cp.bodyFree(body);
  assertEq(sprite.getCPBody(), 0, 'a freed body reads as none');
  assertEq(sprite.getPosition().y, 30, 'and the sprite keeps the last position');
  sprite.setPosition(1, 2);
  assertEq(sprite.getPosition().x, 1);
});

test('a sprite in a frame follows its body and, once the body is freed, stays where it was', function () {
  assert(viewReady, 'a headless GL view');
  var scene = cc.Scene.create();
  var sprite = cc.PhysicsSprite.create('../cc/res/quad.png');
  var body = cp.bodyNew(1, 1);
  cp.bodySetPos(body, {x: 20, y: 24});
  sprite._setCPBody(body);
  scene.addChild(sprite);
  show(scene);
  runFrames(1);
  var drawn = px(20, 24);
  assert(drawn.some(function (c) { return c > 0; }), 'the sprite is drawn at its body');
  cp.bodySetPos(body, {x: 44, y: 40});
  runFrames(1);
  near(px(20, 24), [0, 0, 0], 10, 'it left the old place');
  near(px(44, 40), drawn, 10, 'and is drawn where the body went');
  cp.bodyFree(body);
  runFrames(1);
  near(px(44, 40), drawn, 10, 'a freed body: the sprite stays at its last position');
  assertEq(sprite.getCPBody(), 0);
});

test('creators and handles fail as script errors', function () {
  var rows = [
    [function () { cc.PhysicsSprite.create(); }, 'Invalid number of arguments'],
    [function () { cc.PhysicsSprite.create('a', {x: 0, y: 0, width: 1, height: 1}, 3); }, 'Invalid number of arguments'],
    [function () { cc.PhysicsSprite.createWithSpriteFrame(); }, 'Invalid number of arguments'],
    [function () { cc.PhysicsSprite.createWithSpriteFrame({}); }, 'Invalid Native Object'],
    [function () { new cc.PhysicsSprite()._setCPBody(123456); }, 'Error processing arguments'],
    [function () { new cc.PhysicsSprite()._setCPBody(cp.spaceNew()); }, 'Error processing arguments'],
    [function () { new cc.PhysicsSprite()._setCPBody(); }, 'Invalid number of arguments'],
    [function () { cc.PhysicsSprite.prototype.getCPBody.call({}); }, 'Invalid Native Object'],
    [function () { cc.PhysicsDebugNode._create(); }, 'Invalid number of arguments'],
    [function () { cc.PhysicsDebugNode._create(cp.bodyNew(1, 1)); }, 'Error processing arguments'],
    [function () { new cc.PhysicsDebugNode().getSpace(1); }, 'Invalid number of arguments'],
  ];
  rows.forEach(function (row) { assertThrows(row[0], row[1]); });
  assertEq(cc.PhysicsSprite.create('missing.png'), null);
  var sprite = cc.PhysicsSprite.create('../cc/res/quad.png');
  assert(sprite instanceof cc.PhysicsSprite);
});

test('the debug node draws the space by body state, joints green, nothing without a space', function () {
  assert(viewReady, 'a headless GL view');
  var space = cp.spaceNew();
  cp.spaceSetGravity(space, v0);
  cp.spaceSetSleepTimeThreshold(space, 0.5);
  cp.spaceSetIdleSpeedThreshold(space, 1e6);
  function ball(x, y, inSpace) {
    var b = cp.bodyNew(1, cp.momentForCircle(1, 0, 4, v0));
    if (inSpace) cp.spaceAddBody(space, b);
    cp.bodySetPos(b, {x: x, y: y});
    cp.spaceAddShape(space, cp.circleShapeNew(b, 5, v0));
    return b;
  }
  var awake = ball(10, 10, true);
  var idle = ball(30, 10, true);
  var sleeper = ball(50, 10, true);
  var rogue = ball(10, 40, false);
  // The idle body is pinned to the awake one, whose velocity is set at
  // every step: their component never sleeps while the idle one idles.
  cp.spaceAddConstraint(space, cp.pivotJointNew(awake, idle, {x: 20, y: 10}));
  var jointBodyA = ball(40, 50, true), jointBodyB = ball(56, 50, true);
  cp.spaceAddConstraint(space, cp.pinJointNew(jointBodyA, jointBodyB, v0, v0));
  for (var i = 0; i < 45; i++) {
    cp.bodySetVel(awake, v0);
    cp.bodySetVel(jointBodyA, v0);
    cp.spaceStep(space, 1 / 60);
  }
  cp.bodySleep(sleeper);
  assertEq(cp.bodyIsSleeping(sleeper), 1);
  assertEq(cp.bodyIsSleeping(idle), 0);

  var scene = cc.Scene.create();
  var node = cc.PhysicsDebugNode._create(space);
  scene.addChild(node);
  show(scene);
  runFrames(2);
  // Each colour at alpha 0.5 over the black clear colour: the channel
  // times 0.5 (tolerance 12 for the blend's rounding and edge coverage),
  // read off the radius line each circle also draws.
  near(px(10, 13), [128, 0, 0], 12, 'awake: red');
  near(px(30, 13), [42, 42, 42], 12, 'idle past the threshold: grey 0.33');
  near(px(50, 13), [64, 64, 64], 12, 'asleep: grey 0.5');
  near(px(10, 43), [64, 64, 64], 12, 'not in a space: grey 0.5');
  near(px(48, 50), [0, 128, 0], 12, 'a pin joint: green segment');

  node._setSpace(0);
  node.drawDot({x: 32, y: 32}, 6, {r: 1, g: 1, b: 1, a: 1});
  runFrames(1);
  near(px(32, 32), [0, 0, 0], 10, 'without a space nothing, not even script primitives');
  node._setSpace(space);
  runFrames(1);
  near(px(32, 32), [255, 255, 255], 10, 'with a space the script primitive shows for one frame');
  runFrames(1);
  near(px(32, 32), [0, 0, 0], 10, 'and is gone the next');
  cp.spaceFree(space);
  assertEq(node.getSpace(), 0, 'a freed space reads as none');
  runFrames(1);
  near(px(10, 13), [0, 0, 0], 10, 'and nothing is drawn');
});
