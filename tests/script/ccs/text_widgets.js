// The studio label widgets from script: made by create, createInstance and
// new, found by name as their own classes, drawn in a frame, and kept
// through a frame and a shrinking collection.

var viewReady = openView(64, 48);
var director = cc.Director.getInstance();

test('create and createInstance give widgets of their own class', function () {
  assert(viewReady, 'a headless view');
  [ccs.Label, ccs.LabelAtlas, ccs.LabelBMFont].forEach(function (cls) {
    var a = cls.create();
    var b = cls.createInstance();
    assert(a instanceof cls && b instanceof cls);
    assert(a instanceof ccs.Widget);
    assertEq(a.getDescription(), b.getDescription());
    assert(a.getVirtualRenderer() !== null, 'made with its renderer');
  });
  assertEq(ccs.Label.create().getDescription(), 'Label');
  assertEq(ccs.LabelAtlas.create().getDescription(), 'LabelAtlas');
  assertEq(ccs.LabelBMFont.create().getDescription(), 'LabelBMFont');
});

test('a label in a layer is found by name as its own class and shown', function () {
  var layer = ccs.UILayer.create();
  var label = ccs.Label.create();
  label.setName('title');
  label.setFontName('DejaVu Sans');
  label.setFontSize(20);
  label.setText('Hi');
  label.setPosition({x: 32, y: 24});
  layer.addWidget(label);
  var found = layer.getWidgetByName('title');
  assert(found === label, 'the same object');
  var scene = cc.Scene.create();
  scene.addChild(layer);
  director.runWithScene(scene);
  runFrames(2);
  var size = label.getSize();
  assert(size.width > 0 && size.height > 0, 'the label follows its text');
  var ink = 0;
  for (var x = 32 - size.width / 2; x < 32 + size.width / 2; x += 1) {
    var p = framePixel(Math.floor(x), 24);
    ink += p.r + p.g + p.b;
  }
  assert(ink > 0, 'the text is drawn');
});

test('labels made by new live through a frame and a shrinking collection', function () {
  var made = [new ccs.Label(), new ccs.LabelAtlas(), new ccs.LabelBMFont()];
  made.forEach(function (w) { w.retain(); });
  runFrames(1);
  gc();
  assertEq(made.map(function (w) { return w.getDescription(); }).join(), 'Label,LabelAtlas,LabelBMFont');
  made[0].setText('x');
  assertEq(made[0].getStringValue(), null, 'no renderer: nothing to hold the text');
  made[1].setStringValue('05');
  assertEq(made[1].getStringValue(), '05');
  made[2].setText('AB');
  assertEq(made[2].getStringValue(), 'AB');
  made.forEach(function (w) { w.release(); });
  runFrames(1);
  gc();
});
