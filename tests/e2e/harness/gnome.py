"""A headless GNOME Shell (43, or 45 and later) as a desktop: the shell (Wayland, XWayland)
with a private home, session bus and system bus; the hands are a
RemoteDesktop session of mutter (unaccelerated relative motion, evdev key
codes, buttons) held on a bus connection of the harness's own; the eyes are
the probe extension inside the shell (tests/e2e/gnome/probe, joined for
this shell's version by tests/e2e/gnome/probe.py: the pointer, the windows,
whether a key combination is free) and, for the boxes as drawn, XWayland's
copy of the program's window."""
import functools
import glob
import importlib.util
import json
import os
import re
import shutil
import subprocess
import tempfile
import time

from gi.repository import Gio, GLib
from Xlib import X, error as xerror
from Xlib.ext import xinput

from .cost import usage
from .desktop import HORIZONTAL, TITLE, VERTICAL, Desktop, Rect, WindowInfo
from .program import Program
from .procs import group_alive, read_text
from .wait import Timeout, wait_for_value, wait_until, within
from .x11 import open_display

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", "..", ".."))

_spec = importlib.util.spec_from_file_location("probe", os.path.join(ROOT, "tests", "e2e", "gnome", "probe.py"))
probe_maker = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(probe_maker)


@functools.lru_cache(maxsize=None)
def shell_version():
    """The major version of this machine's GNOME Shell (`gnome-shell --version`)."""
    return probe_maker.shell_version()


def shell_variant(version=None):
    """The kind of extension that shell loads: "legacy" (43) or "module" (45 and later)."""
    return probe_maker.variant(shell_version() if version is None else version)


def other_variant():
    return "module" if shell_variant() == "legacy" else "legacy"


def extension_dir(build, variant=None):
    """The extension as the build made it: gnome/legacy for 43, gnome/module
    for 45 and later; by default the one for this machine's GNOME Shell."""
    return os.path.join(build, "gnome", variant or shell_variant())


# How the shell logs an exception, with its stack on the lines after it:
# GNOME Shell 43 "JS ERROR: Quellin extension: Error: ...", 48 and later
# "GNOME Shell-CRITICAL **: 16:11:42.082: Quellin extension: Error: ..." for
# one that the extension's guard logged (logError), "JS ERROR: ..." for one
# that reached the shell.
ERROR_LINE = re.compile(r"JS ERROR|-CRITICAL \*\*")
GUARD_LINE = re.compile(r"(JS ERROR: |-CRITICAL \*\*: [\d:.]+: )Quellin extension:")
# The shell's log line that names XWayland's display once it is up: mutter
# 43 and 48 write "Using public X11 display :1, (using :2 for managed
# services)"; a form without the managed one is taken too.
XWAYLAND_LINE = re.compile(r"Using public X11 display (:\d+)")
UUID = "quellin@quellin.github.io"
PROBE_UUID = "quellin-probe@tests.quellin.github.io"

SHELL_NAME, SHELL_PATH = "io.github.quellin.Shell", "/io/github/quellin/Shell"
PROGRAM_NAME = "io.github.quellin.Quellin"
PROBE, PROBE_PATH = "io.github.quellin.Probe", "/io/github/quellin/Probe"
RD = "org.gnome.Mutter.RemoteDesktop"

# Linux input event codes (linux/input-event-codes.h) of the keys the tests press.
KEYCODES = {"esc": 1, "tab": 15, "ctrl": 29, "shift": 42, "alt": 56, "space": 57, "caps_lock": 58,
            "num_lock": 69, "super": 125, "a": 30, "q": 16,
            **{f"f{n}": 58 + n for n in range(1, 11)}, "f11": 87, "f12": 88}
BTN_LEFT = 272

SYSTEM_BUS_CONF = """<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-BUS Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <listen>unix:path={path}</listen>
  <auth>EXTERNAL</auth>
  <policy context="default"><allow send_destination="*"/><allow receive_sender="*"/><allow own="*"/></policy>
</busconfig>
"""

# Inside the shell's own session bus: the settings (dconf needs the bus),
# then the shell in this process, so that its pid is known. The user of
# this home has turned off the hot corner (a push into the top-left corner
# opens the overview, which takes the next click) and the notifications'
# banners (the shell's own at its start, a session as root, no screen
# lock, would lie over the top row for seconds); notifications still
# arrive, in the message list. Nor does its keyboard repeat keys: a key
# tap of the RemoteDesktop keyboard is a press and a release that the shell
# takes in one by one, and on a loaded machine the release has been taken
# over half a second after the press, past the repeat delay, so that one
# tap of Ctrl+F1 switched twice.
SESSION_SCRIPT = """
echo "$DBUS_SESSION_BUS_ADDRESS" >"$1/session.address"
gsettings set org.gnome.shell enabled-extensions "[$2]"
gsettings set org.gnome.desktop.interface enable-hot-corners false
gsettings set org.gnome.desktop.notifications show-banners false
gsettings set org.gnome.desktop.peripherals.keyboard repeat false
[ -n "$3" ] && gsettings set org.gnome.mutter experimental-features "['scale-monitor-framebuffer']"
echo $$ >"$1/shell.pid"
shift 3
exec gnome-shell --headless --wayland --wayland-display=wayland-quellin "$@"
"""


# Another program on the session bus: its unique name, then it waits to be ended.
HOLDER = """
from gi.repository import Gio, GLib
bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
print(bus.get_unique_name(), flush=True)
GLib.MainLoop().run()
"""


# Another program that queues for a bus name (argv[1]) on the session bus,
# as any client may: prints RequestName's answer (1 the owner, 2 in the
# queue), then "acquired" once the name is its own.
QUEUER = """
import sys
from gi.repository import Gio, GLib
bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
name = sys.argv[1]
bus.signal_subscribe("org.freedesktop.DBus", "org.freedesktop.DBus", "NameAcquired", "/org/freedesktop/DBus",
                     name, Gio.DBusSignalFlags.NONE, lambda *a: print("acquired", flush=True))
answer = bus.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
                       GLib.Variant("(su)", (name, 0)), None, Gio.DBusCallFlags.NONE, -1, None)
print(answer.unpack()[0], flush=True)
GLib.MainLoop().run()
"""

# Another program's window on XWayland that the keyboard's keys go to once
# it has the focus: prints "mapped", then "key N" (an X key code) for each
# key press it is sent.
KEY_WINDOW = """
import os
from Xlib import X, Xatom, display
d = display.Display()
s = d.screen()
w = s.root.create_window(20, 60, 300, 100, 0, s.root_depth, X.InputOutput, X.CopyFromParent,
                         background_pixel=s.white_pixel, event_mask=X.KeyPressMask | X.StructureNotifyMask)
w.set_wm_name("keys")
w.set_wm_hints(flags=1, input=1)
w.change_property(d.intern_atom("_NET_WM_PID"), Xatom.CARDINAL, 32, [os.getpid()])
w.map()
d.flush()
print("mapped", flush=True)
while True:
    e = d.next_event()
    if e.type == X.KeyPress:
        print("key", e.detail, flush=True)
"""


def key_codes(combo):
    try:
        return [KEYCODES[part.lower()] for part in combo.split("+")]
    except KeyError as e:
        raise ValueError(f"no key code for {e.args[0]!r} in {combo!r}") from None


def variant(text):
    return GLib.Variant.parse(None, text, None, None)


class Bus:
    """A connection of the harness's own to the shell's session bus."""

    def __init__(self, address):
        self.conn = Gio.DBusConnection.new_for_address_sync(
            address, Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION,
            None, None)

    def call(self, dest, path, iface, method, args=None, timeout_ms=10000):
        if isinstance(args, str):
            args = variant(args)
        return self.conn.call_sync(dest, path, iface, method, args, None, Gio.DBusCallFlags.NONE, timeout_ms, None)

    def has_owner(self, name):
        return self.call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
                         GLib.Variant("(s)", (name,))).unpack()[0]

    def pump(self):
        """Runs what has arrived (signals, name changes)."""
        ctx = GLib.MainContext.default()
        while ctx.iteration(False):
            pass

    def close(self):
        try:
            self.conn.close_sync(None)
        except GLib.Error:
            pass


class GnomeShell:
    """A private headless GNOME Shell: its home (with the extensions
    installed in it), its system bus, its session bus and the shell with
    XWayland, all started through procs."""

    def __init__(self, procs, sizes=("1024x768",), enabled=(UUID,), installed=(), logical=False):
        self.procs = procs
        self.base = tempfile.mkdtemp(prefix="quellin-gnome.")
        self.home = os.path.join(self.base, "home")
        self.runtime = os.path.join(self.base, "runtime")
        self.env_vars = {"HOME": self.home, "XDG_RUNTIME_DIR": self.runtime,
                         "XDG_CONFIG_HOME": os.path.join(self.home, ".config"),
                         "XDG_DATA_HOME": os.path.join(self.home, ".local", "share"),
                         "XDG_CACHE_HOME": os.path.join(self.home, ".cache"),
                         "NO_AT_BRIDGE": "1", "XDG_SESSION_TYPE": "wayland"}
        for key in ("XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"):
            os.makedirs(self.env_vars[key], exist_ok=True)
        os.makedirs(self.extensions_dir, exist_ok=True)
        os.mkdir(self.runtime, 0o700)
        self.install(probe_maker.write(os.path.join(self.base, "probe"), shell_version()))
        for folder in installed:
            self.install(folder)
        self.sizes, self.enabled, self.logical = list(sizes), [PROBE_UUID, *enabled], logical
        self.shell = self.system_bus = None
        self.start()

    @property
    def extensions_dir(self):
        return os.path.join(self.env_vars["XDG_DATA_HOME"], "gnome-shell", "extensions")

    def install(self, folder):
        """Installs the extension in that folder, or in that zip as a user
        does: with gnome-extensions install."""
        if folder.endswith(".zip"):
            done = subprocess.run(["gnome-extensions", "install", "--force", folder], env=self._env(),
                                  capture_output=True, text=True, timeout=30)
            assert done.returncode == 0, f"gnome-extensions install {folder}: {done.stdout}{done.stderr}"
            return
        with open(os.path.join(folder, "metadata.json")) as f:
            uuid = json.load(f)["uuid"]
        target = os.path.join(self.extensions_dir, uuid)
        shutil.rmtree(target, ignore_errors=True)
        shutil.copytree(folder, target)

    def uninstall(self, uuid):
        shutil.rmtree(os.path.join(self.extensions_dir, uuid), ignore_errors=True)

    def _env(self):
        env = {k: v for k, v in os.environ.items()
               if k not in ("DISPLAY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "XAUTHORITY")}
        env.update(self.env_vars)
        return env

    def start(self):
        """Starts the buses and the shell; returns once the probe is on the bus."""
        g = self.base
        for name in ("system_bus", "shell.pid", "session.address"):
            if os.path.exists(os.path.join(g, name)):
                os.remove(os.path.join(g, name))
        conf = os.path.join(g, "system.conf")
        with open(conf, "w") as f:
            f.write(SYSTEM_BUS_CONF.format(path=os.path.join(g, "system_bus")))
        self.system_bus = self.procs.start("system-bus", ["dbus-daemon", f"--config-file={conf}", "--nofork",
                                                          "--nopidfile"], env=self._env())
        wait_until(lambda: os.path.exists(os.path.join(g, "system_bus")), 10, "the system bus",
                   alive=(self.system_bus,))
        env = self._env()
        env["DBUS_SYSTEM_BUS_ADDRESS"] = f"unix:path={g}/system_bus"
        self.env_vars["DBUS_SYSTEM_BUS_ADDRESS"] = env["DBUS_SYSTEM_BUS_ADDRESS"]
        sizes = [a for s in self.sizes for a in ("--virtual-monitor", s)]
        listed = ", ".join(f"'{u}'" for u in self.enabled)
        self.shell = self.procs.start("gnome-shell", ["dbus-run-session", "--", "bash", "-c", SESSION_SCRIPT, "_", g,
                                                      listed, "1" if self.logical else "", *sizes],
                                      env=env, stderr=subprocess.STDOUT)
        self.log = self.shell.stdout_path

        def started():
            if not self.shell.running():
                raise AssertionError(f"GNOME Shell ended at its start: {self.log_text()[-3000:]}")
            address = read_text(os.path.join(g, "session.address")).strip()
            found = XWAYLAND_LINE.search(self.log_text())
            return address and found and (address, found.group(1))

        try:
            address, display = wait_until(started, 60, "GNOME Shell and its XWayland", alive=(self.system_bus,))
        except Timeout as e:
            # What the shell and its session bus got to, in the failure itself.
            raise Timeout(f"{e}; the session's log ends: {self.log_text()[-3000:]}") from None
        self.shell_pid = int(wait_until(lambda: read_text(os.path.join(g, "shell.pid")).strip(), 10, "the shell's pid",
                                        alive=(self.shell,)))
        self.env_vars.update({"DBUS_SESSION_BUS_ADDRESS": address, "DISPLAY": display,
                              "WAYLAND_DISPLAY": "wayland-quellin"})
        self.bus = Bus(address)
        wait_until(lambda: self.shell.running() and self.bus.has_owner(PROBE) or _ended(self), 60,
                   "the probe extension on the bus (the shell ready)", alive=(self.system_bus,))
        # XWayland lets in the clients that present mutter's cookie.
        cookies = sorted(glob.glob(os.path.join(self.runtime, ".mutter-Xwaylandauth.*")), key=os.path.getmtime)
        self.env_vars["XAUTHORITY"] = cookies[-1] if cookies else ""
        # The shell manages XWayland's windows once it is XWayland's window
        # manager (_NET_SUPPORTING_WM_CHECK on its root): GNOME Shell 50,
        # on a loaded machine, has become that half a minute after the
        # probe was ready, and a window mapped before is not yet the shell's.
        conn = self.open_x()
        try:
            check = conn.intern_atom("_NET_SUPPORTING_WM_CHECK")
            wait_until(lambda: conn.screen().root.get_full_property(check, X.AnyPropertyType) is not None, 60,
                       "the shell managing XWayland's windows")
        finally:
            conn.close()

    def open_x(self):
        """A connection to XWayland, with mutter's cookie."""
        saved = os.environ.get("XAUTHORITY")
        os.environ["XAUTHORITY"] = self.env_vars["XAUTHORITY"]
        try:
            return open_display(self.env_vars["DISPLAY"])
        finally:
            if saved is None:
                os.environ.pop("XAUTHORITY", None)
            else:
                os.environ["XAUTHORITY"] = saved

    def log_text(self):
        return read_text(self.log)

    def stop(self):
        """Ends the shell (and its XWayland) and both buses; the home stays."""
        if getattr(self, "bus", None):
            self.bus.close()
            self.bus = None
        # The shell's own pid only while its session runs: once that has
        # ended, the number may be another process's.
        if self.shell and self.shell.running():
            try:
                os.kill(self.shell_pid, 15)
            except (ProcessLookupError, AttributeError):
                pass
            self.shell.wait(10)
            self.shell.stop()
        if self.system_bus:
            self.system_bus.stop()
        # The bus's daemon and the services it started outlive their parent
        # for a moment; ended, they are gone once the system has reaped them.
        for process in (self.shell, self.system_bus):
            if process is not None:
                wait_until(lambda: process.gone or not group_alive(process.pid), 10,
                           f"{process.name}'s processes gone")
        self.shell = self.system_bus = None

    def restart(self, enabled=None):
        self.stop()
        if enabled is not None:
            self.enabled = [PROBE_UUID, *enabled]
        self.start()

    def remove(self):
        shutil.rmtree(self.base, ignore_errors=True)


def _ended(shell):
    if not shell.shell.running():
        raise AssertionError(f"GNOME Shell ended: {shell.log_text()[-3000:]}")
    return False


def quiet(pids, still=0.03, timeout=5.0):
    """Returns once those processes have not woken for still seconds."""
    last, since = usage(pids)[1], time.monotonic()
    deadline = since + timeout
    while time.monotonic() - since < still:
        assert time.monotonic() < deadline, f"{pids} never went quiet for {still} s in {timeout} s"
        time.sleep(0.002)
        now = usage(pids)[1]
        if now != last:
            last, since = now, time.monotonic()


def round_trip(bus):
    """A call into the shell on that connection: the shell has handled the
    input and calls before it, and the signals it sent before have arrived
    (they come before the answer)."""
    bus.call(PROBE, PROBE_PATH, PROBE, "Motions")
    bus.pump()


class RemoteDesktop:
    """The hands: one RemoteDesktop session of mutter, which lives as long
    as its bus connection."""

    def __init__(self, address, probe):
        self.bus = Bus(address)
        self.probe = probe
        self.path = self.bus.call(RD, "/org/gnome/Mutter/RemoteDesktop", RD, "CreateSession").unpack()[0]
        self._session("Start")
        # Stage pixels the shell moves the pointer for one unit of relative
        # motion: on a monitor at scale F laid out in its own pixels, F.
        self.unit = 1.0

    def _session(self, method, args=None):
        self.bus.call(RD, self.path, RD + ".Session", method, args)

    def motion(self, dx, dy):
        """Relative motion, unaccelerated; returns once the shell has taken
        it in (its cursor tracker has seen it, a push that the screen's edge
        stops included)."""
        before = self.probe.motions()
        self._session("NotifyPointerMotionRelative", GLib.Variant("(dd)", (dx / self.unit, dy / self.unit)))
        wait_until(lambda: self.probe.motions() > before, 10, f"the shell taking in a motion by ({dx}, {dy})")

    def button(self, pressed, code=BTN_LEFT):
        self._session("NotifyPointerButton", GLib.Variant("(ib)", (code, pressed)))

    def key(self, code, pressed):
        self._session("NotifyKeyboardKeycode", GLib.Variant("(ub)", (code, pressed)))

    def close(self):
        try:
            self._session("Stop")
        except GLib.Error:
            pass
        self.bus.close()


class Probe:
    """The eyes inside the shell."""

    def __init__(self, bus):
        self.bus = bus

    def call(self, method, args=None):
        return self.bus.call(PROBE, PROBE_PATH, PROBE, method, args).unpack()

    def pointer(self):
        return tuple(self.call("Pointer"))

    def motions(self):
        return self.call("Motions")[0]

    def free(self, accelerator):
        return self.call("AcceleratorFree", GLib.Variant("(s)", (accelerator,)))[0]

    def hold(self, accelerator, on):
        return self.call("Hold", GLib.Variant("(sb)", (accelerator, on)))[0]

    def break_(self, what, broken):
        self.call("Break", GLib.Variant("(sb)", (what, broken)))

    def lock(self, on):
        self.call("Lock", GLib.Variant("(b)", (on,)))

    def windows(self):
        return self.call("Windows")[0]

    def covered(self):
        """What of the shell's own shows over the windows: "overview",
        "menu", "banner ...", "modal N"; empty when nothing."""
        return self.call("Covered")[0]

    def under(self):
        """The process whose window the stage has under the pointer: 0 for
        a window of no known process, -1 for the shell's own actors."""
        return self.call("Under")[0]


class GnomeDesktop(Desktop):
    """Quellin's GNOME edition's world: a GNOME Shell session, the program's
    window on its XWayland."""

    kind = "gnome"
    unsupported = {
        "key repeat": "the shell's auto-repeat is off in this desktop's home: a tap's release taken late "
                      "under load would repeat the key",
        "second copy": "on GNOME a second copy does not start (one copy per session, by its bus name): "
                       "test_gnome_program's test_second_copy",
        "alt+F2": "Alt+F2 is GNOME Shell's own: it opens the shell's run dialog, which then has the keyboard",
        "poll": "the GNOME edition never polls (the extension tells it of edge pushes); "
                "test_gnome_program's control measures a 10 ms poll the same way",
        "a gap is no monitor": "mutter lays out only monitors that touch: ApplyMonitorsConfig answers "
                               "\"Logical monitors not adjacent\"",
    }

    def take_hotkey(self, procs, n):
        """Another program holds Ctrl+Fn in the shell, as one that binds the
        key does, until it ends; returns that program once the key is held."""
        holder = procs.start("holder", ["/usr/bin/python3", "-c", HOLDER], env={**os.environ, **self.env()})
        name = wait_until(lambda: holder.stdout().strip() or (not holder.running() and holder.stderr() + " ended"),
                          10, "the other program on the bus")
        assert name.startswith(":"), name
        assert self.probe.call("HoldWhile", GLib.Variant("(ss)", (f"<Control>F{n}", name)))[0], "Ctrl+F{n} held"
        return holder

    def open_key_window(self, procs):
        """Another program's window, focused: returns that program, whose
        stdout has a line "key N" for each key press its window got."""
        other = procs.start("keys", ["/usr/bin/python3", "-c", KEY_WINDOW],
                            env={**{k: v for k, v in os.environ.items() if k != "WAYLAND_DISPLAY"}, **self.env()})
        wait_until(lambda: any(w["pid"] == other.pid for w in self.shell_windows()) or
                   (not other.running() and other.stderr() + " ended"), 10, "the key window")
        assert other.running(), other.stderr()
        assert self.probe.call("Focus", GLib.Variant("(i)", (other.pid,)))[0]
        wait_until(lambda: any(w["pid"] == other.pid and w["focused"] for w in self.shell_windows()), 5,
                   "the key window focused")
        return other

    def queue_for(self, procs, name):
        """Another program, queued for that bus name behind its owner:
        returns it once it is in the queue."""
        other = procs.start("queued", ["/usr/bin/python3", "-c", QUEUER, name], env={**os.environ, **self.env()})
        wait_until(lambda: other.stdout().strip() or (not other.running() and other.stderr() + " ended"), 10,
                   f"another program queued for {name}")
        assert other.stdout().split()[0] == "2", f"not queued behind an owner: {other.stdout()}"
        return other

    def tooltips(self):
        """The tooltip windows that XWayland shows now."""
        conn = self.x()
        kind_atom, tooltip = conn.intern_atom("_NET_WM_WINDOW_TYPE"), conn.intern_atom("_NET_WM_WINDOW_TYPE_TOOLTIP")
        found = []
        todo = list(conn.screen().root.query_tree().children)
        while todo:
            w = todo.pop()
            try:
                kind = w.get_full_property(kind_atom, X.AnyPropertyType)
                if kind is not None and tooltip in list(kind.value) and \
                        w.get_attributes().map_state == X.IsViewable:
                    found.append(w)
                todo.extend(w.query_tree().children)
            except xerror.XError:
                continue
        return found

    def close_window(self, program):
        assert self.probe.call("Close", GLib.Variant("(i)", (program.pid,)))[0], f"no window of pid {program.pid}"

    def open_other_window(self, procs):
        other = procs.start("xmessage", ["xmessage", "-geometry", "300x100+20+60", "another program"],
                            env={**{k: v for k, v in os.environ.items() if k != "WAYLAND_DISPLAY"}, **self.env()})
        wait_until(lambda: any(w["pid"] == other.pid for w in self.shell_windows()) or
                   (not other.running() and other.stderr() + " ended"), 10, "the other program's window")
        assert other.running(), other.stderr()
        assert self.probe.call("Focus", GLib.Variant("(i)", (other.pid,)))[0]
        wait_until(lambda: any(w["pid"] == other.pid and w["focused"] for w in self.shell_windows()), 5,
                   "the other program's window focused")
        return other

    def __init__(self, procs, build, sizes=("1024x768",), enabled=(UUID,), installed=None,
                 logical=False):
        self.procs = procs
        self.build = build
        if installed is None:
            installed = (extension_dir(build),)
        self.shell = GnomeShell(procs, sizes, enabled, installed, logical)
        self._connect()

    def _connect(self):
        self.probe = Probe(self.shell.bus)
        self.hands = RemoteDesktop(self.shell.env_vars["DBUS_SESSION_BUS_ADDRESS"], self.probe)
        self._x = self._raw = None
        self.primary = self.monitors()[0]
        self._first_input()

    def _first_input(self):
        """Uses the hands once, as a user has used mouse and keyboard before
        any click that counts: a fresh session's first button press or key
        press from the RemoteDesktop devices is now and then lost (mutter;
        seen under load, with two or large monitors), the next ones not.
        A press on the bare desktop and a Shift, each again until the shell
        has it; then the pointer shows."""
        x, y = self.primary.centre()
        self.move(x, y)
        wait_until(lambda: not self.probe.covered(), 5, "the pointer shown after a first motion")
        self.probe.call("Presses")
        tries = {"presses": 0, "keys": 0}

        def pressed():
            tries["presses"] += 1
            self.hands.button(True)
            self.hands.button(False)
            return within(lambda: self.probe.call("Presses")[0], 0.5)

        wait_until(pressed, 10, "a first press on the desktop reaching the shell")
        before = self.probe.call("Keys")[0]

        def keyed():
            tries["keys"] += 1
            self.key("shift")
            return within(lambda: self.probe.call("Keys")[0] > before, 0.5)

        wait_until(keyed, 10, "a first key reaching the shell")
        with open(os.path.join(os.path.dirname(self.shell.log), "clicks.log"), "a") as f:
            f.write(f"first input: {tries['presses']} presses and {tries['keys']} keys until the shell had one\n")

    def restart(self, enabled=None):
        """A new shell in the same home (extensions installed or removed meanwhile)."""
        self._let_go()
        self.shell.restart(enabled)
        self._connect()

    @property
    def bus(self):
        return self.shell.bus

    def env(self):
        return dict(self.shell.env_vars)

    def monitors(self):
        """The stage's monitors as mutter has them, the primary first."""
        return [r for primary, r in sorted(self._logical_monitors(), key=lambda t: not t[0])]

    def _logical_monitors(self):
        """mutter's logical monitors, as (primary, Rect) in its order."""
        _serial, monitors, logical, properties = self._display_state()
        sizes = {}
        for (connector, *_), modes, _props in monitors:
            for _id, w, h, *_rest, mode_props in modes:
                if mode_props.get("is-current"):
                    sizes[connector] = (w, h)
        own_pixels = properties.get("layout-mode", 2) != 1
        rects = []
        for x, y, scale, _transform, primary, connectors, _ in logical:
            w, h = sizes[connectors[0][0]]
            if not own_pixels:
                w, h = round(w / scale), round(h / scale)
            rects.append((bool(primary), Rect(x, y, w, h)))
        return rects

    def _display_state(self):
        return self.bus.call("org.gnome.Mutter.DisplayConfig", "/org/gnome/Mutter/DisplayConfig",
                             "org.gnome.Mutter.DisplayConfig", "GetCurrentState").unpack()

    def lay_out(self, rects):
        """The shell's virtual monitors are its own from its start (sizes):
        one of each rect's size is put there, the rest left out of the
        configuration (which disables them); the frame moved to the
        layout's top-left, where mutter wants it."""
        serial, monitors, _logical, _properties = self._display_state()
        free = {}
        for (connector, *_), modes, _props in monitors:
            mode_id, w, h = next((m[0], m[1], m[2]) for m in modes if m[-1].get("is-preferred"))
            free.setdefault((w, h), []).append((connector, mode_id))
        dx, dy = -min(r[0] for r in rects), -min(r[1] for r in rects)
        configs = []
        for i, (x, y, w, h) in enumerate(rects):
            assert free.get((w, h)), f"no virtual monitor of {w}x{h} left: the shell started with {self.shell.sizes}"
            connector, mode_id = free[(w, h)].pop(0)
            configs.append((x + dx, y + dy, 1.0, 0, i == 0, [(connector, mode_id, {})]))
        self.bus.call("org.gnome.Mutter.DisplayConfig", "/org/gnome/Mutter/DisplayConfig",
                      "org.gnome.Mutter.DisplayConfig", "ApplyMonitorsConfig",
                      GLib.Variant("(uua(iiduba(ssa{sv}))a{sv})", (serial, 1, configs, {})))
        wanted = sorted([(True, Rect(rects[0][0] + dx, rects[0][1] + dy, *rects[0][2:]))] +
                        [(False, Rect(x + dx, y + dy, w, h)) for x, y, w, h in rects[1:]], key=str)
        wait_until(lambda: sorted(self._logical_monitors(), key=str) == wanted, 10, f"mutter's layout {rects}")
        self.primary = self.monitors()[0]

    def monitors_listed(self):
        # mutter's own list, with its primary flags.
        monitors = self._logical_monitors()
        p = self.primary
        return sorted((r.x - p.x, r.y - p.y, r.x - p.x + r.width, r.y - p.y + r.height, int(primary))
                      for primary, r in monitors)

    def _let_go(self):
        for conn in (self._x, self._raw and self._raw.conn):
            if conn is not None:
                try:
                    conn.close()
                except Exception:
                    pass
        self._x = self._raw = None
        if getattr(self, "hands", None):
            self.hands.close()
            self.hands = None

    def close(self):
        """Ends the shell it started and removes its home."""
        self._let_go()
        self.shell.stop()
        self.shell.remove()

    def start_program(self, procs, args=(), env=None, name="quellin", ready=True, **expect):
        full = {k: v for k, v in os.environ.items() if k not in ("WAYLAND_DISPLAY", "DISPLAY", "XAUTHORITY")}
        full.update(self.env())
        full.update(env or {})
        full = {k: v for k, v in full.items() if v is not None}
        process = procs.start(name, [os.path.join(self.build, "quellin"), *args], env=full)
        return GnomeProgram(self, process, ready, **expect)

    # The hands.
    def nudge(self, dx, dy):
        self.hands.motion(dx, dy)

    def move(self, x, y):
        """To (x, y) by relative motion from where the pointer is (this
        desktop has no absolute device); returns once it has arrived, or
        has moved on from there (an edge pixel that wraps)."""
        px, py = self.pointer()
        if (px, py) == (x, y):
            return
        self.hands.motion(x - px, y - py)

    def key_down(self, combo):
        for code in key_codes(combo):
            self.hands.key(code, True)

    def key_up(self, combo):
        for code in reversed(key_codes(combo)):
            self.hands.key(code, False)

    def key(self, *combos):
        for combo in combos:
            self.key_down(combo)
            self.key_up(combo)

    def click(self, x, y, pid=None):
        """A left click on a window at that point (on that process's window,
        when given): pressed once the shell has the pointer on it and
        nothing of the shell's own (the overview, a menu, a modal dialog)
        would take the click instead."""
        self.move(x, y)
        seen = []

        def on_target():
            seen[:] = [self.probe.covered(), self.probe.under()]
            return not seen[0] and (seen[1] == pid if pid else seen[1] > 0)

        try:
            wait_until(on_target, 5, f"the pointer at ({x}, {y}) on {f'the window of pid {pid}' if pid else 'a window'}")
        except Timeout as e:
            raise Timeout(f"{e}; the shell's own over it: {seen[0]}, the pointer on pid {seen[1]}") from None
        raw = self.raw_buttons()
        before = raw.count()
        self.hands.button(True)
        self.hands.button(False)
        try:
            wait_until(lambda: raw.count() >= before + 2, 5, f"XWayland taking in the press and release at ({x}, {y})")
        except Timeout as e:
            raise Timeout(f"{e}; XWayland had: {raw.kinds[before:]}") from None
        self._note_click(x, y, pid)

    def _note_click(self, x, y, pid):
        """What the click met, for a failure's log: where XWayland has the
        pointer and the window, and where the shell has the window."""
        conn = self.x()
        at = conn.screen().root.query_pointer()
        line = f"click at ({x}, {y}) pid {pid}: XWayland pointer ({at.root_x}, {at.root_y})"
        if pid:
            window = self.x_window_of_pid(pid)
            info = next((w for w in self.shell_windows() if w["pid"] == pid), None)
            if window is not None:
                origin = window.translate_coords(conn.screen().root, 0, 0)
                line += f", X window at ({-origin.x}, {-origin.y}), pointer in it {window.query_pointer().win_x, window.query_pointer().win_y}"
            if info is not None:
                line += f", shell client area {info['client']}"
        with open(os.path.join(os.path.dirname(self.shell.log), "clicks.log"), "a") as f:
            f.write(line + "\n")

    def click_box(self, program, direction):
        info = self.window_of(program)
        self.click(*self.box_point(info, direction), pid=program.pid)

    def sync(self, program=None):
        round_trip(self.bus)
        if program is not None and self.bus.has_owner(PROGRAM_NAME):
            # What the extension sent the program before the round trip
            # reaches it before a call sent after; once that is answered and
            # the program has gone quiet, what it asked of the shell (a
            # warp) is with the shell, ahead of the harness's next call.
            self.bus.call(PROGRAM_NAME, "/", "org.freedesktop.DBus.Peer", "Ping")
            quiet([program.pid])

    # The eyes.
    def pointer(self):
        return self.probe.pointer()

    def shell_windows(self):
        """Every window the shell has: dicts of title, above, x11, frame,
        client, pid, focused."""
        out = []
        for title, above, x11, fx, fy, fw, fh, cx, cy, cw, ch, pid, focused in self.probe.windows():
            out.append({"title": title, "above": above, "x11": x11, "frame": Rect(fx, fy, fw, fh),
                        "client": Rect(cx, cy, cw, ch), "pid": pid, "focused": focused})
        return out

    def windows(self, title=TITLE):
        return [w for w in self.shell_windows() if w["title"] == title]

    def shell_window_of(self, program):
        return next((w for w in self.windows() if w["pid"] == program.pid), None)

    def window_of(self, program):
        w = self.shell_window_of(program)
        if w is None:
            return None
        return WindowInfo(w["pid"], w["title"], w["client"], w["above"], w["focused"])

    def ready(self, info):
        """Drawn (the face left of the first box is the window's light
        colour, not what lay beneath) and shown: the shell shows a window
        that appears growing and fading in."""
        window = self.x_window_of_pid(info.id)
        if window is None:
            return False
        try:
            scale = window.get_geometry().width / 169
            pixel = window.get_image(round(5 * scale), round(5 * scale), 1, 1, X.ZPixmap, 0xFFFFFFFF).data
        except xerror.XError:
            return False
        return sum(pixel[:3]) > 3 * 160 and self.probe.call("Shown", GLib.Variant("(i)", (info.id,)))[0]

    def free(self, *accelerators):
        """For each of the combinations ("<Control>F1"), whether nobody holds it."""
        return tuple(self.probe.free(a) for a in accelerators)

    def extension_state(self, uuid=UUID):
        """What the shell says of an extension: 1 enabled, 2 disabled, ..."""
        info = self.bus.call("org.gnome.Shell", "/org/gnome/Shell", "org.gnome.Shell.Extensions",
                             "GetExtensionInfo", GLib.Variant("(s)", (uuid,))).unpack()[0]
        return int(info["state"]) if "state" in info else None

    def lock_screen(self, on):
        """Puts the shell in the session mode of a locked screen, or back, as
        the screen shield does; returns once the extension has gone or is
        back on the bus."""
        self.probe.lock(on)
        wait_until(lambda: self.bus.has_owner(SHELL_NAME) == (not on), 10,
                   "the extension's name " + ("gone from the bus" if on else "on the bus again"))

    def set_extension(self, on, uuid=UUID):
        """Enables or disables the extension, as gnome-extensions does; returns
        once the shell says so."""
        self.bus.call("org.gnome.Shell", "/org/gnome/Shell", "org.gnome.Shell.Extensions",
                      "EnableExtension" if on else "DisableExtension", GLib.Variant("(s)", (uuid,)))
        wait_for_value(self.extension_state, 1 if on else 2, 10, f"{uuid} {'enabled' if on else 'disabled'}")
        if on:
            wait_until(lambda: self.bus.has_owner(SHELL_NAME), 10, "the extension's name on the bus")
        else:
            wait_until(lambda: not self.bus.has_owner(SHELL_NAME), 10, "the extension's name gone from the bus")

    def uncaught(self):
        """How many exceptions from inside the extension reached the shell
        rather than the extension's own guard: logged by the shell with a
        stack through the extension's file, and not by the guard."""
        count, block = 0, None
        for line in self.shell.log_text().splitlines() + [""]:
            if ERROR_LINE.search(line):
                if block and block[1]:
                    count += 1
                block = [bool(GUARD_LINE.search(line)), False]
            elif block is not None and not line.strip():
                count += block[1]
                block = None
            elif block is not None and f"{UUID}/" in line and not block[0]:
                block[1] = True
        return count

    def guarded(self):
        """How many exceptions the extension's guard logged."""
        return len(GUARD_LINE.findall(self.shell.log_text()))

    def x(self):
        """A connection to XWayland, with mutter's cookie."""
        if self._x is None:
            self._x = self._x_connect()
        return self._x

    def _x_connect(self):
        return self.shell.open_x()

    def raw_buttons(self):
        """XWayland's device button events, as its X clients may hear them:
        counted on a connection of the harness's own."""
        if self._raw is None:
            self._raw = RawButtons(self._x_connect())
        return self._raw

    def x_window_of(self, program):
        """The program's mapped X window on XWayland (by _NET_WM_PID)."""
        return self.x_window_of_pid(program.pid)

    def x_window_of_pid(self, pid):
        conn = self.x()
        pid_atom = conn.intern_atom("_NET_WM_PID")
        todo = list(conn.screen().root.query_tree().children)
        while todo:
            w = todo.pop()
            try:
                prop = w.get_full_property(pid_atom, X.AnyPropertyType)
                if prop is not None and len(prop.value) and int(prop.value[0]) == pid \
                        and w.get_attributes().map_state == X.IsViewable:
                    return w
                todo.extend(w.query_tree().children)
            except xerror.XError:
                continue
        return None

    def boxes(self, program):
        """The boxes' squares as XWayland holds the window's picture: a
        checked square has a check mark, dark on its light face."""
        info = self.window_of(program)
        window = self.x_window_of(program)
        if info is None or window is None:
            return None
        # XWayland's pixels per stage pixel: 1, or (GNOME Shell 50 laid out
        # in logical pixels) the scale XWayland's clients are given.
        try:
            width = window.get_geometry().width
        except xerror.XError:
            return None
        stage = width / info.geometry.width
        scale = width / 169
        out = []
        for direction in (HORIZONTAL, VERTICAL):
            x, y = self.box_point(info, direction)
            x, y = round((x - info.geometry.x) * stage), round((y - info.geometry.y) * stage)
            half = max(2, round(3 * scale))
            try:
                image = window.get_image(x - half, y - half, 2 * half + 1, 2 * half + 1, X.ZPixmap, 0xFFFFFFFF)
            except xerror.XError:
                return None
            data = image.data
            dark = sum(1 for i in range(0, len(data), 4) if data[i] + data[i + 1] + data[i + 2] < 3 * 128)
            out.append(dark * 8 >= len(data) // 4)
        return tuple(out)

    def cost_pids(self, program):
        return [program.pid]

    def screenshot(self, path):
        try:
            self.probe.call("Screenshot", GLib.Variant("(s)", (path,)))
            return True
        except (GLib.Error, AttributeError):
            return False

    def logs(self):
        clicks = os.path.join(os.path.dirname(self.shell.log), "clicks.log")
        return ([self.shell.log] if self.shell.log else []) + ([clicks] if os.path.exists(clicks) else [])


class RawButtons:
    """Counts XWayland's raw button presses and releases (XInput 2), which
    it makes from the shell's button events whatever window is under them."""

    def __init__(self, conn):
        self.conn = conn
        self.seen = 0
        self.kinds = []
        conn.screen().root.xinput_select_events(
            [(xinput.AllMasterDevices, xinput.RawButtonPressMask | xinput.RawButtonReleaseMask)])
        conn.sync()

    def count(self):
        while self.conn.pending_events():
            event = self.conn.next_event()
            # 35: GenericEvent, which carries XInput 2's events.
            if event.type == 35 and event.evtype in (xinput.RawButtonPress, xinput.RawButtonRelease):
                self.seen += 1
                self.kinds.append("press" if event.evtype == xinput.RawButtonPress else "release")
        return self.seen


class GnomeProgram(Program):
    """The program on GNOME: its window counts as shown once the shell has
    it and, when the extension is there and the program is to be ready,
    the program has taken its hotkeys (before that a key would be lost)."""

    def __init__(self, desktop, process, ready=True, **expect):
        super().__init__(desktop, process, **expect)
        self.ready = ready

    def await_window(self, timeout=30):
        info = super().await_window(timeout)
        if self.ready and self.desktop.bus.has_owner(SHELL_NAME):
            wait_for_value(lambda: self.desktop.free("<Control>F1", "<Control>F2"), (False, False), timeout,
                           f"the hotkeys of {self.process.name} (pid {self.pid}) held")
        wait_until(lambda: self.desktop.boxes(self), timeout, "the window's picture on XWayland")
        return info


class FakeProgram:
    """The program's part on the session bus, played by the harness, on a
    connection of its own: takes the program's name, calls the extension,
    collects its signals."""

    def __init__(self, desktop):
        self.desktop = desktop
        self.bus = Bus(desktop.shell.env_vars["DBUS_SESSION_BUS_ADDRESS"])
        self.signals = []
        self._owner = 0
        self._pose = 0
        self._sub = self.bus.conn.signal_subscribe(None, SHELL_NAME, None, SHELL_PATH, None,
                                                   Gio.DBusSignalFlags.NONE, self._on_signal)

    def _on_signal(self, _conn, _sender, _path, _iface, name, params):
        self.signals.append((name, params.unpack()))

    def _own(self, name):
        result = []
        loop = GLib.MainLoop()
        owner = Gio.bus_own_name_on_connection(self.bus.conn, name, Gio.BusNameOwnerFlags.DO_NOT_QUEUE,
                                               lambda *a: (result.append(True), loop.quit()),
                                               lambda *a: (result.append(False), loop.quit()))
        timer = GLib.timeout_add(10000, loop.quit)
        loop.run()
        GLib.source_remove(timer) if result else None
        return owner, bool(result and result[0])

    def own(self):
        self._owner, had = self._own(PROGRAM_NAME)
        assert had, "the program's name could not be had"

    def disown(self):
        Gio.bus_unown_name(self._owner)
        self._owner = 0
        self.sync()

    def pose(self):
        """Takes the extension's name, as another program could while the
        extension is not there; whether it was had."""
        self._pose, had = self._own(SHELL_NAME)
        if not had:
            Gio.bus_unown_name(self._pose)
            self._pose = 0
        return had

    def unpose(self):
        Gio.bus_unown_name(self._pose)
        self._pose = 0
        self.sync()

    def emit(self, name, args):
        self.bus.conn.emit_signal(None, SHELL_PATH, SHELL_NAME, name, variant(args))
        self.bus.conn.flush_sync(None)

    def call(self, method, args="()"):
        """The extension's answer, unpacked, or the D-Bus error's name and message."""
        try:
            return self.bus.call(SHELL_NAME, SHELL_PATH, SHELL_NAME, method, args).unpack()
        except GLib.Error as e:
            return ("error", Gio.DBusError.get_remote_error(e) or "", e.message)

    def sync(self):
        """Every signal the shell sent before now has arrived on this
        program's connection."""
        round_trip(self.bus)

    def take(self, name):
        """The signals of that name that have arrived, forgotten once read."""
        self.sync()
        found = [p for n, p in self.signals if n == name]
        self.signals = [(n, p) for n, p in self.signals if n != name]
        return found

    def drain(self):
        self.sync()
        self.signals.clear()

    def close(self):
        self.bus.conn.signal_unsubscribe(self._sub)
        self.bus.close()
