"""Headless wlroots compositors (sway, labwc) with XWayland on a private
session bus and a private XDG_RUNTIME_DIR as desktops. The hands: the
harness's own client wlr_probe (a virtual pointer and one virtual keyboard
for the desktop's life; every command answered after a round trip to the
compositor), whose Ctrl+F1/F2 go through the compositor's bindings to
`quellin --toggle`. The eyes: the pointer as the probe's background surfaces
see it, and the program's window (a layer-shell surface, no X window) and
its boxes in the outputs' pixels as grim reads them."""
import json
import os
import subprocess
from collections import deque
import tempfile

from .desktop import CLIENT_SIZE, Rect, WindowInfo
from .kde import SessionBus
from .procs import read_text
from .wait import wait_until
from .x11 import XWaylandDesktop

# What the compositors' bindings run: the program's toggle of that direction.
TOGGLES = {1: "left-right", 2: "up-down"}
# Lines the program says at start when a binding is missing (left to the
# tests that check them).
BINDING_STDERR = r"^quellin: Ctrl\+F[12] is no key a program can take here; .*; the box still works$"

SWAY_CONFIG = """output HEADLESS-1 mode --custom {w}x{h}@60Hz position 0 0
xwayland enable
focus_follows_mouse no
{bindings}
exec {announce}
"""
SWAY_BINDING = "bindsym Ctrl+F{n} exec {program} --toggle {direction}"
# labwc adds an output only as an action of a binding: Ctrl+Alt+F12's.
LABWC_RC = """<?xml version="1.0"?>
<labwc_config>
  <keyboard>
{bindings}
    <keybind key="C-A-F12"><action name="VirtualOutputAdd"/></keybind>
  </keyboard>
</labwc_config>
"""
LABWC_BINDING = ('    <keybind key="C-F{n}"><action name="Execute" command="{program} --toggle {direction}"/>'
                 "</keybind>")


# The probe keyboard's keys (evdev codes) and modifiers (core masks).
KEY_CODES = {"Escape": 1, "Tab": 15, "Return": 28, "space": 57, "Caps_Lock": 58, "Num_Lock": 69, "F11": 87,
             "F12": 88, **{f"F{n}": 58 + n for n in range(1, 11)}}
MODIFIERS = {"shift": 1, "ctrl": 4, "alt": 8, "super": 64}
LOCKS = {"Caps_Lock": 2, "Num_Lock": 16}
# The strip above the boxes where the window shows its title, in logical
# pixels (linux/main_window.cpp's ShowTitleInside).
TITLE_STRIP = 16


# foot's colours for the other program's window: dark all over, so that
# the eyes tell it from Quellin's light window (no text, no cursor).
FOOT_COLOURS = ["-o", "colors.background=202020", "-o", "colors.foreground=202020", "-o",
                "cursor.color=202020 202020"]
FOOT_DARK = (0x20, 0x20, 0x20)


def _light(r, g, b):
    return r + g + b > 3 * 160


class Compositor:
    """sway or labwc, headless, one output of variant's size ("1024x768")."""

    def __init__(self, procs, bus, kind, build, variant="1024x768", bindings=True):
        self.kind = kind
        self.size = tuple(int(v) for v in variant.split("x")[:2])
        self.home = tempfile.mkdtemp(prefix=f"quellin-{kind}-home.")
        self.runtime_dir = tempfile.mkdtemp(prefix=f"quellin-{kind}-runtime.")
        os.chmod(self.runtime_dir, 0o700)
        config = os.path.join(self.home, ".config")
        announced = os.path.join(self.runtime_dir, "announced")
        announce = os.path.join(self.runtime_dir, "announce.sh")
        with open(announce, "w") as f:
            f.write(f'#!/bin/sh\necho "$DISPLAY $WAYLAND_DISPLAY" > {announced}.part && '
                    f"mv {announced}.part {announced}\n")
        os.chmod(announce, 0o755)
        program = os.path.join(build, "quellin")
        unset = ("DISPLAY", "WAYLAND_DISPLAY", "SWAYSOCK", "LABWC_PID", "XAUTHORITY")
        self.env = {k: v for k, v in os.environ.items() if k not in unset}
        self.env.update(HOME=self.home, XDG_CONFIG_HOME=config, XDG_RUNTIME_DIR=self.runtime_dir,
                        DBUS_SESSION_BUS_ADDRESS=bus.address, WLR_BACKENDS="headless", WLR_RENDERER="pixman",
                        WLR_LIBINPUT_NO_DEVICES="1")
        if kind == "sway":
            os.makedirs(os.path.join(config, "sway"))
            lines = [SWAY_BINDING.format(n=n, program=program, direction=d) for n, d in TOGGLES.items()]
            with open(os.path.join(config, "sway", "config"), "w") as f:
                f.write(SWAY_CONFIG.format(w=self.size[0], h=self.size[1], announce=announce,
                                           bindings="\n".join(lines) if bindings else ""))
            args = ["sway"]
        else:
            os.makedirs(os.path.join(config, "labwc"))
            lines = [LABWC_BINDING.format(n=n, program=program, direction=d) for n, d in TOGGLES.items()]
            with open(os.path.join(config, "labwc", "rc.xml"), "w") as f:
                f.write(LABWC_RC.format(bindings="\n".join(lines) if bindings else ""))
            args = ["labwc", "-s", announce]
        self.process = procs.start(kind, args, env=self.env)
        said = wait_until(lambda: read_text(announced) or self._died(), 30, f"{kind}'s displays")
        self.display, self.socket = said.split()
        if kind == "labwc":
            self.randr("--output", "HEADLESS-1", "--custom-mode", f"{self.size[0]}x{self.size[1]}")

    def _died(self):
        if not self.process.running():
            raise RuntimeError(f"{self.kind} ended: {self.process.stderr()[-3000:]}")
        return None

    def client_env(self):
        env = {**self.env, "WAYLAND_DISPLAY": self.socket, "DISPLAY": self.display}
        if self.kind == "sway":
            env["SWAYSOCK"] = self.swaysock()
        return env

    def swaysock(self):
        names = [n for n in os.listdir(self.runtime_dir) if n.startswith("sway-ipc.")]
        return os.path.join(self.runtime_dir, names[0]) if names else ""

    def add_output(self):
        """A second headless output; its name."""
        before = set(self.output_names())
        if self.kind == "sway":
            subprocess.run(["swaymsg", "create_output"], env=self.client_env(), check=True, timeout=30,
                           capture_output=True)
        else:
            subprocess.run(["wtype", "-M", "ctrl", "-M", "alt", "-k", "F12", "-m", "alt", "-m", "ctrl"],
                           env=self.client_env(), check=True, timeout=30, capture_output=True)
        added = wait_until(lambda: set(self.output_names()) - before, 10, f"{self.kind}'s new output")
        return sorted(added)[0]

    def output_names(self):
        return [line.split()[0] for line in self.randr().splitlines() if line and not line[0].isspace()]

    def randr(self, *args):
        result = subprocess.run(["wlr-randr", *args], env=self.client_env(), capture_output=True, text=True,
                                timeout=30)
        if result.returncode != 0:
            raise RuntimeError(f"wlr-randr {' '.join(args)}: exit {result.returncode}: {result.stderr[-2000:]}")
        return result.stdout


class Probe:
    """wlr_probe, one command a line, each answer read back."""

    def __init__(self, procs, build, env):
        path = os.path.join(build, "tests", "e2e", "wlr_probe")
        self.process = procs.start("wlr_probe", [path], env=env, stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        self.pipe = self.process.popen
        first = self.pipe.stdout.readline().decode().strip()
        if first != "ready":
            raise RuntimeError(f"wlr_probe: {first!r} {self.process.stderr()[-2000:]}")

    def ask(self, line):
        self.pipe.stdin.write((line + "\n").encode())
        self.pipe.stdin.flush()
        answer = self.pipe.stdout.readline().decode().strip()
        if not answer:
            raise RuntimeError(f"wlr_probe ended: {self.process.stderr()[-2000:]}")
        return answer

    def close(self):
        if self.pipe.stdin:
            self.pipe.stdin.close()


class WlrDesktop(XWaylandDesktop):
    """The Linux edition's world on sway or labwc: its window a layer-shell
    surface seen in grim's pixels, the hands through the probe; XWayland
    for other programs' windows."""

    unsupported = {
        "key repeat": "the harness's virtual keyboard has no auto-repeat to set from outside",
        "second copy": "a second copy in one session ends at start (the bus name is the first's)",
        "poll": "nothing polls under a wlroots compositor, also while the pointer moves: the strips report pushes",
        "hotkey held elsewhere": "no client holds a key here: the compositor's bindings run the toggle",
    }

    def __init__(self, procs, build, kind, variant="1024x768", bindings=True):
        self.kind = kind
        if kind == "labwc":
            self.unsupported = {**WlrDesktop.unsupported, "keys while measured": (
                "wtype's keyboard brings a keymap of its own; when it goes after a key that labwc's binding took, "
                "XWayland keeps that key's code down and repeats it (as Escape) into the focused window, which "
                "then wakes at 20 Hz from the harness's keys (seen: X keycode 9 down)")}
        self.procs = procs
        self.build = build
        self.session_bus = SessionBus(procs)
        self.compositor = Compositor(procs, self.session_bus, kind, build, variant, bindings)
        self.runtime_dir = self.compositor.runtime_dir
        self._atoms = {}
        self.wm = None
        self.monitors = []
        self.probe = Probe(procs, build, self.compositor.client_env())
        self.locks = 0
        self.read_outputs()
        self.conn = self.open_xwayland(self.compositor)
        self.root = self.conn.screen().root

    def read_outputs(self):
        """The outputs as the probe sees them; the primary by the program's
        rule: the one at the origin, else the first listed."""
        rects = [Rect(*map(int, r.split())) for r in self.probe.ask("outputs").split(",") if r]
        self.outputs = rects
        self.primary = next((r for r in rects if (r.x, r.y) == (0, 0)), rects[0] if rects else Rect(0, 0, 0, 0))
        return rects

    def lay_out(self, rects):
        """Outputs added by the compositor's command as needed, set to those
        rects (the frame is the layout's: the primary at its origin, by the
        program's rule) and the rest turned off; returns once the probe sees
        the layout."""
        compositor = self.compositor
        names = compositor.output_names()
        while len(names) < len(rects):
            names.append(compositor.add_output())
        for name, (x, y, w, h) in zip(names, rects):
            compositor.randr("--output", name, "--on", "--custom-mode", f"{w}x{h}", "--pos", f"{x},{y}")
        for name in names[len(rects):]:
            compositor.randr("--output", name, "--off")
        if self.kind == "sway":
            # sway puts a new window on the focused output, and XWayland's
            # root has no negative coordinates (seen: 800x600 with an output
            # at -800,0): the window goes on the primary (the program's
            # rule: at the origin, else the first), where X has it.
            primary = next((n for n, r in zip(names, rects) if r[:2] == (0, 0)), names[0])
            subprocess.run(["swaymsg", "focus", "output", primary], env=compositor.client_env(), check=True,
                           timeout=30, capture_output=True)
        wanted = sorted(map(tuple, rects))
        wait_until(lambda: sorted((r.x, r.y, r.width, r.height) for r in self.read_outputs()) == wanted, 10,
                   f"the layout {rects}")

    def monitors_listed(self):
        # The compositor's own list (wlr-randr), the primary by the
        # program's rule, in the frame of the primary's top-left.
        outputs = [o for o in json.loads(self.compositor.randr("--json")) if o["enabled"]]
        rects = []
        for o in outputs:
            w, h = next((m["width"], m["height"]) for m in o["modes"] if m["current"])
            scale = o.get("scale") or 1
            rects.append((o["position"]["x"], o["position"]["y"], round(w / scale), round(h / scale)))
        primary = next((i for i, r in enumerate(rects) if r[:2] == (0, 0)), 0)
        px, py = rects[primary][:2]
        return sorted((x - px, y - py, x - px + w, y - py + h, int(i == primary))
                      for i, (x, y, w, h) in enumerate(rects))

    def sync(self, program=None):
        # The probe's commands are round trips already; a program hears of
        # the pointer only from its strips, whose entering takes the pointer
        # off the background (pointer() is None then): nothing of the
        # program's to wait for.
        super().sync()

    def env(self):
        current = "sway" if self.kind == "sway" else "labwc:wlroots"
        return {"DISPLAY": self.compositor.display, "WAYLAND_DISPLAY": self.compositor.socket,
                "DBUS_SESSION_BUS_ADDRESS": self.session_bus.address, "XDG_RUNTIME_DIR": self.runtime_dir,
                "XDG_SESSION_TYPE": "wayland", "XDG_CURRENT_DESKTOP": current, "HOME": self.compositor.home,
                "XDG_CONFIG_HOME": os.path.join(self.compositor.home, ".config"),
                **({"SWAYSOCK": self.compositor.swaysock()} if self.kind == "sway" else {})}

    def close(self):
        self.probe.close()
        super().close()

    # The hands.
    def move(self, x, y):
        self.probe.ask(f"move {int(x)} {int(y)}")

    def nudge(self, dx, dy):
        self.probe.ask(f"nudge {dx} {dy}")

    def button(self, press, number=1):
        self.probe.ask(f"button {1 if press else 0}")

    def click(self, x, y):
        # A motion onto the point, after one beside it: the surface there
        # gets the pointer's enter and motion before the button.
        self.move(x - 1, y)
        self.move(x, y)
        self.button(True)
        self.button(False)

    def key(self, *combos):
        # The locks are the keyboard's state, told with every key.
        for combo in combos:
            *mods, name = combo.split("+")
            mask = sum(MODIFIERS[m.lower()] for m in mods)
            if name in LOCKS:
                self.locks ^= LOCKS[name]
            self.probe.ask(f"key {mask} {self.locks} {KEY_CODES[name]}")

    # The eyes.
    def pointer(self):
        """Where the background last saw the pointer, after a round trip;
        None while it is over a window or a strip."""
        answer = self.probe.ask("where")
        if answer == "none":
            return None
        x, y = answer.split()
        return int(x), int(y)

    def capture(self):
        """The outputs' pixels as grim reads them: (scale, origin, width,
        height, RGB rows), scale being image pixels per layout pixel."""
        data = subprocess.run(["grim", "-t", "ppm", "-"], env=self.compositor.client_env(), capture_output=True,
                              timeout=30, check=True).stdout
        parts = data.split(maxsplit=4)
        assert parts[0] == b"P6" and parts[3] == b"255", parts[:4]
        w, h = int(parts[1]), int(parts[2])
        left = min(r.x for r in self.outputs)
        top = min(r.y for r in self.outputs)
        right = max(r.x + r.width for r in self.outputs)
        return w / (right - left), (left, top), w, h, parts[4]

    def window_rect(self, program):
        """The program's whole window (title strip and boxes) in layout
        pixels: the light face around the primary's centre, where the
        compositor centres it; None when no window shows there."""
        if not program.running():
            return None
        scale, (left, top), w, h, rgb = self.capture()
        cx, cy = self.primary.centre()
        cx, cy = int((cx - left) * scale), int((cy - top) * scale)

        def light(x, y):
            i = 3 * (y * w + x)
            return 0 <= x < w and 0 <= y < h and _light(rgb[i], rgb[i + 1], rgb[i + 2])

        start = next(((x, y) for d in range(0, int(20 * scale)) for x, y in ((cx + d, cy), (cx - d, cy), (cx, cy + d),
                                                                            (cx, cy - d)) if light(x, y)), None)
        if start is None:
            return None
        seen = {start}
        todo = deque([start])
        x0 = x1 = start[0]
        y0 = y1 = start[1]
        while todo:
            x, y = todo.popleft()
            x0, x1, y0, y1 = min(x0, x), max(x1, x), min(y0, y), max(y1, y)
            for n in ((x + 1, y), (x - 1, y), (x, y + 1), (x, y - 1)):
                if n not in seen and light(*n):
                    seen.add(n)
                    todo.append(n)
        self._last = (scale, (left, top), w, rgb)
        return Rect(round(x0 / scale) + left, round(y0 / scale) + top, round((x1 - x0 + 1) / scale),
                    round((y1 - y0 + 1) / scale))

    def pixel(self, x, y):
        """The (r, g, b) at that layout point, in a new capture."""
        scale, (left, top), w, _, rgb = self.capture()
        i = 3 * (int((y - top) * scale) * w + int((x - left) * scale))
        return tuple(rgb[i:i + 3])

    def open_other_window(self, procs):
        """foot, a normal Wayland window, dark (FOOT_COLOURS) and running no
        shell; returns once it shows below Quellin's window, across the
        primary's centre (sway tiles it over the output, labwc centres it).
        A new toplevel gets the keyboard on both."""
        other = procs.start("foot", ["foot", *FOOT_COLOURS, "sleep", "600"], env={**os.environ, **self.env()})
        cx, cy = self.primary.centre()
        wait_until(lambda: self.pixel(cx, cy + 120) == FOOT_DARK, 20, "foot's window across the centre",
                   alive=[other])
        return other

    def windows(self, title=None):
        # Quellin's window is no X window; another program's may be.
        return super().windows(title) if title else []

    def place_window(self, program, x, y):
        """The compositor places a layer surface: it stays centred."""

    def window_of(self, program):
        """The boxes' part of the window (below its title strip), as the
        shared tables' box points count; no X window, no focus to read."""
        whole = self.window_rect(program)
        if whole is None or whole.width != CLIENT_SIZE[0] or whole.height <= TITLE_STRIP:
            return None
        return WindowInfo(program.pid, None, Rect(whole.x, whole.y + TITLE_STRIP, whole.width,
                                                   whole.height - TITLE_STRIP), True, None)

    def _image(self, info, x, y, w, h):
        """BGRX at layout pixels, from the last capture."""
        scale, (left, top), width, rgb = self._last
        out = bytearray()
        for j in range(h):
            for i in range(w):
                k = 3 * (int((y + j - top) * scale) * width + int((x + i - left) * scale))
                out += bytes((rgb[k + 2], rgb[k + 1], rgb[k], 0))
        return bytes(out)

    def close_window(self, program):
        """The window's own close button, at the title strip's right end."""
        whole = self.window_rect(program)
        assert whole is not None, f"no window of pid {program.pid} to close"
        self.click(whole.right - TITLE_STRIP // 2, whole.y + TITLE_STRIP // 2)

    def screenshot(self, path):
        try:
            subprocess.run(["grim", path], env=self.compositor.client_env(), timeout=30, capture_output=True,
                           check=True)
            return True
        except (subprocess.SubprocessError, OSError):
            return False

    def logs(self):
        return [p.stderr_path for p in (self.compositor.process, self.session_bus.process) if p.stderr_path]
