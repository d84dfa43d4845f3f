"""The Windows program under Wine on an Xvfb as a desktop.

A private Wine prefix is made once (wineboot takes about ten seconds) and
each desktop runs it with a Wine server of its own, started and ended here;
nothing of the prefix may run once the desktop is closed. On one monitor the
desktop is a Wine virtual desktop covering the Xvfb screen: inside one Wine
sees every X pointer motion at once and hotkeys arrive while it has the X
focus, and its coordinates are the screen's. On two monitors there is no
virtual desktop (that would be one monitor) and Wine reads the monitors
from the server's RandR monitors through Xinerama (UseXRandR=N).

The hands are the X desktop's (XTest); the eyes are e2e_probe.exe, one
Windows process that answers a command per line for the desktop's life.
"""
import glob
import os
import select
import signal
import subprocess
import time

from Xlib import X
from Xlib import error as xerror

from .desktop import TITLE, Rect, WindowInfo
from .procs import group_alive
from .program import Program
from .wait import wait_until
from .x11 import X11Desktop, XServer

# Control ids of the boxes in the Windows program.
BOX_IDS = {"horizontal": 102, "vertical": 103}
WINE_ENV = {"WINEDEBUG": "-all", "WINEDLLOVERRIDES": "mscoree,mshtml="}
ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", "..", ".."))
# Long enough for a loaded machine.
SEEN = 10.0
# A polling program's thread wakes at least once per tick, and under Wine
# some 400 times a second besides: this many voluntary switches after
# Windows saw the pointer somewhere are about three ticks that read it there.
TICKS = 30


def prefix_processes(prefix):
    """The pids of every process of that Wine prefix (by its WINEPREFIX)."""
    found = []
    want = f"WINEPREFIX={prefix}".encode()
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/environ", "rb") as f:
                if want in f.read().split(b"\0"):
                    found.append(int(entry))
        except OSError:
            pass
    return found


class WinePrefix:
    """A private Wine prefix, made by lib.sh's quellin_wine_prefix (fonts,
    font links, unmanaged windows, no crash dialog) on an Xvfb of its own."""

    def __init__(self, procs, path):
        self.path = path
        self.busy = False
        server = XServer(procs, "640x480", name="xvfb-wineboot")
        made = procs.start("wineboot", ["bash", "-c", 'source "$1/scripts/lib.sh" && quellin_wine_prefix "$2"', "_",
                                        ROOT, path], env={**os.environ, **server.env()})
        code = made.wait(180)
        server.process.stop()
        if code != 0:
            raise RuntimeError(f"the Wine prefix could not be made (exit {code}): {made.stderr()[-2000:]}")
        left = prefix_processes(path)
        if left:
            raise RuntimeError(f"wineboot left processes of {path}: {left}")

    def env(self):
        return {"WINEPREFIX": self.path, **WINE_ENV}


class WineProgram(Program):
    """Quellin.exe under Wine: its Windows pid is the one new in the
    probe's window list once its window shows; ended as a user ends it
    (its window closed, exit 0) when a test leaves it running."""

    def __init__(self, desktop, process, before, **expect):
        super().__init__(desktop, process, **expect)
        self.before = before
        self.winpid = None

    def finish(self):
        if self.running() and self.winpid is not None:
            self.desktop.probe("close", self.winpid)
            if self.process.wait(10) is None:
                self.process.stop()
        elif self.running():
            self.process.stop()
        return self.problems()


class Probe:
    """e2e_probe.exe serve: a command per line, its answer's lines ended
    by "= CODE"."""

    def __init__(self, procs, argv, env):
        self.process = procs.start("e2e_probe", argv, env=env, stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        self.popen = self.process.popen
        self.buffer = b""

    def ask(self, *words, timeout=20):
        self.popen.stdin.write((" ".join(str(w) for w in words) + "\n").encode())
        self.popen.stdin.flush()
        lines = []
        deadline = time.monotonic() + timeout
        fd = self.popen.stdout.fileno()
        while True:
            while b"\n" in self.buffer:
                line, self.buffer = self.buffer.split(b"\n", 1)
                text = line.decode("utf-8", "replace").rstrip("\r")
                if text.startswith("= "):
                    return int(text[2:]), lines
                lines.append(text)
            left = deadline - time.monotonic()
            if left <= 0 or not select.select([fd], [], [], left)[0]:
                raise TimeoutError(f"e2e_probe did not answer {' '.join(map(str, words))} within {timeout} s")
            chunk = os.read(fd, 65536)
            if not chunk:
                raise RuntimeError(f"e2e_probe ended (exit {self.process.returncode}): {self.process.stderr()[-500:]}")
            self.buffer += chunk

    def close(self):
        try:
            self.popen.stdin.close()
        except OSError:
            pass
        self.process.wait(5)


class WineDesktop(X11Desktop):
    """The Windows program's world under Wine: one virtual desktop of the
    screen's size, or (monitors given) Wine's windows straight on an Xvfb
    of those RandR monitors."""

    kind = "wine"
    unsupported = {
        "idle": "Wine's own threads wake Quellin.exe's process some 430 times a second whatever it does; "
                "the program's timer is tested in process (tests/win)",
        "still pointer while on": "the Windows program samples the pointer every 10 ms while a direction is on",
        "SIGTERM": "a Windows program has no POSIX signals",
        "SIGINT": "a Windows program has no POSIX signals",
        "SIGHUP": "a Windows program has no POSIX signals",
        "hotkey held elsewhere": "a hotkey another program registered is tested in process (tests/win hotkey_test)",
    }
    # A second copy's registrations fail quietly.
    second_copy_stderr = []

    def __init__(self, procs, prefix, build, size="1024x768", monitors=()):
        if prefix.busy:
            raise RuntimeError("one Wine desktop at a time on a prefix")
        self.prefix = prefix
        self.build = build
        self.virtual = not monitors
        self.probe_exe = os.path.join(build, "tests", "e2e", "e2e_probe.exe")
        self.programs = []
        server = XServer(procs, size)
        super().__init__(server, procs, monitors=monitors)
        # Windows puts the primary's top-left at (0, 0); X has it where the
        # layout says. The pointer's coordinates here are X's.
        self.origin = (self.primary.x, self.primary.y)
        prefix.busy = True
        self.wineserver = self.eyes = None
        try:
            self._start(size)
        except BaseException:
            self.close()
            raise

    def wine_env(self, extra=None):
        env = {k: v for k, v in os.environ.items() if k not in ("WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS")}
        env.update(self.prefix.env())
        env.update(self.server.env())
        env.update(extra or {})
        return env

    def _start(self, size):
        # Each desktop's settings, in the registry before anything of Wine
        # reads it: a virtual desktop named after its size (Wine keeps a
        # desktop's last display mode), which Wine opens for the first
        # program; or none, and the monitors through Xinerama.
        name = f"quellin{size}"
        if self.virtual:
            set_user_values(self.prefix.path, {"Software\\\\Wine\\\\Explorer": {"Desktop": name},
                                               "Software\\\\Wine\\\\Explorer\\\\Desktops": {name: size},
                                               "Software\\\\Wine\\\\X11 Driver": {"UseXRandR": None}})
        else:
            set_user_values(self.prefix.path, {"Software\\\\Wine\\\\Explorer": {"Desktop": None},
                                               "Software\\\\Wine\\\\X11 Driver": {"UseXRandR": "N"}})
        # A server of the desktop's own, by pid; persistent, so that it does
        # not go between two programs.
        self.wineserver = self.procs.start("wineserver", ["wineserver", "--foreground", "--persistent"],
                                           env=self.wine_env())
        wait_until(lambda: self._server_socket() or not self.wineserver.running(), 20, "the Wine server's socket")
        if not self.wineserver.running():
            raise RuntimeError(f"wineserver ended: {self.wineserver.stderr()[-2000:]}")
        # Wine's own start (services, the desktop's explorer), each in a
        # session of its own; run first, so that no later program of ours
        # starts it as a child of its own.
        boot = self.procs.start("wineboot", ["wine", "wineboot"], env=self.wine_env())
        code = boot.wait(120)
        if code != 0:
            said = "still running after 120 s" if code is None else f"exit code {code}"
            raise RuntimeError(f"wineboot: {said}: {boot.stderr()[-2000:]}")
        self.eyes = Probe(self.procs, ["wine", self.probe_exe, "serve"], self.wine_env())
        # The first look opens the desktop.
        self.screen()
        if self.virtual:
            self.desktop_window = wait_until(self._desktop_window, 30, "the Wine desktop window")
            self.focus_desktop()

    def _server_socket(self):
        # Under /tmp/.wine-UID, or a folder of its own for root.
        st = os.stat(self.prefix.path)
        return glob.glob(f"/tmp/*wine-*/server-{st.st_dev:x}-{st.st_ino:x}/socket")

    def _desktop_window(self):
        for w in self.client_windows():
            title = self._title(w) or ""
            if "Wine desktop" in title and self._viewable(w):
                return w
        return None

    def focus_desktop(self):
        """Hotkeys reach Wine while one of its windows has the X focus: the
        desktop's or one inside it. Wine gives the focus to the window it
        activates; taken from there, Wine takes it back, and keys pressed
        meanwhile reach two of its processes, each with its own idea of the
        modifiers held (a Ctrl+F1 was then lost, or a Ctrl+Shift+F1 taken
        for it)."""
        if self.virtual and not self._in_desktop(self.conn.get_input_focus().focus):
            self.desktop_window.set_input_focus(X.RevertToParent, X.CurrentTime)
            self.conn.sync()

    def _in_desktop(self, window):
        while not isinstance(window, int) and window.id != self.root.id:
            if window.id == self.desktop_window.id:
                return True
            try:
                window = window.query_tree().parent
            except xerror.XError:
                return False
        return False

    def lay_out(self, rects):
        """Wine takes the monitors in at its start: its processes ended, the
        X server's monitors set, Wine started again."""
        assert not self.virtual, "a virtual desktop is one monitor"
        self._end_wine()
        super().lay_out(rects)
        self.origin = (self.primary.x, self.primary.y)
        self.programs = []
        self._start("x".join(map(str, self.server.size)))

    def sync(self, program=None):
        # The hands return once every polling program has read the pointer.
        super().sync()

    def monitors_listed(self):
        return sorted(tuple(int(v) for v in line.split()) for line in self.probe("monitors"))

    def close(self):
        """Ends every process of the prefix and lets go of the X server."""
        try:
            self._end_wine()
        finally:
            self.prefix.busy = False
            super().close()

    def _end_wine(self):
        """Ends every process of the prefix: the eyes, the programs, then
        the server with what is left (wineserver -k, its own shutdown), and
        checks that nothing of the prefix runs."""
        if self.eyes:
            self.eyes.close()
        if self.wineserver and self.wineserver.running():
            subprocess.run(["wineserver", "-k"], env=self.wine_env(), capture_output=True, timeout=30)
            if self.wineserver.wait(30) is None:
                self.wineserver.stop()
        # Wine's own services run in sessions of their own: what is left
        # of the prefix is found by its WINEPREFIX. Those the server
        # killed take a moment to go.
        try:
            wait_until(lambda: not prefix_processes(self.prefix.path), 10, "the Wine prefix's processes gone")
        except AssertionError:
            left = {pid: _comm(pid) for pid in prefix_processes(self.prefix.path)}
            for pid in left:
                try:
                    os.kill(pid, signal.SIGKILL)
                except ProcessLookupError:
                    pass
            raise AssertionError(f"processes of the Wine prefix left after its server ended: {left}")
        # Wine's launchers fork the program they start into their own
        # process group and leave it to init to reap once it ends.
        mine = [p for p in self.procs.started if not p.name.startswith("xvfb")]
        wait_until(lambda: not any(group_alive(p.pid) for p in mine), 30,
                   "the process groups of the Wine desktop gone")

    # The eyes.
    def probe(self, *words):
        """The probe's answer's lines; None when it says the window is not there."""
        code, lines = self.eyes.ask(*words)
        if code == 2:
            raise RuntimeError(f"e2e_probe does not know {' '.join(map(str, words))}")
        return lines if code == 0 else None

    def rows(self):
        """pid -> (h, v, iconic) of every Quellin window."""
        out = {}
        for line in self.probe("list") or []:
            pid, h, v, iconic = (int(x) for x in line.split())
            out[pid] = (bool(h), bool(v), bool(iconic))
        return out

    def windows(self):
        return sorted(self.rows())

    def winpid(self, program):
        if program.winpid is None:
            new = [p for p in self.rows() if p not in program.before and
                   p not in {q.winpid for q in self.programs}]
            if new:
                program.winpid = new[0]
        return program.winpid

    def window_of(self, program):
        pid = self.winpid(program)
        if pid is None:
            return None
        lines = self.probe("window", pid)
        if not lines:
            return None
        left, top, right, bottom, topmost, foreground, visible = (int(v) for v in lines[0].split())
        if not visible:
            return None
        ox, oy = self.origin
        return WindowInfo(pid, TITLE, Rect(left + ox, top + oy, right - left, bottom - top), bool(topmost),
                          bool(foreground))

    def state(self, program):
        """(h, v, iconic) of that program's window, None when it has none."""
        pid = self.winpid(program)
        return self.rows().get(pid) if pid is not None else None

    def boxes(self, program):
        s = self.state(program)
        return s[:2] if s else None

    def box_point(self, info, direction):
        lines = self.probe("box", info.id, BOX_IDS[direction])
        x, y = (int(v) for v in lines[0].split())
        return x + self.origin[0], y + self.origin[1]

    def point_of(self, program, what):
        """A screen point of that program's window's caption or close button."""
        lines = self.probe(what, self.winpid(program))
        assert lines, f"no {what} on the window of {program.process.name}"
        x, y = (int(v) for v in lines[0].split())
        return x + self.origin[0], y + self.origin[1]

    def cursor(self):
        """The pointer as Windows programs see it, in X's coordinates."""
        x, y = (int(v) for v in self.probe("cursor")[0].split())
        return x + self.origin[0], y + self.origin[1]

    def screen(self):
        return tuple(int(v) for v in self.probe("screen")[0].split())

    def foreground(self):
        # No class while no window is in front.
        pid, _, name = self.probe("foreground")[0].partition(" ")
        return int(pid), name.strip()

    def errorbox(self, program):
        return self.probe("errorbox", self.winpid(program))[0] == "1"

    # The hands: XTest as on X, and each returns once Windows has seen the
    # pointer where X put it and every polling program has read it there
    # (or has moved it on, which it does only once it has read it).
    def move(self, x, y):
        if not self.virtual:
            self._hover()
        super().move(x, y)
        self._taken_in((x, y))

    def nudge(self, dx, dy):
        super().nudge(dx, dy)
        self._taken_in(self.pointer())

    def key(self, *combos):
        self.focus_desktop()
        super().key(*combos)

    def key_down(self, combo):
        self.focus_desktop()
        super().key_down(combo)

    def _hover(self):
        # Outside a virtual desktop Wine learns of the pointer from motion
        # over its own windows, or by asking X once its last change is
        # 100 ms old; and it skips a move to where it thinks the pointer is.
        # A pass over a window of ours makes that a point no wrap moves to.
        for program in self.programs:
            if program.running() and program.winpid is not None:
                info = self.window_of(program)
                if info is not None:
                    point = info.geometry.centre()
                    super().move(*point)
                    wait_until(lambda: self.cursor() == point, SEEN, f"Windows seeing the pointer at {point}")
                    return

    def _taken_in(self, point):
        seen = wait_until(lambda: "seen" if self.cursor() == point else "moved" if self.pointer() != point else None,
                          SEEN, f"Windows seeing the pointer at {point} (or moving it)")
        if seen == "moved":
            return
        for program in self.programs:
            if program.running() and program.winpid is not None:
                s = self.rows().get(program.winpid)
                if s and (s[0] or s[1]):
                    start = switches(program.pid)
                    wait_until(lambda: switches(program.pid) >= start + TICKS, SEEN,
                               f"{program.process.name} polling after the pointer came to {point}")

    # The program.
    def start_program(self, procs, args=(), env=None, name="quellin", **expect):
        before = set(self.rows())
        process = procs.start(name, ["wine", os.path.join(self.build, "Quellin.exe"), *args],
                              env=self.wine_env(env))
        program = WineProgram(self, process, before, **expect)
        self.programs.append(program)
        return program

    def screenshot(self, path):
        return super().screenshot(path)

    def logs(self):
        out = super().logs()
        for p in (self.wineserver, self.eyes and self.eyes.process):
            if p is not None and p.stderr_path:
                out.append(p.stderr_path)
        return out

    def place_window(self, program, x, y):
        """The eyes read the boxes from the program, not from pixels: where
        its window lies plays no part."""

    def close_window(self, program):
        self.probe("close", self.winpid(program))

    def open_other_window(self, procs):
        procs.start("notepad", ["wine", "notepad"], env=self.wine_env())
        wait_until(lambda: self.foreground()[1] == "Notepad", 20, "Notepad the active program")


def set_user_values(prefix, keys):
    """Sets (or, for None, removes) string values of HKEY_CURRENT_USER keys
    in the prefix's user.reg, while no Wine server holds it."""
    path = os.path.join(prefix, "user.reg")
    with open(path, encoding="utf-8") as f:
        lines = f.read().split("\n")
    out, section = [], None
    for line in lines:
        if line.startswith("["):
            section = line[1:line.index("]")]
        elif section in keys and any(line.startswith(f'"{v}"=') for v in keys[section]):
            continue
        out.append(line)
    for key, values in keys.items():
        set_here = {k: v for k, v in values.items() if v is not None}
        if set_here:
            out.append(f"[{key}]")
            out.extend(f'"{k}"="{v}"' for k, v in set_here.items())
            out.append("")
    with open(path, "w", encoding="utf-8") as f:
        f.write("\n".join(out))


def _comm(pid):
    try:
        with open(f"/proc/{pid}/comm") as f:
            return f.read().strip()
    except OSError:
        return "?"


def switches(pid):
    """Voluntary context switches of every thread of that process."""
    total = 0
    try:
        tasks = os.listdir(f"/proc/{pid}/task")
    except OSError:
        return 0
    for task in tasks:
        try:
            with open(f"/proc/{pid}/task/{task}/status") as f:
                for line in f:
                    if line.startswith("voluntary_ctxt_switches:"):
                        total += int(line.split()[1])
        except OSError:
            pass
    return total
