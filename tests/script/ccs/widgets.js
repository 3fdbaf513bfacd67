// The basic studio widgets from script in a UI layer, given real touches:
// a button's touch listener, a check box's and a slider's listeners,
// listeners that are no functions; and widgets made by new across a frame
// and shrinking collections.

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

test('a listener that is no function is named where it was registered, and its call fails once', function () {
  // Each registration returns its own line; the tap is where its call fails.
  var rows = [
    [function () { button.addTouchEventListener('x', null); return new Error().lineNumber; },
     'addTouchEventListener', '"x"', [10, 10]],
    [function () { box.addEventListenerCheckBox(7, {}); return new Error().lineNumber; },
     'addEventListenerCheckBox', '7', [40, 10]],
    [function () { button.addTouchEventListener({}, null); return new Error().lineNumber; },
     'addTouchEventListener', 'an object (Object)', [10, 10]],
    [function () { box.addEventListenerCheckBox('a very long name of a handler that is not there', {});
       return new Error().lineNumber - 1; },
     'addEventListenerCheckBox', '"a very long name of a handler that is no..."', [40, 10]],
  ];
  function said() { return lastReport().replace(/\n$/, ''); }
  function endsWith(text, end, what) {
    assert(text.slice(-end.length) === end, what + ': "' + text + '" does not end with "' + end + '"');
  }
  rows.forEach(function (r, i) {
    var line = r[0]();
    var place = 'widgets.js:' + line + ':';
    endsWith(said(), place + 'the callback given to ' + r[1] + ' here is no function: ' + r[2], 'row ' + i);
    tap(r[3][0], r[3][1]);
    endsWith(said(), place + 'TypeError: ' + r[2] + ' is not a function', 'row ' + i + ' call');
    log('row ' + i + ' tapped again');
    tap(r[3][0], r[3][1]);
    assertEq(said(), 'row ' + i + ' tapped again', 'row ' + i + ': reported once');
  });
  // A function registered again is called as before.
  var events = [];
  button.addTouchEventListener(function (s, t) { events.push(t); }, null);
  tap(10, 10);
  assertEq(events.join(), '0,2');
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
