#!/usr/bin/env python3
"""The window's title as a window manager reads it: a title with "™", "–"
and "—" reaches the display as UTF-8 (_NET_WM_NAME), both under a desktop's
UTF-8 locale and under the C locale of a bare session, whose encoding cannot
hold them.

Usage: window_title_run.py --velmo VELMO window-title
"""
import os
import signal

from client_support import (NO_FRAME_LIMIT, Cases, Client, Xvfb, check, sanitizer_reports, skip_without_window_tools,
                            window_name, write_files)

CASES = Cases("client.")

TITLE = "velmo title test \u2122 \u2013 one \u2014 two"


@CASES.case("window-title")
def window_title(tmp):
    skip_without_window_tools()
    bundle = write_files(os.path.join(tmp, "b"), {"main.js": "log('title: ran');\n"})
    with Xvfb() as xvfb:
        for locale in ("de_DE.UTF-8", "C"):
            env = xvfb.env(VELMO_VIEW__TITLE=TITLE, LANG=locale, ALSOFT_DRIVERS="null")
            env.pop("LC_ALL", None)
            env.pop("LC_CTYPE", None)
            run = Client(["--resources", bundle, "--writable", os.path.join(tmp, "w"), "--frames", NO_FRAME_LIMIT],
                         env)
            try:
                window = xvfb.find_window("^velmo title test", env)
                check(window is not None, f"LANG={locale}: no window")
                if window:
                    name = window_name(window, env, properties=("_NET_WM_NAME",))
                    check(name == TITLE, f"LANG={locale}: the window's _NET_WM_NAME is {name!r}, wanted {TITLE!r}")
            finally:
                run.signal(signal.SIGTERM)
                run.end(60)
            output = "".join(run.lines)
            check(run.code == 0, f"LANG={locale}: exit {run.code}: {output[-2000:]}")
            check(not sanitizer_reports(output), f"LANG={locale}: a sanitizer report: {output[-3000:]}")


if __name__ == "__main__":
    CASES.main()
