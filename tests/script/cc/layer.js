// The layer family: construction, the colour and gradient overloads chosen
// by count, the touch handler rows and their argument order, touches the
// engine dispatches to script layers and script delegates, and the layer
// multiplex.

var viewReady = openView(64, 48);
var director = cc.Director.getInstance();
function frame() { director.mainLoop(); }

var red = {r: 255, g: 0, b: 0, a: 128};
var blue = {r: 0, g: 0, b: 255, a: 64};

// A running scene holding the given layers; the director keeps it.
function runScene(layers) {
  var scene = cc.Scene.create();
  layers.forEach(function (l) { scene.addChild(l); });
  if (director.getRunningScene()) {
    director.replaceScene(scene);
  } else {
    director.runWithScene(scene);
  }
  frame();
  assert(director.getRunningScene() === scene);
  return scene;
}

test('construction and the prototype chains', function () {
  assert(viewReady, 'a headless view');
  assertThrows(function () { new cc.Layer(1); }, 'wrong number of arguments: 1, was expecting 0');
  assertThrows(function () { new cc.LayerColor(red); }, 'wrong number of arguments: 1, was expecting 0');
  assertThrows(function () { cc.Layer.create(1); }, 'wrong number of arguments');
  var g = new cc.LayerGradient(1, 2, 3);
  assertEq(g.getStartOpacity(), 0, 'value-initialised, not initialised');
  assertEq(g.getVector().x, 0);
  assertEq(g.getVector().y, 0);
  var rgba = cc.LayerRGBA.create();
  assert(rgba instanceof cc.Layer && rgba instanceof cc.Node);
  assert(!(rgba instanceof cc.NodeRGBA), 'the chain runs through cc.Layer');
  assert(cc.LayerGradient.create() instanceof cc.LayerColor);
  assert(cc.LayerMultiplex.prototype instanceof cc.Layer);
  var lengths = [[cc.Layer, 33], [cc.LayerRGBA, 16], [cc.LayerColor, 8], [cc.LayerGradient, 14],
                 [cc.LayerMultiplex, 5]];
  lengths.forEach(function (r) {
    var own = Object.keys(r[0].prototype);
    assertEq(own.length, r[1], r[0].prototype.constructor.name);
    assertEq(own[own.length - 1], 'ctor');
  });
  var layer = cc.Layer.create();
  assertEq(layer.getContentSize().width, 64, 'create initialises to the window size');
  assertEq(layer.getScriptTouchHandlerEntry(), null);
  layer.registerScriptTouchHandler(3);
  layer.registerScriptKeypadHandler(4);
  assertEq(layer.getScriptTouchHandlerEntry(), null, 'no script class shows handler entries');
  assertEq(layer.getScriptKeypadHandlerEntry(), null);
  assertEq(layer.getScriptAccelerateHandlerEntry(), null);
});

test('colour and gradient init and create choose by count', function () {
  var c = new cc.LayerColor();
  assertEq(c.init(red), true);
  assertEq(c.getContentSize().width, 64, 'one colour: the window size');
  assertEq(c.getOpacity(), 128);
  assertEq(c.init(red, 10, 20), true);
  assertEq(c.getContentSize().height, 20);
  assertEq(c.init(), true);
  var plain = 'wrong number of arguments';
  var rows = [
    [function () { c.init(red, 1); }],
    [function () { c.init(5); }],
    [function () { c.init(red, 'x', 1); }, 'a NaN width still converts', true],
    [function () { cc.LayerColor.create(5, 1, 1); }],
    [function () { cc.LayerColor.create(red, 1); }],
    [function () { new cc.LayerGradient().init(red); }],
    [function () { cc.LayerGradient.create(red); }],
    [function () { cc.LayerGradient.create(red, blue, 5); }],
  ];
  rows.forEach(function (r, i) {
    if (r[2]) {
      r[0]();
      return;
    }
    var e = assertThrows(r[0], plain);
    assertEq(e.message, plain, 'no counts in the message, row ' + i);
  });
  var g = cc.LayerGradient.create(red, blue);
  assertEq(g.getStartOpacity(), 128);
  assertEq(g.getEndOpacity(), 64);
  assertEq(g.getVector().y, -1, 'two colours run downwards');
  assertEq(g.getEndColor().b, 255);
  var v = g.getVector();
  v.x = 9;
  assertEq(g.getVector().x, 0, 'getVector gives a copy');
  var g3 = new cc.LayerGradient();
  assertEq(g3.init(red, blue, {x: 1, y: 0}), true);
  assertEq(g3.getVector().x, 1);
  g3.setStartColor({r: 1, g: 2, b: 3});
  assertEq(g3.getStartColor().g, 2);
});

test('number conversions of the layer rows', function () {
  var c = cc.LayerColor.create(red, 10, 10);
  c.setOpacity(300);
  assertEq(c.getOpacity(), 44);
  c.setOpacity(-1);
  assertEq(c.getOpacity(), 255);
  assertThrows(function () { c.setOpacity('x'); }, 'Error processing arguments');
  c.changeWidth('x');
  assert(isNaN(c.getContentSize().width), 'a float takes NaN');
  assertThrows(function () { c.setTouchPriority('x'); }, 'Error processing arguments');
  c.setTouchPriority(2.9);
  assertEq(c.getTouchPriority(), 2);
  c.setTouchMode(1);
  assertEq(c.getTouchMode(), 1);
  c.changeWidthAndHeight(3, 4);
  assertEq(c.getContentSize().height, 4);
  assertThrows(function () { c.setBlendFunc(1); }, 'wrong number of arguments: 1, was expecting 2');
  assertThrows(function () { cc.LayerColor.prototype.setBlendFunc.call(new cc.Layer(), 1, 2); },
               'Invalid Native Object');
  c.setBlendFunc('x', 1);
  assertThrows(function () { c.setBlendFunc({valueOf: function () { throw new Error('boom'); }}, 1); }, 'boom');
});

test('registerScriptTouchHandler takes one to four arguments', function () {
  var l = cc.Layer.create();
  assertThrows(function () { l.registerScriptTouchHandler(); }, 'wrong number of arguments: 0, was expecting 1');
  assertThrows(function () { l.registerScriptTouchHandler(1, false, 0, false, 5); },
               'wrong number of arguments: 5, was expecting 1');
  assertThrows(function () { l.registerScriptTouchHandler('x'); }, 'Error processing arguments');
  assertThrows(function () { l.registerScriptTouchHandler(1, true, 'x'); }, 'Error processing arguments');
  l.registerScriptTouchHandler(7, false, 3, true);
  l.unregisterScriptTouchHandler();
});

test('touch rows check the touch, then the event', function () {
  var l = cc.Layer.create();
  var t = new cc.Touch();
  var set = cc.Set.create();
  var withNode = cc.Set.create();
  withNode.addObject(new cc.Node());
  var cases = [
    [function () { l.ccTouchBegan(t); }, 'wrong number of arguments: 1, was expecting 2'],
    [function () { l.ccTouchBegan(t, null); }, 'Error processing arguments'],
    [function () { l.ccTouchBegan({}, null); }, 'Invalid Native Object'],
    [function () { l.ccTouchMoved(null, {}); }, 'Invalid Native Object'],
    [function () { l.ccTouchEnded(null, l); }, 'Error processing arguments'],
    [function () { l.ccTouchCancelled(l, l); }, 'Invalid Native Object'],
    [function () { l.ccTouchesBegan(t, l); }, 'Invalid Native Object'],
    [function () { l.ccTouchesMoved(withNode, l); }, 'Error processing arguments'],
    [function () { l.ccTouchesEnded(set); }, 'wrong number of arguments: 1, was expecting 2'],
  ];
  cases.forEach(function (c) { assertThrows(c[0], c[1]); });
  assertEq(t.getId(), 0, 'the touch was never handed on');
});

test('ccTouchBegan claims only for the boolean true; the touch is unpaired afterwards', function () {
  var answers = [[true, true], [1, false], ['true', false], [false, false], [undefined, false]];
  answers.forEach(function (a) {
    class Probe extends cc.Layer {
      onTouchBegan(touch) { this.seen = touch; return a[0]; }
    }
    var l = new Probe();
    l.init();
    var t = new cc.Touch();
    t.setTouchInfo(4, 1, 2);
    assertEq(l.ccTouchBegan(t, l), a[1], String(a[0]));
    assert(l.seen === t, 'the handler gets the touch object passed in');
    assertThrows(function () { t.getId(); }, 'Invalid Native Object');
  });
  class Many extends cc.Layer {
    onTouchesEnded(touches) { this.count = touches.length; }
  }
  var m = new Many();
  var s = cc.Set.create();
  var a = new cc.Touch(), b = new cc.Touch();
  s.addObject(a);
  s.addObject(b);
  m.ccTouchesEnded(s, m);
  assertEq(m.count, 2);
});

test('touches from the dispatcher reach a running script layer', function () {
  var log = [];
  class Pad extends cc.Layer {
    constructor(claim) { super(); this.claim = claim; }
    onTouchBegan(t) {
      log.push('began ' + t.getId() + ' ' + t.getLocationInView().x + ',' + t.getLocationInView().y);
      return this.claim;
    }
    onTouchMoved(t) { log.push('moved ' + t.getDelta().x.toFixed(0)); }
    onTouchEnded(t) { log.push('ended ' + (t instanceof cc.Touch)); }
  }
  var pad = new Pad(true);
  pad.init();
  pad.setTouchMode(1);
  pad.setTouchEnabled(true);
  runScene([pad]);
  touches('began', [[1, 10, 20]]);
  touches('moved', [[1, 15, 20]]);
  touches('ended', [[1, 15, 20]]);
  assertEq(log.join('; '), 'began 1 10,20; moved 5; ended true');

  log = [];
  pad.claim = 'yes';
  touches('began', [[2, 1, 1]]);
  touches('moved', [[2, 2, 1]]);
  touches('ended', [[2, 2, 1]]);
  assertEq(log.join('; '), 'began 2 1,1', 'an unclaimed touch gets no more events');

  log = [];
  class Board extends cc.Layer {
    onTouchesBegan(ts) { log.push('touches ' + ts.length + ' ' + (ts[0] instanceof cc.Touch)); }
  }
  var board = new Board();
  board.init();
  board.setTouchEnabled(true); // all at once: a standard delegate
  runScene([board]);
  touches('began', [[1, 0, 0], [2, 5, 5]]);
  touches('ended', [[1, 0, 0], [2, 5, 5]]);
  assertEq(log.join('; '), 'touches 2 true');
});

test('a script touch handler registers the layer with its priority and swallowing', function () {
  var log = [];
  class Tap extends cc.Layer {
    constructor(name, claim) { super(); this.name = name; this.claim = claim; }
    onTouchBegan(t) { log.push(this.name); return this.claim; }
    onTouchesBegan(ts) { log.push(this.name + '*' + ts.length); }
  }
  var low = new Tap('low', true), high = new Tap('high', true), multi = new Tap('multi', true);
  [low, high, multi].forEach(function (l) { l.init(); });
  low.registerScriptTouchHandler(1, false, 5, true);
  high.registerScriptTouchHandler(2); // targeted, the first priority of all, not swallowing
  multi.registerScriptTouchHandler(3, true); // multi-touches: a standard delegate
  [low, high, multi].forEach(function (l) { l.setTouchEnabled(true); });
  runScene([low, high, multi]);
  touches('began', [[1, 3, 3]]);
  touches('ended', [[1, 3, 3]]);
  assertEq(log.join(' '), 'high low', 'low swallows what high let through');
  log = [];
  low.claim = false;
  touches('began', [[1, 3, 3]]);
  touches('ended', [[1, 3, 3]]);
  assertEq(log.join(' '), 'high low multi*1');
});

test('script delegates are called by priority and swallowing with cc.Touch objects', function () {
  runScene([]);
  var log = [];
  function receiver(name, claim) {
    return {
      onTouchBegan: function (t) { log.push(name + ':' + t.getId()); return claim; },
      onTouchEnded: function (t) { log.push(name + ':end'); },
      onTouchesBegan: function (ts) { log.push(name + ':' + ts.length); },
    };
  }
  var a = receiver('a', false), b = receiver('b', true), c = receiver('c', true), s = receiver('s', true);
  cc.registerTargetedDelegate(2, true, c);
  cc.registerTargetedDelegate(-1, true, a);
  cc.registerTargetedDelegate(0, true, b);
  cc.registerStandardDelegate(s, 0);
  touches('began', [[7, 1, 1]]);
  touches('ended', [[7, 1, 1]]);
  assertEq(log.join(' '), 'a:7 b:7 b:end', 'a declines, b swallows before c and the standard delegate');
  log = [];
  cc.unregisterTouchDelegate(b);
  touches('began', [[8, 1, 1]]);
  touches('ended', [[8, 1, 1]]);
  assertEq(log.join(' '), 'a:8 c:8 c:end');
  log = [];
  cc.unregisterTouchDelegate(c);
  touches('began', [[9, 1, 1]]);
  assertEq(log.join(' '), 'a:9 s:1');
  touches('cancelled', [[9, 1, 1]]);
  cc.unregisterTouchDelegate(a);
  cc.unregisterTouchDelegate(s);
});

test('the multiplex shows one layer of its list', function () {
  var a = cc.Layer.create(), b = cc.Layer.create(), c = cc.Layer.create();
  var m = new cc.LayerMultiplex();
  assertEq(m.initWithArray([a, b]), true);
  var kids = m.getChildren();
  assert(kids.length === 1 && kids[0] === a);
  m.switchTo(1);
  assert(m.getChildren()[0] === b && m.getChildrenCount() === 1);
  m.switchTo(-1);
  assert(m.getChildren()[0] === a, 'a negative index becomes 0');
  m.addLayer(c);
  m.switchTo(2);
  assert(m.getChildren()[0] === c);
  m.switchToAndReleaseMe(0);
  assert(m.getChildren()[0] === a);
  m.switchTo(2);
  assert(m.getChildren()[0] === a, 'a released layer\'s place shows nothing new');
  assertThrows(function () { m.switchTo(3); }, 'Invalid index');

  var skip = new cc.LayerMultiplex();
  skip.initWithArray([null, b, undefined]);
  assert(skip.getChildren()[0] === b, 'null elements are skipped');

  assertThrows(function () { cc.LayerMultiplex.create(a, b); }, 'child already added');
  var d = cc.Layer.create();
  var created = cc.LayerMultiplex.create(d, c);
  assert(created instanceof cc.LayerMultiplex && created.getChildren()[0] === d);

  var refusals = [
    [function () { new cc.LayerMultiplex(1); }, 'wrong number of arguments: 1, was expecting 0'],
    [function () { new cc.LayerMultiplex().initWithArray(a); }, 'Error processing arguments'],
    [function () { new cc.LayerMultiplex().initWithArray([a, new cc.Node()]); }, 'Error processing arguments'],
    [function () { new cc.LayerMultiplex().initWithArray([a, 5]); }, 'Error processing arguments'],
    [function () { cc.LayerMultiplex.create(a, {}); }, 'Error processing arguments'],
    [function () { cc.LayerMultiplex.create(a, cc.Scene.create()); }, 'Error processing arguments'],
    [function () { m.addLayer(5); }, 'Error processing arguments'],
    [function () { m.addLayer({}); }, 'Invalid Native Object'],
    [function () { m.addLayer(new cc.Node()); }, 'Invalid Native Object'],
    [function () { new cc.LayerMultiplex().switchTo(0); }, 'Invalid index'],
    [function () { new cc.LayerMultiplex().initWithArray([]); }, 'Out of bounds'],
  ];
  refusals.forEach(function (r) { assertThrows(r[0], r[1]); });
});

test('keypad rows reach the layer\'s script functions', function () {
  var heard = [];
  class Keys extends cc.Layer {
    backClicked() { heard.push('back'); }
    menuClicked() { heard.push('menu'); }
  }
  var k = new Keys();
  k.init();
  k.keyBackClicked();
  k.keyMenuClicked();
  assertEq(heard.join(' '), 'back', 'the menu key needs a keypad handler');
  k.registerScriptKeypadHandler(5);
  k.keyMenuClicked();
  assertEq(heard.join(' '), 'back menu');
  k.unregisterScriptKeypadHandler();
  k.setKeypadEnabled(true);
  assertEq(k.isKeypadEnabled(), true);
  k.setAccelerometerEnabled(false);
  k.setAccelerometerInterval('x');
  assertThrows(function () { k.registerScriptAccelerateHandler('x'); }, 'Error processing arguments');
});

test('a touch handler may run a frame while the dispatch goes on', function () {
  var seen = [];
  class Busy extends cc.Layer {
    onTouchesBegan(ts) { seen.push(ts.length); director.mainLoop(); }
    onTouchesEnded(ts) { seen.push(ts.map(function (t) { return t.getId(); }).sort().join(',')); }
  }
  var b = new Busy();
  b.init();
  b.setTouchEnabled(true);
  runScene([b]);
  touches('began', [[1, 1, 1], [2, 2, 2]]);
  touches('ended', [[1, 1, 1], [2, 2, 2]]);
  assertEq(seen.join(' '), '2 1,2', 'the touches outlive the frame run inside the handler');
});

test('prototype-chain subclasses get their native from ctor', function () {
  var rows = [[cc.Layer, 'Layer'], [cc.LayerRGBA, 'LayerRGBA'], [cc.LayerColor, 'LayerColor'],
              [cc.LayerGradient, 'LayerGradient'], [cc.LayerMultiplex, 'LayerMultiplex'], [cc.Scene, 'Scene']];
  rows.forEach(function (r) {
    var Sub = function () { this.ctor(1, 2); this.kind = r[1]; };
    Sub.prototype = Object.create(r[0].prototype);
    var s = new Sub();
    s.setTag(9);
    gc();
    assertEq(s.getTag(), 9, r[1]);
    var parent = new cc.Node();
    parent.addChild(s);
    assert(parent.getChildByTag(9) === s, r[1] + ' keeps its script object');
  });
  var Panel = function () { this.ctor(); };
  Panel.prototype = Object.create(cc.LayerColor.prototype);
  var p = new Panel();
  assertEq(p.init(red, 4, 4), true);
  assertEq(p.getOpacity(), 128);
});
