#!/usr/bin/env python3
"""The update check and its dialog in the client: SIGINT while the check
waits on a stalled server ends the client at once (update-sigint); the
others run a copy of the sample against the loopback update server
offering one update: update-standin, without the dialogs' pictures, under
Xvfb, clicks the plain button standing in and boots the downloaded
version; update-waiting, headless, finds the one line saying the confirm
dialog waits; update-golden compares the sample's dialog, drawn with its
own pictures under Xvfb, with its golden picture (VELMO_UPDATE_GOLDEN=1
rewrites it); update-golden-desktop-fonts finds it the same beside a
desktop's own fonts that its user's fontconfig prefers for every text.

Usage: update_dialog_run.py --velmo VELMO CASE
"""
import os
import shutil
import signal
import time

from client_support import (NO_FRAME_LIMIT, SAMPLES, SOURCE, Cases, Client, DialogClient, UpdateServer, Xvfb, check,
                            compare_with_golden, desktop_fonts, failure_lines, run_client, skip_without_window_tools,
                            until, write_files)

CASES = Cases("client.")

# The update dialog cases: a copy of the sample with a version file, against
# the loopback update server, which offers version B (a main.js of its own
# and its version file) to a bundle of version A.
UPDATED_MAIN = "log('updated: version B booted');\n"
DIALOG_PICTURES = ["update_ui/ui_message_bg.png", "update_ui/ui_select_btn.png", "update_ui/ui_retry_btn.png"]
# The sample's confirm dialog under Xvfb: the line that says it is shown, how
# long the update check may take to show it on a loaded machine, and how far
# a channel may stray (the message's text edges on another GL driver).
DIALOG_WAITS = 'update: the confirm dialog ("发现新资源啦") waits for its button'
DIALOG_SECONDS = 60
DIALOG_TOLERANCE = 8
DIALOG_GOLDEN = os.path.join(SOURCE, "tests", "fixtures", "samples", "update_dialog.png")


class UpdateOffer(UpdateServer):
    """The sample copied to tmp/b (without the pictures named in leave_out)
    with version A, and the update server offering the package of B; stop()
    ends the server."""

    def __init__(self, tmp, leave_out=()):
        self.bundle = os.path.join(tmp, "b")
        shutil.copytree(SAMPLES, self.bundle)
        for name in leave_out:
            os.remove(os.path.join(self.bundle, name))
        with open(os.path.join(self.bundle, "version.velmo"), "w") as f:
            f.write("A\n")
        super().__init__(tmp)
        self.offer({"file": self.package("B", [{"name": "main.js", "data": UPDATED_MAIN},
                                               {"name": "version.velmo", "data": "B\n"}])})


@CASES.case("update-sigint")
def update_sigint(tmp):
    writable = os.path.join(tmp, "w")
    # SIGINT while the update check waits on a server that does not
    # answer: the transfer is cancelled and the client ends at once, well
    # inside the check's own time-out.
    bundle = write_files(os.path.join(tmp, "b"), {"main.js": "var booted = 1;\n", "version.velmo": "A\n"})
    server = UpdateServer(tmp, 'update.check_timeout_seconds = "60"\n', versions={"A": {"answer": "B", "delay": 60}})
    try:
        client = Client(["--resources", bundle, "--writable", writable, "--headless", "--frames", NO_FRAME_LIMIT,
                         "--settings", server.settings], apart=True)
        asked = until(lambda: any("version.php" in r["path"] for r in server.requests()), 60)
        check(asked, "the client never asked for its version")
        time.sleep(0.3)
        client.signal(signal.SIGINT)
        # Well inside the 60 s check timeout, so an end that waits for
        # the check still fails; roomy enough for a sanitizer build's
        # exit on a loaded machine.
        if client.end(20):
            err = "".join(client.err_lines)
            check(client.code == 0, f"exit {client.code} after SIGINT: {err[-2000:]}")
            check(client.took < 20, "the client took 20 s or more to end")
        else:
            check(False, "the client did not end within 20 s of SIGINT during the stalled check")
    finally:
        server.stop()


@CASES.case("update-standin")
def update_standin(tmp):
    writable = os.path.join(tmp, "w")
    # Without the dialogs' pictures the confirm dialog still has a
    # button: a click on the plain one standing in, once it is drawn,
    # accepts the update, and the downloaded version boots.
    skip_without_window_tools()
    offer = UpdateOffer(tmp, leave_out=DIALOG_PICTURES)
    try:
        with Xvfb() as xvfb:
            client = DialogClient(xvfb, tmp, ["--resources", offer.bundle, "--writable", writable, "--settings",
                                  offer.settings], f"velmo-standin-{os.getpid()}")
            try:
                waiting = client.wait_for(DIALOG_WAITS, DIALOG_SECONDS)
                check(waiting, f"the confirm dialog was not shown: {client.output()[-2000:]}")
                if client.window and waiting and client.click_when_shown(
                        DialogClient.STANDIN_BUTTON, DialogClient.STANDIN_FACE, "the confirm dialog"):
                    check(client.wait_for("updated: version B booted"),
                          f"the click did not lead to the updated version: {client.output()[-2000:]}")
            finally:
                client.signal(signal.SIGTERM)
                if not client.end(30):
                    check(False, "the client did not end within 30 s of SIGTERM")
        output = client.output()
        check(client.code == 0, f"exit {client.code}: {output[-2000:]}")
        downloads = os.path.join(writable, "tmpdir")
        # One line for each missing picture, naming where it was looked
        # for: the download directory, then the bundle.
        for picture, stand_in in [("update_ui/ui_message_bg.png", "a plain panel stands in"),
                                  ("update_ui/ui_select_btn.png", "a plain drawn button stands in")]:
            wanted = f"update dialog: no {picture} in {downloads}/ or {offer.bundle}/; {stand_in}"
            found = [l for l in output.splitlines() if picture in l and "update dialog:" in l]
            check(len(found) == 1 and wanted in found[0], f"wanted one line {wanted!r}, found {found!r}")
        check(output.count("sure callback") == 1, f"the button answered {output.count('sure callback')} times")
        check(output.count("Load main.js") == 1 and "sample: booted" not in output,
              f"not the updated main.js alone booted: {output[-2000:]}")
        version_file = os.path.join(downloads, "version.velmo")
        check(os.path.exists(version_file) and open(version_file).read() == "B\n",
              "the update's version file is not in the download directory")
        gets = [r["path"] for r in offer.requests() if r["method"] == "GET" and r["path"].endswith(".zip")]
        check(gets == ["/B/package.zip"], f"package downloads {gets!r}")
    finally:
        offer.stop()


@CASES.case("update-waiting")
def update_waiting(tmp):
    writable = os.path.join(tmp, "w")
    # Headless, nobody can press the confirm dialog's button: one line
    # says so, and the run ends at its frame limit as ever.
    offer = UpdateOffer(tmp)
    try:
        r = run_client(["--resources", offer.bundle, "--writable", writable, "--settings", offer.settings,
                        "--headless", "--frames", "30"])
        output = r.stdout + r.stderr
        check(r.returncode == 0, f"exit {r.returncode}: {r.stderr[-2000:]}")
        found = [l for l in output.splitlines() if "update: the confirm dialog" in l]
        wanted = ('update: the confirm dialog ("发现新资源啦") waits for its button; a headless run has no '
                  'click to give it, so the game waits here')
        check(len(found) == 1 and found[0].endswith(wanted), f"wanted one line {wanted!r}, found {found!r}")
        check("Load main.js" not in output and "update dialog:" not in output,
              f"the run went past the dialog or missed a picture: {output[-2000:]}")
    finally:
        offer.stop()


def dialog_matches_golden(tmp, name, extra=None):
    """The sample's confirm dialog with its own pictures, in a window (its
    environment with extra added), matches its golden picture: the picture
    is the last frame, once the dialog has been shown and SIGTERM has ended
    the run, however long the update check took."""
    writable = os.path.join(tmp, "w")
    skip_without_window_tools()
    offer = UpdateOffer(tmp)
    try:
        with Xvfb() as xvfb:
            shot = os.path.join(tmp, "dialog.png")
            env = xvfb.env(VELMO_VIEW__TITLE=f"velmo-dialog-{os.getpid()}", **(extra or {}))
            client = Client(["--resources", offer.bundle, "--writable", writable, "--settings", offer.settings,
                             "--frames", NO_FRAME_LIMIT, "--screenshot", shot], env)
            try:
                # The line comes in the frame that adds the dialog, which
                # that frame draws before the signal is seen.
                shown = client.wait_for(DIALOG_WAITS, DIALOG_SECONDS)
                check(shown, f"no confirm dialog within {DIALOG_SECONDS} s: {client.output()[-2000:]}")
            finally:
                client.signal(signal.SIGTERM)
                ended = client.end(60)
        output = client.output()
        check(ended, "the client did not end within 60 s of SIGTERM")
        check(client.code == 0, f"exit {client.code}: {output[-2000:]}")
        check(not failure_lines(output), f"failure lines: {failure_lines(output)}")
        if shown:
            compare_with_golden(shot, DIALOG_GOLDEN, DIALOG_TOLERANCE, name)
    finally:
        offer.stop()


@CASES.case("update-golden")
def update_golden(tmp):
    dialog_matches_golden(tmp, "update-golden")


@CASES.case("update-golden-desktop-fonts")
def update_golden_desktop_fonts(tmp):
    # A desktop whose own fonts would draw every text (a CJK desktop's
    # fonts, its user's choice): the dialog is drawn with the tests' fonts
    # all the same, and matches the same golden.
    extra = desktop_fonts(tmp)
    if extra:
        dialog_matches_golden(tmp, "update-golden-desktop-fonts", extra)


if __name__ == "__main__":
    CASES.main()
