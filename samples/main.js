// The sample game: a scene with sprites from a sheet, a bitmap-font title, a
// TrueType score line and a menu whose items run actions. Tapping the
// background sends the plus sign to the tap and counts it.
//
// Everything it draws comes from res/ (tools/make_sample_assets.py makes it).
var sample = (function () {
    var NEEDED = ['Director', 'Scene', 'LayerColor', 'Sprite', 'SpriteFrameCache', 'LabelTTF',
                  'LabelBMFont', 'Menu', 'MenuItemFont', 'RepeatForever', 'RotateBy', 'MoveBy',
                  'MoveTo', 'Sequence', 'JumpBy', 'TintTo', 'ScaleTo', 'CallFunc'];
    var missing = NEEDED.filter(function (name) { return typeof cc[name] === 'undefined'; });

    var BACKGROUND = {r: 30, g: 40, b: 70, a: 255};
    var TINTED = {r: 110, g: 30, b: 60};
    var FONT = 'DejaVu Sans';

    var state = {taps: 0, tinted: false, spins: 0, jumps: 0};

    function boot() {
        var director = cc.Director.getInstance();
        var size = director.getWinSize();
        var scene = cc.Scene.create();

        var layer = cc.LayerColor.create(BACKGROUND, size.width, size.height);
        scene.addChild(layer);
        state.layer = layer;

        cc.SpriteFrameCache.getInstance().addSpriteFrames('res/sample_sheet.plist');

        var title = cc.LabelBMFont.create('VELMO SAMPLE', 'res/sample_font.fnt');
        title.setPosition(size.width / 2, size.height - 60);
        title.setColor({r: 255, g: 220, b: 90});
        layer.addChild(title);

        var score = cc.LabelTTF.create('Taps: 0', FONT, 28);
        score.setPosition(size.width / 2, size.height - 130);
        layer.addChild(score);
        state.score = score;

        // A row of shapes; the balls turn, the block bobs, the plus pulses.
        var names = ['ball_red.png', 'ball_green.png', 'block.png', 'ball_blue.png', 'plus.png'];
        var sprites = {};
        for (var i = 0; i < names.length; ++i) {
            var sprite = cc.Sprite.createWithSpriteFrameName(names[i]);
            sprite.setPosition(size.width * (i + 1) / (names.length + 1), size.height / 2 + 40);
            sprite.setScale(2);
            layer.addChild(sprite);
            sprites[names[i]] = sprite;
        }
        ['ball_red.png', 'ball_green.png', 'ball_blue.png'].forEach(function (name, k) {
            sprites[name].runAction(cc.RepeatForever.create(cc.RotateBy.create(2 + k, 360)));
        });
        var bob = cc.MoveBy.create(0.8, {x: 0, y: 30});
        sprites['block.png'].runAction(cc.RepeatForever.create(cc.Sequence.create(bob, bob.reverse())));
        sprites['plus.png'].runAction(cc.RepeatForever.create(
            cc.Sequence.create(cc.ScaleTo.create(0.5, 2.5), cc.ScaleTo.create(0.5, 2))));
        state.sprites = sprites;

        // The menu: each item runs an action on the scene.
        cc.MenuItemFont.setFontName(FONT);
        cc.MenuItemFont.setFontSize(36);
        var spin = cc.MenuItemFont.create('Spin', function () {
            state.spins++;
            ['ball_red.png', 'ball_green.png', 'ball_blue.png'].forEach(function (name) {
                sprites[name].runAction(cc.RotateBy.create(0.5, -360));
            });
        });
        var jump = cc.MenuItemFont.create('Jump', function () {
            state.jumps++;
            sprites['block.png'].runAction(cc.JumpBy.create(0.6, {x: 0, y: 0}, 80, 1));
        });
        var tint = cc.MenuItemFont.create('Tint', function () {
            state.tinted = !state.tinted;
            var to = state.tinted ? TINTED : BACKGROUND;
            layer.runAction(cc.TintTo.create(0.3, to.r, to.g, to.b));
            log('sample: tint ' + (state.tinted ? 'on' : 'off'));
        });
        var menu = cc.Menu.create(spin, jump, tint);
        menu.alignItemsHorizontallyWithPadding(80);
        menu.setPosition(size.width / 2, 110);
        layer.addChild(menu);
        state.menu = menu;

        // Taps outside the menu move the plus sign there.
        layer.setTouchEnabled(true);
        layer.onTouchesBegan = function (touches) {
            var at = touches[0].getLocation();
            state.taps++;
            score.setString('Taps: ' + state.taps);
            var plus = sprites['plus.png'];
            plus.stopActionByTag(7);
            var move = cc.MoveTo.create(0.3, at);
            move.setTag(7);
            plus.runAction(move);
            return true;
        };

        director.replaceScene(scene);
        log('sample: booted; window ' + size.width + 'x' + size.height);
    }

    if (missing.length) {
        // A client whose script API lacks part of what the game uses still
        // boots and says what is missing.
        log('sample: booted without cc.' + missing.join(', cc.'));
    } else {
        boot();
    }
    return state;
})();
