// cc.AudioEngine as scripts see it: the class and its one object, volumes
// kept within 0..1 in single precision, and the answers for sounds that
// cannot be loaded. (Playing, the failure messages and end are tested with a
// device in tests/unit/script/AudioEngineBindingTest.cpp.)

var REFUSED = 267312043;

test('the class has no constructor, no parent and the table rows in order', function () {
  var d = Object.getOwnPropertyDescriptor(cc, 'AudioEngine');
  assert(d.enumerable && !d.writable && d.configurable, 'cc.AudioEngine attributes');
  assertThrows(function () { new cc.AudioEngine(); });
  var proto = cc.AudioEngine.prototype;
  assertEq(Object.getPrototypeOf(proto), Object.prototype);
  assert(!proto.hasOwnProperty('ctor'), 'no ctor');
  var rows = Object.keys(proto).map(function (k) { return k + ' ' + proto[k].length; }).join(',');
  assertEq(rows,
           'stopAllEffects 0,getMusicVolume 0,isMusicPlaying 0,getEffectsVolume 0,setMusicVolume 1,' +
           'stopEffect 1,stopMusic 0,playMusic 1,pauseAllEffects 0,preloadMusic 1,resumeMusic 0,' +
           'playEffect 1,rewindMusic 0,willPlayMusic 0,unloadEffect 1,preloadEffect 1,setEffectsVolume 1,' +
           'pauseEffect 1,resumeAllEffects 0,pauseMusic 0,resumeEffect 1');
  assertEq(Object.keys(cc.AudioEngine).join(','), 'end,getInstance');
});

test('getInstance gives the same object, across moving collections too', function () {
  var ae = cc.AudioEngine.getInstance();
  assert(ae instanceof cc.AudioEngine, 'an AudioEngine');
  ae.mark = 'kept';
  ae = null;
  gc();
  gc();
  var again = cc.AudioEngine.getInstance();
  assertEq(again.mark, 'kept');
  assert(again === cc.AudioEngine.getInstance(), 'one object');
});

test('volumes are kept within 0..1 as single-precision numbers', function () {
  var ae = cc.AudioEngine.getInstance();
  var cases = [
    [0.5, 0.5], [1, 1], [1.5, 1], [0, 0], [-2, 0], [NaN, 0], [Infinity, 1], [-Infinity, 0],
    [0.3, Math.fround(0.3)], ['0.25', 0.25], [true, 1], [null, 0],
  ];
  cases.forEach(function (c) {
    ae.setMusicVolume(c[0]);
    assertEq(ae.getMusicVolume(), c[1], 'music ' + c[0]);
    ae.setEffectsVolume(c[0]);
    assertEq(ae.getEffectsVolume(), c[1], 'effects ' + c[0]);
  });
  ae.setMusicVolume(0.75);
  ae.setEffectsVolume(0.5);
  assertEq(ae.getMusicVolume(), 0.75, 'the two volumes are separate');
  assertEq(ae.getEffectsVolume(), 0.5);
});

test('a sound that cannot be loaded plays nothing and still answers', function () {
  var ae = cc.AudioEngine.getInstance();
  assertEq(ae.playEffect('missing.wav'), REFUSED);
  assertEq(ae.playEffect('missing.wav', true), REFUSED);
  assertEq(ae.playEffect(5), REFUSED, 'a number is a path');
  assertEq(ae.preloadEffect('missing.wav'), undefined);
  assertEq(ae.unloadEffect('missing.wav'), undefined);
  assertEq(ae.playMusic('missing.ogg', true), undefined);
  assertEq(ae.isMusicPlaying(), false);
  assertEq(ae.stopEffect(REFUSED), undefined);
  assertEq(ae.stopMusic(), undefined);
});
