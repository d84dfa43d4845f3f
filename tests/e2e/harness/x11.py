"""An X server as a desktop: a private Xvfb (size, RandR monitors, other
server options), optionally a window manager (openbox); the hands are XTest
(device motion, never a warp) on a connection of the harness's own, the
eyes are X queries on it."""
import os
import subprocess

import time

from Xlib import X, XK, display as xdisplay, error as xerror
from Xlib.protocol import event as xevent
from Xlib.ext import xtest
from Xlib.protocol import display as pdisplay, event

from .cost import caught_up
from .desktop import HORIZONTAL, TITLE, VERTICAL, Desktop, Rect, WindowInfo
from .wait import wait_until

MODIFIERS = {"ctrl": "Control_L", "shift": "Shift_L", "alt": "Alt_L", "super": "Super_L"}


def keysym_of(name):
    keysym = XK.string_to_keysym(MODIFIERS.get(name.lower(), name))
    if keysym == X.NoSymbol:
        raise ValueError(f"no keysym named {name!r}")
    return keysym


def open_display(name):
    """A connection of its own. python-xlib keeps the event classes of
    every extension in one dict shared by all its connections; servers with
    other extensions (-extension RANDR) number their events otherwise, and a
    later connection then fails to open (an event code taken by a plain
    event). Each connection here gets a copy of its own."""
    shared = pdisplay.Display.event_classes
    pdisplay.Display.event_classes = event.event_class.copy()
    try:
        conn = xdisplay.Display(name)
        conn.display.event_classes = pdisplay.Display.event_classes
    finally:
        pdisplay.Display.event_classes = shared
    return conn


class XServer:
    """A private Xvfb. Xvfb picks a free display number itself (-displayfd);
    -noreset keeps RandR settings when its last client leaves."""

    def __init__(self, procs, size="1024x768", args=(), name="xvfb"):
        read, write = os.pipe()
        self.size = tuple(int(v) for v in size.split("x"))
        self.process = procs.start(name, ["Xvfb", "-displayfd", str(write), "-screen", "0", f"{size}x24",
                                          "-nolisten", "tcp", "-noreset", *args], pass_fds=(write,))
        os.close(write)
        with os.fdopen(read) as numbers:
            line = numbers.readline().strip()
        if not line:
            raise RuntimeError(f"Xvfb did not start: {self.process.stderr()[-2000:]}")
        self.display = f":{line}"

    def env(self):
        return {"DISPLAY": self.display}

    def alive(self):
        return self.process.running()


def run_x(env, *argv, check=True):
    """Runs an X tool (xrandr, setxkbmap, xset) on that display."""
    result = subprocess.run(argv, env={**os.environ, **env}, capture_output=True, text=True, timeout=30)
    if check and result.returncode != 0:
        raise RuntimeError(f"{' '.join(argv)}: exit {result.returncode}: {result.stderr.strip()}")
    return result.stdout


def set_monitors(env, monitors):
    """Makes the screen's RandR monitors those given ("WxH+X+Y"), the first
    primary: it takes the screen's one output, the others are monitors of no
    output."""
    listed = run_x(env, "xrandr", "--listmonitors").splitlines()[1:]
    for line in listed:
        run_x(env, "xrandr", "--delmonitor", line.split()[1].lstrip("*+"), check=False)
    for i, m in enumerate(monitors):
        size, _, place = m.partition("+")
        w, h = size.split("x")
        name, output = (f"*quellin{i}", "screen") if i == 0 else (f"quellin{i}", "none")
        run_x(env, "xrandr", "--setmonitor", name, f"{w}/0x{h}/0+{place}", output)


def primary_of(monitors, size):
    if not monitors:
        return Rect(0, 0, *size)
    size, _, place = monitors[0].partition("+")
    w, h = (int(v) for v in size.split("x"))
    x, y = (int(v) for v in place.split("+"))
    return Rect(x, y, w, h)


class X11Desktop(Desktop):
    """Quellin's X11 edition's world: an X display, maybe a window manager."""

    kind = "x11"

    def __init__(self, server, procs, monitors=(), window_manager=False, primary=None):
        self.server = server
        self.procs = procs
        self.conn = open_display(server.display)
        self.root = self.conn.screen().root
        self._atoms = {}
        self.monitors = list(monitors)
        if monitors:
            set_monitors(server.env(), monitors)
        self.primary = primary or primary_of(monitors, server.size)
        # The server's own keymap makes Ctrl+Alt+F1 a switch of the virtual
        # terminal, which no client ever sees: let it through as a key.
        run_x(server.env(), "setxkbmap", "-option", "srvrkeys:none")
        self.wm = None
        if window_manager:
            self.start_window_manager()

    def start_window_manager(self):
        """openbox, once it answers a frame request (_NET_REQUEST_FRAME_EXTENTS):
        it names the request in _NET_SUPPORTED a while before (still taking
        in its theme and fonts, for seconds on a loaded machine), and a
        request that comes meanwhile goes unanswered."""
        self.wm = self.procs.start("openbox", ["openbox", "--sm-disable"], env={**os.environ, **self.server.env()})
        self.await_frame_answer("openbox")

    def await_frame_answer(self, what, timeout=30):
        """Returns once the window manager sets a frame on a window that asks
        for one before it is mapped."""
        window = self.root.create_window(0, 0, 10, 10, 0, X.CopyFromParent)
        request = event.ClientMessage(window=window, client_type=self.atom("_NET_REQUEST_FRAME_EXTENTS"),
                                      data=(32, [0] * 5))

        def answered():
            self.root.send_event(request, event_mask=X.SubstructureRedirectMask | X.SubstructureNotifyMask)
            self.conn.sync()
            return self._property(window, "_NET_FRAME_EXTENTS")

        wait_until(answered, timeout, f"{what} answering a frame request", interval=0.05)
        window.destroy()
        self.conn.sync()

    def window_manager_name(self):
        """The name the window manager gives on _NET_SUPPORTING_WM_CHECK's
        window; None without one."""
        check = self._property(self.root, "_NET_SUPPORTING_WM_CHECK")
        if check is None or not len(check):
            return None
        name = self._property(self.conn.create_resource_object("window", int(check[0])), "_NET_WM_NAME")
        return name.decode("utf-8", "replace") if isinstance(name, bytes) else name

    def settle_keyboard(self):
        """The server switches the core keyboard's keymap to the device whose
        key comes first or after another device's, and tells every client of
        a keymap change; the harness's keys are XTest's. A key of XTest's
        before the program starts keeps that change from reaching it as if
        the desktop had made one."""
        self.key("Shift_L")

    def frame_around(self, window):
        """(left, right, top, bottom) of the frame the window manager put the
        window in, as the window tree shows it; None outside any frame."""
        ancestors = self._ancestors(window)
        if not ancestors:
            return None
        frame, inner = self.geometry(ancestors[-1]), self.geometry(window)
        left, top = inner.x - frame.x, inner.y - frame.y
        return left, frame.width - inner.width - left, top, frame.height - inner.height - top

    def current_workspace(self):
        value = self._property(self.root, "_NET_CURRENT_DESKTOP")
        return int(value[0]) if value is not None and len(value) else None

    def stop_window_manager(self):
        if self.wm:
            self.wm.stop()
            self.wm = None

    def env(self):
        return dict(self.server.env())

    def atom(self, name):
        if name not in self._atoms:
            self._atoms[name] = self.conn.intern_atom(name)
        return self._atoms[name]

    def _property(self, window, name, type_=X.AnyPropertyType):
        try:
            prop = window.get_full_property(self.atom(name), type_)
        except xerror.XError:
            return None
        return prop.value if prop else None

    def close(self):
        try:
            self.conn.close()
        except Exception:
            pass

    def sync(self, program=None):
        # The server has handled every request before it; the program has
        # woken for what it was sent and is done with it.
        self.conn.sync()
        if program is not None:
            caught_up([program.pid])

    def lay_out(self, rects):
        # RandR's monitors lie on the screen: the frame moved to its top-left.
        dx, dy = -min(r[0] for r in rects), -min(r[1] for r in rects)
        self.monitors = [f"{w}x{h}+{x + dx}+{y + dy}" for x, y, w, h in rects]
        set_monitors(self.server.env(), self.monitors)
        self.primary = primary_of(self.monitors, self.server.size)

    def monitors_listed(self):
        # xrandr --listmonitors: " 0: *quellin0 800/0x600/0+0+0  screen"
        out = []
        for line in run_x(self.server.env(), "xrandr", "--listmonitors").splitlines()[1:]:
            name, geometry = line.split()[1:3]
            size, x, y = geometry.split("+")
            w, h = (int(v.split("/")[0]) for v in size.split("x"))
            x, y = int(x) - self.primary.x, int(y) - self.primary.y
            out.append((x, y, x + w, y + h, 1 if "*" in name else 0))
        return sorted(out)

    # The hands.

    def move(self, x, y):
        xtest.fake_input(self.conn, X.MotionNotify, x=x, y=y, root=self.root)
        self.sync()

    def nudge(self, dx, dy):
        xtest.fake_input(self.conn, X.MotionNotify, detail=True, x=dx, y=dy)
        self.sync()

    def keycodes(self, combo):
        return [self.conn.keysym_to_keycode(keysym_of(part)) for part in combo.split("+")]

    def key_down(self, combo):
        for code in self.keycodes(combo):
            xtest.fake_input(self.conn, X.KeyPress, code)
        self.sync()

    def key_up(self, combo):
        for code in reversed(self.keycodes(combo)):
            xtest.fake_input(self.conn, X.KeyRelease, code)
        self.sync()

    def key(self, *combos):
        for combo in combos:
            self.key_down(combo)
            self.key_up(combo)

    def button(self, press, number=1):
        xtest.fake_input(self.conn, X.ButtonPress if press else X.ButtonRelease, number)
        self.sync()

    def click(self, x, y):
        self.move(x, y)
        self.button(True)
        self.button(False)

    # The eyes.
    def pointer(self):
        reply = self.root.query_pointer()
        return reply.root_x, reply.root_y

    def _children(self, window):
        try:
            return window.query_tree().children
        except xerror.XError:
            return []

    def _title(self, window):
        name = self._property(window, "_NET_WM_NAME")
        if name is None:
            name = self._property(window, "WM_NAME")
        if isinstance(name, bytes):
            name = name.decode("utf-8", "replace")
        return name

    def client_windows(self):
        """Every window with a WM_STATE or a title, under any frame."""
        found, todo = [], list(self._children(self.root))
        while todo:
            w = todo.pop()
            if self._title(w) is not None:
                found.append(w)
            todo.extend(self._children(w))
        return found

    def windows(self, title=TITLE):
        return [w for w in self.client_windows() if self._title(w) == title and self._viewable(w)]

    def _viewable(self, window):
        try:
            return window.get_attributes().map_state == X.IsViewable
        except xerror.XError:
            return False

    def pid_of(self, window):
        value = self._property(window, "_NET_WM_PID")
        return int(value[0]) if value is not None and len(value) else None

    def window_id(self, program):
        """The mapped Quellin window of that program (by _NET_WM_PID)."""
        for w in self.windows():
            if self.pid_of(w) == program.pid:
                return w
        return None

    def geometry(self, window):
        g = window.get_geometry()
        t = window.translate_coords(self.root, 0, 0)
        return Rect(-t.x, -t.y, g.width, g.height)

    def states(self, window):
        value = self._property(window, "_NET_WM_STATE")
        return {self.conn.get_atom_name(a) for a in (value if value is not None else [])}

    def focused(self, window):
        focus = self.conn.get_input_focus().focus
        if isinstance(focus, int):
            return False
        return focus.id == window.id or window.id in {c.id for c in self._children(focus)} or any(
            focus.id == p.id for p in self._ancestors(window))

    def _ancestors(self, window):
        out = []
        while True:
            try:
                parent = window.query_tree().parent
            except xerror.XError:
                return out
            if not parent or parent.id == self.root.id:
                return out
            out.append(parent)
            window = parent

    def window_of(self, program):
        w = self.window_id(program)
        if w is None:
            return None
        return WindowInfo(w, self._title(w), self.geometry(w), "_NET_WM_STATE_ABOVE" in self.states(w),
                          self.focused(w))

    def _image(self, info, x, y, w, h):
        """The screen's pixels there (BGRX), where info's window shows."""
        return self.root.get_image(x, y, w, h, X.ZPixmap, 0xFFFFFFFF).data

    def ready(self, info):
        """Drawn: the face left of the first box is the window's light
        colour, not what lay beneath (black on a bare server)."""
        g = info.geometry
        try:
            pixel = self._image(info, g.x + 5, g.y + 5, 1, 1)
        except xerror.XError:
            return False
        return sum(pixel[:3]) > 3 * 160

    def boxes(self, program):
        """The boxes' squares as drawn: a checked square has a check mark,
        dark on the square's light face."""
        info = self.window_of(program)
        if info is None:
            return None
        return tuple(self._checked(info, d) for d in (HORIZONTAL, VERTICAL))

    def _checked(self, info, direction):
        x, y = self.box_point(info, direction)
        scale = info.geometry.width / 169
        half = max(2, round(3 * scale))
        data = self._image(info, x - half, y - half, 2 * half + 1, 2 * half + 1)
        dark = 0
        for i in range(0, len(data), 4):
            b, g, r = data[i], data[i + 1], data[i + 2]
            if r + g + b < 3 * 128:
                dark += 1
        return dark * 8 >= len(data) // 4

    def place_window(self, program, x, y):
        window = self.window_id(program)
        window.configure(x=x, y=y)
        self.conn.sync()
        wait_until(lambda: (self.geometry(window).x, self.geometry(window).y) == (x, y), 5, "the window moved")

    def close_window(self, program):
        window = self.window_id(program)
        assert window is not None, f"no window of pid {program.pid} to close"
        message = xevent.ClientMessage(window=window, client_type=self.atom("WM_PROTOCOLS"),
                                       data=(32, [self.atom("WM_DELETE_WINDOW"), X.CurrentTime, 0, 0, 0]))
        window.send_event(message, event_mask=X.NoEventMask)
        self.conn.sync()

    def open_other_window(self, procs, title="another program", geometry="300x100+20+20"):
        other = procs.start("xmessage", ["xmessage", "-geometry", geometry, title],
                            env={**os.environ, **self.env()})
        window = wait_until(lambda: next((w for w in self.windows("xmessage") if self.pid_of(w) in (None, other.pid)),
                                         None), 10, "the other program's window")
        self.focus(window)
        return window

    def focus(self, window):
        window.set_input_focus(X.RevertToParent, X.CurrentTime)
        self.conn.sync()
        wait_until(lambda: self.conn.get_input_focus().focus == window, 5, "the focus on that window")

    def set_key_repeat(self, delay_ms, per_second):
        run_x(self.server.env(), "xset", "r", "rate", str(delay_ms), str(per_second))

    def key_repeat(self):
        # xset q: "auto repeat delay:  660    repeat rate:  25"
        words = run_x(self.server.env(), "xset", "q").split("auto repeat delay:")[1].split()
        return int(words[0]), int(words[3])

    def locks(self):
        """(Caps Lock, Num Lock) as the keyboard's LEDs show them."""
        mask = self.conn.get_keyboard_control().led_mask
        return bool(mask & 1), bool(mask & 2)

    def hold_key(self, combo, seconds):
        self.key_down(combo)
        # Holding a key is a duration by nature: the server's auto-repeat
        # presses it again meanwhile.
        time.sleep(seconds)
        self.key_up(combo)

    def screenshot(self, path):
        try:
            subprocess.run(["import", "-window", "root", path], env={**os.environ, **self.env()}, timeout=30,
                           capture_output=True, check=True)
            return True
        except (subprocess.SubprocessError, OSError):
            return False

    def logs(self):
        out = [self.server.process.stderr_path]
        if self.wm:
            out.append(self.wm.stderr_path)
        return [p for p in out if p]


class XWaylandDesktop(X11Desktop):
    """A Wayland compositor's world as its XWayland shows it: the root holds
    no picture of the screen (a window's pixels are its own), and the
    compositor gives a new window the focus itself."""

    def open_xwayland(self, compositor):
        """The connection to the compositor's XWayland, once it answers (the
        first X client starts it); fails at once if the compositor ended."""
        def opened():
            compositor._died()
            try:
                return open_display(compositor.display)
            except Exception:
                return None

        return wait_until(opened, 30, "XWayland")

    def _image(self, info, x, y, w, h):
        g = info.geometry
        return info.id.get_image(x - g.x, y - g.y, w, h, X.ZPixmap, 0xFFFFFFFF).data

    def open_other_window(self, procs, title="another program", geometry="300x100+20+20"):
        other = procs.start("xmessage", ["xmessage", "-geometry", geometry, title],
                            env={**os.environ, **self.env()})
        window = wait_until(lambda: next((w for w in self.windows("xmessage") if self.pid_of(w) in (None, other.pid)),
                                         None), 10, "the other program's window")
        wait_until(lambda: self.focused(window), 10, "the focus on that window")
        return window

    def screenshot(self, path):
        return False
