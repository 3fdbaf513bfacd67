#!/usr/bin/env python3
"""Typing into a game's text field in a window, under Xvfb with xdotool, as
a player does: a click into the field, a name typed, a click beside the
field, a click on Save. The window draws no keyboard with a Done key, so the
click beside lets the field go; that click reaches nothing, and Save, the
next click, runs its handler once with the name. Keys typed after it reach
no field, and a last click in the top-right corner reaches the scene, which
logs the field's text and ends the game (exit 0).

studio: a studio text field and a studio button; the field's listener
  hears attached (0), inserted (2, once a frame while typing), then detached
  (1) from the click beside.
textfield: a cc.TextFieldTTF attached with attachWithIME by the scene's
  touch on it, and a menu item as Save.

Usage: textinput_run.py --velmo VELMO studio|textfield
"""
import os

from client_support import Cases, WindowClient, Xvfb, check, skip_without_window_tools, write_files, write_png

CASES = Cases("client.textinput-")
WIDTH, HEIGHT = 480, 320
# Scene points (y up): the field, a point beside it, Save, the end corner.
FIELD = (240, 200)
BESIDE = (60, 200)
SAVE = (240, 80)
CORNER = (460, 300)

MAIN_JS = """
var director = cc.Director.getInstance();
var scene = cc.Scene.create();
var layer = cc.Layer.create();
scene.addChild(layer);
var text;
var field;
function inside(box, at) {
    return at.x >= box.x && at.x <= box.x + box.width && at.y >= box.y && at.y <= box.y + box.height;
}
layer.setTouchEnabled(true);
layer.onTouchesBegan = function (touches) {
    var at = touches[0].getLocation();
    log('scene: touch ' + Math.round(at.x) + ',' + Math.round(at.y));
    if (at.x > 400 && at.y > 240) {
        log('scene: final "' + text() + '"');
        director.end();
    } else if (MODE === 'textfield' && inside(field.getBoundingBox(), at)) {
        log('scene: attach ' + field.attachWithIME());
    }
    return true;
};
if (MODE === 'studio') {
    var ui = ccs.UILayer.create();
    field = ccs.TextField.create();
    field.setFontName('DejaVu Sans');
    field.setFontSize(24);
    field.setPlaceHolder('your name');
    field.setPosition(FIELD);
    field.addEventListenerTextField(function (sender, type) { log('field: event ' + type); }, null);
    ui.addWidget(field);
    var save = ccs.Button.create();
    save.loadTextures('save.png', '', '');
    save.setPosition(SAVE);
    save.setTouchEnabled(true);
    save.addTouchEventListener(function (sender, type) {
        if (type === 2) {
            log('save: "' + field.getStringValue() + '"');
        }
    }, null);
    ui.addWidget(save);
    scene.addChild(ui);
    text = function () { return field.getStringValue(); };
} else {
    field = cc.TextFieldTTF.textFieldWithPlaceHolder('your name', 'DejaVu Sans', 24);
    field.setPosition(FIELD.x, FIELD.y);
    layer.addChild(field);
    var item = cc.MenuItemFont.create('Save', function () { log('save: "' + field.getString() + '"'); });
    var menu = cc.Menu.create(item);
    menu.setPosition(SAVE.x, SAVE.y);
    layer.addChild(menu);
    text = function () { return field.getString(); };
}
var shown = null;
layer.schedule(function () {
    if (text() !== shown) {
        shown = text();
        log('field: text "' + shown + '"');
    }
}, 0);
director.replaceScene(scene);
log('game: ready');
"""


def point(name, at):
    return "var %s = {x: %d, y: %d};\n" % (name, at[0], at[1])


def run(tmp, case):
    skip_without_window_tools()
    main = "var MODE = '%s';\n" % case + point("FIELD", FIELD) + point("SAVE", SAVE) + MAIN_JS
    bundle = write_files(os.path.join(tmp, "b"), {"main.js": main})
    write_png(os.path.join(bundle, "save.png"), 120, 40, (60, 160, 90))
    with Xvfb() as xvfb:
        client = WindowClient(xvfb, f"velmo-textinput-{os.getpid()}", ["--resources", bundle, "--writable",
                              os.path.join(tmp, "w"), "--size", f"{WIDTH}x{HEIGHT}"], {"ALSOFT_DRIVERS": "null"})
        window, env = client.window, client.env
        lines = client.lines

        def wait_for(text, seconds=20):
            return client.wait_for(text, seconds)

        def click(at):
            xvfb.click(window, at[0], HEIGHT - at[1], env)

        def type_keys(keys):
            xvfb.type(window, keys, env)

        if window and wait_for("game: ready"):
            click(FIELD)
            attached = "field: event 0" if case == "studio" else "scene: attach true"
            check(wait_for(attached), "the click into the field did not attach it")
            type_keys("Ann")
            check(wait_for('field: text "Ann"'), "the typing did not reach the field")
            click(BESIDE)
            if case == "studio":
                check(wait_for("field: event 1", 10), "the click beside did not detach the studio field")
            click(SAVE)
            check(wait_for('save: "', 10), "the click on Save reached nothing")
            type_keys("zz")
            click(CORNER)
        if not client.end(20):
            check(False, "the game did not end at the click in the corner")
    out = client.output()
    check(client.code == 0, f"exit {client.code}: {out[-2000:]}")
    saves = [l.strip() for l in lines if l.startswith("save: ")]
    check(saves == ['save: "Ann"'], f"Save's handler ran as {saves}, wanted once with the name")
    touches = [l.split()[-1] for l in lines if l.startswith("scene: touch")]
    wanted = ["%d,%d" % FIELD] if case == "textfield" else []
    wanted.append("%d,%d" % CORNER)
    check(touches == wanted, f"the scene's touches were {touches}, wanted {wanted}: the click beside reaches nothing")
    check('scene: final "Ann"' in out, f"the keys after Save reached the field, or the end was missed: {out[-1500:]}")
    if case == "studio":
        # One insertion per frame the typing spans: the runs of each event.
        heard = [l.split()[-1] for l in lines if l.startswith("field: event")]
        events = [e for n, e in enumerate(heard) if n == 0 or heard[n - 1] != e]
        check(events == ["0", "2", "1"], f"the field's listener heard {heard}, wanted attached, inserted, detached")


for case in ("studio", "textfield"):
    CASES.add(case, run, case)

if __name__ == "__main__":
    CASES.main()
