#!/usr/bin/env python3
"""The harness of the client runs (the ctest entries client.*): every script
of tests/render/ registers its cases here, and ctest reads them from the
script (cmake/VelmoClientCases.cmake runs `SCRIPT --list-cases` whenever a
script or a file of this package is newer than the list), so a case written
in a script is always run and nothing else lists it.

    from client_support import Cases, check, headless_env, run_client

    CASES = Cases("client.alert-")           # the ctest names' prefix

    @CASES.case("headless")                   # client.alert-headless
    def headless(tmp):                        # tmp: a directory of the run's own
        r = run_client(["--resources", bundle, "--headless"])
        check(r.returncode == 0, f"exit {r.returncode}")

    CASES.add("row-" + name, run_row, row)   # a table's rows: one case each

    if __name__ == "__main__":
        CASES.main()

A case's properties: its time-out (seconds, 120 unless it says), whether it
runs alone (serial), its labels (render and client) and what of the build it
needs, given on the command line: the client (--velmo, needed unless the
case says otherwise), the script test runner (--script-runner), the python3
that imports websockets (--websocket-python), cmake and the build tree
(--cmake, --build-tree). By hand:

    python3 tests/render/alert_run.py --velmo build/asan/proj.linux/velmo window
    python3 tests/render/client_messages.py --velmo ... messages require-missing

(words after the case go to its function: a table's rows by name).

What a run shares besides: the check and its report (check, fail, skip; the
failures are printed as "FAIL ..." lines at the end, exit code 1), bundle
writing, the client run to its end within a bound (run_client) or followed
as it runs (Client; WindowClient in a window), the lines it printed
(check_lines) and its sanitizer reports, the client's PNG frames read back
(read_shot, compare_with_golden, within_one_step), a private Xvfb display
with xdotool to find the client's window, click, drag and type into it and
ImageMagick to grab it, a window's close as a window manager asks for it,
the client in a small window whose dialogs' buttons are clicked once drawn
(DialogClient), the page peer (PagePeer: the pages a game's web view
opens), the loopback update server (UpdateServer: its packages and what it
offers), Debian's nginx on a configuration of the test's own (Nginx), OpenAL
Soft's wave output read back, the processes a run leaves behind, the
notification server on a session bus of its own (NotificationServer), and
a desktop's own fonts beside the tests' (desktop_fonts: every run sees
only the tests' fonts, FONTCONFIG_FILE, which ctest gives every test).

    with Xvfb() as x:
        client = WindowClient(x, title, ["--resources", bundle])
        x.click(client.window, 100, 200, client.env)
        close_window(x.display, int(client.window))

`python3 tests/render/client_support --check-ctest CTEST BUILD_TREE` holds
every script's cases against the client.* entries ctest lists in the build
tree, with their properties (harness.client_cases), and `python3
tests/render/client_support --self-test CTEST` writes scratch scripts, has
the CMake module register their cases and ctest run them: a case added to a script alone is listed and run, a
failing one fails, a script that lists none and two cases of one name fail
(harness.self_test).

The package's modules, one a part, each importing only those before it:
places (the checkout's folders), report (check, fail, skip), cases (Cases,
build), bundles, runs (run_client, Client, WindowClient, the processes left
behind), pictures, output (what a run prints), sound, fonts
(desktop_fonts), windows (Xvfb, close_window, DialogClient), peers
(PagePeer, UpdateServer, Nginx, NotificationServer) and
own_checks (the harness's own tests). A script imports the names from the
package itself: `from client_support import ...`.
"""
from .places import FIXTURES, PEERS, SAMPLES, SOURCE
from .report import SKIP_CODE, Skip, check, checks_made, fail, failed, skip, skip_without_window_tools
from .cases import INPUTS, Build, Case, Cases, build
from .bundles import scrambled_core, touch_scene, write_files
from .runs import (NO_FRAME_LIMIT, SANITIZER_REPORTS, Client, WindowClient, become_subreaper, headless_env,
                   processes_below, run_client, sanitizer_reports, until, wait_or_kill)
from .pictures import compare_with_golden, middle, near, read_png, read_shot, within_one_step, write_png, write_rgb_png
from .output import EXPECTED_FAILURES, FAILURE_LINE, check_lines, failure_lines
from .sound import wave_device, wave_samples
from .fonts import desktop_fonts
from .windows import (DialogClient, XClientMessageEvent, XEvent, Xvfb, close_window, dbus_python, window_name,
                      window_tools)
from .peers import LargePage, Nginx, NotificationServer, PageHandler, PagePeer, UpdateServer, update_package
from .own_checks import (HERE, MODULE, SCRATCH_FAILING, SCRATCH_HEAD, SCRATCH_MAIN, case_scripts, check_ctest,
                         ctest_entries, harness_main, held_by_ctest, listed_cases, self_test)

# The harness's public names, as a script imports them.
__all__ = ["Build", "Case", "Cases", "Client", "DialogClient", "EXPECTED_FAILURES", "FAILURE_LINE", "FIXTURES", "HERE",
           "INPUTS", "LargePage", "MODULE", "NO_FRAME_LIMIT", "Nginx", "NotificationServer", "PEERS", "PageHandler",
           "PagePeer", "SAMPLES", "SANITIZER_REPORTS", "SCRATCH_FAILING", "SCRATCH_HEAD", "SCRATCH_MAIN", "SKIP_CODE",
           "SOURCE", "Skip", "UpdateServer", "WindowClient", "XClientMessageEvent", "XEvent", "Xvfb",
           "become_subreaper", "build", "case_scripts", "check", "check_ctest", "check_lines", "checks_made",
           "close_window", "compare_with_golden", "ctest_entries", "dbus_python", "desktop_fonts", "fail", "failed",
           "failure_lines", "harness_main", "headless_env", "held_by_ctest", "listed_cases", "middle",
           "near", "processes_below", "read_png", "read_shot", "run_client", "sanitizer_reports", "scrambled_core",
           "self_test", "skip", "skip_without_window_tools", "touch_scene", "until", "update_package", "wait_or_kill",
           "wave_device", "wave_samples", "window_name", "window_tools", "within_one_step", "write_files", "write_png",
           "write_rgb_png"]
