"""A desktop portal backend of the tests' own for the real portal frontend
(xdg-desktop-portal): org.freedesktop.impl.portal.GlobalShortcuts, as a
compositor's portal serves it, with its answers set on the command line.

    portal_backend.py NAME RESPONSE TRIGGER1 TRIGGER2

takes org.freedesktop.impl.portal.desktop.NAME on the session bus and says
"ready". BindShortcuts answers RESPONSE (0: bound, 1: the user refused) and
gives the first shortcut TRIGGER1 and the second TRIGGER2 as its trigger
("-": none), and says "bound SESSION ID,ID". A line "press ID" on stdin
emits Activated for that id in the last session and says "pressed ID"."""
import sys

from gi.repository import Gio, GLib

IMPL = "org.freedesktop.impl.portal.GlobalShortcuts"
XML = f"""<node>
  <interface name="{IMPL}">
    <method name="CreateSession">
      <arg type="o" direction="in"/><arg type="o" direction="in"/><arg type="s" direction="in"/>
      <arg type="a{{sv}}" direction="in"/><arg type="u" direction="out"/><arg type="a{{sv}}" direction="out"/>
    </method>
    <method name="BindShortcuts">
      <arg type="o" direction="in"/><arg type="o" direction="in"/><arg type="a(sa{{sv}})" direction="in"/>
      <arg type="s" direction="in"/><arg type="a{{sv}}" direction="in"/>
      <arg type="u" direction="out"/><arg type="a{{sv}}" direction="out"/>
    </method>
    <method name="ListShortcuts">
      <arg type="o" direction="in"/><arg type="o" direction="in"/>
      <arg type="u" direction="out"/><arg type="a{{sv}}" direction="out"/>
    </method>
    <signal name="Activated">
      <arg type="o"/><arg type="s"/><arg type="t"/><arg type="a{{sv}}"/>
    </signal>
    <property name="version" type="u" access="read"/>
  </interface>
</node>"""
SESSION_XML = """<node><interface name="org.freedesktop.impl.portal.Session">
  <method name="Close"/><signal name="Closed"/><property name="version" type="u" access="read"/>
</interface></node>"""


def say(line):
    print(line, flush=True)


class Backend:
    def __init__(self, conn, response, triggers):
        self.conn = conn
        self.response = response
        self.triggers = triggers
        self.session = None
        self.shortcuts = []
        info = Gio.DBusNodeInfo.new_for_xml(XML).interfaces[0]
        conn.register_object("/org/freedesktop/portal/desktop", info, self.call, self.get, None)
        self.session_info = Gio.DBusNodeInfo.new_for_xml(SESSION_XML).interfaces[0]

    def get(self, conn, sender, path, interface, name):
        return GLib.Variant("u", 1)

    def call(self, conn, sender, path, interface, method, params, invocation):
        args = params.unpack()
        if method == "CreateSession":
            self.session = args[1]
            # The frontend closes the session here when its client goes.
            conn.register_object(self.session, self.session_info,
                                 lambda *a: a[-1].return_value(None), lambda *a: GLib.Variant("u", 1), None)
            invocation.return_value(GLib.Variant("(ua{sv})", (0, {})))
        elif method == "BindShortcuts":
            self.shortcuts = [shortcut_id for shortcut_id, _ in args[2]]
            given = []
            for (shortcut_id, props), trigger in zip(args[2], self.triggers + ["-"] * len(args[2])):
                entry = {"description": GLib.Variant("s", props.get("description", ""))}
                if trigger != "-":
                    entry["trigger_description"] = GLib.Variant("s", trigger)
                given.append((shortcut_id, entry))
            results = {"shortcuts": GLib.Variant("a(sa{sv})", given)} if self.response == 0 else {}
            invocation.return_value(GLib.Variant("(ua{sv})", (self.response, results)))
            say(f"bound {args[1]} {','.join(self.shortcuts)}")
        elif method == "ListShortcuts":
            invocation.return_value(GLib.Variant("(ua{sv})", (0, {})))
        else:
            invocation.return_dbus_error("org.freedesktop.DBus.Error.UnknownMethod", method)

    def press(self, shortcut_id):
        self.conn.emit_signal(None, "/org/freedesktop/portal/desktop", IMPL, "Activated",
                              GLib.Variant("(osta{sv})", (self.session or "/", shortcut_id, 0, {})))
        self.conn.flush_sync(None)
        say(f"pressed {shortcut_id}")


def main():
    name, response, *triggers = sys.argv[1:]
    address = Gio.dbus_address_get_for_bus_sync(Gio.BusType.SESSION, None)
    conn = Gio.DBusConnection.new_for_address_sync(
        address, Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION,
        None, None)
    backend = Backend(conn, int(response), triggers)
    loop = GLib.MainLoop()
    owned = conn.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
                           GLib.Variant("(su)", (f"org.freedesktop.impl.portal.desktop.{name}", 4)), None,
                           Gio.DBusCallFlags.NONE, 5000, None)
    if owned.unpack()[0] != 1:
        say("name taken")
        return 1

    def line(channel, condition):
        text = sys.stdin.readline()
        if not text:
            loop.quit()
            return False
        words = text.split()
        if len(words) == 2 and words[0] == "press":
            backend.press(words[1])
        return True

    GLib.io_add_watch(GLib.IOChannel.unix_new(sys.stdin.fileno()), GLib.PRIORITY_DEFAULT,
                      GLib.IOCondition.IN | GLib.IOCondition.HUP, line)
    say("ready")
    loop.run()
    return 0


if __name__ == "__main__":
    sys.exit(main())
