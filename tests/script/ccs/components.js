// The studio components from script: the attribute component's getters with
// and without defaults, its setters' conversions and serialize; the audio
// component's overloads and sound ids; the input delegate, the controller
// (the one component new makes), and the render component's create forms and
// node; and which classes new refuses.

var viewReady = openView(16, 16);
var f32 = Math.fround;

test('attribute getters take an optional default, converted like their values', function () {
  var a = ccs.ComAttribute.create();
  assertEq(a.getFloat('none'), 0);
  assertEq(a.getFloat('none', 2.5), 2.5);
  assertEq(a.getFloat('none', 0.1), f32(0.1));
  assertEq(a.getFloat('none', 0.1), 0.100000001490116119384765625);
  assertThrows(function () { a.getFloat(); }, 'wrong number of arguments: 0, was expecting 1');
  assertThrows(function () { a.getFloat('k', 1, 2); }, 'wrong number of arguments: 3, was expecting 1');
  assertEq(a.getBool('none'), false);
  assertEq(a.getBool('none', 1), true);
  assertEq(a.getInt('none'), 0);
  assertEq(a.getInt('none', 7.9), 7);
  assertThrows(function () { a.getInt('none', NaN); }, 'Error processing arguments');
  assertEq(a.getCString('none'), null);
  assertEq(a.getCString('none', 'dflt'), 'dflt');
  assertThrows(function () { a.getCString('none', {}); }, 'Error processing arguments');
  assertThrows(function () { a.getCString(); }, 'wrong number of arguments: 0, was expecting 1');
});

test('attribute setters store typed values that hide one another', function () {
  var a = ccs.ComAttribute.create();
  a.setCString('name', 12);
  assertEq(a.getCString('name'), '12');
  a.setCString('empty', '');
  assertEq(a.getCString('empty'), null);
  assertThrows(function () { a.setCString('name', null); }, 'Error processing arguments');
  assertEq(a.getCString('name'), '12');
  a.setFloat('hp', 2.5);
  assertEq(a.getInt('hp', 5), 5);
  assertEq(a.getFloat('hp'), 2.5);
  a.setInt('hp', 3.9);
  assertEq(a.getInt('hp', 5), 3);
  a.setBool('on', 'yes');
  assertEq(a.getBool('on'), true);
  assertThrows(function () { a.setInt('hp'); }, 'wrong number of arguments: 1, was expecting 2');
  assertEq(a.serialize({classname: 'CCComAttribute'}), false);
  assertThrows(function () { a.serialize(); }, 'wrong number of arguments: 0, was expecting 1');
  assertEq(a.parse('no/such/file.json'), false);
  assertEq(a.init(), true);
});

test('createInstance gives an object of the component class itself', function () {
  var made = [[ccs.ComAttribute, 'CCComAttribute'], [ccs.ComAudio, 'CCComAudio'],
              [ccs.ComController, 'CCComController'], [ccs.ComRender, 'CCComRender']];
  made.forEach(function (pair) {
    var c = pair[0].createInstance();
    assertEq(Object.getPrototypeOf(c), pair[0].prototype, pair[1]);
    assertEq(c.getName(), pair[1]);
    assert(c instanceof cc.Component, pair[1] + ' is a cc.Component');
    assertThrows(function () { pair[0].create(1); }, 'wrong number of arguments');
    assertThrows(function () { pair[0].createInstance(1); }, 'wrong number of arguments');
  });
});

test('audio rows: overloads, own file and loop, sound ids', function () {
  var audio = ccs.ComAudio.create();
  audio.setFile('missing.wav');
  audio.setLoop(true);
  assertEq(audio.getFile(), 'missing.wav');
  assertEq(audio.isLoop(), true);
  // With no audio device the engine refuses effects with its refusal id.
  var refused = 267312043;
  assertEq(audio.playEffect(), refused);
  assertEq(audio.playEffect('missing.wav'), refused);
  assertEq(audio.playEffect('missing.wav', true), refused);
  assertThrows(function () { audio.playEffect(null); }, 'wrong number of arguments');
  assertThrows(function () { audio.playEffect('a', true, 1); }, 'wrong number of arguments');
  assertThrows(function () { audio.playBackgroundMusic('a', true, 1); }, 'wrong number of arguments');
  assertThrows(function () { audio.stopBackgroundMusic(1, 2); }, 'wrong number of arguments');
  audio.playBackgroundMusic();
  audio.stopBackgroundMusic();
  audio.stopBackgroundMusic(true);
  ['stopEffect', 'pauseEffect', 'resumeEffect'].forEach(function (name) {
    assertThrows(function () { audio[name](NaN); }, 'Error processing arguments');
    assertThrows(function () { audio[name]('loud'); }, 'Error processing arguments');
    audio[name](3.7);
  });
  audio.setEffectsVolume(0.25);
  assertEq(audio.getEffectsVolume(), 0.25);
  audio.setBackgroundMusicVolume(2);
  assertEq(audio.getBackgroundMusicVolume(), 1);
  assertEq(audio.isBackgroundMusicPlaying(), false);
  assertEq(audio.serialize(null), false);
  audio.setEnabled(false);
  assertEq(audio.isEnabled(), false);
  audio.end();
  // The engine comes back on its next use.
  audio.setEffectsVolume(0.5);
  assertEq(audio.getEffectsVolume(), 0.5);
});

test('new: the controller alone is made, the others refuse catchably', function () {
  [ccs.ComAttribute, ccs.ComAudio, ccs.ComRender, ccs.InputDelegate].forEach(function (cls) {
    var caught = null;
    try { new cls(); } catch (e) { caught = e; }
    assert(caught !== null, 'a catchable error');
  });
  var made = new ccs.ComController();
  assertEq(Object.getPrototypeOf(made), ccs.ComController.prototype);
  assertThrows(function () { new ccs.ComController(1); }, 'wrong number of arguments: 1, was expecting 0');
  assertEq(made.isEnabled(), true);
  made.setEnabled(false);
  assertEq(made.isEnabled(), false);
  made.update(0.1);
  assertEq(made.init(), true);
  // A script subclass through ctor.
  var Sub = ccs.ComController.extend ? ccs.ComController.extend({}) : null;
  var sub = Object.create(ccs.ComController.prototype);
  sub.ctor();
  assertEq(sub.isEnabled(), true);
  if (Sub) {
    assertEq(new Sub().isEnabled(), true);
  }
});

test('the input delegate stands alone', function () {
  assertEq(ccs.InputDelegate.create, undefined);
  assertEq(ccs.InputDelegate.createInstance, undefined);
  assertEq(Object.getPrototypeOf(ccs.InputDelegate.prototype), Object.prototype);
  var controller = ccs.ComController.create();
  assertEq(controller.isTouchEnabled, undefined);
  assertEq(controller.setTouchMode, undefined);
  // Its rows refuse anything that is not an input delegate.
  assertThrows(function () { ccs.InputDelegate.prototype.setTouchMode.call(controller, 7); },
               'Invalid Native Object');
  assertThrows(function () { ccs.InputDelegate.prototype.isTouchEnabled.call({}); }, 'Invalid Native Object');
});

test('render component: create forms and the node it holds', function () {
  var empty = ccs.ComRender.create();
  assertEq(empty.getNode(), null);
  assertEq(empty.getName(), 'CCComRender');
  var sprite = cc.Sprite.create();
  empty.setNode(sprite);
  assertEq(empty.getNode(), sprite);
  var held = cc.Node.create();
  var named = ccs.ComRender.create(held, 'look');
  assertEq(named.getName(), 'look');
  assertEq(named.getNode(), held);
  assertThrows(function () { ccs.ComRender.create(held, null); }, 'wrong number of arguments');
  assertThrows(function () { ccs.ComRender.create(1, 'look'); }, 'wrong number of arguments');
  assertThrows(function () { ccs.ComRender.create({}, 'look'); }, 'Invalid Native Object');
  assertThrows(function () { ccs.ComRender.create(held); }, 'wrong number of arguments');
  assertThrows(function () { empty.setNode(1); }, 'Error processing arguments');
  assertThrows(function () { empty.setNode({}); }, 'Invalid Native Object');
  assertEq(empty.serialize({}), false);
  // Attached, the node becomes the owner's child.
  var owner = cc.Node.create();
  assertEq(owner.addComponent(named), true);
  assertEq(held.getParent(), owner);
  assertEq(owner.getComponent('look'), named);
  owner.removeComponent('look');
  assertEq(held.getParent(), null);
});
