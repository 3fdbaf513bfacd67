#!/usr/bin/env python3
"""Notifications in the client, headless, under a session bus of the test's
own with tests/peers/notification_server.py on it: what arrives there,
when, and what the clear closes and drops, and the launcher's badge
(notifications; notifications-plain to a server that offers neither bodies
nor sounds); a server that never answers GetCapabilities or Notify, and
SIGTERM while the call waits (notifications-silent-*); no notification
server, the badge alone (notifications-badge-only); no session bus at all
(notifications-no-bus).

Usage: notifications_run.py --velmo VELMO CASE
"""
import json
import os
import re
import shutil
import signal
import time

from client_support import (NO_FRAME_LIMIT, Cases, Client, NotificationServer, check, headless_env, run_client, until,
                            write_files)

CASES = Cases("client.")


def read_records(writable):
    """The notification records of the run, without their service name (a
    byte that is not UTF-8 reads as a surrogate escape)."""
    out = []
    path = os.path.join(writable, "platform-services.jsonl")
    if os.path.exists(path):
        for line in open(path, encoding="utf-8", errors="surrogateescape"):
            entry = json.loads(line)
            if entry.pop("service") == "notification":
                out.append(entry)
    return out



# The notification case's game: two notifications due in a second (one with
# a lone surrogate escape, read as one U+FFFD),
# one in six; once the test has seen the first two arrive it asks for the
# clear, and a last one is added seven seconds after it: the desktop shows
# notifications in the order they fall due, so when it arrives, the one of
# six seconds would have.
NOTIFY_GAME = r"""
var say = typeof cc.log === 'function' ? cc.log : log;
var files = cc.FileUtils.getInstance();
var flag = files.getWritablePath() + 'clear-now';
say('notify: added at ' + Date.now());
util.command(JSON.stringify({func: 'addNotification', msg: '回来玩 come back', delay: 1}));
util.command('{"func":"addNotification","msg":"bad \\udc00 text","delay":"1"}');
util.command(JSON.stringify({func: 'addNotification', msg: 'never', delay: 6}));
var cleared = false;
cc.Director.getInstance().getRunningScene().schedule(function () {
    if (!cleared && files.isFileExist(flag)) {
        cleared = true;
        util.command('{"func":"clearNotification"}');
        util.command(JSON.stringify({func: 'addNotification', msg: 'after the clear', delay: 7}));
        say('notify: cleared');
    }
}, 0);
"""

# The plain case's game: one at once, to a server that offers neither
# bodies nor sounds.
PLAIN_GAME = "util.command(JSON.stringify({func: 'addNotification', msg: 'plain text', delay: 0}));\n"
# The badge's game with no notification server: one at once, cleared once
# the test has seen its badge.
BADGE_GAME = r"""
var files = cc.FileUtils.getInstance();
var flag = files.getWritablePath() + 'clear-now';
util.command(JSON.stringify({func: 'addNotification', msg: 'badge alone', delay: 0}));
var cleared = false;
cc.Director.getInstance().getRunningScene().schedule(function () {
    if (!cleared && files.isFileExist(flag)) {
        cleared = true;
        util.command('{"func":"clearNotification"}');
    }
}, 0);
"""


# A never-answering server's cases: the method it never answers, and the
# call time-out (seconds) the client is given; SIGTERM comes while that call
# waits.
SILENT_CASES = {"notifications-silent-capabilities": ("GetCapabilities", 30),
                "notifications-silent-notify": ("Notify", 3600)}
# The end's budget after SIGTERM.
END_SECONDS = 5


def run_notifications(tmp, writable, plain=False, silent=None, listen_only=False):
    """The client under a session bus of the test's own, with the test's
    notification server on it: what arrives there, when, and what the clear
    closes and drops, and the launcher's badge (the launcher-entry signal);
    SIGTERM then ends the client cleanly. silent: (method, time-out) for a
    server that never answers that method: SIGTERM while the call waits ends
    the client within the budget. listen_only: no notification server, the
    badge alone."""
    if not NotificationServer.available():
        check(False, "the notification tests need dbus-run-session (dbus) and a python3 with "
                     "python3-dbus and python3-gi (tools/install-deps.sh)")
        return
    bundle = os.path.join(tmp, "b")
    os.mkdir(bundle)
    with open(os.path.join(bundle, "main.js"), "w", encoding="utf-8") as f:
        f.write(PLAIN_GAME if plain or silent else BADGE_GAME if listen_only else NOTIFY_GAME)
    capabilities = ["actions"] if plain else ["actions", "body", "sound"]
    if silent:
        capabilities = ["--never-answer", silent[0]] + capabilities
    if listen_only:
        capabilities = ["--listen-only"]
    server = NotificationServer(os.path.join(tmp, "server.jsonl"), capabilities)
    calls = server.calls
    client = None
    try:
        if not server.address:
            return
        env = headless_env({"DBUS_SESSION_BUS_ADDRESS": server.address})
        if plain:
            env["VELMO_NOTIFICATION__DESKTOP_ID"] = "org.example.game.desktop"
        if silent:
            env["VELMO_NOTIFICATION__CALL_TIMEOUT_SECONDS"] = str(silent[1])
        client = Client(["--resources", bundle, "--writable", writable, "--headless", "--frames", NO_FRAME_LIMIT],
                        env, apart=True)
        out_lines, err_lines = client.lines, client.err_lines
        if silent:
            check(until(lambda: len(calls(silent[0])) == 1), f"no {silent[0]} call arrived: {calls()!r}")
            # The call waits for an answer that never comes.
            time.sleep(0.5)
        elif listen_only:
            check(until(lambda: len(calls("Update")) == 1), f"no badge signal: {calls()!r}")
            open(os.path.join(writable, "clear-now"), "w").close()
            check(until(lambda: len(calls("Update")) == 2), f"no badge signal after the clear: {calls()!r}")
        elif plain:
            check(until(lambda: len(calls("Notify")) == 1), f"nothing arrived: {calls()!r}")
        else:
            check(until(lambda: len(calls("Notify")) == 2), f"the first two did not arrive: {calls()!r}")
            open(os.path.join(writable, "clear-now"), "w").close()
            check(until(lambda: len(calls("Notify")) == 3), f"the one after the clear did not arrive: {calls()!r}")
        client.signal(signal.SIGTERM)
        if client.end(60):
            check(client.took <= END_SECONDS, f"the client ended {client.took:.1f} s after SIGTERM")
        else:
            check(False, "the client did not end within 60 s of SIGTERM")
        output = "".join(out_lines + err_lines)
        check(client.code == 0, f"exit {client.code} after SIGTERM: {output[-3000:]}")
        trouble = [l for l in err_lines if l.startswith("notifications:")]
        if listen_only:
            check(len(trouble) == 1 and "no notification server on the session bus" in trouble[0] and
                  "only recorded" in trouble[0], f"wanted one line saying there is no server: {trouble!r}")
            check([(u["count"], u["visible"]) for u in calls("Update")] == [(1, True), (0, False)],
                  f"the badge without a server: {calls()!r}")
            check(read_records(writable) == [{"call": "add", "msg": "badge alone", "delay": "0"},
                                             {"call": "fire", "msg": "badge alone", "badge": "1"},
                                             {"call": "clear", "badge": "0"}], f"records {read_records(writable)!r}")
            return
        check(not trouble, f"the client logged trouble with the bus: {trouble!r}")
        if silent:
            check(not [c for c in calls() if c["call"] not in (silent[0], "GetCapabilities", "Update")],
                  f"calls to a server that never answered {silent[0]}: {calls()!r}")
            return
        updates = [(u["app"], u["count"], u["visible"], u["types"]) for u in calls("Update")]
        app = "application://" + ("org.example.game.desktop" if plain else "velmo.desktop")
        shown, hidden = (app, 1, True, {"count": "Int64", "count-visible": "Boolean"}), \
            (app, 0, False, {"count": "Int64", "count-visible": "Boolean"})
        paths = {u["path"] for u in calls("Update")}
        check(len(paths) == 1 and re.fullmatch(r"/com/canonical/unity/launcherentry/\d+", paths.pop() or ""),
              f"the badge's object paths: {calls('Update')!r}")
        check(updates == ([shown] if plain else [shown, shown, hidden, shown]), f"the badge signals: {updates!r}")
        notified = calls("Notify")
        for n in notified:
            check(n["app_name"] == "velmo" and n["replaces_id"] == 0 and n["actions"] == [] and
                  n["expire_timeout"] == -1, f"notification {n!r}")
        if plain:
            check([(n["summary"], n["body"], n["hints"]) for n in notified] == [("plain text", "", {})],
                  f"without bodies and sounds: {notified!r}")
            check(read_records(writable)[:1] == [{"call": "add", "msg": "plain text", "delay": "0"}],
                  f"records {read_records(writable)!r}")
            return
        sound = {"sound-name": "message-new-instant"}
        check([(n["summary"], n["body"], n["hints"]) for n in notified] ==
              [("velmo", "回来玩 come back", sound), ("velmo", "bad \ufffd text", sound),
               ("velmo", "after the clear", sound)], f"what arrived: {notified!r}")
        added = [int(l.split()[-1]) for l in out_lines + err_lines if l.startswith("notify: added at ")]
        check(len(added) == 1, f"no time of adding in {output[-2000:]!r}")
        if added and len(notified) == 3:
            # Never before its delay: the client took its time after this.
            check(all(n["ms"] >= added[0] + 1000 for n in notified[:2]),
                  f"arrived before their delay: {[n['ms'] - added[0] for n in notified[:2]]} ms after adding")
        # The clear closed the two shown and hid the badge, before the last
        # one came; each fired one shows the badge.
        order = [(e["call"], e.get("id", e.get("count"))) for e in calls() if e["call"] != "GetCapabilities"]
        check(len(notified) == 3 and order == [("Update", 1), ("Notify", notified[0]["id"]),
                                               ("Update", 1), ("Notify", notified[1]["id"]),
                                               ("CloseNotification", notified[0]["id"]),
                                               ("CloseNotification", notified[1]["id"]), ("Update", 0),
                                               ("Update", 1), ("Notify", notified[2]["id"])], f"calls {order!r}")
        records = [r for r in read_records(writable) if r["call"] != "fire"]
        check(records == [{"call": "add", "msg": "回来玩 come back", "delay": "1"},
                          {"call": "add", "msg": "bad \ufffd text", "delay": "1"},
                          {"call": "add", "msg": "never", "delay": "6"}, {"call": "clear", "badge": "0"},
                          {"call": "add", "msg": "after the clear", "delay": "7"}], f"records {records!r}")
    finally:
        if client:
            client.kill()
        server.stop()


@CASES.case("notifications")
def notifications(tmp):
    run_notifications(tmp, os.path.join(tmp, "w"))


@CASES.case("notifications-plain")
def notifications_plain(tmp):
    run_notifications(tmp, os.path.join(tmp, "w"), plain=True)


for case, silent in SILENT_CASES.items():
    CASES.add(case, lambda tmp, silent: run_notifications(tmp, os.path.join(tmp, "w"), silent=silent), silent)


@CASES.case("notifications-badge-only")
def notifications_badge_only(tmp):
    run_notifications(tmp, os.path.join(tmp, "w"), listen_only=True)


@CASES.case("notifications-no-bus")
def notifications_no_bus(tmp):
    writable = os.path.join(tmp, "w")
    # No session bus, through an address that leads nowhere and through
    # none at all: the records alone (on the frame clock) and one line.
    bundle = write_files(os.path.join(tmp, "b"), {"main.js": (
        "util.command(JSON.stringify({func: 'addNotification', msg: 'now', delay: 0}));\n"
        "util.command(JSON.stringify({func: 'addNotification', msg: 'much later', delay: 100}));\n"
        "var frames = 0;\n"
        "cc.Director.getInstance().getRunningScene().schedule(function () {\n"
        "    if (++frames == 20) { util.command('{\"func\":\"clearNotification\"}'); }\n"
        "}, 0);\n")})
    nowhere = os.path.join(tmp, "no-bus-here")
    for name, extra, reason in [("nowhere", {"DBUS_SESSION_BUS_ADDRESS": "unix:path=" + nowhere},
                                 "the session bus cannot be reached"),
                                ("unset", {"DBUS_SESSION_BUS_ADDRESS": "", "XDG_RUNTIME_DIR": tmp},
                                 "no session bus")]:
        shutil.rmtree(writable, ignore_errors=True)
        r = run_client(["--resources", bundle, "--writable", writable, "--headless", "--frames", "40"],
                       headless_env(extra))
        check(r.returncode == 0, f"{name}: exit {r.returncode}: {r.stderr[-2000:]}")
        lines = [l for l in r.stderr.splitlines() if l.startswith("notifications:")]
        check(len(lines) == 1 and reason in lines[0] and "only recorded" in lines[0],
              f"{name}: wanted one line saying {reason!r}: {lines!r}")
        records = read_records(writable)
        wanted = [{"call": "add", "msg": "now", "delay": "0"}, {"call": "add", "msg": "much later", "delay": "100"},
                  {"call": "fire", "msg": "now", "badge": "1"}, {"call": "clear", "badge": "0"}]
        check(records == wanted, f"{name}: records {records!r}")


if __name__ == "__main__":
    CASES.main()
