"""The real desktop portal frontend (xdg-desktop-portal) on a desktop's
session bus, with the tests' own GlobalShortcuts backend
(portal_backend.py) chosen for it by a portals.conf, as a compositor's
portal (Hyprland's) would be."""
import os
import select
import subprocess
import sys
import tempfile

from .wait import wait_until

FRONTEND = "/usr/libexec/xdg-desktop-portal"
BACKEND = os.path.join(os.path.dirname(os.path.abspath(__file__)), "portal_backend.py")
# The backend's name and the desktop the frontend is told it runs on.
NAME = "quellintest"
# What the program says when the portal cannot take the hotkeys (left to
# the tests that check it).
PORTAL_FALLBACK_STDERR = r"^quellin: .*: Ctrl\+F1 and Ctrl\+F2 are the compositor's bindings$"


def bus_names(env):
    result = subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus",
                             "/org/freedesktop/DBus", "org.freedesktop.DBus.ListNames"],
                            env=env, capture_output=True, text=True, timeout=30)
    return result.stdout


class Portal:
    """The backend (answering BindShortcuts with response and the triggers
    given, "-" for none), then the frontend, on the bus of env."""

    def __init__(self, procs, env, response=0, triggers=("CTRL+F1", "CTRL+F2")):
        self.env = env
        data = tempfile.mkdtemp(prefix="quellin-portal-data.")
        config = tempfile.mkdtemp(prefix="quellin-portal-config.")
        portals = os.path.join(data, "xdg-desktop-portal", "portals")
        os.makedirs(portals)
        with open(os.path.join(portals, f"{NAME}.portal"), "w") as f:
            f.write(f"[portal]\nDBusName=org.freedesktop.impl.portal.desktop.{NAME}\n"
                    "Interfaces=org.freedesktop.impl.portal.GlobalShortcuts;\n")
        # With XDG_DESKTOP_PORTAL_DIR the frontend reads its portals.conf
        # there too.
        for folder in (portals, os.path.join(config, "xdg-desktop-portal")):
            os.makedirs(folder, exist_ok=True)
            with open(os.path.join(folder, f"{NAME}-portals.conf"), "w") as f:
                f.write(f"[preferred]\ndefault={NAME}\n")
        self.backend = procs.start("portal_backend", [sys.executable, BACKEND, NAME, str(response), *triggers],
                                   env=env, stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        self.pipe = self.backend.popen
        self.said = b""
        self.expect("ready")
        frontend_env = {**env, "XDG_CURRENT_DESKTOP": NAME, "XDG_DESKTOP_PORTAL_DIR": portals,
                        "XDG_DATA_DIRS": f"{data}:/usr/share", "XDG_CONFIG_HOME": config}
        self.frontend = procs.start("xdg-desktop-portal", [FRONTEND, "--verbose"], env=frontend_env)
        wait_until(lambda: "org.freedesktop.portal.Desktop" in bus_names(env) or self._died(), 30,
                   "the portal frontend on the bus", alive=(self.frontend,))

    def _died(self):
        if not self.frontend.running():
            raise RuntimeError(f"xdg-desktop-portal ended: {self.frontend.stderr()[-3000:]}")
        return False

    def expect(self, head, timeout=20):
        """The backend's next line, which must begin with head; waited for
        timeout seconds at most."""
        while b"\n" not in self.said:
            ready, _, _ = select.select([self.pipe.stdout], [], [], timeout)
            chunk = os.read(self.pipe.stdout.fileno(), 4096) if ready else b""
            if not chunk:
                raise RuntimeError(f"portal_backend said nothing for {head}: {self.backend.stderr()[-2000:]}")
            self.said += chunk
        line, self.said = self.said.split(b"\n", 1)
        line = line.decode().strip()
        if not line.startswith(head):
            raise RuntimeError(f"portal_backend said {line!r}, not {head}: {self.backend.stderr()[-2000:]}")
        return line

    def bound(self):
        """Waits for the program's BindShortcuts; (session path, the ids)."""
        _, session, ids = self.expect("bound").split()
        return session, ids.split(",")

    def press(self, shortcut_id):
        """Activated for that id, as the compositor sends it at a key press."""
        self.pipe.stdin.write(f"press {shortcut_id}\n".encode())
        self.pipe.stdin.flush()
        self.expect("pressed")
