"""X desktops as users have them, for the Linux edition: scaled screens,
keymaps changed under it, other clients holding keys, several X screens, a
session bus with a notification service that records what it is sent, a
session manager. Every process is started through Processes.start."""
import json
import os
import re
import subprocess
import tempfile

import pytest

from harness.program import Program
from harness.wait import wait_until
from harness.x11 import X, X11Desktop, XServer, keysym_of, xerror, xtest
from harness.x11_desktops import BUS_CONFIG
from fixtures_x11 import desktops_for_one_test, linux_env

HERE = os.path.dirname(os.path.abspath(__file__))
# What Quellin says of a Ctrl+F1 that another client holds.
ONE_LINE = "quellin: Ctrl+F1 is not available (another program holds it); the box still works"
ONE_LINE_RE = "^" + re.escape(ONE_LINE) + "$"
STARTUP_WAIT = 10.0


class DesktopsX11Desktop(X11Desktop):
    """An X desktop on which the Linux edition runs, with the tools these
    suites need: X resources, keymaps, raw keycodes, other screens."""

    def __init__(self, server, procs, build, **kw):
        super().__init__(server, procs, **kw)
        self.build = build
        self.runtime_dir = tempfile.mkdtemp(prefix="quellin-runtime.")
        os.chmod(self.runtime_dir, 0o700)
        self.probe = os.path.join(build, "tests", "e2e", "x11_probe")

    def start_program(self, procs, args=(), env=None, name="quellin", wrapper=(), **expect):
        """As a user starts it; wrapper is what the user puts before it
        (nohup; env --default-signal=INT for a shell that would have
        SIGINT ignored)."""
        argv = [*wrapper, os.path.join(self.build, "quellin"), *args]
        return Program(self, procs.start(name, argv, env=linux_env(self, env)), **expect)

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
        self._applied()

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
        self._applied()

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


def desktops_desktop(procs, build, size="1024x768", screens=(), server_args=(), **kw):
    """A fresh X desktop owned by procs; screens: the sizes of X screens 1, 2, ..."""
    args = list(server_args)
    for i, s in enumerate(screens, 1):
        args += ["-screen", str(i), f"{s}x24"]
    server = XServer(procs, size, args)
    return DesktopsX11Desktop(server, procs, build, **kw)


@pytest.fixture
def make_desktop(procs, linux_build):
    """make(size, monitors=..., window_manager=..., screens=..., server_args=...):
    a desktop for one test."""
    yield from desktops_for_one_test(lambda size, **kw: desktops_desktop(procs, linux_build, size, **kw))


@pytest.fixture
def hold_key(procs):
    """hold(desktop, key, modifier=None): another client holds Ctrl(+modifier)+key
    on the root until the test ends."""

    def hold(desktop, key, modifier=None):
        argv = [desktop.probe, "grab", str(key), "600000"] + ([modifier] if modifier else [])
        process = procs.start("grab", argv, env={**os.environ, **desktop.env()})
        got = wait_until(lambda: process.stdout().strip() or (not process.running() and "ended"), STARTUP_WAIT,
                         f"the other client's grab of Ctrl+{key}")
        assert got == "grabbed", f"the other client could not hold Ctrl+{key}: {got}"
        return process

    return hold


@pytest.fixture
def session_bus(procs, logdir):
    """start(path=None): a private session bus listening at path, with no
    activatable services (this machine's own might start a notification
    service); returns its address."""

    def start(path=None):
        path = path or os.path.join(tempfile.mkdtemp(prefix="quellin-bus."), "bus")
        config = os.path.join(logdir, "bus.conf")
        with open(config, "w") as f:
            f.write(BUS_CONFIG.format(path=path))
        process = procs.start("dbus-daemon", ["dbus-daemon", f"--config-file={config}", "--nofork",
                                              "--print-address"])
        return wait_until(lambda: process.stdout().strip(), STARTUP_WAIT, "the session bus's address")

    return start


class NotificationService:
    """notification_service.py on a bus: every Notify it is sent, recorded."""

    def __init__(self, procs, logdir, address, hang):
        self.log = os.path.join(logdir, f"notify.{len(procs.started)}.log")
        # The folder outlives the run: a log of an earlier one must not count.
        open(self.log, "w").close()
        argv = ["/usr/bin/python3", os.path.join(HERE, "notification_service.py"), self.log] + (
            ["--hang"] if hang else [])
        self.process = procs.start("notifications", argv, env={**os.environ, "DBUS_SESSION_BUS_ADDRESS": address})
        wait_until(lambda: "ready" in self.process.stdout() or (not self.process.running() and "ended"),
                   STARTUP_WAIT, "the notification service")
        assert self.process.running(), f"the notification service ended: {self.process.stderr()}"

    def calls(self):
        if not os.path.exists(self.log):
            return []
        with open(self.log) as f:
            return [json.loads(line) for line in f if line.strip()]

    def stop(self):
        self.process.stop()


@pytest.fixture
def notification_service(procs, logdir):
    """start(address, hang=False): the recording notification service on
    that bus; hang: it takes each call and never answers."""
    return lambda address, hang=False: NotificationService(procs, logdir, address, hang)
