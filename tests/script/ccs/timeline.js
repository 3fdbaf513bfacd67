// The studio action timeline from script: the store and an animation read
// for a widget tree, played with a cc.CallFunc to the end, jumped to a
// time, and the call and message table of ccs.ActionManager and
// ccs.ActionObject (counts, conversions, plain objects, purged and unretained
// natives).

var director = cc.Director.getInstance();
var scene = runningScene();
var root = ccs.Layout.create();
root.setActionTag(1);
var arm = ccs.Widget.create();
arm.setActionTag(2);
root.addChild(arm);
scene.addChild(root);

// "turn": the widget with action tag 2 turns from 0 to 90 degrees over
// frames 0 to 10 at 0.1 s a frame.
var ui = JSON.stringify({animation: {actionlist: [
  {name: 'turn', unittime: 0.1, actionnodelist: [
    {ActionTag: 2, actionframelist: [{frameid: 0, rotation: 0}, {frameid: 10, rotation: 90}]}]}]}});
loadStudioAnimation('ui/screens/Turn.json', ui, root);
var manager = ccs.ActionManager.getInstance();

test('the store finds an animation by file name without directories', function () {
  assert(manager.getActionByName('Turn.json', 'turn') instanceof ccs.ActionObject);
  assertEq(manager.getActionByName('ui/screens/Turn.json', 'turn'), null);
  assertEq(manager.getActionByName('Turn.json', 'spin'), null);
  assertEq(manager.playActionByName('Turn.json', 'spin'), null);
  assertEq(manager.getInstance, undefined);
  assert(ccs.ActionManager.getInstance() === manager, 'getInstance gives one object');
});

test('playActionByName with a cc.CallFunc runs it once when the animation ends', function () {
  var runs = 0;
  var done = cc.CallFunc.create(function () { ++runs; });
  var action = manager.playActionByName('Turn.json', 'turn', done);
  done = null;
  gc(); // the call-function lives on in the animation, not in a script variable
  assert(action instanceof ccs.ActionObject);
  assert(action.isPlaying(), 'playing');
  stepDirector(16); // half a second
  assertEq(runs, 0);
  stepDirector(24);
  assertEq(runs, 1);
  assertEq(Math.round(arm.getRotation()), 90);
  assert(!action.isPlaying(), 'ended');
  stepDirector(20);
  assertEq(runs, 1);
});

test('an animation jumped to half a second turns its widget by half', function () {
  var action = manager.getActionByName('Turn.json', 'turn');
  action.updateToFrameByTime(0.5);
  assertEq(Math.round(arm.getRotation() * 1000) / 1000, 45);
  assertEq(action.getCurrentTime(), 0.5);
  assertEq(Math.round(action.getTotalTime() * 1000) / 1000, 1);
});

test('play takes no argument or a call-function, and a plain object is no native', function () {
  var action = manager.getActionByName('Turn.json', 'turn');
  assertThrows(function () { action.play(1); }, 'wrong number of arguments');
  assertThrows(function () { action.play({}); }, 'Invalid Native Object');
  assertThrows(function () { action.play(1, 2); }, 'wrong number of arguments');
  action.play();
  action.stop();
  assert(!action.isPlaying(), 'stopped');
  assertThrows(function () { manager.playActionByName('Turn.json', 'turn', 3); }, 'wrong number of arguments');
  assertThrows(function () { manager.getActionByName('Turn.json'); },
               'wrong number of arguments: 1, was expecting 2');
  assertThrows(function () { ccs.ActionManager.getInstance(1); }, 'wrong number of arguments');
  assertThrows(function () { action.setCurrentTime(); }, 'wrong number of arguments: 0, was expecting 1');
  // An object of another class is refused, never used as a call-function.
  assertThrows(function () { action.play(cc.Node.create()); }, 'Invalid Native Object');
  assertThrows(function () { manager.playActionByName('Turn.json', 'turn', cc.Node.create()); },
               'Invalid Native Object');
  assert(!action.isPlaying(), 'nothing played');
  // No script class stands for a time line.
  assertThrows(function () { action.addActionNode({}); }, 'Invalid Native Object');
  assertThrows(function () { action.addActionNode(arm); }, 'Invalid Native Object');
  assertThrows(function () { action.removeActionNode(5); }, 'Error processing arguments');
  assertThrows(function () { ccs.ActionObject.prototype.getName.call({}); }, 'Invalid Native Object');
  assertThrows(function () { ccs.ActionManager.prototype.releaseActions.call({}); }, 'Invalid Native Object');
});

test('an object made by new has its plain values and dies unretained at the end of the frame', function () {
  var action = new ccs.ActionObject();
  assertEq(action.getName(), null, 'an empty name is null');
  assertEq(action.getLoop(), false);
  assertEq(Math.round(action.getUnitTime() * 1000) / 1000, 0.1);
  assertEq(action.getTotalTime(), 0);
  action.setName('mine');
  action.setLoop(true);
  action.setUnitTime(0.25);
  action.setCurrentTime(2);
  assertEq(action.getName(), 'mine');
  assertEq(action.getLoop(), true);
  assertEq(action.getUnitTime(), 0.25);
  assertEq(action.getCurrentTime(), 2);
  action.pause();
  action.simulationActionUpdate(0.1);
  assertThrows(function () { action.setName(); }, 'wrong number of arguments: 0, was expecting 1');
  assertThrows(function () { new ccs.ActionObject(1); }, 'wrong number of arguments: 1, was expecting 0');
  stepDirector(1);
  assertThrows(function () { action.getName(); }, 'Invalid Native Object');
});

test('the manager cannot be made by new; after purge the old object is no native', function () {
  assertThrows(function () { new ccs.ActionManager(); });
  var keys = Object.keys(ccs);
  assert(keys.indexOf('ActionManager') >= 0 && keys.indexOf('ActionObject') >= 0, 'enumerable on ccs');
  var d = Object.getOwnPropertyDescriptor(ccs, 'ActionObject');
  assert(d.enumerable && !d.writable, 'read-only');
  manager.releaseActions();
  assertEq(manager.getActionByName('Turn.json', 'turn'), null);
  ccs.ActionManager.purge();
  assertThrows(function () { manager.releaseActions(); }, 'Invalid Native Object');
  var fresh = ccs.ActionManager.getInstance();
  assert(fresh !== manager, 'a new store');
  assertEq(fresh.getActionByName('Turn.json', 'turn'), null);
});

test('freeing a UI whose animation is stored, then playing and stopping, is clean', function () {
  var tree = ccs.Layout.create();
  var w = ccs.Widget.create();
  w.setActionTag(2);
  tree.addChild(w);
  scene.addChild(tree);
  loadStudioAnimation('Gone.json', ui, tree);
  var action = ccs.ActionManager.getInstance().getActionByName('Gone.json', 'turn');
  action.play();
  stepDirector(3);
  tree.removeFromParentAndCleanup(true);
  tree = w = null;
  gc();
  stepDirector(2);
  var runs = 0;
  action.play(cc.CallFunc.create(function () { ++runs; }));
  stepDirector(3);
  assertEq(runs, 1, 'a time line without its widget is done at once');
  action.updateToFrameByTime(0.5);
  action.stop();
});
