"""The Linux edition on X desktops as users have them: scaled screens, a
window manager's frame, keymap changes under it, a hotkey held in part by
another client, old X servers, two X screens."""
import os
import signal
import subprocess

import pytest

from desktop_checks import centred, close, inside, key_until, pointer_after, shows
from fixtures_desktops import ONE_LINE, ONE_LINE_RE
from fixtures_x11 import module_x11_desktop, x11_desktop
from harness.behaviour import SETTLE, await_boxes
from harness.desktop import VERTICAL, Rect
from harness.wait import wait_for_value, wait_until
from harness.x11 import X

pytestmark = pytest.mark.x11


screen_1024 = module_x11_desktop("screen_1024", "1024x768")


def scaled(factor):
    return int(169 * factor + 0.5), int(66 * factor + 0.5)


# (name, Xft.dpi, the scale the window shows at, the environment it starts in)
SCALES = [
    ("dpi-96", 96, 1, {}),
    ("dpi-120", 120, 1.25, {}),
    ("dpi-144", 144, 1.5, {}),
    ("dpi-192", 192, 2, {}),
    ("QT_SCALE_FACTOR=1.5", 96, 1.5, {"QT_SCALE_FACTOR": "1.5"}),
    ("QT_SCREEN_SCALE_FACTORS=2", 96, 2, {"QT_SCREEN_SCALE_FACTORS": "2"}),
]


@pytest.mark.parametrize("name, dpi, factor, env", SCALES, ids=[s[0] for s in SCALES])
def test_scaled_screen(screen_1024, quellin, name, dpi, factor, env):
    """The window keeps its logical size, scaled; it lies wholly on the
    monitor, centred; its boxes are where Qt draws them."""
    desktop = screen_1024
    desktop.set_dpi(dpi)
    program = quellin(desktop, env=env)
    g = program.window().geometry
    monitor = Rect(0, 0, 1024, 768)
    assert (g.width, g.height) == scaled(factor), f"{name}: the client area"
    assert inside(g, monitor), f"{name}: {g} not wholly on the monitor"
    assert centred(g, monitor) == "centred", name
    desktop.click_box(program, VERTICAL)
    shows(desktop, program, 0, 1, f"{name}: a click on the second box, scaled, switches up-down")
    desktop.key("ctrl+F2")
    shows(desktop, program, 0, 0, f"{name}: Ctrl+F2 switches it off")
    assert close(desktop, program) == 0


@pytest.fixture(scope="module")
def primary_beside(module_procs, linux_build):
    """A 1600 x 900 root: the primary monitor right of another, at +800+0."""
    desktop = x11_desktop(module_procs, linux_build, "1600x900", primary=Rect(800, 0, 800, 600))
    desktop.run("xrandr", "--setmonitor", "*q0", "800/200x600/150+800+0", "screen")
    desktop.run("xrandr", "--setmonitor", "q1", "800/200x600/150+0+0", "none")
    wait_until(lambda: "q1" in desktop.run("xrandr", "--listmonitors"), SETTLE, "the two monitors")
    yield desktop
    desktop.close()


BESIDE = [
    ("dpi-192", 192, {}),
    ("200%-beside-100%", 96, {"QT_SCREEN_SCALE_FACTORS": "2;1"}),
]


@pytest.mark.parametrize("name, dpi, env", BESIDE, ids=[b[0] for b in BESIDE])
def test_scaled_primary_beside_another(primary_beside, quellin, name, dpi, env):
    """At 200 %, centred on the primary and placed from its own origin (the
    other screen at another scale shows it)."""
    desktop = primary_beside
    desktop.set_dpi(dpi)
    program = quellin(desktop, env=env)
    g = program.window().geometry
    assert (g.width, g.height) == (338, 132)
    assert inside(g, desktop.primary), f"{g} not wholly on the primary"
    assert centred(g, desktop.primary) == "centred"
    assert close(desktop, program) == 0


@pytest.fixture(scope="module")
def openbox_1024(module_procs, linux_build):
    desktop = x11_desktop(module_procs, linux_build, "1024x768", window_manager=True)
    yield desktop
    desktop.close()


@pytest.mark.parametrize("dpi", [96, 192])
def test_framed_window_centred(openbox_1024, quellin, dpi):
    """A window manager that tells its frame before the window is mapped:
    the frame is centred, not the client area."""
    desktop = openbox_1024
    desktop.set_dpi(dpi)
    program = quellin(desktop)
    window = program.window()
    frame = wait_until(lambda: desktop.frame_extents(window.id), SETTLE, "_NET_FRAME_EXTENTS")
    assert frame[2] > 0, f"at {dpi} dpi: no frame: {frame}"
    g = wait_for_value(lambda: centred(program.window().geometry, Rect(0, 0, 1024, 768), frame), "centred",
                       SETTLE, f"under openbox at {dpi} dpi: the frame centred")
    assert g == "centred"
    assert close(desktop, program) == 0


def test_window_manager_gone(make_x11_desktop, quellin):
    """openbox gone at once (killed), its properties left on the root, its
    check window gone: the client area is centred, as with no window manager."""
    desktop = make_x11_desktop("1024x768", window_manager=True)
    desktop.wm.signal(signal.SIGKILL)
    desktop.wm.wait()
    wait_until(lambda: not desktop._children(desktop.root), SETTLE, "openbox's windows gone")
    assert desktop._property(desktop.root, "_NET_SUPPORTED") is not None, "openbox took its _NET_SUPPORTED"
    desktop.set_dpi(96)
    program = quellin(desktop)
    assert centred(program.window().geometry, Rect(0, 0, 1024, 768)) == "centred"
    assert close(desktop, program) == 0


@pytest.fixture
def keymap_desktop(make_x11_desktop):
    return make_x11_desktop("640x480")


def test_keymap_f1_moved_to_another_key(keymap_desktop, quellin):
    """The grabs follow the keys: F1 on keycode 191, the old key now F13."""
    desktop = keymap_desktop
    program = quellin(desktop)
    desktop.xmodmap("keycode 67 = F13", "keycode 191 = F1")
    key_until(desktop, program, "ctrl+F1", (True, False), "F1 moved to another key: Ctrl+F1 switches left-right")
    shows(desktop, program, 1, 0, "F1 moved")
    desktop.key("ctrl+F13", "ctrl+F2")
    shows(desktop, program, 1, 1, "the old key, now F13, switches nothing (Ctrl+F2 after it does)")
    desktop.key("ctrl+F1", "ctrl+F2")
    shows(desktop, program, 0, 0, "both off by their keys")
    assert program.stderr_lines() == [], "no hotkey named unavailable"
    assert close(desktop, program) == 0


def test_keymap_numlock_on_another_modifier(keymap_desktop, quellin):
    """NumLock moved from mod2 to mod3: the hotkeys work with it on."""
    desktop = keymap_desktop
    program = quellin(desktop)
    desktop.xmodmap("clear mod2", "add mod3 = Num_Lock")
    desktop.key("Num_Lock")
    assert desktop.numlock_on(), "NumLock on, now on mod3"
    key_until(desktop, program, "ctrl+F1", (True, False), "NumLock on mod3: Ctrl+F1 with NumLock on")
    shows(desktop, program, 1, 0, "NumLock on mod3: Ctrl+F1")
    desktop.key("ctrl+F2")
    shows(desktop, program, 1, 1, "NumLock on mod3: Ctrl+F2 with NumLock on")
    desktop.key("ctrl+F1", "ctrl+F2", "Num_Lock")
    shows(desktop, program, 0, 0, "NumLock off again, both off")
    assert not desktop.numlock_on()
    assert program.stderr_lines() == []
    assert close(desktop, program) == 0


# Raw keycodes of the us layout: Caps Lock, Ctrl, F1, F2.
CAPS, CTRL, F1, F2 = 66, 37, 67, 68
CTRL_F1 = (CTRL, F1)


def test_keymap_new_keyboard_and_second_group(keymap_desktop, quellin):
    """A new keyboard (XKB) brings the keys back as they were; in its second
    layout group the hotkeys still work."""
    desktop = keymap_desktop
    program = quellin(desktop)
    desktop.xmodmap("keycode 67 = F13", "keycode 191 = F1")
    key_until(desktop, program, "ctrl+F1", (True, False), "F1 moved")
    desktop.key("ctrl+F1")
    await_boxes(desktop, program, (False, False), "F1 moved, off again")
    desktop.run("setxkbmap", "-layout", "us,ru", "-option", "grp:caps_toggle")
    assert desktop.keycodes("F1") == [F1], "the old key is F1 again"
    desktop.raw_keys(CAPS)
    assert desktop.group() == 2, "second layout: Caps Lock switched to group 2"
    key_until(desktop, program, CTRL_F1, (True, False), "second layout, group 2: Ctrl+F1",
              press=lambda codes: desktop.raw_keys(*codes))
    shows(desktop, program, 1, 0, "group 2: Ctrl+F1")
    desktop.raw_keys(CTRL, F2)
    shows(desktop, program, 1, 1, "second layout, group 2: Ctrl+F2")
    assert desktop.group() == 2, "still group 2"
    desktop.raw_keys(CTRL, F1)
    desktop.raw_keys(CTRL, F2)
    desktop.raw_keys(CAPS)
    shows(desktop, program, 0, 0, "both off, in group 1 again")
    assert desktop.group() == 1
    assert program.stderr_lines() == [], "no hotkey named unavailable"
    assert close(desktop, program) == 0


def test_keymap_f1_moved_onto_a_held_key(keymap_desktop, quellin, hold_key):
    """F1 moves onto a key whose Ctrl combination another client holds: it
    is named unavailable once, however often the keymap changes after."""
    desktop = keymap_desktop
    program = quellin(desktop, expect_stderr=[ONE_LINE_RE])
    hold_key(desktop, 191)
    desktop.xmodmap("keycode 67 = F13", "keycode 191 = F1")
    wait_until(lambda: program.lines_matching("Ctrl\\+F1 is not available"), SETTLE,
               "F1 moved onto the held key: Ctrl+F1 named unavailable")
    # Ctrl+F2 stays held while the program takes in the rest of the change.
    desktop.key("ctrl+F1", "ctrl+F2")
    shows(desktop, program, 0, 1, "and Ctrl+F1 switches nothing (Ctrl+F2 after it does)")
    desktop.xmodmap("keycode 191 = F1")
    key_until(desktop, program, "ctrl+F2", (0, 0), "Ctrl+F2 still works")
    assert program.stderr_lines() == [ONE_LINE], "another keymap change: still one line, nothing else"
    assert close(desktop, program) == 0


def test_hotkey_held_in_part(make_x11_desktop, quellin, hold_key):
    """Another client holds only Ctrl+NumLock+F1: Quellin holds all of a
    hotkey or none of it."""
    desktop = make_x11_desktop("640x480")
    hold_key(desktop, "F1", "mod2")
    program = quellin(desktop, expect_stderr=[ONE_LINE_RE])
    assert program.stderr_lines() == [ONE_LINE], "Ctrl+F1 named unavailable, and nothing else"
    desktop.key("ctrl+F1", "ctrl+F2")
    shows(desktop, program, 0, 1, "Ctrl+F1 with NumLock off switches nothing (Ctrl+F2 after it does)")
    desktop.click_box(program, VERTICAL)
    shows(desktop, program, 0, 0, "all off by the box")
    desktop.key("Caps_Lock", "ctrl+F1", "ctrl+F2", "Caps_Lock")
    shows(desktop, program, 0, 1, "nor with CapsLock on (Ctrl+F2 after it does)")
    assert close(desktop, program) == 0


# Keymap changes that make the program take its grabs again: with a hotkey
# held in part by another client, each one (a spare key changed); and F1
# added to a key and taken off it again.
REGRABS = [
    ("a hotkey held in part", True, ["keycode 191 = F13"] * 20),
    ("F1 on a second key and off it", False, ["keycode 191 = F1", "keycode 191 = F13"] * 10),
]


@pytest.mark.parametrize("name, held, changes", REGRABS, ids=[r[0] for r in REGRABS])
def test_keymap_changes_never_let_go_of_a_hotkey(keymap_desktop, quellin, hold_key, procs, name, held, changes):
    """The grabs are taken again without letting go of one that stays: a
    key pressed meanwhile reaches it. Another client that tries to take
    Ctrl+F2 all the while never gets it."""
    desktop = keymap_desktop
    if held:
        hold_key(desktop, "F1", "mod2")
    program = quellin(desktop, expect_stderr=[ONE_LINE_RE] if held else [])
    thief = procs.start("steal", [desktop.probe, "steal", "F2"], env={**os.environ, **desktop.env()})
    assert wait_until(lambda: thief.stdout().strip(), SETTLE, "the other client's first try") == "trying"
    for change in changes:
        desktop.xmodmap(change)
    # The second press is handled after the program has taken in the
    # changes that came before the first.
    desktop.key("ctrl+F2")
    await_boxes(desktop, program, (False, True), f"{name}: Ctrl+F2")
    desktop.key("ctrl+F2")
    await_boxes(desktop, program, (False, False), f"{name}: Ctrl+F2 again")
    assert thief.stdout().strip() == "trying", f"{name}: another client took Ctrl+F2 meanwhile"
    thief.stop()
    assert program.stderr_lines() == ([ONE_LINE] if held else []), name
    assert close(desktop, program) == 0


@pytest.fixture
def small_crtc(make_x11_desktop):
    """A 640 x 480 CRTC on a 1024 x 768 root."""
    desktop = make_x11_desktop("1024x768", primary=Rect(0, 0, 640, 480))
    desktop.run("xrandr", "--newmode", "640x480_q", "25.175", "640", "656", "752", "800", "480", "490", "492",
                "525")
    desktop.run("xrandr", "--addmode", "screen", "640x480_q")
    desktop.run("xrandr", "--fb", "1024x768", "--output", "screen", "--mode", "640x480_q")
    assert " 640x480+0+0" in desktop.run("xrandr"), "a 640 x 480 CRTC"
    assert (desktop.root.get_geometry().width, desktop.root.get_geometry().height) == (1024, 768)
    return desktop


@pytest.fixture
def randr_proxy(procs):
    """start(desktop, version): a server that speaks that older RandR to its
    clients; its display."""

    def start(desktop, version):
        real = desktop.server.display.lstrip(":")
        opcode = desktop.conn.query_extension("RANDR").major_opcode
        process = procs.start("randr-proxy", ["/usr/bin/python3", os.path.join(os.path.dirname(__file__),
                              "randr_proxy.py"), real, str(opcode), version])
        number = wait_until(lambda: process.stdout().strip() or (not process.running() and "ended"), SETTLE,
                            "the proxy's display")
        assert number != "ended", process.stderr()
        return f":{number}"

    return start


@pytest.mark.parametrize("version", ["1.2", "1.4"])
def test_old_randr(small_crtc, randr_proxy, quellin, version):
    """RandR 1.2 and 1.4: the monitor is the CRTC."""
    desktop = small_crtc
    display = randr_proxy(desktop, version)
    said = subprocess.run(["xrandr", "--version"], env={**os.environ, "DISPLAY": display}, capture_output=True,
                          text=True, timeout=30).stdout
    assert f"Server reports RandR version {version}" in said, said
    # 1.2 lacks requests Qt asks for, and Qt says so; no line is Quellin's.
    allowed = ["^(?!quellin)"] if version == "1.2" else []
    program = quellin(desktop, env={"DISPLAY": display}, expect_stderr=allowed)
    assert centred(program.window().geometry, desktop.primary) == "centred", "centred on the CRTC"
    desktop.key("ctrl+F1")
    await_boxes(desktop, program, (True, False), "Ctrl+F1")
    pointer_after(desktop, (639, 200), (1, 200), f"RandR {version}: the CRTC's right edge wraps")
    pointer_after(desktop, (0, 200), (638, 200), f"RandR {version}: its left edge wraps to its W-2")
    desktop.key("ctrl+F1")
    await_boxes(desktop, program, (False, False), "Ctrl+F1 again")
    assert close(desktop, program) == 0


def test_no_randr(make_x11_desktop, quellin):
    """No RandR at all: the monitor is the root."""
    desktop = make_x11_desktop("800x600", server_args=("-extension", "RANDR"))
    assert "RANDR" not in desktop.conn.list_extensions()
    program = quellin(desktop, expect_stderr=["^(?!quellin)"])
    assert centred(program.window().geometry, Rect(0, 0, 800, 600)) == "centred", "centred on the root"
    desktop.key("ctrl+F1", "ctrl+F2")
    await_boxes(desktop, program, (True, True), "both on")
    pointer_after(desktop, (0, 300), (798, 300), "no RandR: the root's left edge wraps")
    pointer_after(desktop, (400, 599), (400, 1), "no RandR: the root's bottom edge wraps")
    desktop.key("ctrl+F1", "ctrl+F2")
    await_boxes(desktop, program, (False, False), "both off")
    assert close(desktop, program) == 0


def test_two_x_screens(make_x11_desktop, procs, quellin):
    """The pointer on the other X screen is left alone; the hotkeys work
    while the focus is there."""
    desktop = make_x11_desktop("640x480", screens=("800x600",))
    program = quellin(desktop)
    other = desktop.server.display + ".1"
    procs.start("xmessage", ["xmessage", "-geometry", "300x100+20+20", "on screen 1"],
                env={**os.environ, "DISPLAY": other})
    screen1 = desktop.conn.screen(1).root

    def message():
        todo = list(desktop._children(screen1))
        while todo:
            w = todo.pop()
            if desktop._title(w) == "xmessage" and desktop._viewable(w):
                return w
            todo.extend(desktop._children(w))
        return None

    window = wait_until(message, SETTLE, "xmessage on screen 1")

    def focus_there():
        window.set_input_focus(X.RevertToParent, X.CurrentTime)
        desktop.conn.sync()
        assert desktop.conn.get_input_focus().focus.id == window.id, "the focus is on screen 1"

    focus_there()
    desktop.key("ctrl+F1")
    await_boxes(desktop, program, (True, False), "focus on screen 1: Ctrl+F1 switches left-right")
    desktop.to_screen(1, 1, 300)
    desktop.nudge(-1, 0)
    assert desktop.pointer_screen() == (0, 300, 1), "a motion onto screen 1's column 0"
    desktop.nudge(1, 0)
    wait_for_value(desktop.pointer_screen, (1, 300, 1), SETTLE, "on screen 1 the pointer on its column 0 stays")
    desktop.to_screen(0, 1, 300)
    desktop.nudge(-1, 0)
    wait_for_value(desktop.pointer_screen, (638, 300, 0), SETTLE,
                   "back on screen 0, its column 0 wraps with the next device motion")
    focus_there()
    desktop.key("ctrl+F1")
    await_boxes(desktop, program, (False, False), "focus on screen 1: Ctrl+F1 switches it off")
    assert close(desktop, program) == 0
