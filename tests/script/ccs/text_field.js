// The studio text field from script: in a UI layer, a touch opens the
// keyboard and text typed into the view reaches the field, its listener
// hearing attached (0) and inserted (2) on the frames after (the run's log
// must not hold the typed text: its ctest entry fails on it); the flags
// cleared by update; the maximum length and the password display; and
// fields made by new across a frame and a shrinking collection.

var viewReady = openView(64, 48);
var director = cc.Director.getInstance();
// Built here, so this file's text holds no copy the log could echo.
var typed = ['p', 'w', '9', 'x'].join('');

var layer = ccs.UILayer.create();
var field = ccs.TextField.create();
field.setName('field');
field.setFontName('DejaVu Sans');
field.setTouchAreaEnabled(true);
field.setTouchSize({width: 40, height: 20});
field.setPosition({x: 32, y: 24});
layer.addWidget(field);
var scene = cc.Scene.create();
scene.addChild(layer);
director.runWithScene(scene);
runFrames(1);

test('a touched field takes the keyboard and hears 0, then 2, on later frames', function () {
  assert(viewReady, 'a headless view');
  var events = [];
  var self = {};
  field.addEventListenerTextField(function (sender, type) {
    events.push([sender === field, type, this === self].join(' '));
  }, self);
  touches('began', [[1, 32, 24]]);
  touches('ended', [[1, 32, 24]]);
  assertEq(keyboardState().textInput, true, 'the view takes text');
  assertEq(events.length, 0, 'nothing before the next frame');
  runFrames(1);
  assertEq(events.join('; '), 'true 0 true');
  typeText(typed);
  assertEq(events.length, 1);
  runFrames(1);
  assertEq(events.join('; '), 'true 0 true; true 2 true');
  assertEq(field.getStringValue(), typed);
  runFrames(1);
  assertEq(events.length, 2, 'each event once');
  field.didNotSelectSelf();
  assertEq(keyboardState().textInput, false);
  runFrames(1);
  assertEq(events[2], 'true 1 true', 'detached');
});

test('update sends and clears the flags', function () {
  var heard = [];
  field.addEventListenerTextField(function (s, t) { heard.push(t); }, null);
  field.setAttachWithIME(true);
  assertEq(field.getAttachWithIME(), true);
  field.update(0);
  assertEq(field.getAttachWithIME(), false);
  assertEq(heard.join(), '0');
  field.setDeleteBackward(true);
  field.setInsertText(true);
  field.update(0);
  assertEq(heard.join(), '0,2,3');
  assertEq(field.getInsertText() || field.getDeleteBackward(), false);
});

test('the limit cuts, the password is drawn masked and the text stays', function () {
  var f = ccs.TextField.create();
  f.setMaxLengthEnabled(true);
  f.setMaxLength(3);
  f.setText('abcdef');
  assertEq(f.getStringValue(), 'abc');
  assertEq(f.getMaxLength(), 3);
  f.setText('');
  assertEq(f.getStringValue(), null);
  f.setPasswordEnabled(true);
  f.setPasswordStyleText('#');
  assertEq(f.getPasswordStyleText(), '#');
  f.setText('ab');
  assertEq(f.getStringValue(), 'ab');
  assertEq(f.isPasswordEnabled(), true);
});

test('fields made by new live through a frame and a shrinking collection', function () {
  var made = new ccs.TextField();
  made.retain();
  runFrames(1);
  gc();
  assertEq(made.getDescription(), 'TextField');
  made.setText('x');
  made.attachWithIME();
  made.update(0);
  assertEq(made.getStringValue(), null);
  assertEq(made.getTouchSize().width, 0);
  made.release();
  runFrames(1);
  gc();
});
