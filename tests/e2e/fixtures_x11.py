"""X11 desktops as fixtures, and how the Linux edition starts on them."""
import os
import tempfile

import pytest

from harness.program import Program
from harness.behaviour import SETTLE
from harness.desktop import HORIZONTAL
from harness.wait import Timeout, wait_until
from harness.x11 import X11Desktop, XServer
from harness.x11_desktops import WINDOW_MANAGERS, held_by_another, missing

# The environment a user's X session gives the program, less what would
# reach this machine's own session: no Wayland, no session bus.
UNSET = ("WAYLAND_DISPLAY", "XDG_SESSION_TYPE", "DBUS_SESSION_BUS_ADDRESS", "XAUTHORITY")


def linux_env(desktop, extra=None):
    env = {k: v for k, v in os.environ.items() if k not in UNSET}
    env.update(desktop.env())
    env.setdefault("XDG_RUNTIME_DIR", desktop.runtime_dir)
    env.update(extra or {})
    return {k: v for k, v in env.items() if v is not None}


class LinuxX11Desktop(X11Desktop):
    """An X desktop on which the Linux edition runs."""

    def __init__(self, server, procs, build, real=None, **kw):
        super().__init__(server, procs, **kw)
        self.build = build
        # A private runtime folder keeps Qt's warning about its rights off stderr.
        self.runtime_dir = tempfile.mkdtemp(prefix="quellin-runtime.")
        os.chmod(self.runtime_dir, 0o700)
        # A real desktop's window manager (harness.x11_desktops), and the
        # session bus it brings, which the program gets too.
        self.real = WINDOW_MANAGERS[real]() if real else None
        self.bus_env = self.real.start(self) if real else {}
        self.unsupported = dict(self.real.unsupported) if real else {}

    def env(self):
        return {**self.server.env(), **self.bus_env}

    def place_window(self, program, x, y):
        """Its frame at x, y, where a real desktop's window manager has one:
        xfwm4 keeps a title bar on the screen, and would move a client area
        asked for at the top edge."""
        frame = self.frame_around(self.window_id(program)) if self.real else None
        if frame:
            x, y = x + frame[0], y + frame[2]
        super().place_window(program, x, y)

    def click_box(self, program, direction):
        """As a user clicks, who sees the box change before the next click: a
        window manager that focuses a window on a click (xfwm4) and replays
        that click may still hold the pointer when a second click comes at
        once, and drop it."""
        before = self.boxes(program)
        super().click_box(program, direction)
        if self.real:
            index = 0 if direction == HORIZONTAL else 1
            try:
                wait_until(lambda: (self.boxes(program) or before)[index] != before[index], SETTLE, "the click shown")
            except Timeout:
                pass  # the caller's check says what it expected

    def logs(self):
        return super().logs() + (self.real.logs() if self.real else [])

    # A second copy finds both hotkeys taken by the first.
    second_copy_stderr = [r"^quellin: Ctrl\+F1 is not available", r"^quellin: Ctrl\+F2 is not available"]

    def held_hotkey_stderr(self, n):
        return [rf"^quellin: Ctrl\+F{n} is not available \(another program holds it\); the box still works$"]

    def take_hotkey(self, procs, n, milliseconds=60000):
        """Another X client holds Ctrl+Fn on the root, as a desktop that
        binds the key does; returns once it holds it."""
        probe = procs.start("grab", [os.path.join(self.build, "tests", "e2e", "x11_probe"), "grab", f"F{n}",
                                     str(milliseconds)], env=linux_env(self))
        wait_until(lambda: "grabbed" in probe.stdout() or not probe.running(), 10, "the other client's grab")
        assert "grabbed" in probe.stdout(), probe.stderr()
        return probe

    def start_program(self, procs, args=(), env=None, name="quellin", **expect):
        process = procs.start(name, [os.path.join(self.build, "quellin"), *args], env=linux_env(self, env))
        return Program(self, process, **expect)


def x11_desktop(procs, build, size="1024x768", monitors=(), window_manager=False, server_args=(), **kw):
    """A fresh X desktop owned by procs: Xvfb of that size and monitors."""
    server = XServer(procs, size, server_args)
    return LinuxX11Desktop(server, procs, build, monitors=monitors, window_manager=window_manager, **kw)


@pytest.fixture(scope="session")
def x11_desktop_factory(linux_build):
    """The shared tables' X desktop: a bare X server of that size (no window
    manager)."""
    def make(procs, variant):
        if variant in WINDOW_MANAGERS:
            return real_desktop(procs, linux_build, variant)
        return x11_desktop(procs, linux_build, variant)

    return make


def real_desktop(procs, build, wm, size="1024x768"):
    """A real desktop's window manager with its stock settings; where the
    desktop binds Ctrl+F1 and Ctrl+F2 (Xfce, Plasma) the user has taken the
    one step that frees each, so that the shared tables' hotkeys are the
    program's."""
    if missing(wm):
        pytest.skip(missing(wm))
    desktop = x11_desktop(procs, build, size, real=wm)
    if hasattr(desktop.real, "free_hotkey"):
        for n in (1, 2):
            desktop.real.free_hotkey(n)
        wait_until(lambda: not held_by_another(desktop, "F1") and not held_by_another(desktop, "F2"), 10,
                   f"{wm} letting Ctrl+F1 and Ctrl+F2 go")
    return desktop


def desktops_for_one_test(factory):
    """A fixture's body: make(size="1024x768", **options) makes a desktop
    with factory(size, **options); each is let go when the test ends."""
    made = []

    def make(size="1024x768", **kw):
        desktop = factory(size, **kw)
        made.append(desktop)
        return desktop

    yield make
    for desktop in made:
        desktop.close()


@pytest.fixture
def make_x11_desktop(procs, linux_build):
    """make(size, monitors=..., window_manager=...): an X desktop for one test."""
    yield from desktops_for_one_test(lambda size, **kw: x11_desktop(procs, linux_build, size, **kw))
