// The sample game: a scene with sprites from a sheet, a bitmap-font title, a
// TrueType score line and a menu whose items run actions. Tapping the
// background sends the plus sign to the tap and counts it. The menu's "More"
// turns the tiles over to a second scene of the studio, effect and physics
// classes: a studio UI screen read from its file (its "Back" button returns,
// its slider sets the robot's waving speed, its text field greets), an
// armature playing a movement, a particle fountain, a small tile map and a
// box falling onto a floor, drawn by the physics debug node.
//
// Everything it draws comes from res/ (tools/make_sample_assets.py makes it).
var sample = (function () {
    var NEEDED = ['Director', 'Scene', 'LayerColor', 'Sprite', 'SpriteFrameCache', 'LabelTTF',
                  'LabelBMFont', 'Menu', 'MenuItemFont', 'RepeatForever', 'RotateBy', 'MoveBy',
                  'MoveTo', 'Sequence', 'JumpBy', 'TintTo', 'ScaleTo', 'CallFunc'];
    var SECOND_NEEDED = ['TransitionTurnOffTiles', 'TransitionFade', 'ParticleSystem', 'TMXTiledMap',
                         'PhysicsSprite', 'PhysicsDebugNode'];
    var missing = NEEDED.filter(function (name) { return typeof cc[name] === 'undefined'; });
    var secondMissing = SECOND_NEEDED.filter(function (name) { return typeof cc[name] === 'undefined'; })
        .map(function (name) { return 'cc.' + name; });
    if (typeof ccs === 'undefined') secondMissing.push('ccs');
    if (typeof cp === 'undefined') secondMissing.push('cp');

    var BACKGROUND = {r: 30, g: 40, b: 70, a: 255};
    var TINTED = {r: 110, g: 30, b: 60};
    var SECOND_BACKGROUND = {r: 24, g: 52, b: 60, a: 255};
    var FONT = 'DejaVu Sans';
    // The physics runs in steps of its own, whatever the frame's length, so
    // the fall is the same at any frame rate.
    var PHYSICS_STEP = 1 / 60;
    // The studio widgets' touch event that ends a tap.
    var TOUCH_ENDED = 2;
    var TEXT_INSERTED = 2, TEXT_DELETED = 3;

    var state = {taps: 0, tinted: false, spins: 0, jumps: 0};

    function mainScene() {
        var director = cc.Director.getInstance();
        var size = director.getWinSize();
        var scene = cc.Scene.create();

        var shade = state.tinted ? TINTED : BACKGROUND;
        var layer = cc.LayerColor.create({r: shade.r, g: shade.g, b: shade.b, a: 255}, size.width, size.height);
        scene.addChild(layer);
        state.layer = layer;

        var title = cc.LabelBMFont.create('VELMO SAMPLE', 'res/sample_font.fnt');
        title.setPosition(size.width / 2, size.height - 60);
        title.setColor({r: 255, g: 220, b: 90});
        layer.addChild(title);

        var score = cc.LabelTTF.create('Taps: ' + state.taps, FONT, 28);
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

        // The menu: each item runs an action on the scene; "More" leaves for
        // the second scene.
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
        var items = [spin, jump, tint];
        state.items = {spin: spin, jump: jump, tint: tint};
        if (secondMissing.length === 0) {
            var more = cc.MenuItemFont.create('More', function () {
                // The turn-off transition seeds the effects' shared random
                // sequence (with 0) as it starts, so the fountain's particles
                // come out the same on every run of the fixed clock.
                director.replaceScene(cc.TransitionTurnOffTiles.create(0.6, secondScene()));
                log('sample: to the second scene');
            });
            items.push(more);
            state.items.more = more;
        }
        var menu = cc.Menu.create.apply(cc.Menu, items);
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
        return scene;
    }

    // A caption under one piece of the second scene.
    function caption(layer, text, x, y) {
        var label = cc.LabelTTF.create(text, FONT, 16);
        label.setPosition(x, y);
        label.setColor({r: 200, g: 220, b: 225});
        layer.addChild(label);
    }

    function secondScene() {
        var director = cc.Director.getInstance();
        var size = director.getWinSize();
        var scene = cc.Scene.create();
        var layer = cc.LayerColor.create(SECOND_BACKGROUND, size.width, size.height);
        scene.addChild(layer);

        var title = cc.LabelBMFont.create('MORE OF VELMO', 'res/sample_font.fnt');
        title.setPosition(size.width / 2, size.height - 40);
        title.setColor({r: 255, g: 220, b: 90});
        layer.addChild(title);

        // The tile map: ground, two stones and a sign with its flipped twin.
        var map = cc.TMXTiledMap.create('res/second/tiles.tmx');
        map.setPosition(30, 40);
        layer.addChild(map);
        caption(layer, 'tile map', 190, 24);

        // The fountain.
        var fountain = cc.ParticleSystem.create('res/second/fountain.plist');
        fountain.setPosition(470, 60);
        layer.addChild(fountain);
        caption(layer, 'particles', 470, 24);

        // The robot, waving.
        if (!state.robotLoaded) {
            ccs.ArmatureDataManager.getInstance().addArmatureFileInfo('res/second/robot.ExportJson');
            state.robotLoaded = true;
        }
        var robot = ccs.Armature.create('robot');
        robot.setPosition(500, 330);
        robot.setScale(2);
        robot.getAnimation().play('wave');
        layer.addChild(robot);
        caption(layer, 'armature', 500, 300);

        // A box falls onto a floor; the debug node draws the space over the
        // crate sprite that follows the box's body.
        var space = new cp.Space();
        space.setGravity({x: 0, y: -600});
        var floor = new cp.SegmentShape(space.getStaticBody(), {x: 620, y: 80}, {x: 930, y: 80}, 3);
        floor.setFriction(0.8);
        floor.setElasticity(0.3);
        space.addStaticShape(floor);
        var half = 24;
        var body = space.addBody(new cp.Body(1, cp.momentForBox(1, 2 * half, 2 * half)));
        body.setPos({x: 760, y: 520});
        body.setAngle(0.35);
        var box = space.addShape(new cp.PolyShape(body, [-half, -half, -half, half, half, half, half, -half],
                                                  {x: 0, y: 0}));
        box.setFriction(0.8);
        box.setElasticity(0.3);
        var crate = cc.PhysicsSprite.createWithSpriteFrameName('block.png');
        crate._setCPBody(body.getHandle());
        crate.setScale(1.5);
        layer.addChild(crate);
        layer.addChild(cc.PhysicsDebugNode._create(space.getHandle()));
        caption(layer, 'physics', 775, 50);
        var pending = 0;
        layer.schedule(function (dt) {
            pending += dt;
            while (pending >= PHYSICS_STEP) {
                space.step(PHYSICS_STEP);
                pending -= PHYSICS_STEP;
            }
        }, 0);

        // The studio screen, read from its file.
        var ui = ccs.UILayer.create();
        var panel = ccs.GUIReader.getInstance().widgetFromJsonFile('res/second/ui/panel.json');
        panel.setPosition({x: 40, y: 330});
        ui.addWidget(panel);
        layer.addChild(ui);
        caption(layer, 'studio UI', 200, 314);
        var back = ui.getWidgetByName('back');
        back.addTouchEventListener(function (sender, type) {
            if (type === TOUCH_ENDED) {
                director.replaceScene(cc.TransitionFade.create(0.5, mainScene()));
                log('sample: back to the first scene');
            }
        }, null);
        var speed = ui.getWidgetByName('speed');
        speed.addEventListenerSlider(function () {
            robot.getAnimation().setSpeedScale(speed.getPercent() / 50);
            log('sample: wave speed ' + speed.getPercent() / 50);
        }, null);
        var field = ui.getWidgetByName('name');
        var greeting = cc.LabelTTF.create('', FONT, 20);
        greeting.setPosition(500, 530);
        layer.addChild(greeting);
        field.addEventListenerTextField(function (sender, type) {
            if (type === TEXT_INSERTED || type === TEXT_DELETED) {
                var name = field.getStringValue();
                greeting.setString(name ? 'Hello, ' + name + '!' : '');
                log('sample: greeting "' + greeting.getString() + '"');
            }
        }, null);

        state.second = {scene: scene, robot: robot, fountain: fountain, map: map, space: space, body: body,
                        panel: panel};
        return scene;
    }

    function boot() {
        var director = cc.Director.getInstance();
        var size = director.getWinSize();
        cc.SpriteFrameCache.getInstance().addSpriteFrames('res/sample_sheet.plist');
        director.replaceScene(mainScene());
        if (secondMissing.length) {
            log('sample: no second scene without ' + secondMissing.join(', '));
        }
        log('sample: booted; window ' + size.width + 'x' + size.height);
    }

    // The makers of the two scenes, for a driver that replays them (the
    // memory benchmark's rounds).
    state.scenes = {main: mainScene, second: secondScene};
    if (missing.length) {
        // A client whose script API lacks part of what the game uses still
        // boots and says what is missing.
        log('sample: booted without cc.' + missing.join(', cc.'));
    } else {
        boot();
    }
    return state;
})();
