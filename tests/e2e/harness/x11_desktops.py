"""The window managers of the X11 desktops people run, headless on the
harness's Xvfb with their stock settings: Xfce's xfwm4 with its settings
(xfconfd and xfsettingsd on a private session bus: the stock bindings of
Ctrl+F1/F2 are there), i3 with its stock configuration, Plasma's kwin_x11
with kglobalaccel, and Cinnamon (muffin and its notification daemon). Each start
returns once the window manager manages windows."""
import os
import shutil
import subprocess
import tempfile

from .wait import wait_until

# A session bus of a desktop's own: no activatable services (this machine's
# own would start theirs); the notification fixtures use it too.
BUS_CONFIG = """<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:path={path}</listen>
  <policy context="default"><allow send_destination="*" eavesdrop="true"/><allow eavesdrop="true"/><allow own="*"/></policy>
</busconfig>
"""

XFCONFD = "/usr/lib/x86_64-linux-gnu/xfce4/xfconf/xfconfd"
# Xfce's stock bindings of the program's hotkeys, as xfconf keeps them.
XFWM4_BINDINGS = {1: "/xfwm4/custom/<Primary>F1", 2: "/xfwm4/custom/<Primary>F2"}


def session_bus(procs, folder, path=None):
    """A private session bus with no activatable services (this machine's
    own would start theirs), its configuration in folder, listening at path
    (folder/bus unless given); its address."""
    config = os.path.join(folder, "bus.conf")
    with open(config, "w") as f:
        f.write(BUS_CONFIG.format(path=path or os.path.join(folder, "bus")))
    process = procs.start("dbus-daemon", ["dbus-daemon", f"--config-file={config}", "--nofork", "--print-address"])
    return wait_until(lambda: process.stdout().strip(), 10, "the session bus's address")


def held_by_another(desktop, key):
    probe = os.path.join(desktop.build, "tests", "e2e", "x11_probe")
    result = subprocess.run([probe, "grab", key, "0"], env={**os.environ, **desktop.server.env()},
                            capture_output=True, text=True, timeout=30)
    return result.stdout.strip() == "refused"


class Xfce:
    """xfwm4 as Xfce starts it, its settings from xfconfd (Xfce's defaults:
    a fresh user's configuration folder) and xfsettingsd, on a bus of the
    desktop's own."""

    name = "xfwm4"
    programs = ("xfwm4", "xfsettingsd", "xfconf-query", XFCONFD)
    # The shared tables' rows that cannot run here, and why.
    unsupported = {"ctrl+F3": "xfwm4 binds Ctrl+F3 to workspace 3, where the program's window is not"}

    def start(self, desktop):
        procs = desktop.procs
        self.home = tempfile.mkdtemp(prefix="quellin-xfce.")
        self.env = {**os.environ, **desktop.server.env(), "XDG_CONFIG_HOME": os.path.join(self.home, "config"),
                    "XDG_CACHE_HOME": os.path.join(self.home, "cache"), "NO_AT_BRIDGE": "1"}
        self.env["DBUS_SESSION_BUS_ADDRESS"] = session_bus(procs, self.home)
        self.xfconfd = procs.start("xfconfd", [XFCONFD], env=self.env)
        wait_until(self.channels, 10, "xfconfd on the bus")
        self.settings = procs.start("xfsettingsd", ["xfsettingsd", "--no-daemon", "--sm-client-disable"],
                                    env=self.env)
        desktop.wm = procs.start("xfwm4", ["xfwm4", "--sm-client-disable", "--compositor=off"], env=self.env)
        desktop.await_frame_answer("xfwm4")
        # In a fresh configuration the first reader of the shortcuts puts
        # Xfce's defaults in place.
        wait_until(lambda: self.query(XFWM4_BINDINGS[1]) == "workspace_1_key", 10, "Xfce's default shortcuts")
        wait_until(lambda: held_by_another(desktop, "F1") and held_by_another(desktop, "F2"), 10,
                   "xfwm4 holding Ctrl+F1 and Ctrl+F2")
        return {"DBUS_SESSION_BUS_ADDRESS": self.env["DBUS_SESSION_BUS_ADDRESS"]}

    def channels(self):
        result = subprocess.run(["xfconf-query", "-l"], env=self.env, capture_output=True, text=True, timeout=30)
        return result.returncode == 0 and "Channels" in result.stdout

    def query(self, prop):
        """The value of that property of the shortcuts channel; None when unset."""
        result = subprocess.run(["xfconf-query", "-c", "xfce4-keyboard-shortcuts", "-p", prop], env=self.env,
                                capture_output=True, text=True, timeout=30)
        return result.stdout.strip() if result.returncode == 0 else None

    def free_hotkey(self, n):
        """The one step that frees Ctrl+Fn on Xfce: its binding removed."""
        subprocess.run(["xfconf-query", "-c", "xfce4-keyboard-shortcuts", "-p", XFWM4_BINDINGS[n], "-r"],
                       env=self.env, check=True, timeout=30)

    def bind_hotkey(self, n):
        """Ctrl+Fn bound again as Xfce's defaults bind it."""
        subprocess.run(["xfconf-query", "-c", "xfce4-keyboard-shortcuts", "-p", XFWM4_BINDINGS[n], "-n", "-t",
                        "string", "-s", f"workspace_{n}_key"], env=self.env, check=True, timeout=30)

    def logs(self):
        return [p.stderr_path for p in (self.xfconfd, self.settings) if p.stderr_path]


class I3:
    """i3 with its stock configuration, as a user who accepted what its
    wizard offers has it: the configuration in place keeps the wizard from
    asking."""

    name = "i3"
    programs = ("i3",)
    unsupported = {}

    def start(self, desktop):
        self.home = tempfile.mkdtemp(prefix="quellin-i3.")
        config = os.path.join(self.home, "config", "i3", "config")
        os.makedirs(os.path.dirname(config))
        shutil.copy("/etc/i3/config", config)
        env = {**os.environ, **desktop.server.env(), "XDG_CONFIG_HOME": os.path.join(self.home, "config"),
               "HOME": self.home}
        desktop.wm = desktop.procs.start("i3", ["i3", "-c", config], env=env)
        wait_until(lambda: desktop.window_manager_name() == "i3", 30, "i3 managing the screen")
        return {}

    def logs(self):
        return []


class KWinX11:
    """Plasma's X11 window manager, kwin_x11, with kglobalaccel (which holds
    KWin's shortcuts, among them Ctrl+F1 and Ctrl+F2 for "Switch to Desktop
    1" and "2") on a bus of the desktop's own, and a fresh user's settings."""

    name = "kwin_x11"
    programs = ("kwin_x11", "kglobalaccel5")
    CORNER = "KWin's top-left screen edge pushes a pointer moved onto (0, 0) back to (1, 1) first"
    unsupported = {"corner (0, 0) with left-right only": CORNER, "corner (0, 0) crosses diagonally": CORNER}

    def start(self, desktop):
        procs = desktop.procs
        self.home = tempfile.mkdtemp(prefix="quellin-kwin.")
        runtime = os.path.join(self.home, "runtime")
        os.makedirs(runtime, mode=0o700)
        env = {**os.environ, **desktop.server.env(), "HOME": self.home, "XDG_RUNTIME_DIR": runtime,
               "XDG_CONFIG_HOME": os.path.join(self.home, "config"), "XDG_CACHE_HOME": os.path.join(self.home, "cache"),
               "XDG_DATA_HOME": os.path.join(self.home, "data"), "QT_QPA_PLATFORM": "xcb", "NO_AT_BRIDGE": "1"}
        for name in ("WAYLAND_DISPLAY", "XDG_SESSION_TYPE"):
            env.pop(name, None)
        env["DBUS_SESSION_BUS_ADDRESS"] = session_bus(procs, self.home)
        self.accel = procs.start("kglobalaccel", ["kglobalaccel5"], env=env)
        desktop.wm = procs.start("kwin_x11", ["kwin_x11", "--replace"], env=env)
        wait_until(lambda: desktop.window_manager_name() == "KWin", 60, "KWin managing the screen")
        wait_until(lambda: held_by_another(desktop, "F1") and held_by_another(desktop, "F2"), 30,
                   "KWin's shortcuts holding Ctrl+F1 and Ctrl+F2")
        self.env = env
        return {"DBUS_SESSION_BUS_ADDRESS": env["DBUS_SESSION_BUS_ADDRESS"]}

    def free_hotkey(self, n):
        """The one step that frees Ctrl+Fn on Plasma: KWin's "Switch to
        Desktop n" given no key, as System Settings does."""
        action = f"Switch to Desktop {n}"
        subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=org.kde.kglobalaccel", "/kglobalaccel",
                        "org.kde.KGlobalAccel.setForeignShortcut", f"array:string:kwin,{action},KWin,{action}",
                        "array:int32:"], env=self.env, check=True, capture_output=True, timeout=30)

    def logs(self):
        return [p for p in (self.accel.stderr_path,) if p]


class Cinnamon:
    """Cinnamon, the shell that is muffin's window manager and the desktop's
    notification daemon, drawn in software, on a bus of the desktop's own
    with a fresh user's settings."""

    name = "cinnamon"
    programs = ("cinnamon",)
    unsupported = {"alt+F2": "Cinnamon binds Alt+F2 to its Run dialog, which then takes the keyboard",
                   "second copy": "Cinnamon under load once dropped the click on a second window just moved "
                                  "(1 of 3 full runs; 0 of 6 alone): cause not found yet"}

    def start(self, desktop):
        procs = desktop.procs
        self.home = tempfile.mkdtemp(prefix="quellin-cinnamon.")
        runtime = os.path.join(self.home, "runtime")
        os.makedirs(runtime, mode=0o700)
        self.env = {**os.environ, **desktop.server.env(), "HOME": self.home, "XDG_RUNTIME_DIR": runtime,
                    "XDG_CONFIG_HOME": os.path.join(self.home, "config"),
                    "XDG_CACHE_HOME": os.path.join(self.home, "cache"),
                    "XDG_DATA_HOME": os.path.join(self.home, "data"), "LIBGL_ALWAYS_SOFTWARE": "1",
                    "NO_AT_BRIDGE": "1", "GSETTINGS_BACKEND": "memory"}
        for name in ("WAYLAND_DISPLAY", "XDG_SESSION_TYPE"):
            self.env.pop(name, None)
        self.env["DBUS_SESSION_BUS_ADDRESS"] = session_bus(procs, self.home)
        desktop.wm = procs.start("cinnamon", ["cinnamon", "--replace"], env=self.env)
        wait_until(lambda: desktop.window_manager_name() == "Mutter (Muffin)", 60, "Cinnamon managing the screen")
        # Running: its start's animation over, which holds what a click does.
        wait_until(lambda: self.eval("Main.notificationDaemon && Main.runState == Main.RunState.RUNNING") == "true",
                   60, "Cinnamon running, with its notification daemon")
        return {"DBUS_SESSION_BUS_ADDRESS": self.env["DBUS_SESSION_BUS_ADDRESS"]}

    def eval(self, script):
        """What Cinnamon's JavaScript makes of script (its Eval), as JSON; None
        when it fails."""
        result = subprocess.run(["gdbus", "call", "--session", "--dest", "org.Cinnamon", "--object-path",
                                 "/org/Cinnamon", "--method", "org.Cinnamon.Eval", script], env=self.env,
                                capture_output=True, text=True, timeout=30)
        out = result.stdout.strip()
        if result.returncode != 0 or not out.startswith("(true, '"):
            return None
        return out[len("(true, '"):-len("')")]

    def focused_title(self):
        return self.eval("global.display.focus_window ? global.display.focus_window.get_title() : ''")

    def notification_titles(self):
        """The titles of the notifications Cinnamon keeps, as JSON."""
        return self.eval("JSON.stringify(Main.notificationDaemon._sources.map(s => s.notifications.map(n => n.title)))")

    def logs(self):
        return []


WINDOW_MANAGERS = {"xfwm4": Xfce, "i3": I3, "kwin_x11": KWinX11, "cinnamon": Cinnamon}


def missing(wm):
    """Why that desktop cannot run here (its programs are not installed:
    scripts/lib.sh installs them on Debian 12), or None."""
    absent = [p for p in WINDOW_MANAGERS[wm].programs if not shutil.which(p)]
    return f"{wm}'s desktop is not installed here ({', '.join(absent)})" if absent else None
