// util.editBox and getEditBoxText on a headless view: the box takes the
// node's place while the node moves to (0, 0), it holds 10 characters when
// no maximum is given, and what the player types is read back as bytes.
// The view is 200 x 200; touches are in view coordinates (y down).

var viewReady = openView(200, 200);
var director = cc.Director.getInstance();

function tap(x, y) {
  touches('began', [[1, x, 200 - y]]);
  touches('ended', [[1, x, 200 - y]]);
}

test('the box stands where the node stood and takes typed text', function () {
  assert(viewReady, 'a headless view');
  var scene = cc.Scene.create();
  var node = cc.Node.create();
  node.setPosition({x: 100, y: 50});
  scene.addChild(node);
  director.runWithScene(scene);
  director.mainLoop();
  assertEq(util.editBox({width: 80, height: 30}, node, undefined, 'name'), undefined);
  var p = node.getPosition();
  assertEq(p.x + ',' + p.y, '0,0');
  var box = node.getChildByTag(999);
  assert(box, 'a child tagged 999');
  var b = box.getPosition();
  assertEq(b.x + ',' + b.y, '100,50');
  assertEq(util.getEditBoxText(node), '');
  tap(100, 50);
  runFrames(2);
  // One key at a time: the box refuses each one past its 10 characters.
  'abcdefghijklmnop\u00e9'.split('').forEach(function (c) { typeText(c); });
  typeText('\n');
  runFrames(2);
  assertEq(util.getEditBoxText(node), 'abcdefghij');
});

test('typed UTF-8 comes back as bytes', function () {
  var node = cc.Node.create();
  node.setPosition({x: 60, y: 150});
  director.getRunningScene().addChild(node);
  util.editBox({width: 80, height: 30}, node, 4, 'x');
  tap(60, 150);
  runFrames(2);
  typeText('\u00e9t\u00e9s\n');
  runFrames(2);
  assertEq(util.getEditBoxText(node), '\u00c3\u00a9t\u00c3\u00a9s');
});

test('nodes without a box, objects without a node, and counts', function () {
  var plain = cc.Node.create();
  assertEq(util.getEditBoxText(plain), undefined);
  assertThrows(function () { util.getEditBoxText({}); }, 'Invalid Native Object');
  assertThrows(function () { util.editBox({width: 1, height: 1}, {}, 5, 'p'); }, 'Invalid Native Object');
  assertThrows(function () { util.editBox({width: 1, height: 1}, plain); }, 'Invalid number of arguments');
  // A size that does not convert is 0 by 0, without an error.
  util.editBox('no size', plain, 'no length', undefined);
  assert(plain.getChildByTag(999), 'made anyway');
});
