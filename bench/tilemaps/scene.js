// Tile-map benchmark scene. The runner (run.py) writes it into a bundle as
// main.js, after a first line that sets BENCH = {mode, map, loads, frames,
// width, height}.
//
// mode "load": BENCH.loads loads of the map per frame over BENCH.frames
// frames (each map is dropped at the end of its frame), timed around
// cc.TMXTiledMap.create alone; prints us/load.
// mode "run": loads the map once and scrolls it diagonally across the view,
// one tile a frame, for the client's --frames; prints nothing (the runner
// times the whole process).
(function () {
    var say = typeof log === 'function' ? log : cc.log;
    var scene = cc.Scene.create();
    var layer = cc.Layer.create();
    scene.addChild(layer);

    if (BENCH.mode === 'load') {
        var frame = 0;
        var spent = 0;
        var loads = 0;
        layer.update = function () {
            if (frame < BENCH.frames) {
                var begin = Date.now();
                for (var i = 0; i < BENCH.loads; i++) {
                    if (!cc.TMXTiledMap.create(BENCH.map)) {
                        say('cannot load ' + BENCH.map);
                    }
                }
                spent += Date.now() - begin;
                loads += BENCH.loads;
            } else if (frame === BENCH.frames) {
                say('loads=' + loads + ' us/load=' + (spent * 1000 / loads).toFixed(3));
            }
            frame++;
        };
    } else {
        var map = cc.TMXTiledMap.create(BENCH.map);
        layer.addChild(map);
        var size = map.getContentSize();
        var tile = map.getTileSize();
        var step = 0;
        layer.update = function () {
            // Down and to the right through the map, wrapping before its end.
            var spanX = Math.max(1, size.width - BENCH.width);
            var spanY = Math.max(1, size.height - BENCH.height);
            map.setPosition(-((step * tile.width) % spanX), -((step * tile.height) % spanY));
            step++;
        };
    }
    layer.scheduleUpdate();
    cc.Director.getInstance().replaceScene(scene);
})();
