#!/usr/bin/env python3
"""Listeners of a game's widgets across __restartVM, in a window under Xvfb
with xdotool, as a player meets them: a button's touch listener, a list
view's, a scroll view's and a page view's, each set by main.js and each
calling its own widget. The player first drives each once (a page turned
by a drag, a list item and the button clicked, the scroll view dragged):
every listener logs. The button's release restarts the script engine; a
native action started with it hides a red square a few frames later, so a
red square gone means the restart is behind. The player then drives each
widget again, the page view last: the page it turns to showing whole means
every earlier event has been handled. None of the old context's listeners
runs any more, and no error line is printed ("Invalid Native Object" was,
from each listener's call of its widget), then SIGTERM ends the client
cleanly.

Usage: restart_run.py --velmo VELMO listeners
"""
import os
import signal

from client_support import (Cases, WindowClient, Xvfb, check, near, sanitizer_reports, skip_without_window_tools, until,
                            write_files, write_png)

CASES = Cases("client.restart-")
WIDTH, HEIGHT = 320, 240
# Scene rectangles (x, y, width, height; y up).
BUTTON = (20, 170, 60, 40)
LIST = (110, 150, 60, 80)
PAGES = (200, 20, 100, 100)
SCROLL = (20, 20, 80, 80)
SQUARE = (280, 200, 40, 40)
PAGE_COLOURS = [(200, 40, 40), (40, 200, 40), (40, 40, 200)]

MAIN_JS = """
var director = cc.Director.getInstance();
var scene = cc.Scene.create();
var square = cc.LayerColor.create({r: 255, g: 0, b: 0, a: 255}, SQUARE[2], SQUARE[3]);
square.setPosition({x: SQUARE[0], y: SQUARE[1]});
scene.addChild(square);
var ui = ccs.UILayer.create();
scene.addChild(ui);
function place(widget, box) {
    widget.setPosition({x: box[0], y: box[1]});
    ui.addWidget(widget);
}
function panel(w, h, colour) {
    var layout = ccs.Layout.create();
    layout.setSize({width: w, height: h});
    layout.setBackGroundColorType(1);
    layout.setBackGroundColor({r: colour[0], g: colour[1], b: colour[2]});
    return layout;
}

var button = ccs.Button.create();
button.loadTextures('button.png', '', '');
button.setAnchorPoint({x: 0, y: 0});
button.setTouchEnabled(true);
place(button, BUTTON);
var restarted = false;
button.addTouchEventListener(function (sender, type) {
    log('old: button ' + type + ' ' + button.getName());
    if (type === 2 && !restarted) {
        restarted = true;
        square.runAction(cc.Sequence.create(cc.DelayTime.create(0.2), cc.Hide.create()));
        log('restarting');
        __restartVM();
    }
}, null);

var list = ccs.ListView.create();
list.setSize({width: LIST[2], height: LIST[3]});
for (var i = 0; i < 2; ++i) {
    var item = panel(LIST[2], LIST[3] / 2, [90, 90, 90 + 60 * i]);
    item.setTouchEnabled(true);
    list.pushBackCustomItem(item);
}
place(list, LIST);
list.addEventListenerListView(function (sender, type) {
    log('old: list ' + type + ' ' + list.getCurSelectedIndex());
}, null);

var pages = ccs.PageView.create();
pages.setSize({width: PAGES[2], height: PAGES[3]});
pages.setTouchEnabled(true);
PAGE_COLOURS.forEach(function (colour) { pages.addPage(panel(PAGES[2], PAGES[3], colour)); });
place(pages, PAGES);
pages.addEventListenerPageView(function (sender, type) {
    log('old: page ' + type + ' ' + pages.getCurPageIndex());
}, null);

var scroll = ccs.ScrollView.create();
scroll.setSize({width: SCROLL[2], height: SCROLL[3]});
scroll.setInnerContainerSize({width: SCROLL[2], height: SCROLL[3] * 3});
scroll.setTouchEnabled(true);
scroll.addChild(panel(SCROLL[2], SCROLL[3] * 3, [120, 120, 40]));
place(scroll, SCROLL);
scroll.addEventListenerScrollView(function (sender, type) {
    log('old: scroll ' + type + ' ' + scroll.getDirection());
}, null);

director.replaceScene(scene);
log('game: ready');
"""


def centre(box):
    return box[0] + box[2] // 2, box[1] + box[3] // 2


@CASES.case("listeners")
def listeners(tmp):
    skip_without_window_tools()
    bundle = write_files(os.path.join(tmp, "b"), {
        "main.js": "".join("var %s = %r;\n" % (name, list(value)) for name, value in
                           (("BUTTON", BUTTON), ("LIST", LIST), ("PAGES", PAGES), ("SCROLL", SCROLL),
                            ("SQUARE", SQUARE), ("PAGE_COLOURS", [list(c) for c in PAGE_COLOURS]))) + MAIN_JS})
    write_png(os.path.join(bundle, "button.png"), BUTTON[2], BUTTON[3], (60, 160, 90))
    with Xvfb() as xvfb:
        client = WindowClient(xvfb, f"velmo-restart-{os.getpid()}", ["--resources", bundle, "--writable",
                              os.path.join(tmp, "w"), "--size", f"{WIDTH}x{HEIGHT}"], {"ALSOFT_DRIVERS": "null"})
        window, env = client.window, client.env
        lines = client.lines

        def wait_for(text, seconds=20):
            return client.wait_for(text, seconds)

        def at(point):
            return point[0], HEIGHT - point[1]

        def click(point):
            xvfb.click(window, *at(point), env)

        def drag(start, end):
            xvfb.drag(window, at(start), at(end), env)

        def shows(point, colour):
            return until(lambda: near(xvfb.pixel(window, point[0], HEIGHT - point[1], env), colour, 8), 20, 0.1)

        # The page view's left edge: a page shows there whole only once its
        # turn (and the turning event) is over.
        page_edge = (PAGES[0] + 2, PAGES[1] + PAGES[3] // 2)
        page_drag = ((PAGES[0] + PAGES[2] - 10, page_edge[1]), (PAGES[0] + 10, page_edge[1]))
        list_item = (LIST[0] + LIST[2] // 2, LIST[1] + LIST[3] // 4)
        scroll_drag = (centre(SCROLL), (centre(SCROLL)[0], SCROLL[1] + SCROLL[3] - 5))
        restart_at = None
        if window and wait_for("game: ready"):
            drag(*page_drag)
            check(wait_for("old: page 0 1"), "the drag did not turn the page before the restart")
            click(list_item)
            check(wait_for("old: list 1"), "the click did not reach the list view before the restart")
            drag(*scroll_drag)
            check(wait_for("old: scroll 4"), "the drag did not scroll the scroll view before the restart")
            click(centre(BUTTON))
            check(wait_for("restarting"), "the click did not reach the button before the restart")
            restart_at = len(lines)
            check(shows(centre(SQUARE), (0, 0, 0)), "the red square stayed: no frame after the restart")
            click(centre(BUTTON))
            click(list_item)
            drag(*scroll_drag)
            drag(*page_drag)
            check(shows(page_edge, PAGE_COLOURS[2]), "the drag after the restart did not turn the page")
        client.signal(signal.SIGTERM)
        if not client.end(20):
            check(False, "the client did not end at SIGTERM")
    out = client.output()
    check(client.code == 0, f"exit {client.code}: {out[-2000:]}")
    if restart_at is not None:
        before = "".join(lines[:restart_at])
        for kind in ("button 0", "button 2", "list 0", "list 1", "page 0", "scroll 4"):
            check("old: " + kind in before, f"no 'old: {kind}' line before the restart: {before[-1500:]}")
        after = lines[restart_at:]
        heard = [l.strip() for l in after if l.startswith("old: ")]
        check(not heard, f"listeners of the old context ran after the restart: {heard[:8]}")
        errors = [l.strip() for l in after if "Error" in l or "ERROR" in l or "Invalid Native Object" in l]
        check(not errors, f"error lines after the restart: {errors[:8]}")
    check(not sanitizer_reports(out), f"a sanitizer report: {out[-3000:]}")


if __name__ == "__main__":
    CASES.main()
