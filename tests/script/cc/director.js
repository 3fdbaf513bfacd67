// cc.Director and cc.Scene: the one director object, the scene stack as the
// next frame shows it, the argument checks of the director's rows, and the
// objects the director refuses because no script class stands for them.

var viewReady = openView(64, 48);
var director = cc.Director.getInstance();

// One main-loop pass: the frame's pool is drained afterwards.
function frame() { director.mainLoop(); }

test('getInstance gives one cc.Director object; new and arguments are refused', function () {
  assert(viewReady, 'a headless view');
  assert(cc.Director.getInstance() === director);
  assertEq(Object.getPrototypeOf(director), cc.Director.prototype);
  assertThrows(function () { cc.Director.getInstance(1); }, 'wrong number of arguments');
  var e = assertThrows(function () { new cc.Director(); }, 'cannot be constructed');
  assertEq(e.message.indexOf('wrong number'), -1);
  assertEq(cc.Director.prototype.ctor, undefined, 'no ctor on an empty-constructor class');
  assertEq(Object.keys(cc.Director.prototype).length, 55);
});

test('the running scene changes with the next frame and is the scene\'s own object', function () {
  class Level extends cc.Scene {
    constructor() { super(); this.name = 'level'; }
  }
  var first = new Level();
  first.init();
  director.runWithScene(first);
  assertEq(director.getRunningScene(), null, 'not before the next frame');
  frame();
  gc();
  assert(director.getRunningScene() === first, 'the very script object');
  assertEq(director.getRunningScene().name, 'level');

  var second = cc.Scene.create();
  director.replaceScene(second);
  assert(director.getRunningScene() === first, 'the old scene until the frame is drawn');
  frame();
  assert(director.getRunningScene() === second);

  var pushed = cc.Scene.create();
  director.pushScene(pushed);
  frame();
  assert(director.getRunningScene() === pushed);
  director.popScene();
  frame();
  assert(director.getRunningScene() === second);
});

test('frame counter, content scale and window sizes', function () {
  var before = director.getTotalFrames();
  frame();
  frame();
  assertEq(director.getTotalFrames(), before + 2);
  var win = director.getWinSize();
  assertEq(win.width, 64);
  assertEq(win.height, 48);
  director.setContentScaleFactor(2);
  assertEq(director.getContentScaleFactor(), 2);
  var pixels = director.getWinSizeInPixels();
  assertEq(pixels.width, 2 * win.width);
  assertEq(pixels.height, 2 * win.height);
  director.setContentScaleFactor(1);
  assert(director.getWinSize() !== director.getWinSize(), 'sizes are fresh objects');
  var ui = director.convertToUI(director.convertToGL({x: 10, y: 20}));
  assert(Math.abs(ui.x - 10) < 1e-3 && Math.abs(ui.y - 20) < 1e-3, 'GL and UI coordinates convert back');
});

test('flags, pause and the notification node', function () {
  var rows = [
    ['setDisplayStats', 'isDisplayStats'],
    ['setNextDeltaTimeZero', 'isNextDeltaTimeZero'],
  ];
  rows.forEach(function (r) {
    director[r[0]]('yes');
    assertEq(director[r[1]](), true, r[0]);
    director[r[0]](0);
    assertEq(director[r[1]](), false, r[0]);
  });
  director.pause();
  assertEq(director.isPaused(), true);
  director.resume();
  assertEq(director.isPaused(), false);
  director.setAnimationInterval(1 / 30);
  assertEq(director.getAnimationInterval(), 1 / 30, 'a double, not narrowed');
  assertEq(director.getDelegate(), null);
  assertEq(director.getNotificationNode(), null);
  var note = new cc.Node();
  director.setNotificationNode(note);
  frame();
  assert(director.getNotificationNode() === note, 'kept by the director across the frame');
  director.setProjection(7); // the director logs the unknown value and keeps it
  director.setProjection(0);
});

test('argument checks come in order: native, count, conversions', function () {
  var plain = {};
  var node = new cc.Node();
  var cases = [
    [function () { cc.Director.prototype.getWinSize.call(plain); }, 'Invalid Native Object'],
    [function () { cc.Director.prototype.runWithScene.call(node, node); }, 'Invalid Native Object'],
    [function () { cc.Director.prototype.pause.call(plain, 1, 2); }, 'Invalid Native Object'],
    [function () { director.runWithScene(); }, 'wrong number of arguments: 0, was expecting 1'],
    [function () { director.pause(1); }, 'wrong number of arguments: 1, was expecting 0'],
    [function () { director.convertToGL(5); }, 'Error processing arguments'],
    [function () { director.pushScene({}); }, 'Invalid Native Object'],
    [function () { director.pushScene(null); }, 'Error processing arguments'],
    [function () { director.replaceScene(node); }, 'Invalid Native Object'],
    [function () { director.setProjection('x'); }, 'Error processing arguments'],
    [function () { director.popToSceneStackLevel(undefined); }, 'Error processing arguments'],
    [function () { director.reshapeProjection(3); }, 'Error processing arguments'],
  ];
  cases.forEach(function (c, i) { assertThrows(c[0], c[1]); });
});

test('objects without a script class of their own are refused', function () {
  var scene = cc.Scene.create();
  var running = director.getRunningScene();
  // The director would keep, delete or call through these: only objects of
  // the right class are taken, and no script object is one.
  ['setDelegate', 'setAccelerometer', 'setTouchDispatcher', 'setKeypadDispatcher', 'setOpenGLView'].forEach(
    function (name) {
      assertThrows(function () { director[name](scene); }, 'Invalid Native Object');
      assertThrows(function () { director[name](5); }, 'Error processing arguments');
    });
  frame();
  assert(director.getRunningScene() === running, 'the director is unchanged');
  assertEq(director.getWinSize().width, 64, 'the view is still there');
});

test('scenes: constructor, init and create', function () {
  assertThrows(function () { new cc.Scene(1); }, 'wrong number of arguments: 1, was expecting 0');
  assertThrows(function () { cc.Scene.create(1); }, 'wrong number of arguments');
  var fresh = new cc.Scene();
  assertEq(fresh.getContentSize().width, 0, 'unsized until init');
  assertEq(fresh.init(), true);
  assertEq(fresh.getContentSize().width, 64);
  var made = cc.Scene.create();
  assertEq(made.getContentSize().height, 48);
  assert(made instanceof cc.Scene && made instanceof cc.Node);
  assertThrows(function () { made.init(1); }, 'wrong number of arguments: 1, was expecting 0');
});

test('end purges the director at the next frame; getInstance then gives a new one', function () {
  var old = director;
  var scene = director.getRunningScene();
  old.end();
  assert(old.getRunningScene() === scene, 'still there until the next loop');
  frame();
  assertThrows(function () { old.getRunningScene(); }, 'Invalid Native Object');
  director = cc.Director.getInstance();
  assert(director !== old);
  assertEq(director.getRunningScene(), null);
});
