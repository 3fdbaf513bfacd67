// Particle throughput scene. The runner (run.py) writes it into a bundle as
// main.js, after a first line that sets
// BENCH = {count, size, width, height, image}.
// One standalone quad emitter in the middle of the view holds N particles,
// all born in the first update and living for the whole run: gravity mode,
// every direction, speed 50 +- 10 points/s, gravity 10 points/s^2 downward,
// size S points, white, alpha blending. The headless client's frames step
// 1/60 s each; the peer steps its particles so too. Prints ms/frame over
// 200 frames after 20 warm-up frames.
(function () {
    var say = typeof log === 'function' ? log : cc.log;
    var count = BENCH.count;
    var warmup = 20;
    var measured = 200;
    var white = {r: 1, g: 1, b: 1, a: 1};
    var none = {r: 0, g: 0, b: 0, a: 0};

    var scene = cc.Scene.create();
    var layer = cc.Layer.create();
    scene.addChild(layer);

    var e = cc.ParticleSystem.createWithTotalParticles(count);
    e.setTexture(cc.TextureCache.getInstance().addImage(BENCH.image));
    e.setBlendFunc(770, 771); // source alpha, one minus source alpha
    e.setEmitterMode(0);
    e.setDuration(-1);
    e.setLife(1e6);
    e.setLifeVar(0);
    e.setEmissionRate(count * 1e3); // all of them in the first update
    e.setAngle(0);
    e.setAngleVar(180);
    e.setSpeed(50);
    e.setSpeedVar(10);
    e.setGravity({x: 0, y: -10});
    e.setRadialAccel(0);
    e.setRadialAccelVar(0);
    e.setTangentialAccel(0);
    e.setTangentialAccelVar(0);
    e.setPosVar({x: 0, y: 0});
    e.setStartSize(BENCH.size);
    e.setStartSizeVar(0);
    e.setEndSize(-1);
    e.setStartSpin(0);
    e.setStartSpinVar(0);
    e.setEndSpin(0);
    e.setEndSpinVar(0);
    e.setStartColor(white);
    e.setStartColorVar(none);
    e.setEndColor(white);
    e.setEndColorVar(none);
    e.setPosition(BENCH.width / 2, BENCH.height / 2);
    layer.addChild(e);

    var frames = 0;
    var start = 0;
    layer.update = function () {
        frames++;
        if (frames === warmup) {
            start = Date.now();
        } else if (frames === warmup + measured) {
            say('N=' + count + ' live=' + e.getParticleCount() + ' ms/frame=' +
                ((Date.now() - start) / measured).toFixed(3));
        }
    };
    layer.scheduleUpdate();
    cc.Director.getInstance().replaceScene(scene);
})();
