#!/usr/bin/env python3
"""The back and menu keys of a port in a window, under Xvfb with xdotool, as
a player presses them: Escape is the back key and the keyboard's Menu key
the menu key while no text field holds the keyboard.

Two layers enable the keypad; the first registered a script keypad handler,
the second did not. Escape reaches both layers' backClicked; Menu reaches
the first's menuClicked only (the menu key needs a keypad handler). A click
into a cc.TextFieldTTF attaches it: Escape and Menu then reach no layer,
and what is typed reaches the field. A click beside lets the field go, and
Escape is the back key again. A click in the top-right corner ends the game:
exit 0, no sanitizer report.

Usage: keypad_run.py --velmo VELMO window
"""
import os

from client_support import (Cases, WindowClient, Xvfb, check, sanitizer_reports, skip_without_window_tools,
                            write_files)

CASES = Cases("client.keypad-")
WIDTH, HEIGHT = 480, 320
# Scene points (y up): the field, a point beside it, the end corner.
FIELD = (240, 200)
BESIDE = (60, 60)
CORNER = (460, 300)

MAIN_JS = """
var director = cc.Director.getInstance();
var scene = cc.Scene.create();
class KeyLayer extends cc.Layer {
    backClicked() { log('keypad: back ' + this.label); }
    menuClicked() { log('keypad: menu ' + this.label); }
}
var first = new KeyLayer();
first.init();
first.label = 'first';
first.registerScriptKeypadHandler(1);
first.setKeypadEnabled(true);
var second = new KeyLayer();
second.init();
second.label = 'second';
second.setKeypadEnabled(true);
scene.addChild(first);
scene.addChild(second);
var field = cc.TextFieldTTF.textFieldWithPlaceHolder('your name', 'DejaVu Sans', 24);
field.setPosition(FIELD.x, FIELD.y);
first.addChild(field);
first.setTouchEnabled(true);
first.onTouchesBegan = function (touches) {
    var at = touches[0].getLocation();
    var box = field.getBoundingBox();
    if (at.x > 400 && at.y > 240) {
        log('scene: end "' + field.getString() + '"');
        director.end();
    } else if (at.x >= box.x && at.x <= box.x + box.width && at.y >= box.y && at.y <= box.y + box.height) {
        log('scene: attach ' + field.attachWithIME());
    }
    return true;
};
var shown = null;
var ready = false;
first.schedule(function () {
    // The first tick comes after the scene has entered, so both layers
    // are the keypad's delegates by then.
    if (!ready) {
        ready = true;
        log('game: ready');
    }
    if (field.getString() !== shown) {
        shown = field.getString();
        log('field: text "' + shown + '"');
    }
}, 0);
director.replaceScene(scene);
"""


@CASES.case("window")
def window(tmp):
    skip_without_window_tools()
    main = "var FIELD = {x: %d, y: %d};\n" % FIELD + MAIN_JS
    bundle = write_files(os.path.join(tmp, "b"), {"main.js": main})
    with Xvfb() as xvfb:
        client = WindowClient(xvfb, f"velmo-keypad-{os.getpid()}", ["--resources", bundle, "--writable",
                              os.path.join(tmp, "w"), "--size", f"{WIDTH}x{HEIGHT}"], {"ALSOFT_DRIVERS": "null"})
        window, env, lines = client.window, client.env, client.lines

        def click(at):
            xvfb.click(window, at[0], HEIGHT - at[1], env)

        def keys_since(mark):
            return [l.strip() for l in lines[mark:] if l.startswith("keypad: ")]

        # Each step waits for its own answer: a line after the mark taken
        # before its keys, never one an earlier step brought.
        if window and client.wait_for("game: ready", 60):
            # Nothing holds the keyboard: the keypad's keys, in the order the
            # layers registered; the menu key only where a handler is.
            free = len(lines)
            xvfb.key(window, "Escape", env)
            xvfb.key(window, "Menu", env)
            check(client.wait_for("keypad: menu first", 60, since=free),
                  "the Menu key never reached the layer's menuClicked")
            check(keys_since(free) == ["keypad: back first", "keypad: back second", "keypad: menu first"],
                  f"the layers heard {keys_since(free)}, wanted the back key on both and the menu key on the first")
            # A field holds the keyboard: the keys reach no layer; the text
            # typed after them reaches the field, so they were handled.
            clicked = len(lines)
            click(FIELD)
            check(client.wait_for("scene: attach true", 60, since=clicked),
                  "the click into the field did not attach it")
            held = len(lines)
            xvfb.key(window, "Escape", env)
            xvfb.key(window, "Menu", env)
            xvfb.type(window, "Ann", env)
            check(client.wait_for('field: text "Ann"', 60, since=held), "the typing did not reach the field")
            check(keys_since(held) == [], f"with the field attached the layers heard {keys_since(held)}")
            # Let go by a click beside: Escape is the back key again.
            click(BESIDE)
            freed = len(lines)
            xvfb.key(window, "Escape", env)
            check(client.wait_for("keypad: back second", 60, since=freed) and
                  keys_since(freed) == ["keypad: back first", "keypad: back second"],
                  f"after the field let go the layers heard {keys_since(freed)}, wanted the back key on both")
            click(CORNER)
        if not client.end(60):
            check(False, "the game did not end at the click in the corner")
    out = client.output()
    check(client.code == 0, f"exit {client.code}: {out[-2000:]}")
    reports = sanitizer_reports(out)
    check(not reports, f"sanitizer report ({', '.join(reports)})")
    check('scene: end "Ann"' in out, f"the game did not end with the field's text: {out[-1500:]}")


if __name__ == "__main__":
    CASES.main()
