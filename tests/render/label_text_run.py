#!/usr/bin/env python3
"""TrueType labels measured as a ported layout meets them: the client runs a
bundle whose script makes labels at 40 px and prints their widths, and the
run ends as any other (exit 0, no sanitizer report).

kerning: six strings in two bundle fonts (copies of the installed DejaVu
Sans and Serif), each label as wide, within 1 px, as the kerned text that
Pillow lays out with Raqm (HarfBuzz's shaping) for the same file and size:
Debian's python3 with python3-pil and libraqm0 measures them here, at test
time. A CJK string keeps the fallback font's advances (one em a glyph), and
Latin beside it adds its own width.

Usage: label_text_run.py --velmo VELMO kerning
"""
import functools
import json
import os
import shutil
import subprocess
import sys

from client_support import Cases, check, headless_env, run_client, sanitizer_reports, write_files

CASES = Cases("client.label-")

FONTS = {"sans": "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
         "serif": "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf"}
SIZE = 40
# (bundle font, text): pairs each font kerns, in words a layout would hold.
KERNED = [("sans", "AVATAR"), ("sans", "Typewriter"), ("sans", "WAVE of LT"), ("sans", "To You, Yoyo"),
          ("serif", "AWAY to Tokyo"), ("serif", "VAV fly office")]
CJK = "中文字体"

LABELS_SCRIPT = r"""
var rows = %s;
for (var i = 0; i < rows.length; i++) {
  var label = cc.LabelTTF.create(rows[i][1], 'fonts/' + rows[i][0] + '.ttf', %d);
  log('label: ' + JSON.stringify([rows[i][0], rows[i][1], label.getContentSize().width]));
}
"""

PILLOW_WIDTHS = r"""
import json, sys
from PIL import ImageFont
rows, fonts, size = json.load(sys.stdin)
print(json.dumps([ImageFont.truetype(fonts[font], size, layout_engine=ImageFont.Layout.RAQM).getlength(text)
                  for font, text in rows]))
"""


@functools.lru_cache(maxsize=None)
def pillow_python():
    """A python3 whose Pillow lays text out with Raqm (Debian's python3-pil
    and libraqm0), or None."""
    probe = "from PIL import features; raise SystemExit(0 if features.check('raqm') else 1)"
    for candidate in ("/usr/bin/python3", sys.executable):
        if os.path.exists(candidate) and subprocess.run([candidate, "-c", probe], capture_output=True).returncode == 0:
            return candidate
    return None


def label_widths(output):
    """{(font, text): width} of the run's label lines."""
    widths = {}
    for line in output.splitlines():
        if line.startswith("label: "):
            font, text, width = json.loads(line[len("label: "):])
            widths[(font, text)] = width
    return widths


@CASES.case("kerning")
def kerning(tmp):
    python = pillow_python()
    check(python, "no python3 lays text out with Pillow and Raqm: install python3-pil and libraqm0 "
                  "(tools/install-deps.sh)")
    if not python:
        return
    rows = KERNED + [("sans", CJK), ("sans", "ab"), ("sans", "ab" + CJK)]
    bundle = write_files(os.path.join(tmp, "bundle"), {"main.js": LABELS_SCRIPT % (json.dumps(rows), SIZE)})
    os.makedirs(os.path.join(bundle, "fonts"))
    for name, path in FONTS.items():
        shutil.copyfile(path, os.path.join(bundle, "fonts", name + ".ttf"))
    r = run_client(["--resources", bundle, "--writable", os.path.join(tmp, "writable"), "--headless", "--frames",
                    "8"], headless_env())
    output = r.stdout + r.stderr
    check(r.returncode == 0, f"exit {r.returncode}: {r.stderr[-2000:]}")
    check(not sanitizer_reports(output), f"sanitizer reports: {output[-3000:]}")
    widths = label_widths(output)
    check(len(widths) == len(rows), f"{len(widths)} label lines of {len(rows)}: {output[-2000:]}")

    measured = subprocess.run([python, "-c", PILLOW_WIDTHS], input=json.dumps([KERNED, FONTS, SIZE]),
                              capture_output=True, text=True, timeout=60)
    check(measured.returncode == 0, f"Pillow's measure failed: {measured.stderr[-2000:]}")
    if measured.returncode != 0:
        return
    for (font, text), expected in zip(KERNED, json.loads(measured.stdout)):
        got = widths.get((font, text))
        check(got is not None and abs(got - expected) <= 1,
              f"{text!r} in {font} at {SIZE} px: {got} px wide, Pillow with Raqm gives {expected:.2f}")

    # The fallback font draws CJK one em a glyph, and Latin beside it keeps
    # its own advances.
    cjk = widths.get(("sans", CJK))
    check(cjk == SIZE * len(CJK), f"{CJK!r}: {cjk} px wide, not {SIZE * len(CJK)}")
    mixed, latin = widths.get(("sans", "ab" + CJK)), widths.get(("sans", "ab"))
    check(mixed is not None and latin is not None and abs(mixed - latin - SIZE * len(CJK)) <= 1,
          f"'ab' and {CJK!r} together: {mixed} px, 'ab' alone {latin} px")


if __name__ == "__main__":
    CASES.main()
