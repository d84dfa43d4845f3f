"""What the X11 edition's own tests share: a warp (another program's, no
device motion), a layout or a mode changed while the program runs, the
program's wake-ups read from /proc, and an X server behind a proxy that
speaks older extensions."""
import os
import sys
import time

from Xlib import X
from Xlib.protocol import event as xevent

from fixtures_x11 import LinuxX11Desktop
from harness import cost as cost_mod
from harness.behaviour import SETTLE, jumps, set_switches
from harness.desktop import Rect
from harness.wait import wait_for_value, wait_until
from harness.x11 import XServer, open_display, run_x, set_monitors

PROXY = os.path.join(os.path.dirname(os.path.abspath(__file__)), "randr_proxy.py")


def warp(desktop, x, y):
    """Puts the pointer there as another program's warp does: no device motion."""
    desktop.root.warp_pointer(x, y)
    desktop.conn.sync()


def relayout(desktop, monitors):
    """Makes the RandR monitors those given ("WxH+X+Y", the first primary)
    and tells the desktop which is primary now."""
    set_monitors(desktop.env(), monitors)
    desktop.monitors = list(monitors)
    size, _, place = monitors[0].partition("+")
    w, h = (int(v) for v in size.split("x"))
    x, y = (int(v) for v in place.split("+"))
    desktop.primary = Rect(x, y, w, h)


def lands_once_applied(desktop, start, expected, what, inside=None):
    """An absolute motion onto start (root pixels) that must bring the
    pointer to expected, once the program has taken in a change it learns of
    by itself (a layout, a mode): the motion is made again, from a point
    inside (the start's neighbour inside the primary unless given), until it
    lands or the deadline passes."""
    if inside is None:
        p = desktop.primary
        inside = (min(max(start[0], p.x + 5), p.right - 5), min(max(start[1], p.y + 5), p.bottom - 5))
    seen = []

    def attempt():
        desktop.move(*inside)
        desktop.move(*start)
        deadline = time.monotonic() + 0.25
        while time.monotonic() < deadline:
            now = desktop.pointer()
            if now == tuple(expected):
                return True
            time.sleep(0.01)
        seen.append(now)
        return False

    wait_until(attempt, SETTLE, f"{what}: a motion onto {start} lands on {expected} (seen {seen[-3:]})", interval=0)


def stays_at(desktop, start, nudge, expected, what):
    """A pointer moved onto start (root pixels) is left there: the nudge
    right after must bring it to expected, which it would not from
    anywhere else."""
    desktop.move(*start)
    assert desktop.pointer() == tuple(start), f"{what}: the motion to {start} did not arrive"
    desktop.nudge(*nudge)
    wait_for_value(desktop.pointer, tuple(expected), SETTLE, f"{what} (then a nudge by {nudge} from there)")


def root_size(desktop):
    g = desktop.root.get_geometry()
    return g.width, g.height


def set_mode(desktop, size):
    """Switches the one output of Xvfb to a mode of that size (made when
    Xvfb has none) and waits until the root has the size."""
    env = desktop.env()
    w, h = (int(v) for v in size.split("x"))
    if f" {size} " not in run_x(env, "xrandr") and f"{size}_q" not in run_x(env, "xrandr"):
        # A CVT-like mode; Xvfb takes any timings.
        run_x(env, "xrandr", "--newmode", f"{size}_q", "25.175", str(w), str(w + 16), str(w + 112), str(w + 160),
              str(h), str(h + 10), str(h + 12), str(h + 45))
        run_x(env, "xrandr", "--addmode", "screen", f"{size}_q")
    modes = run_x(env, "xrandr")
    mode = size if f"   {size} " in modes or f"   {size}\t" in modes else f"{size}_q"
    run_x(env, "xrandr", "--output", "screen", "--mode", mode)
    wait_for_value(lambda: root_size(desktop), (w, h), SETTLE, f"the root at {size}")
    desktop.primary = Rect(0, 0, w, h)


# The program's wake-ups: CPU ticks and context switches of all its threads.
def usage(pid):
    """(CPU ticks, context switches) so far; None once it is gone."""
    return cost_mod.usage([pid])


def cost(pid, seconds):
    """(CPU ticks, context switches) over that many seconds (the point of the
    measurement is the duration)."""
    return cost_mod.cost([pid], seconds)


def quiet(pid, span=0.1, timeout=SETTLE):
    """Waits until the program has had no context switch for span seconds
    (its poll has stopped)."""
    last, since = usage(pid)[1], time.monotonic()
    deadline = since + timeout
    while time.monotonic() - since < span:
        assert time.monotonic() < deadline, f"pid {pid} never went quiet for {span} s"
        now = usage(pid)[1]
        if now != last:
            last, since = now, time.monotonic()
        time.sleep(0.005)


# Crossings of a border without a jump (root pixels).
cross = jumps


def minimise(desktop, window):
    """Asks the window manager to iconify the window (ICCCM WM_CHANGE_STATE)."""
    message = xevent.ClientMessage(window=window, client_type=desktop.atom("WM_CHANGE_STATE"), data=(32, [3, 0, 0, 0, 0]))
    desktop.root.send_event(message, event_mask=X.SubstructureRedirectMask | X.SubstructureNotifyMask)
    desktop.conn.sync()


def activate(desktop, window):
    """Asks the window manager to show and focus the window, as a pager does."""
    message = xevent.ClientMessage(window=window, client_type=desktop.atom("_NET_ACTIVE_WINDOW"),
                                   data=(32, [2, X.CurrentTime, 0, 0, 0]))
    desktop.root.send_event(message, event_mask=X.SubstructureRedirectMask | X.SubstructureNotifyMask)
    desktop.conn.sync()


class ProxiedServer:
    """An Xvfb seen through randr_proxy.py, which makes it answer older
    versions of some extensions: versions is {extension name: "M.m"} for
    "RANDR", "XInputExtension", "XFIXES"."""

    OPTIONS = {"XInputExtension": "--xinput", "XFIXES": "--xfixes", "RANDR": "--randr"}

    def __init__(self, procs, size, versions, args=()):
        self.real = XServer(procs, size, args)
        self.size = self.real.size
        probe = open_display(self.real.display)
        argv = [sys.executable, PROXY, self.real.display.lstrip(":")]
        for name, version in versions.items():
            argv += [self.OPTIONS[name], str(probe.query_extension(name).major_opcode), version]
        probe.close()
        self.process = procs.start("proxy", argv)
        number = wait_until(lambda: self.process.stdout().strip() or (not self.process.running() and _gone(self)),
                            10, "the proxy's display number")
        self.display = f":{number}"

    def env(self):
        return {"DISPLAY": self.display}

    def alive(self):
        return self.real.alive() and self.process.running()


def _gone(server):
    raise RuntimeError(f"the proxy ended: {server.process.stderr()[-2000:]}")


def proxied_desktop(procs, build, size, versions, monitors=(), **kw):
    server = ProxiedServer(procs, size, versions)
    desktop = LinuxX11Desktop(server, procs, build, monitors=monitors, **kw)
    return desktop


def started_on(desktop, quellin, layout, horizontal=True, vertical=True):
    """A copy started on that monitor layout, its switches set."""
    relayout(desktop, layout)
    program = quellin(desktop)
    set_switches(desktop, program, horizontal, vertical)
    return program
