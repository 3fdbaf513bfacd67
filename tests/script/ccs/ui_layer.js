// The studio containers from script: a UI layer holding a layout, a list
// and a touch-enabled layout with a touch listener, given real touches; a
// listener registered again; a user object replaced under a listener; a
// plain `this` kept alive by its listener through forced collections; the
// margin objects; objects made by new across a frame; the layer before its
// init; the helper that cannot be constructed; and the layout in the frame.

var viewReady = openView(64, 48);
var director = cc.Director.getInstance();
var red = {r: 255, g: 0, b: 0};

// View points have their origin at the top-left: GL y = 48 - y.
function tap(x, glY) {
  touches('began', [[1, x, 48 - glY]]);
  touches('ended', [[1, x, 48 - glY]]);
}

var events = [];
var layer = ccs.UILayer.create();
var panel = ccs.Layout.create();
panel.setName('panel');
panel.setSize({width: 32, height: 24});
panel.setBackGroundColorType(1);
panel.setBackGroundColor(red);
panel.setTouchEnabled(true);
var list = ccs.ListView.create();
list.setSize({width: 20, height: 20});
list.setPosition({x: 40, y: 0});
var plain = ccs.Layout.create();
plain.setSize({width: 8, height: 8});
plain.setPosition({x: 40, y: 30});
layer.addWidget(panel);
layer.addWidget(list);
layer.addWidget(plain);
var scene = cc.Scene.create();
scene.addChild(layer);
director.runWithScene(scene);
runFrames(1);

test('touches on the touch-enabled layout reach its listener', function () {
  assert(viewReady, 'a headless view');
  var self = {};
  panel.addTouchEventListener(function (sender, type) {
    events.push([sender === panel, type, this === self].join(' '));
  }, self);
  tap(5, 5);
  assertEq(events.join('; '), 'true 0 true; true 2 true');
  // The list and the plain layout take no touch: nothing is logged.
  events = [];
  tap(45, 5);
  tap(42, 32);
  assertEq(events.length, 0);
});

test('registering again calls only the second listener', function () {
  events = [];
  panel.addTouchEventListener(function (s, t) { events.push('first ' + t); }, null);
  panel.addTouchEventListener(function (s, t) { events.push('second ' + t); }, null);
  runFrames(1);
  gc();
  tap(5, 5);
  assertEq(events.join('; '), 'second 0; second 2');
});

test('a replaced user object leaves the listener in place', function () {
  events = [];
  panel.addTouchEventListener(function (s, t) { events.push(t); }, null);
  panel.setUserObject(cc.Node.create());
  panel.setUserObject(cc.Node.create());
  runFrames(1);
  gc();
  tap(5, 5);
  assertEq(events.join(), '0,2');
});

test('a plain this lives as long as its listener', function () {
  globalThis.seen = [];
  panel.addTouchEventListener(function (s, t) { seen.push(this.name + t); }, {name: 'kept'});
  gc();
  gc();
  tap(5, 5);
  assertEq(seen.join(), 'kept0,kept2');
});

test('the frame shows the layout by its pixels', function () {
  runFrames(2);
  var inside = framePixel(5, 5);
  assertEq([inside.r, inside.g, inside.b].join(), '255,0,0');
  var outside = framePixel(50, 40);
  assertEq(outside.r, 0);
});

test('margins cross as plain objects', function () {
  var p = ccs.LinearLayoutParameter.create();
  var cases = [
    [{left: 1, top: 2, right: 3, bottom: 4}, '1,2,3,4'],
    [{left: '5', top: 6, right: 7}, '5,6,7,NaN'],
    [{}, 'NaN,NaN,NaN,NaN'],
  ];
  cases.forEach(function (c) {
    p.setMargin(c[0]);
    var m = p.getMargin();
    assertEq([m.left, m.top, m.right, m.bottom].join(), c[1]);
  });
  var m = p.getMargin();
  assertEq(Object.keys(m).join(), 'left,top,right,bottom');
  assertEq(delete m.left, false, 'permanent');
  assertThrows(function () { p.setMargin(); }, 'Invalid number of arguments');
  assertThrows(function () { p.getMargin(1); }, 'Invalid number of arguments');
  assert(ccs.RelativeLayoutParameter.prototype.setMargin === ccs.LayoutParameter.prototype.setMargin);
});

test('objects made by new live through a frame and a shrinking collection', function () {
  var made = [new ccs.Widget(), new ccs.Layout(), new ccs.ScrollView(), new ccs.ListView(), new ccs.PageView()];
  made.forEach(function (w) { w.retain(); });
  runFrames(1);
  gc();
  assertEq(made.map(function (w) { return w.getDescription(); }).join(),
           'Widget,Layout,ScrollView,ListView,PageView');
  assertEq(made[2].getChildrenCount(), 0, 'a scroll view without its container answers');
  assertEq(made[3].getItems().length, 0);
  made[4].addPage(ccs.Layout.create());
  assertEq(made[4].getPages().length, 1);
  made.forEach(function (w) { w.release(); });
  runFrames(1);
  gc();
});

test('a layer made by new refuses its widget rows until init', function () {
  var fresh = new ccs.UILayer();
  assertThrows(function () { fresh.addWidget(ccs.Widget.create()); }, 'UILayer used before its init');
  assertThrows(function () { fresh.getRootWidget(); }, 'UILayer used before its init');
  assertEq(fresh.init(), true);
  assertEq(fresh.getRootWidget().getName(), 'default');
  fresh.addWidget(ccs.Widget.create());
  assertEq(fresh.getRootWidget().getChildrenCount(), 1);
});

test('the helper cannot be constructed, catchably', function () {
  var caught = null;
  try { new ccs.UIHelper(); } catch (e) { caught = e; }
  assert(caught !== null, 'a catchable error');
  assertEq(Object.getOwnPropertyNames(ccs.UIHelper.prototype).filter(function (n) {
    return n !== 'constructor';
  }).length, 0);
});
