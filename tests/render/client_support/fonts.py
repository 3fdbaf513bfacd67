"""Fonts: the tests' own fontconfig file that every run sees
(FONTCONFIG_FILE, which ctest gives every test), and a desktop's fonts
beside it (desktop_fonts): a home whose user's fontconfig adds a directory
of its own, holding a font of squares that covers Latin and CJK text and is
preferred for every family, as a desktop's own CJK font packages and
settings are."""
import os
import shutil
import subprocess

from .places import SOURCE
from .report import check

# The font of squares and its family (tools/make_square_font.py).
SQUARES = "Velmo Squares"
FONT_MAKER = os.path.join(SOURCE, "tools", "make_square_font.py")
USER_CONFIG = """<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig>
  <dir>{fonts}</dir>
  <match target="pattern">
    <edit name="family" mode="prepend" binding="strong"><string>{family}</string></edit>
  </match>
</fontconfig>
"""


def font_python():
    """A python3 that imports fontTools (Debian's python3-fonttools), or None."""
    for candidate in ("/usr/bin/python3", shutil.which("python3")):
        if candidate and subprocess.run([candidate, "-c", "import fontTools"], capture_output=True).returncode == 0:
            return candidate
    return None


def font_file(env, pattern):
    """The file fontconfig picks for pattern (fc-match's syntax) in env."""
    r = subprocess.run(["fc-match", "-f", "%{file}", pattern], env=env, capture_output=True, text=True, timeout=60)
    return r.stdout if r.returncode == 0 else None


def desktop_fonts(tmp):
    """A desktop's fonts under tmp: the variables (HOME, XDG_CONFIG_HOME,
    XDG_CACHE_HOME) of a home whose fontconfig prefers the font of squares
    for every text, to add to a run's environment. Checks that a run without
    the tests' file would draw with it, so a run that does not must have
    seen the tests' fonts; None when the font cannot be made."""
    tests_file = os.environ.get("FONTCONFIG_FILE")
    if not check(tests_file and os.path.isfile(tests_file),
                 f"FONTCONFIG_FILE is {tests_file!r}, not the tests' fonts: run the case through ctest, which "
                 "names them (tests/CMakeLists.txt)"):
        return None
    python = font_python()
    if not check(python and shutil.which("fc-match"),
                 "no python3 with fontTools (python3-fonttools) or no fc-match (fontconfig): tools/install-deps.sh "
                 "installs them"):
        return None
    home = os.path.join(tmp, "desktop-home")
    fonts = os.path.join(tmp, "desktop-fonts")
    os.makedirs(os.path.join(home, ".config", "fontconfig"))
    os.makedirs(fonts)
    squares = os.path.join(fonts, "squares.ttf")
    made = subprocess.run([python, FONT_MAKER, squares, SQUARES], capture_output=True, text=True, timeout=60)
    if not check(made.returncode == 0, f"{FONT_MAKER}: {made.stderr[-1500:]}"):
        return None
    with open(os.path.join(home, ".config", "fontconfig", "fonts.conf"), "w") as f:
        f.write(USER_CONFIG.format(fonts=fonts, family=SQUARES))
    extra = {"HOME": home, "XDG_CONFIG_HOME": os.path.join(home, ".config"),
             "XDG_CACHE_HOME": os.path.join(home, ".cache")}
    desktop = {k: v for k, v in os.environ.items() if k != "FONTCONFIG_FILE"}
    desktop.update(extra)
    tests = dict(desktop, FONTCONFIG_FILE=tests_file)
    for pattern in ("DejaVu Sans", ":charset=4e2d"):
        check(font_file(desktop, pattern) == squares,
              f"the desktop's fontconfig picks {font_file(desktop, pattern)!r} for {pattern!r}, not its own "
              f"{squares}: the case would not see a leak")
        check(font_file(tests, pattern) not in (None, squares),
              f"the tests' fonts pick {font_file(tests, pattern)!r} for {pattern!r}")
    return extra
