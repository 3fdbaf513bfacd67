// The scene reader from script: the singleton and its version, a scene file
// read into nodes with their components, the trigger text handed to
// __onParseConfig (type 1, compact, UTF-8), a failed read giving null, and
// the object of a purged reader raising instead of reaching it.

var configs = [];
function __onParseConfig(type, text) {
  configs.push([type, text]);
}

var dir = writablePath();
// One character per byte: "\u00c3\u00ab" is the UTF-8 of "\u00eb".
writeBytes(dir + 'attributes.json', '{"hp": 40, "title": "Sir"}');
writeBytes(dir + 'hud.json', '{"version": "1.0.0.0", "widgetTree": {"classname": "Panel",' +
  ' "options": {"name": "hud root", "width": 16, "height": 16}}}');
writeBytes(dir + 'scene.json',
  '{"classname": "CCNode", "objecttag": 4,\n' +
  ' "components": [{"classname": "CCComController", "name": "brain"},\n' +
  '   {"classname": "CCComAttribute", "name": "stats",\n' +
  '    "fileData": {"path": "' + dir + 'attributes.json", "resourceType": 0}},\n' +
  '   {"classname": "GUIComponent", "name": "hud", "fileData": {"path": "' + dir + 'hud.json", "resourceType": 0}},\n' +
  '   {"classname": "CCSprite", "name": "photo", "fileData": {"path": "a.jpg", "resourceType": 0}}],\n' +
  ' "gameobjects": [{"classname": "CCNode", "objecttag": 5, "x": 3,\n' +
  '   "gameobjects": [{"classname": "CCNode", "objecttag": 6}]},\n' +
  '   {"classname": "CCNode", "objecttag": 6, "x": 9}],\n' +
  ' "Triggers": [{"id": 1, "name": "Zo\u00c3\u00ab \\"x\\"",\n' +
  '   "events": [{"id": -1}, {"id": 3}], "actions": [ ]}]}');
writeBytes(dir + 'broken.json', '{"classname": "CCNode", ');

test('the reader is one object with its version', function () {
  var reader = ccs.SceneReader.getInstance();
  assertEq(ccs.SceneReader.getInstance(), reader);
  assertEq(ccs.SceneReader.sceneReaderVersion(), '1.2.0.0');
  assertThrows(function () { ccs.SceneReader.sceneReaderVersion(1); }, 'wrong number of arguments');
  var caught = null;
  try { new ccs.SceneReader(); } catch (e) { caught = e; }
  assert(caught !== null, 'new raises a catchable error');
});

test('a scene file gives nodes, components and the trigger text', function () {
  var reader = ccs.SceneReader.getInstance();
  configs = [];
  var root = reader.createNodeWithSceneFile(dir + 'scene.json');
  assert(root instanceof cc.Node, 'a node');
  assertEq(root.getTag(), 4);
  // The UI layer of the GUI component, then the two child objects.
  assertEq(root.getChildrenCount(), 3);
  var hud = root.getComponent('hud');
  assertEq(Object.getPrototypeOf(hud), ccs.ComRender.prototype);
  var layer = hud.getNode();
  assertEq(Object.getPrototypeOf(layer), ccs.UILayer.prototype);
  assertEq(layer.getWidgetByName('hud root').getName(), 'hud root');
  // The controller reads nothing from its object and keeps its class name.
  assertEq(root.getComponent('brain'), null);
  var brain = root.getComponent('CCComController');
  assertEq(Object.getPrototypeOf(brain), ccs.ComController.prototype);
  var stats = root.getComponent('stats');
  assertEq(Object.getPrototypeOf(stats), ccs.ComAttribute.prototype);
  assertEq(stats.getInt('hp', 1), 40);
  assertEq(stats.getCString('title'), 'Sir');
  assertEq(root.getComponent('photo'), null);
  // Pre-order: the grandchild under the first child comes first.
  assertEq(reader.getNodeByTag(6).getPositionX(), 0);
  assertEq(reader.getNodeByTag(5).getPositionX(), 3);
  assertEq(reader.getNodeByTag(4), root);
  assertEq(reader.getNodeByTag(8), null);
  assertEq(configs.length, 1);
  assertEq(configs[0][0], 1);
  assertEq(configs[0][1], '[{"id":1,"name":"Zo\u00eb \\"x\\"","events":[{"id":-1},{"id":3}],"actions":[]}]');
  assertThrows(function () { reader.getNodeByTag(); }, 'wrong number of arguments');
});

test('a failed read gives null, never the previous root', function () {
  var reader = ccs.SceneReader.getInstance();
  var root = reader.createNodeWithSceneFile(dir + 'scene.json');
  assert(root !== null, 'read');
  assertEq(reader.createNodeWithSceneFile(dir + 'broken.json'), null);
  assertEq(reader.createNodeWithSceneFile(dir + 'absent.json'), null);
  assertEq(reader.createNodeWithSceneFile(''), null);
});

test('the object of a purged reader raises', function () {
  var reader = ccs.SceneReader.getInstance();
  ccs.SceneReader.purge();
  assertThrows(function () { reader.getNodeByTag(4); }, 'Invalid Native Object');
  assertThrows(function () { reader.createNodeWithSceneFile(dir + 'scene.json'); }, 'Invalid Native Object');
  var next = ccs.SceneReader.getInstance();
  assert(next !== reader, 'a new object for the new reader');
  assertEq(next.getNodeByTag(4), null);
  assert(next.createNodeWithSceneFile(dir + 'scene.json') !== null, 'the new reader reads');
  // Purging twice in a row is harmless.
  ccs.SceneReader.purge();
  ccs.SceneReader.purge();
  assertThrows(function () { ccs.SceneReader.purge(1); }, 'wrong number of arguments');
});
