// The UI reader from script: one reader reached through getInstance (new
// fails), its file path null before any read and the directory of the last
// file after, a file that cannot be read giving null, a layout-rooted file
// giving a ccs.Layout with its children as their own classes and a
// non-ASCII name, the call and message table, and a purged reader's object
// answering "Invalid Native Object".

var viewReady = openView(64, 48);
var dir = writablePath() + 'ui/';

// Text to the bytes of its UTF-8 form, one character per byte.
function utf8(text) { return unescape(encodeURIComponent(text)); }

var screen = JSON.stringify({
  version: '1.0.0.0', designWidth: 64, designHeight: 48,
  widgetTree: {classname: 'Panel', options: {name: '画面', tag: 3, width: 64, height: 48}, children: [
    {classname: 'ScrollView', options: {name: 'scroll', width: 20, height: 20, innerWidth: 20, innerHeight: 60}},
    {classname: 'ListView', options: {name: 'list', width: 20, height: 20},
     children: [{classname: 'Panel', options: {name: 'item', width: 5, height: 5}}]},
    {classname: 'PageView', options: {name: 'pages', width: 20, height: 20}}]}
});
writeBytes(dir + 'screen.json', utf8(screen));
writeBytes(dir + 'scroll.json', JSON.stringify({version: '1.0.0.0', designWidth: 8, designHeight: 8,
  widgetTree: {classname: 'ScrollView', options: {name: 'alone'}}}));

test('one reader, reached through getInstance; new fails', function () {
  assert(viewReady, 'a headless view');
  var reader = ccs.GUIReader.getInstance();
  assert(reader instanceof ccs.GUIReader, 'a ccs.GUIReader');
  assert(ccs.GUIReader.getInstance() === reader, 'the same object twice');
  var caught = null;
  try { new ccs.GUIReader(); } catch (e) { caught = e; }
  assert(caught !== null, 'new raises a catchable error');
});

test('the file path is null before any read', function () {
  assertEq(ccs.GUIReader.getInstance().getFilePath(), null);
});

test('a file that cannot be read gives null and raises nothing', function () {
  var reader = ccs.GUIReader.getInstance();
  assertEq(reader.widgetFromJsonFile(dir + 'missing.json'), null);
  assertEq(reader.getFilePath(), dir);
  // A number is taken as its text.
  assertEq(reader.widgetFromJsonFile(5), null);
});

test('a layout-rooted file gives a ccs.Layout and its children as their classes', function () {
  var reader = ccs.GUIReader.getInstance();
  var root = reader.widgetFromJsonFile(dir + 'screen.json');
  assert(root instanceof ccs.Layout, 'a ccs.Layout');
  assertEq(root.getName(), '画面');
  assertEq(root.getTag(), 3);
  assertEq(reader.getFilePath(), dir);
  assert(root.getChildByName('scroll') instanceof ccs.ScrollView, 'the scroll view');
  var list = root.getChildByName('list');
  assert(list instanceof ccs.ListView, 'the list view');
  assertEq(list.getItems().length, 1);
  assert(root.getChildByName('pages') instanceof ccs.PageView, 'the page view');
  var alone = reader.widgetFromJsonFile(dir + 'scroll.json');
  assert(alone instanceof ccs.ScrollView, 'a scroll-view root is a ccs.ScrollView');
  // Kept across a frame only when retained or parented.
  var layer = ccs.UILayer.create();
  layer.addWidget(root);
  var scene = cc.Scene.create();
  scene.addChild(layer);
  cc.Director.getInstance().runWithScene(scene);
  runFrames(2);
  gc();
  assertEq(layer.getWidgetByName('item').getName(), 'item');
});

test('calls with wrong counts or arguments raise their messages', function () {
  var reader = ccs.GUIReader.getInstance();
  assertThrows(function () { reader.widgetFromJsonFile(); }, 'wrong number of arguments: 0, was expecting 1');
  assertThrows(function () { reader.widgetFromJsonFile('a', 'b'); }, 'wrong number of arguments: 2, was expecting 1');
  assertThrows(function () { reader.getFilePath(1); }, 'wrong number of arguments: 1, was expecting 0');
  assertThrows(function () { reader.widgetFromJsonFile(null); }, 'Error processing arguments');
  assertThrows(function () { ccs.GUIReader.getInstance(1); }, 'wrong number of arguments');
  assertThrows(function () { ccs.GUIReader.purge(1); }, 'wrong number of arguments');
  assertThrows(function () { ccs.GUIReader.prototype.getFilePath.call({}); }, 'Invalid Native Object');
});

test('purge deletes the reader: its old object raises, a new one starts empty', function () {
  var old = ccs.GUIReader.getInstance();
  assertEq(old.getFilePath(), dir);
  assertEq(ccs.GUIReader.purge(), undefined);
  assertThrows(function () { old.getFilePath(); }, 'Invalid Native Object');
  var fresh = ccs.GUIReader.getInstance();
  assert(fresh !== old, 'a new object');
  assertEq(fresh.getFilePath(), null);
  assert(fresh.widgetFromJsonFile(dir + 'screen.json') instanceof ccs.Layout, 'the new reader reads');
});
