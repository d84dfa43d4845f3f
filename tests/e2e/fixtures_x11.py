"""X11 desktops as fixtures, and how the Linux edition starts on them."""
import os
import subprocess
import tempfile

import pytest

from harness.program import Program
from harness.behaviour import SETTLE
from harness.desktop import HORIZONTAL, made_and_closed
from harness.wait import Timeout, wait_until
from harness.x11 import X, X11Desktop, XServer, keysym_of, xerror, xtest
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
    """An X desktop on which the Linux edition runs, maybe a real desktop's
    window manager, with the tools the suites need: X resources, keymaps,
    raw keycodes, other screens, the probe's grabs."""

    def __init__(self, server, procs, build, real=None, **kw):
        super().__init__(server, procs, **kw)
        self.build = build
        self.probe = os.path.join(build, "tests", "e2e", "x11_probe")
        # A private runtime folder keeps Qt's warning about its rights off stderr.
        self.runtime_dir = tempfile.mkdtemp(prefix="quellin-runtime.")
        os.chmod(self.runtime_dir, 0o700)
        # A real desktop's window manager (harness.x11_desktops), and the
        # session bus it brings, which the program gets too.
        self.real = WINDOW_MANAGERS[real]() if real else None
        self.bus_env = {}
        if real:
            # Before the desktop starts: the harness's first key is a keymap
            # change to every client, and xfwm4 and kglobalaccel let go of
            # their keys and take them again at one, so that a program
            # started in that gap got Ctrl+F1/F2 that the stock desktop
            # holds (seen once on xfwm4).
            self.settle_keyboard()
            self.bus_env = self.real.start(self)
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

    def take_hotkey(self, procs, n, milliseconds=60000):
        """Another X client holds Ctrl+Fn on the root, as a desktop that
        binds the key does; returns once it holds it."""
        probe = procs.start("grab", [self.probe, "grab", f"F{n}", str(milliseconds)], env=linux_env(self))
        wait_until(lambda: "grabbed" in probe.stdout() or not probe.running(), 10, "the other client's grab")
        assert "grabbed" in probe.stdout(), probe.stderr()
        return probe

    def start_program(self, procs, args=(), env=None, name="quellin", wrapper=(), **expect):
        """As a user starts it; wrapper is what the user puts before it
        (nohup; env --default-signal=INT for a shell that would have
        SIGINT ignored)."""
        argv = [*wrapper, os.path.join(self.build, "quellin"), *args]
        return Program(self, procs.start(name, argv, env=linux_env(self, env)), **expect)

    # The tools of the suites of X desktops as users have them.
    def run(self, *argv, input=None, check=True):
        result = subprocess.run(argv, env={**os.environ, **self.env()}, input=input, capture_output=True,
                                text=True, timeout=30)
        if check and result.returncode != 0:
            raise RuntimeError(f"{' '.join(argv)}: exit {result.returncode}: {result.stderr.strip()}")
        return result.stdout

    def set_dpi(self, dpi):
        """Xft.dpi, as a desktop sets it for 125 %, 150 %, 200 %."""
        self.run("xrdb", "-override", input=f"Xft.dpi: {dpi}\n")

    def xmodmap(self, *expressions):
        args = []
        for e in expressions:
            args += ["-e", e]
        self.run("xmodmap", *args)

    def raw_keys(self, *keycodes):
        """Presses those keycodes in order and releases them the other way
        round; unlike a keysym's key it leaves the keyboard's group alone."""
        for code in keycodes:
            xtest.fake_input(self.conn, X.KeyPress, code)
        for code in reversed(keycodes):
            xtest.fake_input(self.conn, X.KeyRelease, code)
        self.sync()

    def group(self):
        """The keyboard's active layout group, 1 for the first."""
        return int(self.run(self.probe, "group").strip())

    def numlock_on(self):
        return any("Num Lock:" in line and line.split("Num Lock:")[1].split()[0] == "on"
                   for line in self.run("xset", "q").splitlines())

    def probe_grab(self, key, ms=0, modifier=None):
        """Another client's Ctrl+key grab, held for ms: "grabbed" or "refused"."""
        argv = [self.probe, "grab", str(key), str(ms)] + ([modifier] if modifier else [])
        return subprocess.run(argv, env={**os.environ, **self.env()}, capture_output=True, text=True,
                              timeout=30).stdout.strip()

    def to_screen(self, screen, x, y):
        """Puts the pointer on that X screen. XTest moves it on the screen it
        is on only, so this is a warp: a device's motion must follow."""
        self.conn.screen(screen).root.warp_pointer(x, y)
        self.sync()

    def keycodes(self, combo):
        # The keymap as it is now: xmodmap and setxkbmap change it under us,
        # and this connection reads no MappingNotify.
        first = self.conn.display.info.min_keycode
        count = self.conn.display.info.max_keycode - first + 1
        table = self.conn.get_keyboard_mapping(first, count)
        codes = []
        for part in combo.split("+"):
            keysym = keysym_of(part)
            rows = [i for i, syms in enumerate(table) if syms and syms[0] == keysym] or [
                i for i, syms in enumerate(table) if keysym in syms]
            if not rows:
                raise ValueError(f"no key has {part}")
            codes.append(first + rows[0])
        return codes

    def pointer_screen(self):
        """(x, y, screen number) of the pointer on the display."""
        reply = self.root.query_pointer()
        for n in range(self.conn.screen_count()):
            if self.conn.screen(n).root.id == reply.root.id:
                return reply.root_x, reply.root_y, n
        return reply.root_x, reply.root_y, None

    def frame_extents(self, window):
        value = self._property(window, "_NET_FRAME_EXTENTS")
        return tuple(int(v) for v in value) if value is not None and len(value) == 4 else None

    def tooltips(self):
        """The windows of type tooltip that show now."""
        found = []
        todo = list(self._children(self.root))
        while todo:
            w = todo.pop()
            try:
                kind = self._property(w, "_NET_WM_WINDOW_TYPE")
                mapped = w.get_attributes().map_state == X.IsViewable
            except xerror.XError:
                continue
            if mapped and kind is not None and self.atom("_NET_WM_WINDOW_TYPE_TOOLTIP") in list(kind):
                found.append(w)
            todo.extend(self._children(w))
        return found


def x11_desktop(procs, build, size="1024x768", screens=(), server_args=(), **kw):
    """A fresh X desktop owned by procs: Xvfb of that size; screens: the
    sizes of X screens 1, 2, ...; kw: monitors, window_manager, real (a
    real desktop's window manager), primary."""
    args = list(server_args)
    for i, s in enumerate(screens, 1):
        args += ["-screen", str(i), f"{s}x24"]
    return LinuxX11Desktop(XServer(procs, size, args), procs, build, **kw)


def module_x11_desktop(name, size):
    """A fixture, named name, of a module's own bare X desktop of that
    size, closed at the module's end."""
    @pytest.fixture(scope="module", name=name)
    def desktop(module_procs, linux_build):
        made = x11_desktop(module_procs, linux_build, size)
        yield made
        made.close()

    return desktop


@pytest.fixture(scope="session")
def x11_desktop_factory(linux_build):
    """The shared tables' X desktop: a bare X server of that size (no window
    manager)."""
    def make(procs, variant):
        if variant in WINDOW_MANAGERS:
            return real_desktop(procs, linux_build, variant)
        return x11_desktop(procs, linux_build, variant)

    return make


@pytest.fixture(scope="session")
def x11_monitors_factory(linux_build):
    """The shared monitors table's X desktop: a screen that every layout
    fits, its RandR monitors laid out by the table."""
    return lambda procs: x11_desktop(procs, linux_build, "2400x1200")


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


@pytest.fixture
def make_x11_desktop(procs, linux_build):
    """make(size="1024x768", **options of x11_desktop): an X desktop for one test."""
    yield from made_and_closed(lambda size="1024x768", **kw: x11_desktop(procs, linux_build, size, **kw))


@pytest.fixture
def make_real_desktop(procs, linux_build):
    """make(wm, size="1024x768"): a desktop of that window manager
    (harness.x11_desktops.WINDOW_MANAGERS) with its stock settings, for one
    test."""
    def make(wm, size="1024x768", **kw):
        if missing(wm):
            pytest.skip(missing(wm))
        return x11_desktop(procs, linux_build, size, real=wm, **kw)

    yield from made_and_closed(make)
