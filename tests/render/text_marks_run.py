#!/usr/bin/env python3
"""Text with combining marks as a game shows it in labels, text fields and
edit boxes, the client run to its end (exit 0, no sanitizer report).

ordinary: Vietnamese (composed and decomposed), Devanagari conjuncts and
  stacked Thai in bundle copies of Debian's DejaVu Sans, Lohit Devanagari
  and Loma (the test set installs them), in labels, a wrapped label, a text
  field and an edit box, drawn as in tests/fixtures/label_nodes/
  ordinary_marks.png (VELMO_UPDATE_GOLDEN=1 rewrites it) pixel for pixel.
many: text no game wrote, as a player's name or a chat line brings it: one
  letter carrying 100,000 combining marks, and 100,000 marks spread over
  10,000 letters, set on a label, a wrapped label, a text field and an
  edit box. The run ends within the case's bound, the single letter is
  drawn, and every getString and getText gives the game's own text back,
  with no mark added or lost.

Usage: text_marks_run.py --velmo VELMO ordinary|many
"""
import json
import os
import shutil

from client_support import (FIXTURES, Cases, check, check_lines, compare_with_golden, headless_env, run_client,
                            sanitizer_reports, write_files)

CASES = Cases("client.marks-")

FONTS = {"sans": ("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "fonts-dejavu-core"),
         "deva": ("/usr/share/fonts/truetype/lohit-devanagari/Lohit-Devanagari.ttf", "fonts-lohit-deva"),
         "thai": ("/usr/share/fonts/truetype/tlwg/Loma.ttf", "fonts-tlwg-loma-ttf")}
GOLDEN = os.path.join(FIXTURES, "label_nodes", "ordinary_marks.png")
SIZE = (480, 320)

# (font, text, x, y, wrap width or 0): bottom-left corners in scene points.
LABELS = [
    ("sans", "Ti\u1ebfng Vi\u1ec7t: Nguy\u1ec5n Tr\u00e3i, ph\u1edf, ng\u01b0\u1eddi", 8, 280, 0),
    ("sans", "Tie\u0302\u0301ng Vie\u0323\u0302t: Nguye\u0302\u0303n, o\u031b\u0309", 8, 244, 0),
    ("deva", "\u0939\u093f\u0928\u094d\u0926\u0940 \u0915\u094d\u0937\u0924\u094d\u0930\u093f\u092f "
             "\u0936\u094d\u0930\u0940\u092e\u093e\u0928\u094d \u091c\u093c\u093f\u0902\u0926\u0917\u0940 "
             "\u0915\u0930\u094d\u092e", 8, 200, 0),
    ("thai", "\u0e17\u0e35\u0e48\u0e19\u0e35\u0e48 \u0e1b\u0e31\u0e49\u0e19 \u0e19\u0e49\u0e33 "
             "\u0e1c\u0e39\u0e49\u0e43\u0e2b\u0e0d\u0e48 \u0e0d\u0e35\u0e48\u0e1b\u0e38\u0e48\u0e19 "
             "\u0e1f\u0e49\u0e32", 8, 156, 0),
    ("sans", "Ng\u01b0\u1eddi ch\u01a1i \u0111\u00e3 v\u01b0\u1ee3t qua m\u00e0n \u0111\u1ea7u ti\u00ean "
             "v\u00e0 nh\u1eadn ph\u1ea7n th\u01b0\u1edfng", 8, 8, 220),
]
FIELD = ("thai", "\u0e01\u0e35\u0e48\u0e04\u0e19 \u0e1b\u0e49\u0e32", 250, 20)
BOX = ("deva", "\u0915\u094d\u0937 \u0924\u094d\u0930", 250, 90)

END_JS = """
// The game ends itself once its scene has been drawn: the last frame, the
// screenshot, is the scene's.
scene.scheduleOnce(function () {
    log('marks: drawn');
    director.end();
}, 0);
director.replaceScene(scene);
"""

ORDINARY_JS = r"""
var director = cc.Director.getInstance();
// The 2D projection: one unit a pixel, each texel of a label on one pixel.
director.setProjection(0);
var scene = cc.Scene.create();
function place(node, x, y) {
    node.setAnchorPoint({x: 0, y: 0});
    node.setPosition({x: x, y: y});
    scene.addChild(node);
}
var labels = %(labels)s;
labels.forEach(function (row) {
    var font = 'fonts/' + row[0] + '.ttf';
    var label = row[4] > 0 ? cc.LabelTTF.create(row[1], font, 24, {width: row[4], height: 0}, 0)
                           : cc.LabelTTF.create(row[1], font, 24);
    place(label, row[2], row[3]);
});
var field = %(field)s;
var textField = cc.TextFieldTTF.textFieldWithPlaceHolder('', 'fonts/' + field[0] + '.ttf', 24);
textField.setString(field[1]);
place(textField, field[2], field[3]);
var box = %(box)s;
var editBox = cc.EditBox.create({width: 200, height: 40}, cc.Scale9Sprite.create());
editBox.setFont('fonts/' + box[0] + '.ttf', 24);
editBox.setText(box[1]);
place(editBox, box[2], box[3]);
""" + END_JS

# One letter and its marks, and as many marks spread over letters; each
# text is set where a game sets a text it did not write.
MANY_JS = r"""
var director = cc.Director.getInstance();
var scene = cc.Scene.create();
var marks = 100000;
var texts = {
    'one letter': 'e' + '\u0301'.repeat(marks),
    'spread': ('a' + '\u0301\u0308\u0323\u0330\u0304\u0306\u0307\u030a\u030c\u0331').repeat(marks / 10)
};
function report(what, got, text, width) {
    log('marks: ' + JSON.stringify([what, got === text, got.length, width]));
}
Object.keys(texts).forEach(function (what) {
    var text = texts[what];
    var label = cc.LabelTTF.create(text, 'DejaVu Sans', 16);
    scene.addChild(label);
    report(what + ' label', label.getString(), text, label.getContentSize().width);
    var wrapped = cc.LabelTTF.create(text, 'DejaVu Sans', 16, {width: 300, height: 0}, 0);
    scene.addChild(wrapped);
    report(what + ' wrapped label', wrapped.getString(), text, wrapped.getContentSize().width);
    var field = cc.TextFieldTTF.textFieldWithPlaceHolder('name', 'DejaVu Sans', 16);
    field.setString(text);
    scene.addChild(field);
    report(what + ' text field', field.getString(), text, field.getContentSize().width);
    var box = cc.EditBox.create({width: 200, height: 30}, cc.Scale9Sprite.create());
    box.setFont('DejaVu Sans', 16);
    box.setText(text);
    scene.addChild(box);
    report(what + ' edit box', box.getText(), text, null);
});
log('marks: set');
""" + END_JS


def bundle_with_fonts(tmp, main_js):
    """A bundle of main_js and copies of the fonts, or None (noted) when the
    test set's fonts are not installed."""
    bundle = write_files(os.path.join(tmp, "bundle"), {"main.js": main_js})
    os.makedirs(os.path.join(bundle, "fonts"))
    for name, (path, package) in FONTS.items():
        check(os.path.exists(path), f"no {path}: install {package} (tools/install-deps.sh)")
        if not os.path.exists(path):
            return None
        shutil.copyfile(path, os.path.join(bundle, "fonts", name + ".ttf"))
    return bundle


def ended_cleanly(r):
    output = r.stdout + r.stderr
    check(r.returncode == 0, f"exit {r.returncode}: {r.stderr[-2000:]}")
    check(not sanitizer_reports(output), f"sanitizer reports: {output[-3000:]}")
    return output


@CASES.case("ordinary", timeout=60)
def ordinary(tmp):
    script = ORDINARY_JS % {"labels": json.dumps(LABELS), "field": json.dumps(FIELD), "box": json.dumps(BOX)}
    bundle = bundle_with_fonts(tmp, script)
    if bundle is None:
        return
    shot = os.path.join(tmp, "shot.png")
    r = run_client(["--resources", bundle, "--writable", os.path.join(tmp, "writable"), "--headless", "--size",
                    "%dx%d" % SIZE, "--screenshot", shot], headless_env())
    check_lines("ordinary", ended_cleanly(r), once=[r"marks: drawn$"])
    compare_with_golden(shot, GOLDEN, 0, "marks-ordinary")


@CASES.case("many", timeout=90)
def many(tmp):
    bundle = write_files(os.path.join(tmp, "bundle"), {"main.js": MANY_JS})
    r = run_client(["--resources", bundle, "--writable", os.path.join(tmp, "writable"), "--headless"],
                   headless_env(), timeout=80)
    output = ended_cleanly(r)
    check_lines("many", output, once=[r"marks: set$", r"marks: drawn$"])
    rows = [json.loads(line[len("marks: "):]) for line in output.splitlines()
            if line.startswith("marks: [")]
    check(len(rows) == 8, f"{len(rows)} reports of 8: {output[-2000:]}")
    for what, same, length, width in rows:
        check(same and length in (100001, 110000), f"{what}: the game's text came back as {length} characters")
        # A label of one letter is narrow, and so are the lines of a
        # wrapped one; the spread text on one line is past the image bound.
        if width is not None and (what.startswith("one letter") or "wrapped" in what):
            check(width > 0, f"{what}: drawn {width} wide")


if __name__ == "__main__":
    CASES.main()
