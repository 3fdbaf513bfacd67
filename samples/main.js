// The sample game. The script API is still growing, so every class is looked
// up before use: the game shows what this client binds and boots cleanly
// whatever is missing.
var sample = (function () {
    var bound = typeof cc !== 'undefined' ? cc : {};
    var say = typeof bound.log === 'function' ? function (t) { bound.log(t); }
            : typeof log === 'function' ? function (t) { log(t); }
            : function () {};

    var state = { booted: true, nodes: 0, features: [] };
    ['Node', 'Scene', 'Layer', 'Sprite', 'LabelTTF', 'LabelBMFont', 'Menu',
     'MenuItemLabel', 'Director'].forEach(function (name) {
        if (typeof bound[name] === 'function' || typeof bound[name] === 'object') {
            state.features.push(name);
        }
    });

    if (typeof bound.Node === 'function') {
        // A small tree: a root with a row of children, spread over the screen.
        var root = typeof bound.Node.create === 'function' ? bound.Node.create() : new bound.Node();
        for (var i = 0; i < 5; ++i) {
            var child = typeof bound.Node.create === 'function' ? bound.Node.create() : new bound.Node();
            if (typeof child.setPosition === 'function') {
                child.setPosition(64 * i + 32, 240);
            }
            if (typeof child.setTag === 'function') {
                child.setTag(i);
            }
            root.addChild(child);
            state.nodes++;
        }
        state.root = root;
        if (typeof root.retain === 'function') {
            root.retain(); // kept by the game until a scene holds it
        }
    }

    var director = bound.Director && typeof bound.Director.getInstance === 'function'
        ? bound.Director.getInstance() : null;
    if (director && typeof bound.Scene === 'function' && state.root) {
        var scene = typeof bound.Scene.create === 'function' ? bound.Scene.create() : new bound.Scene();
        scene.addChild(state.root);
        director.replaceScene(scene);
    }

    say('sample: booted with ' + (state.features.join(', ') || 'no engine classes') +
        '; ' + state.nodes + ' nodes');
    return state;
})();
