// Sprite throughput scene. The runner (run.py) writes it into a bundle as
// main.js, after a first line that sets BENCH = {count, width, height, image,
// measured}.
// N sprites of one texture in a batch node are moved from the layer's
// scheduled update: a random start in the view, a velocity in [-2, 2] per
// axis, bouncing at the edges. Prints ms/frame over BENCH.measured frames
// (200 by default) after 20 warm-up frames.
(function () {
    var say = typeof log === 'function' ? log : cc.log;
    var count = BENCH.count;
    var width = BENCH.width;
    var height = BENCH.height;
    var warmup = 20;
    var measured = BENCH.measured || 200;

    var scene = cc.Scene.create();
    var layer = cc.Layer.create();
    var batch = cc.SpriteBatchNode.create(BENCH.image, count);
    layer.addChild(batch);
    scene.addChild(layer);

    var texture = batch.getTexture();
    var movers = [];
    for (var i = 0; i < count; i++) {
        var sprite = cc.Sprite.createWithTexture(texture);
        var m = {
            sprite: sprite,
            x: Math.random() * width,
            y: Math.random() * height,
            vx: Math.random() * 4 - 2,
            vy: Math.random() * 4 - 2
        };
        sprite.setPosition(m.x, m.y);
        batch.addChild(sprite);
        movers.push(m);
    }

    var frames = 0;
    var start = 0;
    var inUpdate = 0; // with BENCH.split: ms spent moving the sprites
    layer.update = function () {
        var begin = BENCH.split ? Date.now() : 0;
        for (var i = 0; i < count; i++) {
            var m = movers[i];
            m.x += m.vx;
            m.y += m.vy;
            if (m.x < 0 || m.x > width) {
                m.vx = -m.vx;
            }
            if (m.y < 0 || m.y > height) {
                m.vy = -m.vy;
            }
            m.sprite.setPosition(m.x, m.y);
        }
        if (BENCH.split && frames >= warmup) {
            inUpdate += Date.now() - begin;
        }
        frames++;
        if (frames === warmup) {
            start = Date.now();
        } else if (frames === warmup + measured) {
            say('N=' + count + ' ms/frame=' + ((Date.now() - start) / measured).toFixed(3));
            if (BENCH.split) {
                say('update ' + (inUpdate / measured).toFixed(3) + ' ms/frame');
            }
        }
    };
    layer.scheduleUpdate();
    cc.Director.getInstance().replaceScene(scene);
})();
