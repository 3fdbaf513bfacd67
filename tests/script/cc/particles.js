// Particle systems from scripts: cc.ParticleSystem is the quad emitter with
// the base class one step up its prototype chain, the presets below it; the
// creators and their messages; accessors (colour copies, NaN in floats,
// refused in integers); property lists; the batch node; the blend function
// on both prototypes; and the rows no script can use safely (a particle
// record, an atlas, a quad index past the atlas, an uninitialised node).

var viewReady = openView(64, 64);
var PLIST = 'res/particles/gravity.plist';
var base = Object.getPrototypeOf(cc.ParticleSystem.prototype);

function plainCount(fn, what) {
  var e = assertThrows(fn, 'wrong number of arguments');
  assertEq(String(e.message), 'wrong number of arguments', what);
}

test('cc.ParticleSystem makes quads; the base class stays one step up', function () {
  assert(viewReady, 'a headless GL view');
  var d = Object.getOwnPropertyDescriptor(cc, 'ParticleSystem');
  assert(d.enumerable && !d.writable, 'enumerable and read-only');
  assert(cc.ParticleSystem.prototype.hasOwnProperty('setDisplayFrame'));
  assert(!cc.ParticleSystem.prototype.hasOwnProperty('setTotalParticles'));
  assert(base.hasOwnProperty('setTotalParticles') && base.hasOwnProperty('initWithDictionary'));
  assert(Object.getPrototypeOf(base) === cc.Node.prototype);
  var made = new cc.ParticleSystem();
  assertEq(typeof made.setDisplayFrame, 'function');
  assertEq(typeof made.setTotalParticles, 'function');
  // Not initialised: no capacity.
  assertEq(made.isFull(), true);
  assertEq(made.addParticle(), false);
  assertEq(made.init(), true);
  assertEq(made.getTotalParticles(), 150);
  ['ParticleFire', 'ParticleFireworks', 'ParticleSun', 'ParticleGalaxy', 'ParticleFlower', 'ParticleMeteor',
   'ParticleSpiral', 'ParticleExplosion', 'ParticleSmoke', 'ParticleSnow', 'ParticleRain'].forEach(function (name) {
    assert(Object.getPrototypeOf(cc[name].prototype) === cc.ParticleSystem.prototype, name);
  });
  var g = cc.ParticleGalaxy.create();
  assert(g instanceof cc.ParticleGalaxy && g instanceof cc.ParticleSystem);
  assertEq(typeof g.setDisplayFrame, 'function');
  // The base class's own creators make plain emitters of the base class.
  var plain = base.constructor.createWithTotalParticles(5);
  assert(plain instanceof base.constructor && !(plain instanceof cc.ParticleSystem));
  assertEq(typeof plain.setDisplayFrame, 'undefined');
});

test('creators: counts, files and their messages', function () {
  var fromFile = cc.ParticleSystem.create(PLIST);
  assert(fromFile instanceof cc.ParticleSystem);
  assertEq(fromFile.getTotalParticles(), 12);
  assertEq(cc.ParticleSystem.create().getTotalParticles(), 150);
  plainCount(function () { cc.ParticleSystem.create(true); }, 'a boolean is no file name');
  plainCount(function () { cc.ParticleSystem.create(PLIST, 2); }, 'two arguments');
  plainCount(function () { cc.ParticleFire.create(1); }, 'a preset takes none');
  // A number is a file name; a file that is missing or out of range is null.
  assertEq(cc.ParticleSystem.create(1), null);
  assertEq(cc.ParticleSystem.create('res/particles/none.plist'), null);
  assertEq(cc.ParticleSystem.create('res/particles/count_negative.plist'), null);
  assertEq(base.constructor.create('res/particles/none.plist'), null);
  assertThrows(function () { cc.ParticleSystem.createWithTotalParticles('abc'); }, 'Error processing arguments');
  assertEq(cc.ParticleSystem.createWithTotalParticles(10.7).getTotalParticles(), 10);
  assertThrows(function () { new cc.ParticleFire(1); }, 'wrong number of arguments: 1, was expecting 0');
  var fire = new cc.ParticleFire();
  assertEq(fire.init(), true);
  assertEq(fire.getTotalParticles(), 250);
  assertThrows(function () { new cc.ParticleSystem().initIndices(1); },
               'wrong number of arguments: 1, was expecting 0');
});

test('each preset\'s default count', function () {
  var counts = {ParticleFire: 250, ParticleFireworks: 1500, ParticleSun: 350, ParticleGalaxy: 200,
                ParticleFlower: 250, ParticleMeteor: 150, ParticleSpiral: 500, ParticleExplosion: 700,
                ParticleSmoke: 200, ParticleSnow: 700, ParticleRain: 1000};
  var texture = null;
  Object.keys(counts).forEach(function (name) {
    var p = cc[name].create();
    assert(p instanceof cc[name], name);
    assertEq(p.getTotalParticles(), counts[name], name);
    assertEq(cc[name].createWithTotalParticles(7).getTotalParticles(), 7, name);
    texture = texture || p.getTexture();
    assert(p.getTexture() === texture, name + ' shares the texture');
  });
  assertEq(cc.ParticleFire.createWithTotalParticles(10).getEmissionRate(), Math.fround(10 / 3));
});

test('accessors: colour copies, NaN in floats, integers refuse it', function () {
  var p = cc.ParticleSystem.create(PLIST);
  var c = p.getStartColor();
  assert(c !== p.getStartColor(), 'a new object on each call');
  assertEq(c.g, 0.5);
  c.g = 0.25;
  assertEq(p.getStartColor().g, 0.5, 'changing the copy changes nothing');
  p.setStartColor(c);
  assertEq(p.getStartColor().g, 0.25);
  p.setDuration('x');
  assert(isNaN(p.getDuration()), 'NaN stored');
  assertThrows(function () { p.setTotalParticles('x'); }, 'Error processing arguments');
  assertThrows(function () { p.setEmitterMode(NaN); }, 'Error processing arguments');
  assertEq(p.getTotalParticles(), 12);
  assertEq(p.getBatchNode(), null);
  assertThrows(function () { p.setBatchNode(null); }, 'Error processing arguments');
  assertThrows(function () { p.setTexture(null); }, 'Error processing arguments');
  assertEq(p.getPositionType(), 0);
  p.setPositionType(2);
  assertEq(p.getPositionType(), 2);
  var s = p.getSourcePosition();
  assertEq(s.x, 0);
  assertEq(p.getPosVar().x, 4);
  assertThrows(function () { p.getStartRadius(); }, 'Particle Mode should be Radius');
  p.setEmitterMode(1);
  assertThrows(function () { p.getSpeed(); }, 'Particle Mode should be Gravity');
  p.setStartRadius(9);
  assertEq(p.getStartRadius(), 9);
});

test('initWithDictionary: the directory, and nothing to read is refused', function () {
  var p = new cc.ParticleSystem();
  plainCount(function () { p.initWithDictionary(null); }, 'null');
  plainCount(function () { p.initWithDictionary({}); }, 'an empty object');
  plainCount(function () { p.initWithDictionary(); }, 'no argument');
  // Leaves are read as text, as a property list gives them.
  var d = {maxParticles: '3', textureFileName: 'spot.png', duration: '-1'};
  assertEq(p.initWithDictionary(d, 'res/particles/'), true);
  assertEq(p.getTotalParticles(), 3);
  assert(p.getTexture() !== null, 'found beside the given directory');
  var q = new cc.ParticleSystem();
  assertEq(q.initWithDictionary(d), true);
  assertEq(q.getTexture(), null, 'no directory: not found');
});

test('stop and reset', function () {
  var p = cc.ParticleSystem.create(PLIST);
  for (var i = 0; i < 10; ++i) p.update(0.1);
  assert(p.getParticleCount() > 0, 'it emits');
  p.stopSystem();
  assertEq(p.isActive(), false);
  var live = p.getParticleCount();
  p.update(0.01);
  assert(p.getParticleCount() > 0 && p.getParticleCount() <= live, 'live particles run on');
  for (var k = 0; k < 40; ++k) p.update(0.1);
  assertEq(p.getParticleCount(), 0);
  p.resetSystem();
  assertEq(p.isActive(), true);
  for (var j = 0; j < 5; ++j) p.update(0.1);
  assert(p.getParticleCount() > 0, 'emitting again');
  while (!p.isFull()) p.addParticle();
  assertEq(p.addParticle(), false);
});

test('setBlendFunc on both prototypes', function () {
  assert(base.hasOwnProperty('setBlendFunc'));
  assert(cc.ParticleBatchNode.prototype.hasOwnProperty('setBlendFunc'));
  var p = cc.ParticleSystem.create();
  p.setBlendFunc(770, 1);
  assertEq(p.isBlendAdditive(), true);
  p.setBlendFunc(1, 771);
  assertEq(p.isBlendAdditive(), false);
  assertThrows(function () { p.setBlendFunc(1); }, 'wrong number of arguments: 1, was expecting 2');
  var q = cc.ParticleSystem.create(PLIST);
  var r = cc.ParticleSystem.create(PLIST);
  var batch = cc.ParticleBatchNode.createWithTexture(q.getTexture());
  batch.addChild(q);
  batch.setBlendFunc(1, 771);
  assertThrows(function () { batch.addChild(r); }, 'different blending function');
  batch.setBlendFunc(770, 1);
  batch.addChild(r);
  assert(r.getBatchNode() === batch);
});

test('the batch node', function () {
  var made = cc.ParticleBatchNode.create('res/particles/spot.png');
  assert(made instanceof cc.ParticleBatchNode);
  var small = cc.ParticleBatchNode.create('res/particles/spot.png', 20);
  assert(small instanceof cc.ParticleBatchNode);
  // The capacities show where quad indices end: 500 by default, else as given.
  made.disableParticle(499);
  assertThrows(function () { made.disableParticle(500); }, 'particle index out of range');
  small.disableParticle(19);
  assertThrows(function () { small.disableParticle(20); }, 'particle index out of range');
  var byTexture = cc.ParticleBatchNode.createWithTexture(made.getTexture());
  byTexture.disableParticle(499);
  assertThrows(function () { byTexture.disableParticle(500); }, 'particle index out of range');
  cc.ParticleBatchNode.createWithTexture(made.getTexture(), 20).disableParticle(19);
  plainCount(function () { cc.ParticleBatchNode.create(); }, 'no argument');
  plainCount(function () { cc.ParticleBatchNode.create('a', 1, 2); }, 'three arguments');
  assertThrows(function () { cc.ParticleBatchNode.createWithTexture(null); }, 'Error processing arguments');
  assertThrows(function () { cc.ParticleBatchNode.createWithTexture({}); }, 'Invalid Native Object');
  assertThrows(function () { new cc.ParticleBatchNode(1); }, 'wrong number of arguments: 1, was expecting 0');
  assertEq(made.getTextureAtlas(), null, 'atlases have no script class');
  var p = cc.ParticleSystem.create(PLIST);
  var batch = cc.ParticleBatchNode.createWithTexture(p.getTexture());
  plainCount(function () { batch.addChild(p, 'x'); }, 'a z order that is no number');
  batch.addChild(p, 1, 7);
  assert(p.getBatchNode() === batch);
  assertEq(p.getTag(), 7);
  assertThrows(function () { batch.reorderChild(p, 'x'); }, 'Error processing arguments');
  batch.reorderChild(p, 3);
  assertEq(p.getZOrder(), 3);
  assertThrows(function () { p.setTotalParticles(20); }, 'can\'t change while batched');
  var other = cc.ParticleSun.create().getTexture();
  assertThrows(function () { p.setTexture(other); }, 'being batched');
  assertThrows(function () { p.initIndices(); }, 'no index array while batched');
  p.setBatchNode(batch);
  assertThrows(function () { p.setBatchNode(made); }, 'Error processing arguments');
  for (var i = 0; i < 5; ++i) p.update(0.1);
  batch.removeChild(p, true);
  assertEq(p.getBatchNode(), null);
  // A node of an image that cannot be loaded takes no child.
  var none = cc.ParticleBatchNode.create('res/particles/missing.png');
  assert(none instanceof cc.ParticleBatchNode);
  assertEq(none.getTexture(), null);
  assertThrows(function () { none.addChild(cc.ParticleSystem.create(PLIST)); }, 'no texture');
});

test('rows no script can use safely are refused', function () {
  var p = cc.ParticleSystem.create(PLIST);
  assertThrows(function () { p.initParticle({}); }, 'Error processing arguments');
  assertThrows(function () { p.initParticle(); }, 'wrong number of arguments: 0, was expecting 1');
  assertThrows(function () { p.updateQuadWithParticle({}, {x: 1, y: 2}); }, 'Error processing arguments');
  assertThrows(function () { p.updateQuadWithParticle({}); }, 'wrong number of arguments: 1, was expecting 2');
  var batch = cc.ParticleBatchNode.createWithTexture(p.getTexture(), 20);
  assertThrows(function () { batch.disableParticle(20); }, 'particle index out of range');
  batch.disableParticle(19);
  assertThrows(function () { batch.setTextureAtlas({}); }, 'Invalid Native Object');
  assertThrows(function () { batch.setTextureAtlas(p); }, 'Invalid Native Object');
  assertThrows(function () { batch.setTextureAtlas(null); }, 'Error processing arguments');
  var fresh = new cc.ParticleBatchNode();
  assertThrows(function () { fresh.addChild(p); }, 'not initialised');
  assertThrows(function () { fresh.insertChild(p, 0); }, 'not initialised');
  assertThrows(function () { fresh.setTexture(p.getTexture()); }, 'not initialised');
  assertThrows(function () { fresh.disableParticle(0); }, 'particle index out of range');
  assertEq(fresh.getTexture(), null);
  fresh.draw();
  assertEq(fresh.initWithTexture(p.getTexture(), 10), true);
  fresh.addChild(p);
  assertThrows(function () { cc.ParticleSystem.create().init(); }, 'Memory already alloced');
  assertThrows(function () { cc.ParticleFire.create().initWithTotalParticles(5); }, 'Memory already alloced');
  assertThrows(function () { base.constructor.createWithTotalParticles(5).setTotalParticles(6); },
               'resizing particle array only supported for quads');
  assertThrows(function () { batch.initWithFile('res/particles/spot.png', 5); }, 'already initialised');
});

test('a property-list emitter draws', function () {
  var scene = new cc.Scene();
  scene.init();
  cc.Director.getInstance().runWithScene(scene);
  var p = cc.ParticleSystem.create(PLIST);
  p.setPosVar({x: 0, y: 0});
  p.setPosition({x: 32, y: 32});
  p.setSpeed(0);
  p.setGravity({x: 0, y: 0});
  p.setEmissionRate(100);
  scene.addChild(p);
  runFrames(10);
  assert(p.getParticleCount() > 0, 'it emits in a running scene');
  var px = framePixel(32, 32);
  assert(px.r > 0 || px.g > 0 || px.b > 0, 'the emitter shows: ' + JSON.stringify(px));
  var bg = framePixel(2, 60);
  assertEq(bg.r + bg.g + bg.b, 0, 'the background stays');
});
