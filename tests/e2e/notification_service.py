#!/usr/bin/python3
"""A desktop notification service for the tests, on the session bus that
DBUS_SESSION_BUS_ADDRESS names: it owns org.freedesktop.Notifications and
writes every Notify it is sent as one JSON line to LOG. Prints "ready" once
it owns the name.

Usage: notification_service.py LOG [--hang]
  --hang   never answer a Notify, as a service that is stuck
"""
import itertools
import json
import sys

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

NAME = "org.freedesktop.Notifications"


class Notifications(dbus.service.Object):
    def __init__(self, bus, log, hang):
        super().__init__(bus, "/org/freedesktop/Notifications")
        self.log = log
        self.hang = hang
        self.ids = itertools.count(1)

    @dbus.service.method(NAME, in_signature="susssasa{sv}i", out_signature="u",
                         async_callbacks=("reply", "error"))
    def Notify(self, app_name, replaces_id, app_icon, summary, body, actions, hints, timeout, reply, error):
        with open(self.log, "a") as out:
            out.write(json.dumps({
                "app_name": str(app_name), "replaces_id": int(replaces_id), "app_icon": str(app_icon),
                "summary": str(summary), "body": str(body), "actions": [str(a) for a in actions],
                "hints": {str(k): (int(v) if isinstance(v, (dbus.Byte, int)) else str(v)) for k, v in hints.items()},
                "timeout": int(timeout)}) + "\n")
        if not self.hang:
            reply(dbus.UInt32(next(self.ids)))

    @dbus.service.method(NAME, out_signature="as")
    def GetCapabilities(self):
        return ["body"]

    @dbus.service.method(NAME, out_signature="ssss")
    def GetServerInformation(self):
        return ("quellin-tests", "quellin", "1", "1.2")

    @dbus.service.method(NAME, in_signature="u")
    def CloseNotification(self, id):
        pass


def main():
    DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    service = Notifications(bus, sys.argv[1], "--hang" in sys.argv[2:])
    if bus.request_name(NAME, dbus.bus.NAME_FLAG_DO_NOT_QUEUE) != dbus.bus.REQUEST_NAME_REPLY_PRIMARY_OWNER:
        sys.exit("notification_service: the name is taken")
    print("ready", flush=True)
    GLib.MainLoop().run()


if __name__ == "__main__":
    main()
