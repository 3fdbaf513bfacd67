#!/usr/bin/env python3
"""A desktop notification server for the notification tests, to be run on a
session bus of the test's own (dbus-run-session). It owns
org.freedesktop.Notifications, offers the capabilities named on its command
line, appends each call it receives to LOG as a JSON line (with "ms", the
wall-clock time of its arrival in milliseconds), and once the name is owned
prints the bus's address as its first line. It ends when its standard input
closes, and so does the bus.

Usage: notification_server.py LOG [CAPABILITY...]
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


class Server(dbus.service.Object):
    def __init__(self, bus, log, capabilities):
        super().__init__(bus, "/org/freedesktop/Notifications")
        self.log = log
        self.capabilities = capabilities
        self.last_id = 0

    def write(self, entry):
        entry["ms"] = int(time.time() * 1000)
        with open(self.log, "a", encoding="utf-8") as f:
            f.write(json.dumps(entry, ensure_ascii=False) + "\n")

    @dbus.service.method(INTERFACE, in_signature="", out_signature="as")
    def GetCapabilities(self):
        self.write({"call": "GetCapabilities"})
        return dbus.Array(self.capabilities, signature="s")

    @dbus.service.method(INTERFACE, in_signature="susssasa{sv}i", out_signature="u")
    def Notify(self, app_name, replaces_id, app_icon, summary, body, actions, hints, expire_timeout):
        self.last_id += 1
        self.write({"call": "Notify", "id": self.last_id, "app_name": str(app_name), "replaces_id": int(replaces_id),
                    "app_icon": str(app_icon), "summary": str(summary), "body": str(body),
                    "actions": [str(a) for a in actions], "hints": {str(k): str(v) for k, v in hints.items()},
                    "expire_timeout": int(expire_timeout)})
        return dbus.UInt32(self.last_id)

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
    log, capabilities = sys.argv[1], sys.argv[2:]
    dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    name = dbus.service.BusName(INTERFACE, bus, do_not_queue=True)
    server = Server(bus, log, capabilities)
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
