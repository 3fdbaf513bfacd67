#!/usr/bin/env python3
"""A desktop notification server for the notification tests, to be run on a
session bus of the test's own (dbus-run-session). It owns
org.freedesktop.Notifications, offers the capabilities named on its command
line, appends each call it receives to LOG as a JSON line (with "ms", the
wall-clock time of its arrival in milliseconds), and once the name is owned
prints the bus's address as its first line. It ends when its standard input
closes, and so does the bus.

It also listens to the launcher-entry signal (com.canonical.Unity.LauncherEntry
Update, which carries the application badge) from anyone on the bus, and logs
each as {"call": "Update", "app": ..., "count": ..., "visible": ...}.

--never-answer METHOD (repeatable): calls of METHOD are logged and never
answered, as a hung server does. --listen-only: the name is not owned (no
notification server on the bus); only the signals are logged.

Usage: notification_server.py LOG [--never-answer METHOD]... [--listen-only] [CAPABILITY...]
"""
import json
import os
import sys
import time

import dbus
import dbus.mainloop.glib
import dbus.service
from gi.repository import GLib

INTERFACE = "org.freedesktop.Notifications"


def write(log, entry):
    entry["ms"] = int(time.time() * 1000)
    with open(log, "a", encoding="utf-8") as f:
        f.write(json.dumps(entry, ensure_ascii=False) + "\n")


class Server(dbus.service.Object):
    def __init__(self, bus, log, capabilities, never_answer):
        super().__init__(bus, "/org/freedesktop/Notifications")
        self.log = log
        self.capabilities = capabilities
        self.never_answer = never_answer
        self.last_id = 0

    def write(self, entry):
        write(self.log, entry)

    @dbus.service.method(INTERFACE, in_signature="", out_signature="as", async_callbacks=("answer", "fail"))
    def GetCapabilities(self, answer, fail):
        self.write({"call": "GetCapabilities"})
        if "GetCapabilities" not in self.never_answer:
            answer(dbus.Array(self.capabilities, signature="s"))

    @dbus.service.method(INTERFACE, in_signature="susssasa{sv}i", out_signature="u",
                         async_callbacks=("answer", "fail"))
    def Notify(self, app_name, replaces_id, app_icon, summary, body, actions, hints, expire_timeout, answer, fail):
        self.last_id += 1
        self.write({"call": "Notify", "id": self.last_id, "app_name": str(app_name), "replaces_id": int(replaces_id),
                    "app_icon": str(app_icon), "summary": str(summary), "body": str(body),
                    "actions": [str(a) for a in actions], "hints": {str(k): str(v) for k, v in hints.items()},
                    "expire_timeout": int(expire_timeout)})
        if "Notify" not in self.never_answer:
            answer(dbus.UInt32(self.last_id))

    @dbus.service.method(INTERFACE, in_signature="u", out_signature="")
    def CloseNotification(self, number):
        self.write({"call": "CloseNotification", "id": int(number)})
        self.NotificationClosed(number, dbus.UInt32(3))

    @dbus.service.method(INTERFACE, in_signature="", out_signature="ssss")
    def GetServerInformation(self):
        return ("velmo-test-server", "velmo", "1", "1.2")

    @dbus.service.signal(INTERFACE, signature="uu")
    def NotificationClosed(self, number, reason):
        pass


def main():
    log, rest = sys.argv[1], sys.argv[2:]
    never_answer, listen_only, capabilities = set(), False, []
    while rest:
        word = rest.pop(0)
        if word == "--never-answer":
            never_answer.add(rest.pop(0))
        elif word == "--listen-only":
            listen_only = True
        else:
            capabilities.append(word)
    dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()

    def on_update(app, properties, path=None):
        write(log, {"call": "Update", "path": str(path), "app": str(app),
                    "count": int(properties["count"]) if "count" in properties else None,
                    "visible": bool(properties["count-visible"]) if "count-visible" in properties else None,
                    "types": {str(k): type(v).__name__ for k, v in properties.items()}})
    bus.add_signal_receiver(on_update, signal_name="Update", dbus_interface="com.canonical.Unity.LauncherEntry",
                            path_keyword="path", byte_arrays=False)
    name = server = None
    if not listen_only:
        name = dbus.service.BusName(INTERFACE, bus, do_not_queue=True)
        server = Server(bus, log, capabilities, never_answer)
    loop = GLib.MainLoop()
    GLib.io_add_watch(sys.stdin.fileno(), GLib.IO_IN | GLib.IO_HUP | GLib.IO_ERR,
                      lambda fd, condition: loop.quit() if not os.read(fd, 4096) else True)
    # A test that dies without closing the pipe leaves no server behind.
    GLib.timeout_add_seconds(600, loop.quit)
    print(os.environ["DBUS_SESSION_BUS_ADDRESS"], flush=True)
    loop.run()
    del server, name


if __name__ == "__main__":
    main()
