// cc.SpriteFrame, cc.AnimationFrame and cc.Animation: the overloads chosen
// by count, points against pixels, user info as plain objects, frame arrays
// of the frames' own script objects, and the hand-written create, clone,
// retain and release.

var rect = {x: 1, y: 2, width: 3, height: 4};

function r(v) { return v.x + ',' + v.y + ',' + v.width + ',' + v.height; }
function s(v) { return v.width + 'x' + v.height; }
function p(v) { return v.x + ',' + v.y; }

test('new cc.SpriteFrame ignores its arguments and gives an empty frame', function () {
  var f = new cc.SpriteFrame(1, 2, 3);
  assertEq(r(f.getRect()), '0,0,0,0');
  assertEq(r(f.getRectInPixels()), '0,0,0,0');
  assertEq(f.getTexture(), null);
  assertEq(f.isRotated(), false);
  f.setRect(rect);
  assertEq(r(f.getRectInPixels()), '1,2,3,4');
});

test('sprite frame creators pick the overload by count', function () {
  var two = cc.SpriteFrame.create('res/quad.png', rect);
  assert(two instanceof cc.SpriteFrame);
  assertEq(r(two.getRect()), '1,2,3,4');
  assertEq(s(two.getOriginalSize()), '3x4');
  assertEq(p(two.getOffset()), '0,0');
  var five = cc.SpriteFrame.create('res/quad.png', rect, true, {x: 5, y: 6}, {width: 7, height: 8});
  assertEq(five.isRotated(), true);
  assertEq(p(five.getOffsetInPixels()), '5,6');
  assertEq(s(five.getOriginalSizeInPixels()), '7x8');
  // A number stands for its decimal text.
  assert(cc.SpriteFrame.create(12, rect) instanceof cc.SpriteFrame);
  var plain = [
    function () { cc.SpriteFrame.create('res/quad.png', rect, true); },
    function () { cc.SpriteFrame.create('res/quad.png', rect, true, {x: 0, y: 0}); },
    function () { cc.SpriteFrame.create('res/quad.png'); },
    function () { cc.SpriteFrame.create(null, rect); },
    function () { cc.SpriteFrame.create('res/quad.png', 5); },
    function () { cc.SpriteFrame.createWithTexture(null, rect); },
    function () { cc.SpriteFrame.createWithTexture(rect); },
    function () { new cc.SpriteFrame().initWithTexture(null, rect); },
    function () { new cc.SpriteFrame().initWithTextureFilename('res/quad.png', rect, true); },
  ];
  plain.forEach(function (fn, i) {
    var e = assertThrows(fn, 'wrong number of arguments');
    assertEq(String(e.message), 'wrong number of arguments', 'case ' + i);
  });
  assertThrows(function () { cc.SpriteFrame.createWithTexture({}, rect); }, 'Invalid Native Object');
  assertThrows(function () { new cc.SpriteFrame().initWithTexture(new cc.Node(), rect); },
               'Invalid Native Object');
});

test('sprite frame setters keep points and pixels in step, original sizes apart', function () {
  var f = cc.SpriteFrame.create('res/quad.png', rect);
  f.setOffset({x: 2, y: 3});
  assertEq(p(f.getOffsetInPixels()), '2,3');
  f.setRectInPixels({x: 0, y: 0, width: 6, height: 2});
  assertEq(r(f.getRect()), '0,0,6,2');
  var before = s(f.getOriginalSizeInPixels());
  f.setOriginalSize({width: 10, height: 11});
  assertEq(s(f.getOriginalSize()), '10x11');
  assertEq(s(f.getOriginalSizeInPixels()), before);
  f.setOriginalSizeInPixels({width: 1, height: 1});
  assertEq(s(f.getOriginalSize()), '10x11');
  assertEq(f.initWithTextureFilename('res/quad.png', {x: 0, y: 0, width: 4, height: 4}), true);
  assertEq(r(f.getRect()), '0,0,4,4');
  assertThrows(function () { f.setRect(5); }, 'Error processing arguments');
  assertThrows(function () { f.setRect(); }, 'wrong number of arguments: 0, was expecting 1');
  assertThrows(function () { cc.SpriteFrame.prototype.getRect.call({}); }, 'Invalid Native Object');
});

test('animation frames keep their sprite frame and user info', function () {
  assertThrows(function () { new cc.AnimationFrame(1); }, 'wrong number of arguments: 1, was expecting 0');
  assertThrows(function () { new cc.Animation(1); }, 'wrong number of arguments: 1, was expecting 0');
  var af = new cc.AnimationFrame();
  assertEq(af.getSpriteFrame(), null);
  assertEq(JSON.stringify(af.getUserInfo()), '{}');
  var sf = cc.SpriteFrame.create('res/quad.png', rect);
  assertEq(af.initWithSpriteFrame(sf, 2.5, {a: 1, b: 's', 0: 'index', n: null}), true);
  assert(af.getSpriteFrame() === sf, 'the frame is the one script object');
  assertEq(af.getDelayUnits(), 2.5);
  var info = af.getUserInfo();
  assertEq(JSON.stringify(Object.keys(info).sort()), '["a","b"]');
  assertEq(info.a, 1);
  assertEq(info.b, 's');
  info.a = 7;
  assertEq(af.getUserInfo().a, 1, 'the result is a copy');
  assert(af.getUserInfo() !== af.getUserInfo());
  af.setUserInfo(null);
  assertEq(JSON.stringify(af.getUserInfo()), '{}');
  assertThrows(function () { af.setUserInfo(5); }, 'Error processing arguments');
  assertThrows(function () { af.setSpriteFrame(null); }, 'Error processing arguments');
  assertThrows(function () { af.initWithSpriteFrame({}, 1, null); }, 'Invalid Native Object');
  // All three arguments are converted before one report.
  assertThrows(function () { af.initWithSpriteFrame(5, 1, 5); }, 'Error processing arguments');
});

test('animations from sprite frames count their delay units', function () {
  var f1 = cc.SpriteFrame.create('res/quad.png', rect);
  var f2 = cc.SpriteFrame.create('res/quad.png', {x: 4, y: 0, width: 4, height: 4});
  var a = new cc.Animation();
  assertEq(JSON.stringify(a.getFrames()), '[]');
  assertEq(a.getLoops(), 0);
  assertEq(a.initWithSpriteFrames([f1, f2]), true);
  assertEq(a.getLoops(), 1);
  assertEq(a.getDelayPerUnit(), 0);
  assertEq(a.getTotalDelayUnits(), 2);
  var b = new cc.Animation();
  assertEq(b.initWithSpriteFrames([f1], 0.5), true);
  assertEq(b.getDuration(), 0.5);
  assertThrows(function () { a.initWithSpriteFrames([f1], 1, 2); }, 'wrong number of arguments: 3, was expecting 1');
  assertThrows(function () { a.initWithSpriteFrames(); }, 'wrong number of arguments: 0, was expecting 1');
  assertThrows(function () { a.initWithSpriteFrames(null, 1); }, 'Error processing arguments');
  // Elements of another class are refused before anything changes.
  assertThrows(function () { a.initWithSpriteFrames([new cc.Node()]); }, 'Error processing arguments');
  assertEq(a.getTotalDelayUnits(), 2);

  a = new cc.Animation();
  a.initWithSpriteFrames([f1, f2], 0.25);
  var first = a.getFrames();
  var second = a.getFrames();
  assert(first !== second, 'a new array on every call');
  assertEq(first.length, 2);
  assert(first[0] === second[0] && first[1] === second[1], 'the same frame objects');
  assert(first[0] instanceof cc.AnimationFrame);
  assert(first[1].getSpriteFrame() === f2);
  assertEq(a.getDuration(), 0.5);
  a.setFrames([]);
  assertEq(a.getDuration(), 0.5, 'setFrames leaves the total delay units');
  assertThrows(function () { a.setFrames([f1]); }, 'Error processing arguments');
  assertEq(a.getFrames().length, 0);
});

test('animations from animation frames and added frames', function () {
  var sf = cc.SpriteFrame.create('res/quad.png', rect);
  var af = new cc.AnimationFrame();
  af.initWithSpriteFrame(sf, 3, null);
  var a = new cc.Animation();
  assertEq(a.initWithAnimationFrames([af, af], 0.1, 4.9), true);
  assertEq(a.getLoops(), 4);
  assertEq(a.getTotalDelayUnits(), 6);
  assert(a.getFrames()[0] !== af, 'the animation holds copies');
  assertThrows(function () { a.initWithAnimationFrames([af], 0.1); }, 'wrong number of arguments: 2, was expecting 3');
  a.setLoops(-1);
  assertEq(a.getLoops(), 0, 'negative loops clamp to 0');
  a.setRestoreOriginalFrame('yes');
  assertEq(a.getRestoreOriginalFrame(), true);

  // An animation made by new has no frames array until something is added.
  var b = new cc.Animation();
  b.addSpriteFrame(sf);
  assertEq(b.getFrames().length, 1);
  assertEq(b.getTotalDelayUnits(), 1);
  assertThrows(function () { b.addSpriteFrame(null); }, 'Error processing arguments');
  assertThrows(function () { b.addSpriteFrameWithTexture(null, 5); }, 'Error processing arguments');
  assertThrows(function () { b.addSpriteFrameWithTexture({}, rect); }, 'Invalid Native Object');
});

test('cc.Animation.create takes none, sprite frames with a delay, or animation frames with loops', function () {
  var sf = cc.SpriteFrame.create('res/quad.png', rect);
  var af = new cc.AnimationFrame();
  af.initWithSpriteFrame(sf, 2, null);
  var cases = [
    [[], 0, 1, 0],
    [[[sf, sf]], 2, 1, 0],
    [[[sf], 0.5], 1, 1, 0.5],
    [[[af, af], 0.25, 3], 4, 3, 0.25],
  ];
  cases.forEach(function (c) {
    var a = cc.Animation.create.apply(cc.Animation, c[0]);
    assert(a instanceof cc.Animation, c[0].length + ' arguments');
    assertEq(a.getTotalDelayUnits(), c[1], 'units with ' + c[0].length);
    assertEq(a.getLoops(), c[2], 'loops with ' + c[0].length);
    assertEq(a.getDelayPerUnit(), c[3], 'delay with ' + c[0].length);
  });
  var e = assertThrows(function () { cc.Animation.create([sf], 1, 1, 1); }, 'wrong number of arguments');
  assertEq(String(e.message), 'wrong number of arguments');
  assertThrows(function () { cc.Animation.create('frames'); }, 'Error processing arguments');
  assertThrows(function () { cc.Animation.create([sf], 1, NaN); }, 'Error processing arguments');
  assertThrows(function () { cc.Animation.create([sf], 1, 1); }, 'Error processing arguments');
});

test('clone, retain and release on animations and sprite frames', function () {
  var sf = cc.SpriteFrame.create('res/quad.png', rect);
  var a = cc.Animation.create([sf, sf], 0.2);
  a.setRestoreOriginalFrame(true);
  var copy = a.clone();
  assert(copy instanceof cc.Animation && copy !== a);
  assertEq(copy.getTotalDelayUnits(), 2);
  assertEq(copy.getDelayPerUnit(), a.getDelayPerUnit());
  assertEq(copy.getRestoreOriginalFrame(), true);
  assertThrows(function () { a.clone(1); }, 'wrong number of arguments');
  assertThrows(function () { sf.release(); }, 'release without retain');
  sf.retain();
  a.retain();
  var frameCount = 0;
  waitFor(function () { return ++frameCount > 2; });
  // Both outlived the frames' autorelease pools.
  assertEq(r(sf.getRect()), '1,2,3,4');
  assertEq(a.getTotalDelayUnits(), 2);
  sf.release();
  a.release();
  assertThrows(function () { cc.SpriteFrame.prototype.retain.call({}); }, 'Invalid Native Object.');
});

test('unretained frames die with the frame', function () {
  var sf = cc.SpriteFrame.create('res/quad.png', rect);
  var frames = 0;
  waitFor(function () { return ++frames > 1; });
  assertThrows(function () { sf.getRect(); }, 'Invalid Native Object');
});

test('points become pixels by the content scale factor', function () {
  var director = cc.Director.getInstance();
  director.setContentScaleFactor(2);
  try {
    var f = new cc.SpriteFrame();
    f.setRect(rect);
    assertEq(r(f.getRectInPixels()), '2,4,6,8');
    f.setOffsetInPixels({x: 4, y: 6});
    assertEq(p(f.getOffset()), '2,3');
    var five = cc.SpriteFrame.create('res/quad.png', {x: 2, y: 2, width: 4, height: 4}, false, {x: 2, y: 0},
                                     {width: 8, height: 8});
    assertEq(r(five.getRect()), '1,1,2,2');
    assertEq(s(five.getOriginalSize()), '4x4');
    var two = cc.SpriteFrame.create('res/quad.png', {x: 2, y: 2, width: 4, height: 4});
    assertEq(r(two.getRectInPixels()), '4,4,8,8');
  } finally {
    director.setContentScaleFactor(1);
  }
});
