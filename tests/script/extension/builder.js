// The builder reader from script: cc._Reader.create().load on a document
// controlled by scripts fills the owner and document lists exactly; the
// constructor forms and the failure table; the runAnimations form order;
// completion callbacks (the one set last, once per completion, its this
// kept); a manager whose sequences are replaced mid-run surviving a frame,
// a moving collection and another run; and auto-played documents that are
// never shown going once nobody holds them. builder/ holds the reader
// fuzz target's seeds (the test writer's output, pinned by the seed test):
// animated.ccbi plays A (1 s, id 0) chained to B (0.5 s, id 1) chained back
// to A; script.ccbi is its twin controlled by scripts.

var viewReady = openView(100, 100);
var director = cc.Director.getInstance();

// create's reader is autoreleased and goes at the end of the frame; the
// manager lives on as the loaded root's user object.
function reader() { return cc._Reader.create(); }

function show(node, into) {
  var scene = into || cc.Scene.create();
  if (node) scene.addChild(node);
  if (director.getRunningScene()) {
    director.replaceScene(scene);
  } else {
    director.runWithScene(scene);
  }
  runFrames(1);
}

test('the view opens', function () { assert(viewReady); });

test('a script-controlled document fills the lists and starts nothing', function () {
  var r = reader();
  var owner = {};
  var root = r.load('builder/script.ccbi', owner);
  assert(root instanceof cc.Node);
  assertEq(root.getChildrenCount(), 2);
  // Each child has a control callback "c" (events 64) aimed at the owner,
  // a menu-item callback "b" aimed at the root (recorded as touch down, 1),
  // and an outlet: "first" on the root, "second" on the owner.
  assertEq(JSON.stringify(r.getOwnerCallbackNames()), '["c","c"]');
  assertEq(JSON.stringify(r.getOwnerCallbackControlEvents()), '[64,64]');
  assertEq(r.getOwnerCallbackNodes().length, 2);
  assertEq(JSON.stringify(r.getOwnerOutletNames()), '["second"]');
  assertEq(r.getOwnerOutletNodes()[0], root.getChildren()[1]);
  var m = r.getAnimationManager();
  assert(m instanceof cc.BuilderAnimationManager);
  assertEq(JSON.stringify(m.getDocumentCallbackNames()), '["b","b"]');
  assertEq(JSON.stringify(m.getDocumentCallbackControlEvents()), '[1,1]');
  assertEq(JSON.stringify(m.getDocumentOutletNames()), '["first"]');
  assertEq(m.getDocumentOutletNodes()[0], root.getChildren()[0]);
  assertEq(m.getDocumentControllerName(), 'Controller');
  assertEq(JSON.stringify(m.getKeyframeCallbacks()), '["1:onHalf","2:onEnd"]');
  assertEq(r.getNodesWithAnimationManagers().length, 1);
  assertEq(r.getNodesWithAnimationManagers()[0], root);
  var managers = r.getAnimationManagersForNodes();
  assertEq(managers.length, 1);
  assert(managers[0] instanceof cc.BuilderAnimationManager);
  assertEq(managers[0], m);
  // A sequence has no script class: one null per sequence.
  assertEq(JSON.stringify(m.getSequences()), '[null,null]');
  assertEq(m.getRunningSequenceName(), null);
  // The data is read to its end: a further text is null.
  assertEq(r.readUTF8(), null);
});

test('constructor forms and the failure table', function () {
  var a = cc._Reader.create(), b = cc._Reader.create();
  assert(a instanceof cc._Reader && b instanceof cc._Reader && a !== b);
  var c = cc._Reader.create();
  var copy = new cc._Reader(c);
  assert(copy instanceof cc._Reader && copy !== c);
  // The copy shares the library: it loads with the callback layer loader.
  var copied = copy.load('builder/animated.ccbi');
  assert(copied instanceof cc.Node);
  assert(new cc._Reader() instanceof cc._Reader);
  assertThrows(function () { new cc._Reader(1); }, 'wrong number of arguments');
  assertThrows(function () { cc._Reader.setResolutionScale(); }, 'wrong number of arguments');
  // A plain object as owner loads without one; a number names the file.
  var unowned = a.load('builder/animated.ccbi', {});
  assert(unowned instanceof cc.Node);
  assertEq(a.load('no-such.ccbi'), null);
  assertEq(a.load(5), null);
  assertThrows(function () { a.load('builder/animated.ccbi', {}, 5); }, 'Error processing arguments');
  assertThrows(function () { cc._Reader.loadScene.call(a, 'builder/animated.ccbi', {}); }, 'Invalid Native Object');
  assertThrows(function () { cc._Reader.loadScene('builder/animated.ccbi'); }, 'Invalid Native Object');
  assertThrows(function () { a.load.call({}, 'builder/animated.ccbi'); }, 'Invalid Native Object');
  var proto = cc.BuilderAnimationManager.prototype;
  assertThrows(function () { proto.setCompletedAnimationCallback.call({}, {}); }, 'Invalid Native Object');
  var scene = cc._Reader.loadScene.call(b, 'builder/animated.ccbi');
  assert(scene instanceof cc.Scene);
  var m = a.getAnimationManager();
  assertThrows(function () { m.getContainerSize(null); }, 'Error processing arguments');
  assertThrows(function () { m.setBaseValue({}, cc.Node.create(), 'x'); }, 'Invalid Native Object');
  assertEq(m.getDelegate(), null);
  // Shown, so their started sequences end with the scene.
  scene.addChild(copied);
  scene.addChild(unowned);
  show(null, scene);
});

test('runAnimations takes a name first, then a name and tween, then an id', function () {
  var r = reader();
  var root = r.load('builder/animated.ccbi');
  var m = r.getAnimationManager();
  show(root);
  assertEq(m.getRunningSequenceName(), 'A'); // auto-played: not script-controlled
  var cases = [
    [['B'], 'B'],
    [['A', 0.5], 'A'],
    [[true, 0.5], 'B'],  // neither string nor number: the id form, id 1
    [['A'], 'A'],
    [[1, 0.5], 'A'],     // a number is a name: no sequence named "1"
  ];
  cases.forEach(function (c) {
    m.runAnimations.apply(m, c[0]);
    assertEq(m.getRunningSequenceName(), c[1], JSON.stringify(c[0]));
  });
  assertThrows(function () { m.runAnimations('A', 1, 2); }, 'wrong number of arguments');
});

test('only the completion callback set last runs, once per completion, with its this', function () {
  var r = reader();
  var root = r.load('builder/animated.ccbi');
  var m = r.getAnimationManager();
  show(root);
  var calls = [];
  var me = {};
  m.setCompletedAnimationCallback(me, function () { calls.push('f'); });
  m.setCompletedAnimationCallback(me, function () { calls.push([this === me, arguments.length]); });
  m.runAnimations('B');
  runFrames(20);
  assertEq(calls.length, 0, 'B runs 0.5 s');
  gc();
  runFrames(20);
  assertEq(JSON.stringify(calls), '[[true,0]]');
  assertEq(m.getLastCompletedSequenceName(), 'B');
  assertEq(m.getRunningSequenceName(), 'A'); // chained
  // A this without a function: completions call nothing.
  m.setCompletedAnimationCallback(me);
  m.runAnimations('B');
  runFrames(40);
  assertEq(calls.length, 1);
});

test('sequences replaced mid-run survive a frame, a moving collection and a run', function () {
  var r = reader();
  var root = r.load('builder/animated.ccbi');
  var m = r.getAnimationManager();
  show(root);
  m.runAnimations('B');
  m.setSequences(m.getSequences());
  runFrames(1);
  gc();
  assertEq(m.getRunningSequenceName(), 'B');
  m.runAnimations('A');
  runFrames(40);
  assertEq(m.getLastCompletedSequenceName(), 'B');
});

test('auto-played documents never shown go once nobody holds them', function () {
  // Two documents through one reader, none shown, and a third held: the
  // trees nobody holds are let go at the frames after the one they were
  // loaded in (the leak checker sees anything that would stay at exit).
  var r = reader();
  var first = r.load('builder/animated.ccbi');
  var second = r.load('builder/animated.ccbi');
  var other = reader();
  var held = other.load('builder/animated.ccbi');
  var m = other.getAnimationManager();
  held.retain();
  assertEq(r.getAnimationManager().getRunningSequenceName(), 'A');
  runFrames(3);
  [first, second].forEach(function (root) {
    assertThrows(function () { root.getChildrenCount(); }, 'Invalid Native Object');
  });
  assertEq(held.getChildrenCount(), 2);
  assertEq(m.getRunningSequenceName(), 'A');
  assertEq(m.getLastCompletedSequenceName(), null); // waiting, out of any scene
  show(held);
  runFrames(70); // A's second, then B
  assertEq(m.getLastCompletedSequenceName(), 'A');
  assertEq(m.getRunningSequenceName(), 'B');
  held.release();
});
