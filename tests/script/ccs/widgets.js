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

test('widgets made by new live through a frame and shrinking collections', function () {
  var made = [new ccs.Button(), new ccs.ImageView()];
  made.forEach(function (w) { w.retain(); });
  made[0].loadTextures('a.png', 'b.png', 'c.png');
  made[0].setTitleText('new');
  made[1].loadTexture('a.png', 1);
  runFrames(1);
  gc();
  gc();
  assertEq(made.map(function (w) { return w.getDescription(); }).join(), 'Button,ImageView');
  assertEq(made[0].getTitleText(), 'new');
  made[1].setScale9Enabled(true);
  layer.addWidget(made[0]);
  runFrames(1);
  made[0].removeFromParent();
  made.forEach(function (w) { w.release(); });
  runFrames(1);
  gc();
});
