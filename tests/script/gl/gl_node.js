// cc.GLNode: a node whose drawing is its script object's draw function,
// called once a frame with the node as `this` while the node is visible; a
// draw that throws (or is no function) is reported and the next frame draws
// again. new and ctor leave the node to the frame's pool; create keeps its
// reference.

var viewReady = openView(16, 16);

// The running scene, started on first use; each test takes its nodes out.
function scene() {
  var director = cc.Director.getInstance();
  if (!director.getRunningScene()) {
    director.runWithScene(cc.Scene.create());
    runFrames(1);
  }
  return director.getRunningScene();
}

test('the class: on cc, after cc.Node, read-only', function () {
  assert(viewReady, 'a headless GL view');
  var d = Object.getOwnPropertyDescriptor(cc, 'GLNode');
  assert(d.enumerable && !d.writable, 'enumerable and read-only');
  var before = cc.GLNode;
  cc.GLNode = 5;
  assertEq(cc.GLNode, before);
  var node = new cc.GLNode();
  assert(node instanceof cc.Node, 'a cc.Node');
  assertEq(Object.getPrototypeOf(cc.GLNode.prototype), cc.Node.prototype);
  assertEq(Object.getOwnPropertyNames(cc.GLNode.prototype).sort().join(','), 'constructor,ctor');
  assertEq(cc.GLNode.length, 0);
  assertEq(cc.GLNode.create.length, 0);
  node.setPosition(3, 4);
  assertEq(node.getPosition().x, 3);
});

test('new with an argument fails; create ignores its arguments', function () {
  assertThrows(function () { new cc.GLNode(1); }, 'wrong number of arguments: 1, was expecting 0');
  var made = cc.GLNode.create(7, 'x');
  assert(made instanceof cc.GLNode, 'made');
  made.release();
});

test('draw runs once a frame with the node as this, never while invisible', function () {
  var s = scene();
  var calls = [];
  var node = new cc.GLNode();
  node.draw = function () { calls.push([this === node, arguments.length]); };
  s.addChild(node);
  runFrames(3);
  assertEq(calls.length, 3);
  assertEq(calls[0].join(','), 'true,0');
  node.setVisible(false);
  runFrames(2);
  assertEq(calls.length, 3, 'not while invisible');
  node.setVisible(true);
  runFrames(1);
  assertEq(calls.length, 4);
  s.removeChild(node);
});

test('draw may come from a class between the object and cc.GLNode; cc.Node\'s own draws nothing', function () {
  var s = scene();
  var drawn = 0;
  class Drawing extends cc.GLNode {
    draw() { ++drawn; }
  }
  // Every script object inherits cc.Node's draw; from inside the node's
  // own script draw it is the node's plain drawing, not a second call.
  class SuperCalling extends cc.GLNode {
    draw() { ++drawn; super.draw(); }
  }
  var derived = new Drawing();
  var bare = new cc.GLNode();
  var byCtor = Object.create(Drawing.prototype);
  byCtor.ctor();
  var calling = new SuperCalling();
  s.addChild(derived);
  s.addChild(bare);
  s.addChild(byCtor);
  s.addChild(calling);
  var reports = lastReport();
  runFrames(2);
  assertEq(drawn, 6);
  assertEq(lastReport(), reports, 'a node without a draw of its own raises nothing, nor does a super call');
  s.removeAllChildren();
});

test('a throwing draw is reported as file:line:message and the next frame draws', function () {
  var s = scene();
  var frames = 0;
  var node = new cc.GLNode();
  node.draw = function () {
    ++frames;
    if (frames === 1) throw new Error('the first frame fails');
  };
  s.addChild(node);
  runFrames(1);
  assert(/gl_node\.js:\d+:Error: the first frame fails/.test(lastReport()), lastReport());
  runFrames(1);
  assertEq(frames, 2, 'drawn again');
  node.draw = 5;
  runFrames(1);
  assert(/is not a function/.test(lastReport()), lastReport());
  node.draw = function () { ++frames; };
  runFrames(1);
  assertEq(frames, 3);
  s.removeChild(node);
});

test('a created node outlives its frame, a constructed one does not', function () {
  var made = cc.GLNode.create();
  var constructed = new cc.GLNode();
  var byCtor = Object.create(cc.GLNode.prototype);
  byCtor.ctor();
  runFrames(1);
  gc();
  assertEq(made.getPosition().x, 0, 'alive with nothing holding it');
  assertThrows(function () { constructed.getPosition(); }, 'Invalid Native Object');
  assertThrows(function () { byCtor.getPosition(); }, 'Invalid Native Object');
  made.release();
  runFrames(1);
  assertThrows(function () { made.getPosition(); }, 'Invalid Native Object');
});
