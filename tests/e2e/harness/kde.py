"""A headless KWin (kwin_wayland --virtual, XWayland) on a private session
bus as a desktop. The hands are a libei sender (python's ctypes on libei1)
on KWin's EIS socket (connectToEIS): relative and absolute pointer, buttons
and keys, each followed by a ping that KWin answers once it has handled
them. The eyes: the pointer from a KWin script of the harness that reports
each position to the harness's own bus name; the windows and boxes by X
queries on XWayland, as on X11."""
import ctypes
import glob
import json
import os
import re
import select
import subprocess
import tempfile
import time

from gi.repository import Gio, GLib

from .desktop import Rect
from .procs import read_text
from .wait import wait_until
from .x11 import XWaylandDesktop

HERE = os.path.dirname(os.path.abspath(__file__))
PROBE_NAME = "io.github.quellin.Probe"
PROBE_PATH = "/io/github/quellin/Probe"
EDGES_PLUGIN, EDGES_INTERFACE = "quellin-edges", "io.github.quellin.KWin"  # the program's script, its reports
PROGRAM_SERVICE = "io.github.quellin.Quellin"
PROBE_XML = f"""<node><interface name="{PROBE_NAME}">
<method name="Pointer"><arg type="s" direction="in"/></method>
<method name="Shown"><arg type="s" direction="in"/></method>
<method name="Added"><arg type="s" direction="in"/></method>
<method name="Mark"><arg type="s" direction="in"/></method></interface></node>"""

# The edge script's and the program's timings, read where they are defined.
PLATFORM = os.path.join(HERE, "..", "..", "..", "platform", "kde")


def _constant(file, name):
    with open(os.path.join(PLATFORM, file)) as f:
        found = re.search(rf"\b{name}\b(?:\[\])?\s*=\s*(\d+)\s*;", f.read())
    assert found, f"no {name} in platform/kde/{file}"
    return int(found.group(1))


# While a report goes unanswered for this long, the script backs off.
SILENCE = _constant("quellin_edges.js", "SILENCE_MS") / 1000
# The oldest edge report the program acts on.
MAX_REPORT_AGE = _constant("kde_logic.h", "MAX_REPORT_AGE_MS") / 1000

# The evdev codes of the keys the tests press.
KEYCODES = {"ctrl": 29, "shift": 42, "alt": 56, "super": 125, "Num_Lock": 69, "Caps_Lock": 58,
            **{f"F{n}": 58 + n for n in range(1, 11)}}
BTN_LEFT = 0x110

CAP_POINTER, CAP_ABSOLUTE, CAP_KEYBOARD, CAP_SCROLL, CAP_BUTTON = 1, 2, 4, 16, 32
EV_DISCONNECT, EV_SEAT_ADDED, EV_DEVICE_ADDED, EV_DEVICE_REMOVED = 2, 3, 5, 6
EV_DEVICE_PAUSED, EV_DEVICE_RESUMED, EV_PONG = 7, 8, 90


def _libei():
    lib = ctypes.CDLL("libei.so.1")
    p, d, u32, b = ctypes.c_void_p, ctypes.c_double, ctypes.c_uint32, ctypes.c_bool
    for name, res, args in [
        ("ei_new_sender", p, [p]), ("ei_configure_name", None, [p, ctypes.c_char_p]),
        ("ei_setup_backend_fd", ctypes.c_int, [p, ctypes.c_int]), ("ei_get_fd", ctypes.c_int, [p]),
        ("ei_dispatch", None, [p]), ("ei_get_event", p, [p]), ("ei_event_get_type", ctypes.c_int, [p]),
        ("ei_event_get_seat", p, [p]), ("ei_event_get_device", p, [p]), ("ei_event_unref", p, [p]),
        ("ei_device_has_capability", b, [p, ctypes.c_int]), ("ei_device_ref", p, [p]),
        ("ei_device_start_emulating", None, [p, u32]), ("ei_device_pointer_motion", None, [p, d, d]),
        ("ei_device_pointer_motion_absolute", None, [p, d, d]), ("ei_device_button_button", None, [p, u32, b]),
        ("ei_device_keyboard_key", None, [p, u32, b]), ("ei_device_frame", None, [p, ctypes.c_uint64]),
        ("ei_now", ctypes.c_uint64, [p]), ("ei_new_ping", p, [p]), ("ei_ping", None, [p]),
        ("ei_ping_unref", p, [p]), ("ei_event_pong_get_ping", p, [p]), ("ei_unref", p, [p]),
    ]:
        f = getattr(lib, name)
        f.restype, f.argtypes = res, args
    return lib


class _Sender:
    def __init__(self, fd):
        self.lib = _libei()
        self.ei = self.lib.ei_new_sender(None)
        self.lib.ei_configure_name(self.ei, b"quellin-harness")
        if self.lib.ei_setup_backend_fd(self.ei, fd) != 0:
            raise RuntimeError("libei could not take KWin's EIS socket")
        self.fd = self.lib.ei_get_fd(self.ei)
        self.devices = {}  # capability -> device
        self.resumed = set()
        self.sequence = 0
        wait_until(lambda: self._pump(0.05) or self._ready(), 10, "KWin's EIS devices, resumed")

    def _ready(self):
        return all(c in self.devices and self.devices[c] in self.resumed
                   for c in (CAP_POINTER, CAP_ABSOLUTE, CAP_KEYBOARD))

    def _pump(self, timeout):
        """Reads what KWin sent; the pongs that came."""
        select.select([self.fd], [], [], timeout)
        lib = self.lib
        lib.ei_dispatch(self.ei)
        pongs = []
        while True:
            event = lib.ei_get_event(self.ei)
            if not event:
                break
            kind = lib.ei_event_get_type(event)
            if kind == EV_SEAT_ADDED:
                # Variadic, ended by a null.
                lib.ei_seat_bind_capabilities(ctypes.c_void_p(lib.ei_event_get_seat(event)), ctypes.c_int(CAP_POINTER),
                                              ctypes.c_int(CAP_ABSOLUTE), ctypes.c_int(CAP_KEYBOARD),
                                              ctypes.c_int(CAP_BUTTON), ctypes.c_int(CAP_SCROLL), ctypes.c_void_p(None))
            elif kind == EV_DEVICE_ADDED:
                # KWin adds its absolute device anew for every change of the
                # outputs (its regions), and removes the old one.
                device = lib.ei_event_get_device(event)
                for cap in (CAP_POINTER, CAP_ABSOLUTE, CAP_KEYBOARD):
                    if lib.ei_device_has_capability(device, cap):
                        self.devices[cap] = lib.ei_device_ref(device)
            elif kind == EV_DEVICE_REMOVED:
                device = lib.ei_event_get_device(event)
                self.devices = {cap: d for cap, d in self.devices.items() if d != device}
                self.resumed.discard(device)
            elif kind == EV_DEVICE_RESUMED:
                device = lib.ei_event_get_device(event)
                self.sequence += 1
                lib.ei_device_start_emulating(device, self.sequence)
                self.resumed.add(device)
            elif kind == EV_DEVICE_PAUSED:
                self.resumed.discard(lib.ei_event_get_device(event))
            elif kind == EV_PONG:
                pongs.append(lib.ei_event_pong_get_ping(event))
            elif kind == EV_DISCONNECT:
                raise RuntimeError("KWin closed the harness's EIS connection")
            lib.ei_event_unref(event)
        return pongs

    def _frame(self, device):
        self.lib.ei_device_frame(device, self.lib.ei_now(self.ei))

    def sync(self, program=None):
        """Returns once KWin has handled everything sent before."""
        ping = self.lib.ei_new_ping(self.ei)
        self.lib.ei_ping(ping)
        deadline = time.monotonic() + 10
        try:
            while time.monotonic() < deadline:
                if ping in self._pump(0.1):
                    return
            raise AssertionError("KWin did not answer the EIS ping in 10 s")
        finally:
            self.lib.ei_ping_unref(ping)

    def absolute(self, x, y):
        device = self.devices[CAP_ABSOLUTE]
        self.lib.ei_device_pointer_motion_absolute(device, float(x), float(y))
        self._frame(device)

    def relative(self, dx, dy):
        device = self.devices[CAP_POINTER]
        self.lib.ei_device_pointer_motion(device, float(dx), float(dy))
        self._frame(device)

    def button(self, press):
        device = self.devices[CAP_ABSOLUTE]
        self.lib.ei_device_button_button(device, BTN_LEFT, press)
        self._frame(device)

    def key(self, code, press):
        device = self.devices[CAP_KEYBOARD]
        self.lib.ei_device_keyboard_key(device, code, press)
        self._frame(device)

    def close(self):
        if self.ei:
            self.lib.ei_unref(self.ei)
            self.ei = None


class SessionBus:
    """A private dbus-daemon, owned by procs."""

    def __init__(self, procs):
        self.process = procs.start("dbus", ["dbus-daemon", "--session", "--nofork", "--print-address=1"])
        self.address = wait_until(lambda: self.process.stdout().strip(), 10, "the session bus's address",
                                  alive=(self.process,))


class BusMonitor:
    """A monitor of the bus (BecomeMonitor) that keeps, in the bus's order,
    the method calls its rules match: (member, sender, destination, body)."""

    def __init__(self, address, rules):
        self.calls = []
        self.conn = Gio.DBusConnection.new_for_address_sync(
            address, Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION,
            None, None)
        self.conn.add_filter(self._filter)
        self.conn.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus.Monitoring",
                            "BecomeMonitor", GLib.Variant("(asu)", (rules, 0)), None, Gio.DBusCallFlags.NONE, 5000,
                            None)

    def _filter(self, conn, message, incoming):
        # On GDBus's own thread. A monitor answers nothing: the calls it sees
        # go no further.
        if incoming and message.get_message_type() == Gio.DBusMessageType.METHOD_CALL:
            body = message.get_body()
            self.calls.append((message.get_member(), message.get_sender(), message.get_destination(),
                               body.unpack() if body else ()))
            return None
        return message

    def close(self):
        self.conn.close_sync(None)


class KWin:
    """kwin_wayland --virtual with XWayland on that bus; variant
    "1024x768", "1024x768x2" (two outputs side by side) or "1024x768@2"
    (scale 2)."""

    def __init__(self, procs, bus, variant="1024x768"):
        size, _, scale = variant.partition("@")
        parts = size.split("x")
        self.size = (int(parts[0]), int(parts[1]))
        self.outputs = int(parts[2]) if len(parts) > 2 else 1
        self.scale = float(scale) if scale else 1.0
        self.home = tempfile.mkdtemp(prefix="quellin-kde-home.")
        self.runtime_dir = tempfile.mkdtemp(prefix="quellin-kde-runtime.")
        os.chmod(self.runtime_dir, 0o700)
        self.socket = f"wayland-quellin-{os.getpid()}-{id(self)}"
        display_file = os.path.join(self.runtime_dir, "display")
        announce = os.path.join(self.runtime_dir, "announce.sh")
        with open(announce, "w") as f:
            f.write(f'#!/bin/sh\necho "$DISPLAY" > {display_file}.part && mv {display_file}.part {display_file}\n'
                    "exec sleep 1000000\n")
        os.chmod(announce, 0o755)
        # Never KDE_FULL_SESSION with KDE_SESSION_VERSION here: KWin 6.3
        # dies at start with both; only the program gets them.
        unset = ("DISPLAY", "WAYLAND_DISPLAY", "KDE_FULL_SESSION", "KDE_SESSION_VERSION", "XAUTHORITY")
        self.env = {k: v for k, v in os.environ.items() if k not in unset}
        self.env.update(HOME=self.home, XDG_CONFIG_HOME=os.path.join(self.home, ".config"),
                        XDG_RUNTIME_DIR=self.runtime_dir, DBUS_SESSION_BUS_ADDRESS=bus.address,
)
        args = ["kwin_wayland", "--virtual", "--xwayland", "--socket", self.socket, "--width", str(self.size[0]),
                "--height", str(self.size[1]), "--output-count", str(self.outputs)]
        if self.scale != 1.0:
            args += ["--scale", str(self.scale)]
        said = subprocess.run(["kwin_wayland", "--version"], env=self.env, capture_output=True, text=True,
                              timeout=30).stdout.split()
        self.version = tuple(int(n) for n in said[-1].split(".")[:2])  # "kwin 6.3.6"
        self.process = procs.start("kwin", args + [announce], env=self.env)
        self.display = wait_until(lambda: read_text(display_file).strip() or self._died(), 30, "KWin's X display")

    def _died(self):
        if not self.process.running():
            raise RuntimeError(f"kwin_wayland ended: {self.process.stderr()[-3000:]}")
        return None

    def alive(self):
        return self.process.running()


class KdeDesktop(XWaylandDesktop):
    """The Linux edition's world on KWin: its window on XWayland, the hands
    through EIS, the pointer from a script of the harness."""

    kind = "kde"
    unsupported = {
        "key repeat": "KWin repeats keys of its own for an EIS keyboard, not set from outside",
        "second copy": "a second copy in one Plasma session ends at start (the bus name is the first's)",
        "poll": "nothing polls under KWin, also while the pointer moves: the script reports edge pixels alone",
        "a smaller one below the middle": "KWin's virtual outputs are all of the size given at its start "
                                          "(800x600 here), and no scale makes that 400x400",
        # test_kde_session.py measures it with that allowance.
        "still pointer while on": "while a direction is on, the program asks KWin every 2 s whether its script "
                                  "is still loaded (KWin tells nobody when a script goes)",
    }

    def __init__(self, procs, build, variant="1024x768"):
        self.procs = procs
        self.build = build
        self.session_bus = SessionBus(procs)
        self.kwin = KWin(procs, self.session_bus, variant)
        self.runtime_dir = self.kwin.runtime_dir
        # Outputs of that logical size side by side; XWayland's clients
        # scale themselves (Plasma 6's default), so X pixels are the
        # outputs' own: logical times the scale.
        w, h = self.kwin.size
        self.x_scale = self.kwin.scale
        self.outputs = [Rect(i * w, 0, w, h) for i in range(self.kwin.outputs)]
        self.primary = self.outputs[0]
        self._atoms = {}
        self.wm = None
        self.monitors = []
        self.bus = Gio.DBusConnection.new_for_address_sync(
            self.session_bus.address,
            Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION, None, None)
        wait_until(lambda: self._has_name("org.kde.KWin") and self._has_name("org.kde.kglobalaccel"), 30,
                   "KWin on the session bus", alive=(self.kwin.process, self.session_bus.process))
        # The program's loads of its edge script and the script's reports of
        # the layout: a script is loaded at once and runs a little later.
        self.monitor = BusMonitor(self.session_bus.address, [
            "type='method_call',interface='org.kde.kwin.Scripting',member='loadScript'",
            f"type='method_call',interface='{EDGES_INTERFACE}',member='Outputs'",
            f"type='method_call',interface='{PROBE_NAME}',member='Mark'"])
        self._marks = 0
        self._pointer = None
        self._shown = set()  # the pids of the windows KWin has begun to show
        self._serve_probe()
        # The first X client starts XWayland.
        self.conn = self.open_xwayland(self.kwin)
        self.root = self.conn.screen().root
        self.eis = self._connect_eis()
        self.load_script(os.path.join(HERE, "kde_probe.js"), "quellin-harness-probe")
        wait_until(lambda: self.pointer() is not None, 10, "the probe script's first report")

    def _call(self, name, path, interface, method, args=None, reply=None, timeout=5000):
        return self.bus.call_sync(name, path, interface, method, args, reply, Gio.DBusCallFlags.NONE, timeout, None)

    def _has_name(self, name):
        return self._call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
                          GLib.Variant("(s)", (name,)))[0]

    def _serve_probe(self):
        info = Gio.DBusNodeInfo.new_for_xml(PROBE_XML).interfaces[0]

        def called(conn, sender, path, iface, method, params, invocation):
            text = params.unpack()[0]
            if method == "Mark":
                pass
            elif method in ("Shown", "Added"):
                # KWin 6.7 adds a window only once it shows it (kde_probe.js).
                if method == "Shown" or self.kwin.version >= (6, 7):
                    self._shown.add(int(text))
            else:
                x, y = text.split()
                self._pointer = (int(float(x)), int(float(y)))
            invocation.return_value(None)

        self.bus.register_object_with_closures2(PROBE_PATH, info, called, None, None) if hasattr(self.bus, "register_object_with_closures2") else self.bus.register_object(PROBE_PATH, info, called, None, None)
        self._call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
                   GLib.Variant("(su)", (PROBE_NAME, 4)))

    def _connect_eis(self):
        result, fds = self.bus.call_with_unix_fd_list_sync(
            "org.kde.KWin", "/org/kde/KWin/EIS/RemoteDesktop", "org.kde.KWin.EIS.RemoteDesktop", "connectToEIS",
            GLib.Variant("(i)", (3,)), GLib.VariantType("(hi)"), Gio.DBusCallFlags.NONE, 5000, None, None)
        handle, self.eis_cookie = result.unpack()
        return _Sender(fds.get(handle))

    def load_script(self, path, plugin):
        """Loads and starts a KWin script as any client may; returns what
        loadScript answers (its id, -1 when that name is loaded)."""
        answer = self._call("org.kde.KWin", "/Scripting", "org.kde.kwin.Scripting", "loadScript",
                            GLib.Variant("(ss)", (path, plugin)))[0]
        self._call("org.kde.KWin", "/Scripting", "org.kde.kwin.Scripting", "start")
        if plugin == "quellin-harness-probe":
            self.probe_id = answer
        return answer

    def unload_script(self, plugin):
        return self._call("org.kde.KWin", "/Scripting", "org.kde.kwin.Scripting", "unloadScript",
                          GLib.Variant("(s)", (plugin,)))[0]

    def stop_other_scripts(self):
        """Stops every script KWin shows on the bus (/Scripting/ScriptN) but
        the harness's probe, as any client may."""
        xml = self._call("org.kde.KWin", "/Scripting", "org.freedesktop.DBus.Introspectable", "Introspect")[0]
        node = Gio.DBusNodeInfo.new_for_xml(xml)
        stopped = []
        for child in node.nodes:
            if child.path.startswith("Script") and child.path != f"Script{self.probe_id}":
                self._call("org.kde.KWin", f"/Scripting/{child.path}", "org.kde.kwin.Script", "stop")
                stopped.append(child.path)
        return stopped

    def kwin_open_files(self):
        return len(os.listdir(f"/proc/{self.kwin.process.pid}/fd"))

    def cut_eis(self, cookies):
        """KWin's disconnect(cookie) for each, as any client may call it."""
        for cookie in cookies:
            self._call("org.kde.KWin", "/org/kde/KWin/EIS/RemoteDesktop", "org.kde.KWin.EIS.RemoteDesktop",
                       "disconnect", GLib.Variant("(i)", (cookie,)))

    def invoke_shortcut(self, action, times=1):
        """KDE's shortcut service presses the program's action, as any
        client may ask it to: times calls sent without waiting for their
        answers, as fast as they go, then one that is waited for (the
        service handles one connection's calls in order)."""
        path, iface = "/component/quellin", "org.kde.kglobalaccel.Component"
        for _ in range(times - 1):
            call = Gio.DBusMessage.new_method_call("org.kde.kglobalaccel", path, iface, "invokeShortcut")
            call.set_body(GLib.Variant("(s)", (action,)))
            call.set_flags(Gio.DBusMessageFlags.NO_REPLY_EXPECTED)
            self.bus.send_message(call, Gio.DBusSendMessageFlags.NONE)
        self._call("org.kde.kglobalaccel", path, iface, "invokeShortcut", GLib.Variant("(s)", (action,)),
                   timeout=60000)

    def call_program(self, method, args, times=1):
        """Calls the program's report method from the harness's own bus
        connection (a plain client, not KWin): times calls sent without
        waiting, then one waited for."""
        for _ in range(times - 1):
            call = Gio.DBusMessage.new_method_call(PROGRAM_SERVICE, "/io/github/quellin/KWin", EDGES_INTERFACE, method)
            call.set_body(args)
            call.set_flags(Gio.DBusMessageFlags.NO_REPLY_EXPECTED)
            self.bus.send_message(call, Gio.DBusSendMessageFlags.NONE)
        self._call(PROGRAM_SERVICE, "/io/github/quellin/KWin", EDGES_INTERFACE, method, args, timeout=60000)

    def marked(self, text):
        """Whether a Mark(text) went to the harness's probe (from a script)."""
        return ("Mark", (text,)) in [(c[0], c[3]) for c in list(self.monitor.calls)]

    def loads_by(self, plugin="quellin-edges"):
        """How many loadScript calls for that name the bus monitor saw."""
        return sum(1 for member, _, _, body in list(self.monitor.calls) if member == "loadScript" and body[1] == plugin)

    def script_loaded(self, plugin):
        return self._call("org.kde.KWin", "/Scripting", "org.kde.kwin.Scripting", "isScriptLoaded",
                          GLib.Variant("(s)", (plugin,)))[0]

    def told_layout(self):
        """The outputs as the edge script last told the copy that loaded it
        last: a list of Rects, the primary first; None before that script's
        first report (it has not run yet)."""
        loader, layout = None, None
        for member, sender, destination, body in list(self.monitor.calls):
            if member == "loadScript" and body[1] == EDGES_PLUGIN:
                loader, layout = sender, None
            elif member == "Outputs" and loader and destination == loader:
                # (secret, layout)
                layout = [Rect(*map(int, r.split())) for r in body[-1].split(",")]
        return layout

    def sync(self, program=None):
        """The program (any, given or not) has handled every call queued
        for it before (a report from the harness, which it handles in turn
        and ignores: the harness is not KWin), so it has sent what it would
        (the load of a script); the bus monitor has seen all of it (the
        harness's mark comes after all the bus routed before); KWin has
        handled the input before and its reports of the pointer have
        arrived."""
        if self._has_name(PROGRAM_SERVICE):
            self._call(PROGRAM_SERVICE, "/io/github/quellin/KWin", EDGES_INTERFACE, "Outputs",
                       GLib.Variant("(ss)", ("", "")))
        self._marks += 1
        mark = Gio.DBusMessage.new_method_call(PROBE_NAME, PROBE_PATH, PROBE_NAME, "Mark")
        mark.set_body(GLib.Variant("(s)", (str(self._marks),)))
        mark.set_flags(Gio.DBusMessageFlags.NO_REPLY_EXPECTED)
        self.bus.send_message(mark, Gio.DBusSendMessageFlags.NONE)
        wait_until(lambda: self.marked(str(self._marks)), 10, "the bus monitor's copy of the harness's mark")
        self.pointer()

    def switched(self, program, horizontal, vertical):
        """KWin runs the script that a switch turned on loaded: a push from
        then on is reported."""
        self.sync()
        if horizontal or vertical:
            wait_until(lambda: self.told_layout() is not None, 10, "KWin running the edge script just loaded")

    def _kscreen_env(self):
        return {**os.environ, **self.env(), "QT_QPA_PLATFORM": "wayland"}

    def kscreen(self, procs, *settings):
        """Sets KWin's outputs as System Settings' Display page does
        (kscreen-doctor settings: "output.Virtual-1.priority.{first}", {first}
        the primary's priority,
        "output.Virtual-0.position.1024,0"); returns once KWin has them, the
        outputs and the primary read back. KScreen's backend runs in a
        launcher of its own on this bus, started here once (kscreen-doctor's
        own, in process, applies nothing)."""
        if not self._has_name("org.kde.KScreen"):
            launcher = glob.glob("/usr/lib/*/libexec/kf6/kscreen_backend_launcher")
            assert launcher, "no kscreen_backend_launcher (libkscreen-bin)"
            procs.start("kscreen", launcher[:1], env=self._kscreen_env())
            wait_until(lambda: self._has_name("org.kde.KScreen"), 10, "KScreen's backend on the bus")
        if settings:
            # The primary's priority: 1 on KWin 6.3, 0 on 6.7.
            first = min(o["priority"] for o in json.loads(self._kscreen("-j"))["outputs"] if o["enabled"])
            self._kscreen(*(setting.replace("{first}", str(first)) for setting in settings))
            # The devices KWin changed with the outputs came before the answer.
            self.eis.sync()
            wait_until(lambda: self.eis._pump(0.05) or self.eis._ready(), 10, "KWin's EIS devices, resumed")
        outputs = [o for o in json.loads(self._kscreen("-j"))["outputs"] if o["enabled"]]
        rects = {o["name"]: Rect(o["pos"]["x"], o["pos"]["y"], o["size"]["width"], o["size"]["height"])
                 for o in outputs}
        self.outputs = [rects[name] for name in sorted(rects)]
        # The primary is the output of the first priority (1 on KWin 6.3).
        self.primary = rects[min(outputs, key=lambda o: o["priority"])["name"]]
        return rects

    def lay_out(self, rects):
        """KWin's virtual outputs are of one size, their number set at its
        start: the rects' outputs are the first ones, each at the scale
        that makes it that logical size, placed (the frame moved to the
        layout's top-left) and the primary given the first priority; the
        rest disabled. Through kscreen-doctor, as System Settings does."""
        w, h = self.kwin.size
        names = [f"Virtual-{i}" for i in range(self.kwin.outputs)]
        assert len(rects) <= len(names), f"{len(rects)} monitors, KWin has {len(names)} outputs"
        dx, dy = -min(r[0] for r in rects), -min(r[1] for r in rects)
        settings = []
        for i, (name, (x, y, rw, rh)) in enumerate(zip(names, rects)):
            scale = w / rw
            assert h / rh == scale, f"{rw}x{rh} is no {w}x{h} output at any scale"
            settings += [f"output.{name}.enable", f"output.{name}.scale.{scale:g}",
                         f"output.{name}.position.{x + dx},{y + dy}"]
        settings.append(f"output.{names[0]}.priority.{{first}}")
        settings += [f"output.{name}.disable" for name in names[len(rects):]]
        self.kscreen(self.procs, *settings)
        # XWayland's clients scale themselves by the largest scale: X
        # pixels are logical ones times that (seen: a 800x600 output at
        # scale 1 beside one at 2 is 1600x1200 in xrandr).
        self.x_scale = max(w / r[2] for r in rects)

    def monitors_listed(self):
        # KWin's own list, as kscreen-doctor reads it: the modes' sizes,
        # logical at the output's scale.
        outputs = [o for o in json.loads(self._kscreen("-j"))["outputs"] if o["enabled"]]
        first = min(o["priority"] for o in outputs)
        out = []
        for o in outputs:
            x, y = o["pos"]["x"] - self.primary.x, o["pos"]["y"] - self.primary.y
            w, h = (round(o["size"][k] / o["scale"]) for k in ("width", "height"))
            out.append((x, y, x + w, y + h, int(o["priority"] == first)))
        return sorted(out)

    def _kscreen(self, *args):
        result = subprocess.run(["kscreen-doctor", *args], env=self._kscreen_env(), capture_output=True, text=True,
                                timeout=30)
        if result.returncode != 0:
            raise RuntimeError(f"kscreen-doctor {' '.join(args)}: exit {result.returncode}: {result.stderr[-2000:]}")
        return result.stdout

    def kglobalaccel(self, method, args=None):
        return self._call("org.kde.kglobalaccel", "/kglobalaccel", "org.kde.KGlobalAccel", method, args)

    def components(self):
        return self.kglobalaccel("allComponents")[0]

    def env(self):
        return {"DISPLAY": self.kwin.display, "WAYLAND_DISPLAY": self.kwin.socket,
                "DBUS_SESSION_BUS_ADDRESS": self.session_bus.address, "XDG_RUNTIME_DIR": self.runtime_dir,
                "XDG_SESSION_TYPE": "wayland", "XDG_CURRENT_DESKTOP": "KDE", "KDE_FULL_SESSION": "true",
                "KDE_SESSION_VERSION": "6", "HOME": self.kwin.home}

    def close(self):
        self.eis.close()
        self.monitor.close()
        super().close()

    # The hands.
    def move(self, x, y):
        self.eis.absolute(x, y)
        self.eis.sync()
        # KWin's edge barrier between outputs holds back a motion across a
        # border by up to 100 pixels; the same motion again gets there.
        if len(self.outputs) > 1 and self.pointer() != (round(x), round(y)):
            self.eis.absolute(x, y)
            self.eis.sync()

    def nudge(self, dx, dy):
        self.eis.relative(dx, dy)
        self.eis.sync()

    def _codes(self, combo):
        return [KEYCODES[part.lower()] if part.lower() in KEYCODES else KEYCODES[part] for part in combo.split("+")]

    def key_down(self, combo):
        for code in self._codes(combo):
            self.eis.key(code, True)
        self.eis.sync()

    def key_up(self, combo):
        for code in reversed(self._codes(combo)):
            self.eis.key(code, False)
        self.eis.sync()

    def click(self, x, y):
        """A left click at that point of X's pixels."""
        self.move(x / self.x_scale, y / self.x_scale)
        self.button(True)
        self.button(False)

    def button(self, press, number=1):
        self.eis.button(press)
        self.eis.sync()

    # The eyes.
    def pointer(self):
        """The pointer as KWin's last report says, after a round trip to KWin
        that every report sent before it precedes."""
        self._call("org.kde.KWin", "/KWin", "org.freedesktop.DBus.Peer", "Ping")
        context = GLib.MainContext.default()
        while context.pending():
            context.iteration(False)
        return self._pointer

    def ready(self, info):
        """Drawn, and shown by KWin: until KWin shows a window it gives it no
        input (a click there reaches nothing), though XWayland already has
        its pixels."""
        self.pointer()  # the reports sent so far
        return self.pid_of(info.id) in self._shown and super().ready(info)

    def logs(self):
        return [p.stderr_path for p in (self.kwin.process, self.session_bus.process) if p.stderr_path]
