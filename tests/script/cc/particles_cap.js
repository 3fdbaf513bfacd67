// The particle cap (particle.max_particles) holds for every count a script
// gives and for counts read from files: set to 1,000 here.

setEnv('VELMO_PARTICLE__MAX_PARTICLES', '1000');
var viewReady = openView(64, 64);

test('counts up to the cap are taken, above it refused', function () {
  assert(viewReady, 'a headless GL view');
  assertEq(cc.ParticleSystem.createWithTotalParticles(1000).getTotalParticles(), 1000);
  assertEq(cc.ParticleSystem.createWithTotalParticles(1000.7).getTotalParticles(), 1000);
  assertEq(cc.ParticleSystem.createWithTotalParticles(0).getTotalParticles(), 0);
  assertThrows(function () { cc.ParticleSystem.createWithTotalParticles(1001); }, 'above the cap of 1000');
  assertThrows(function () { cc.ParticleSun.createWithTotalParticles(1001); }, 'above the cap of 1000');
  assertThrows(function () { new cc.ParticleSystem().initWithTotalParticles(1001); }, 'above the cap of 1000');
  assertThrows(function () { cc.ParticleFireworks.create(); }, 'above the cap of 1000');
  var p = cc.ParticleSystem.createWithTotalParticles(10);
  // The script's error names the setting that raises the cap.
  assertThrows(function () { p.setTotalParticles(1001); },
               'a count of 1001 is above the cap of 1000 particles (particle.max_particles)');
  assertEq(p.getTotalParticles(), 10);
  p.setTotalParticles(1000);
  assertEq(p.getTotalParticles(), 1000);
  // From a file: null, not an error.
  assertEq(cc.ParticleSystem.create('res/particles/count_above_cap.plist'), null);
  assertEq(cc.ParticleSystem.create('res/particles/gravity.plist').getTotalParticles(), 12);
});
