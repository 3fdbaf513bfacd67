// The controls from script on a headless view: cc.Scale9Sprite's create
// forms and value rows, the button's string-keyed and cleared tables through
// a touch and a layout, the colour picker's parts and its handlers' senders,
// the slider, stepper and switch signature tables, and controls made by new
// that answer a getter and survive a frame and a moving collection. The
// view is 200 x 200; touches are in view coordinates (y down).

var viewReady = openView(200, 200);
var director = cc.Director.getInstance();
var SHEET = 'extensions/CCControlColourPickerSpriteSheet.png';

function runScene(nodes) {
  var scene = cc.Scene.create();
  nodes.forEach(function (n) { scene.addChild(n); });
  if (director.getRunningScene()) {
    director.replaceScene(scene);
  } else {
    director.runWithScene(scene);
  }
  director.mainLoop();
  return scene;
}

function tap(x, y) {
  touches('began', [[1, x, 200 - y]]);
  touches('ended', [[1, x, 200 - y]]);
}

// A 16 x 16 sprite of the sheet (the picker's slider).
function sprite() { return cc.Sprite.create(SHEET, {x: 216, y: 164, width: 16, height: 16}); }
function frame() { return cc.SpriteFrame.create(SHEET, {x: 0, y: 0, width: 180, height: 160}); }

function message(f) {
  try { f(); } catch (e) { return String(e.message || e); }
  return 'ok';
}

test('Scale9Sprite.create reaches each form', function () {
  assert(viewReady, 'a headless view');
  var cases = [
    // arguments, original width, insets x (null: no sprite)
    [[], 0, 0],
    [[SHEET], 512, 0],
    [[SHEET, {x: 0, y: 0, width: 180, height: 160}], 180, 0],
    [[{x: 5, y: 6, width: 7, height: 8}, SHEET], 512, 5],
    [[SHEET, {x: 0, y: 0, width: 180, height: 160}, {x: 9, y: 9, width: 9, height: 9}], 180, 9],
  ];
  cases.forEach(function (c) {
    var s = cc.Scale9Sprite.create.apply(null, c[0]);
    assert(s instanceof cc.Scale9Sprite, JSON.stringify(c[0]));
    assertEq(s.getOriginalSize().width, c[1], JSON.stringify(c[0]));
    assertEq(s.getCapInsets().x, c[2], JSON.stringify(c[0]));
  });
  // The number 5 is the file name "5" (no refusal of its count): no such
  // image, so no sprite, as for any name that loads nothing.
  assertEq(cc.Scale9Sprite.create(5), null);
  assertEq(cc.Scale9Sprite.create('res/nothere.png'), null);
  assertEq(cc.Scale9Sprite.create({x: 1, y: 1, width: 2, height: 2}, 'res/nothere.png'), null);
  [true, {}].forEach(function (a) {
    assertEq(message(function () { cc.Scale9Sprite.create(a); }), 'wrong number of arguments', String(a));
  });
  assertEq(message(function () { cc.Scale9Sprite.create(1, 2, 3, 4); }), 'wrong number of arguments');
  assertEq(cc.Scale9Sprite.createWithSpriteFrameName('none.png'), null);
  var fromFrame = cc.Scale9Sprite.createWithSpriteFrame(frame(), {x: 10, y: 10, width: 10, height: 10});
  assertEq(fromFrame.getOriginalSize().height, 160);
});

test('Scale9Sprite values cross as the sprite keeps them', function () {
  var s = cc.Scale9Sprite.createWithSpriteFrame(frame());
  s.setOpacity(300);
  assertEq(s.getOpacity(), 44);
  s.setInsetLeft('x');
  assert(isNaN(s.getInsetLeft()), 'NaN passes');
  s.updateDisplayedColor({r: 10, g: 20, b: 30});
  assertEq(JSON.stringify(s.getColor()), '{"r":10,"g":20,"b":30}');
  assertEq(message(function () { s.updateDisplayedColor(5); }), 'Error processing arguments');
  assertEq(message(function () { s.setSpriteFrame(5); }), 'Error processing arguments');
  assertEq(message(function () { s.setSpriteFrame({}); }), 'Invalid Native Object');
  var copy = s.resizableSpriteWithCapInsets({x: 1, y: 1, width: 2, height: 2});
  assert(copy instanceof cc.Scale9Sprite && copy !== s);
  assertEq(copy.getCapInsets().width, 2);
  s.setPreferredSize({width: 50, height: 40});
  assertEq(s.getPreferredSize().width, 50);
});

test('a button keeps going through a string-keyed title table and a cleared colour table', function () {
  var b = cc.ControlButton.create(cc.Scale9Sprite.createWithSpriteFrame(frame()));
  b.setPreferredSize({width: 60, height: 40});
  b.setPosition(100, 100);
  var events = [];
  b.addTargetWithActionForControlEvents(null, function (s, e) { events.push(e); }, 1 | 32);
  runScene([b]);
  b.setTitleDispatchTable({1: 'ignored', normal: 'by name'});
  assertEq(JSON.stringify(b.getTitleDispatchTable()), '{"normal":"by name"}');
  b.setTitleColorDispatchTable(null);
  b.setTitleForState('x', 1);
  b.setTitleColorForState({r: 1, g: 2, b: 3}, 1);
  tap(100, 100);
  b.needsLayout();
  director.mainLoop();
  assertEq(events.join(','), '1,32');
  assertEq(b.getCurrentTitle(), null);
  assertEq(JSON.stringify(b.getTitleColorDispatchTable()), '{}');
  // Titles set per state read back as {}: their keys are numbers.
  var c = cc.ControlButton.create('t', 'Arial', 12);
  c.setTitleForState('down', 2);
  assertEq(JSON.stringify(c.getTitleDispatchTable()), '{}');
  assertEq(c.getTitleForState(4), 't');
  assertEq(c.getTitleForState(2), 'down');
  assert(c.getTitleLabel() instanceof cc.LabelTTF, 'the label comes back as its own class');
  assert(c.getBackgroundSprite() instanceof cc.Scale9Sprite);
  assertEq(message(function () { cc.ControlButton.create(5); }), 'wrong number of arguments');
});

test('the colour picker gives its parts and refuses a sender of the wrong kind', function () {
  var p = cc.ControlColourPicker.create();
  assert(p instanceof cc.ControlColourPicker, 'made from the sheet');
  var hue = p.getHuePicker();
  assert(hue instanceof cc.ControlHuePicker && hue === p.getHuePicker(), 'one script object');
  assert(p.getcolourPicker() instanceof cc.ControlSaturationBrightnessPicker);
  var sent = 0;
  p.addTargetWithActionForControlEvents(null, function () { sent++; }, 256);
  p.hueSliderValueChanged(hue, 256);
  assertEq(sent, 1);
  assertEq(message(function () { p.hueSliderValueChanged(p.getcolourPicker(), 256); }), 'Invalid Native Object');
  assertEq(message(function () { p.colourSliderValueChanged(hue, 256); }), 'Invalid Native Object');
  assertEq(message(function () { p.hueSliderValueChanged(hue, NaN); }), 'Error processing arguments');
  assertEq(sent, 1);
  assertEq(message(function () { cc.ControlHuePicker.create(5, {x: 0, y: 0}); }), 'Error processing arguments');
  assertEq(message(function () { cc.ControlHuePicker.create({}, {x: 0, y: 0}); }), 'Invalid Native Object');
  assertEq(message(function () { cc.ControlHuePicker.create(p); }), 'wrong number of arguments');
  assertEq(message(function () { cc.ControlColourPicker.create(1); }), 'wrong number of arguments');
  hue.setHue('x');
  assert(isNaN(hue.getHue()), 'NaN passes');
});

test('slider, stepper and switch signatures', function () {
  var slider = cc.ControlSlider.create(sprite(), sprite(), sprite());
  assert(slider instanceof cc.ControlSlider, 'the sprite signature');
  slider.setValue(0.1);
  assertEq(slider.getValue(), Math.fround(0.1));
  assertEq(message(function () { cc.ControlSlider.create(sprite(), SHEET, sprite()); }), 'wrong number of arguments');
  assertEq(message(function () { cc.ControlSlider.create(SHEET, SHEET); }), 'wrong number of arguments');
  assert(cc.ControlSlider.create(SHEET, SHEET, SHEET) instanceof cc.ControlSlider, 'the file signature');
  assertEq(message(function () { slider.initWithSprites(5, {}, sprite()); }), 'Invalid Native Object');
  var knob = new cc.ControlPotentiometer();
  assertEq(knob.distanceBetweenPointAndPoint({x: 0, y: 0}, {x: 3, y: 4}), 5);
  assertEq(message(function () { cc.ControlPotentiometer.create(SHEET, SHEET, null); }), 'Error processing arguments');

  var stepper = cc.ControlStepper.create(sprite(), sprite());
  stepper.setValue(0.1);
  assertEq(stepper.getValue(), 0.1);
  assertEq(message(function () { stepper.setValueWithSendingEvent(1); }),
           'wrong number of arguments: 1, was expecting 2');
  assertEq(message(function () { stepper.initWithMinusSpriteAndPlusSprite(5, sprite()); }),
           'Error processing arguments');
  assertEq(message(function () { stepper.initWithMinusSpriteAndPlusSprite({}, 5); }), 'Invalid Native Object');
  assertEq(message(function () { cc.ControlStepper.create(sprite()); }), 'wrong number of arguments');

  var mask = sprite();
  var sw = cc.ControlSwitch.create(mask, sprite(), sprite(), sprite());
  assert(sw instanceof cc.ControlSwitch && sw.isOn(), 'four sprites');
  sw.setOn(false);
  sw.setOn('x');
  assert(sw.isOn(), 'a non-empty string is true');
  assertEq(message(function () { sw.setOn(); }), 'wrong number of arguments');
  assertEq(message(function () { sw.setOn(1, 2, 3); }), 'wrong number of arguments');
  assertEq(message(function () { sw.initWithMaskSprite(mask, sprite(), sprite(), sprite(), sprite()); }),
           'wrong number of arguments');
  assertEq(message(function () { sw.initWithMaskSprite(mask, sprite(), sprite(), sprite(), null, null); }),
           'wrong number of arguments');
  assertEq(message(function () { sw.initWithMaskSprite(mask, {}, sprite(), sprite()); }), 'Invalid Native Object');
});

test('controls made by new answer a getter and survive a frame and a moving collection', function () {
  var made = [
    [new cc.Control(), function (o) { return o.isEnabled(); }, false],
    [new cc.ControlButton(), function (o) { return o.getCurrentTitle(); }, null],
    [new cc.Scale9Sprite(), function (o) { return o.getOpacity(); }, 255],
    [new cc.ControlSlider(), function (o) { o.setValue(3); return o.getThumbSprite(); }, null],
    [new cc.ControlStepper(), function (o) { o.setValue(3); o.update(0.1); return o.getMinusLabel(); }, null],
    [new cc.ControlSwitch(), function (o) { o.setOn(false, true); return o.isOn(); }, false],
    [new cc.ControlPotentiometer(), function (o) { o.setValue(3); o.setMinimumValue(1); return o.getProgressTimer(); }, null],
    [new cc.ControlHuePicker(), function (o) { o.setHue(90); return o.getSlider(); }, null],
    [new cc.ControlSaturationBrightnessPicker(), function (o) { return o.getBackground(); }, null],
    [new cc.ControlColourPicker(), function (o) { o.setColor({r: 1, g: 2, b: 3}); return o.getHuePicker(); }, null],
  ];
  made.forEach(function (m) {
    m[0].sendActionsForControlEvents && m[0].sendActionsForControlEvents(511);
    assertEq(m[1](m[0]), m[2], String(m[0]));
  });
  gc();
  director.mainLoop(); // the frame's pool lets them go
  gc();
  made.forEach(function (m) {
    assertEq(message(function () { m[1](m[0]); }), 'Invalid Native Object');
  });
});
