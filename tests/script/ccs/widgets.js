// The basic studio widgets from script in a UI layer, given real touches:
// a button's touch listener, a check box's and a slider's listeners; and
// widgets made by new across a frame and shrinking collections.

var viewReady = openView(64, 48);
var director = cc.Director.getInstance();

// View points have their origin at the top-left: GL y = 48 - y.
function tap(x, glY) {
  touches('began', [[1, x, 48 - glY]]);
  touches('ended', [[1, x, 48 - glY]]);
}

// A widget of w x h centred at (x, y), sized by hand (no image).
function sized(widget, x, y, w, h) {
  widget.ignoreContentAdaptWithSize(false);
  widget.setSize({width: w, height: h});
  widget.setPosition({x: x, y: y});
  return widget;
}

var layer = ccs.UILayer.create();
var button = sized(ccs.Button.create(), 10, 10, 16, 16);
button.setName('button');
layer.addWidget(button);
var box = sized(ccs.CheckBox.create(), 40, 10, 16, 16);
layer.addWidget(box);
var slider = sized(ccs.Slider.create(), 32, 35, 40, 8);
layer.addWidget(slider);
var scene = cc.Scene.create();
scene.addChild(layer);
director.runWithScene(scene);
runFrames(1);

test('a touch on the button reaches its touch listener', function () {
  assert(viewReady, 'a headless view');
  var events = [];
  var self = {};
  button.addTouchEventListener(function (sender, type) {
    events.push([sender === button, sender instanceof ccs.Button, type, this === self].join(' '));
  }, self);
  tap(10, 10);
  assertEq(events.join('; '), 'true true 0 true; true true 2 true');
  // Outside the button: nothing.
  events = [];
  tap(30, 30);
  assertEq(events.length, 0);
});

test('a check box tapped twice is selected, then unselected', function () {
  var events = [];
  var self = {};
  box.addEventListenerCheckBox(function (sender, type) {
    events.push([sender === box, type, this === self, box.getSelectedState()].join(' '));
  }, self);
  tap(40, 10);
  tap(42, 12);
  assertEq(events.join('; '), 'true 0 true true; true 1 true false');
  // Set by hand: no event.
  box.setSelectedState(true);
  assertEq(events.length, 2);
  // Registered again: only the second listener hears.
  var second = [];
  box.addEventListenerCheckBox(function (s, t) { events.push('first'); }, null);
  box.addEventListenerCheckBox(function (s, t) { second.push(t); }, null);
  runFrames(1);
  gc();
  tap(40, 10);
  assertEq(second.join(), '1');
  assertEq(events.length, 2);
});

test('a touch on the slider sets its percent and tells its listener', function () {
  var events = [];
  slider.addEventListenerSlider(function (sender, type) {
    events.push([sender === slider, sender instanceof ccs.Slider, type, slider.getPercent()].join(' '));
  }, null);
  // The bar spans x 12..52: x 22 is a quarter of the way.
  touches('began', [[1, 22, 48 - 35]]);
  touches('ended', [[1, 22, 48 - 35]]);
  assertEq(events.join('; '), 'true true 0 25');
  // Outside: nothing.
  tap(60, 45);
  assertEq(events.length, 1);
});

test('widgets made by new live through a frame and shrinking collections', function () {
  var made = [new ccs.Button(), new ccs.ImageView(), new ccs.CheckBox(), new ccs.LoadingBar(), new ccs.Slider()];
  made.forEach(function (w) { w.retain(); });
  made[0].loadTextures('a.png', 'b.png', 'c.png');
  made[0].setTitleText('new');
  made[1].loadTexture('a.png', 1);
  runFrames(1);
  gc();
  gc();
  assertEq(made.map(function (w) { return w.getDescription(); }).join(), 'Button,ImageView,CheckBox,LoadingBar,Slider');
  made[2].loadTextures('a.png', 'b.png', 'c.png', 'd.png', 'e.png');
  made[3].setScale9Enabled(true);
  made[3].setPercent(10);
  made[4].loadBarTexture('a.png');
  made[4].setPercent(20);
  assertEq(made[4].getPercent(), 20);
  assertEq(made[0].getTitleText(), 'new');
  made[1].setScale9Enabled(true);
  layer.addWidget(made[0]);
  runFrames(1);
  made[0].removeFromParent();
  made.forEach(function (w) { w.release(); });
  runFrames(1);
  gc();
});
