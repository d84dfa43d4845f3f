"""The X11 edition's window and what it does with the X server: its
geometry, class, size hints and stacking, the texts on its screenshot, a
primary monitor off the origin, a mode change, the lines it ends with when
there is no X display (or a Wayland session that is none of the build's desktops) and when
the X server goes away; under openbox: above a newer window, the actions it
allows, a drag by its body, the hotkeys while minimised; the keyboard in
its window."""
import os
import re

import pytest
from Xlib import X

from fixtures_x11 import x11_desktop
from harness.behaviour import await_boxes, lands, set_switches
from harness.desktop import CLIENT_SIZE, Rect
from harness.wait import wait_for_value, wait_until, within
from x11_steps import activate, lands_once_applied, minimise, relayout, set_mode, stays_at

pytestmark = pytest.mark.x11

SIZES = ["801x601", "1024x768"]


@pytest.fixture(scope="module", params=SIZES)
def screen(request, module_procs, linux_build):
    """A bare X server of that size, for the module."""
    desktop = x11_desktop(module_procs, linux_build, request.param)
    yield desktop
    desktop.close()


@pytest.fixture(scope="module", params=SIZES)
def managed(request, module_procs, linux_build):
    """An X server of that size under openbox, for the module."""
    desktop = x11_desktop(module_procs, linux_build, request.param, window_manager=True)
    yield desktop
    desktop.close()


def test_window_as_it_opens(screen, quellin):
    program = quellin(screen)
    info = program.window()
    w, h = screen.server.size
    assert info.geometry == Rect((w - 169) // 2, (h - 66) // 2, *CLIENT_SIZE), "client area, centred on the screen"
    window = info.id
    assert window.get_wm_class() == ("quellin", "Quellin")
    hints = window.get_wm_normal_hints()
    assert (hints.min_width, hints.min_height, hints.max_width, hints.max_height) == (169, 66, 169, 66), \
        "not resizable: its least and largest size are its size"
    assert info.above, "asks to stay above"
    assert screen.boxes(program) == (False, False), "both switches off"
    # Nothing on stderr: the quellin fixture checks it at the end.


def _gray(image, width, x, y):
    i = (y * width + x) * 4
    b, g, r = image[i], image[i + 1], image[i + 2]
    return (r + g + b) / (3 * 255)


def _difference(image, width, x, y1, y2, w, h):
    """How much the part (x, y1, w, h) differs from the part (x, y2, w, h): 0 to 1."""
    total = 0.0
    for dy in range(h):
        for dx in range(w):
            total += abs(_gray(image, width, x + dx, y1 + dy) - _gray(image, width, x + dx, y2 + dy))
    return total / (w * h)


def test_screenshot_shows_the_characters(screen, quellin, logdir):
    program = quellin(screen)
    set_switches(screen, program, True, True)
    w, h = screen.server.size
    screen.move(w - 30, h - 30)
    g = program.window().geometry
    shot = screen.root.get_image(g.x, g.y, g.width, g.height, X.ZPixmap, 0xFFFFFFFF).data
    screen.screenshot(os.path.join(logdir, f"window-{w}x{h}.png"))
    # The texts start at (46, 13) of the client area, 24 pixels a row.
    text = [_gray(shot, g.width, x, y) for y in range(11, 56) for x in range(46, 156)]
    ink = sum(1 for v in text if v < 0.5) / len(text)
    assert ink > 0.03, f"the texts have ink ({ink:.3f} of their area is dark)"
    # Boxes drawn for missing glyphs have ink too, but all look alike: the
    # rows' first two characters (左右, 上下) must differ, and their shared
    # rest must not, or the rows were not compared alike.
    first = _difference(shot, g.width, 46, 13, 37, 22, 16)
    rest = _difference(shot, g.width, 71, 13, 37, 44, 16)
    assert first > 0.05, f"the rows' first characters differ ({first:.3f}): the characters, not boxes"
    assert rest < 0.01, f"the rows' shared rest is alike ({rest:.3f})"


@pytest.mark.parametrize("size", SIZES)
def test_primary_monitor_off_the_origin(make_x11_desktop, quellin, size):
    desktop = make_x11_desktop(size)
    program = quellin(desktop)
    set_switches(desktop, program, True, True)
    # Set while it runs: the engine's screen becomes that monitor, and a
    # pointer outside it is outside.
    relayout(desktop, ["400x300+200+100"])
    lands_once_applied(desktop, (200, 250), (598, 250), "its column 0 wraps")
    lands(desktop, (-1, 150), (1, 150), "its last column wraps")
    lands(desktop, (100, 0), (100, -2), "its row 0 wraps")
    lands(desktop, (100, -1), (100, 1), "its last row wraps")
    stays_at(desktop, (0, 250), (200, 0), (598, 250), "the root's column 0 is outside it")
    stays_at(desktop, (200, 500), (0, -250), (598, 250), "its column 0 below it, no monitor's pixel, is left alone")
    relayout(desktop, [size + "+0+0"])
    w, h = (int(v) for v in size.split("x"))
    lands_once_applied(desktop, (0, 300), (w - 2, 300), "the whole screen again")


@pytest.mark.parametrize("size", SIZES)
def test_mode_change_applies(make_x11_desktop, quellin, size):
    desktop = make_x11_desktop(size)
    program = quellin(desktop)
    set_switches(desktop, program, True, True)
    set_mode(desktop, "640x480")
    lands_once_applied(desktop, (639, 200), (1, 200), "the new right edge wraps")
    lands(desktop, (0, 200), (638, 200), "the new left edge wraps to the new W-2")
    lands(desktop, (300, 479), (300, 1), "the new bottom wraps")
    set_mode(desktop, size)
    w, h = (int(v) for v in size.split("x"))
    lands_once_applied(desktop, (0, 300), (w - 2, 300), "the old size applies again")


def not_served(names):
    """The line for a Wayland session that no desktop of the build
    recognises: it names every desktop the build serves."""
    return ("quellin: this Wayland session is none that Quellin serves: under Wayland only the compositor sees and "
            "moves the pointer, and Quellin works with " + (", ".join(names[:-1]) + " or " if len(names) > 1 else "")
            + names[-1])


# (name, environment, on a session bus of its own, the one line; None: the
# line for a Wayland session that is none of the build's desktops)
NO_DISPLAY = [
    ("no DISPLAY", {"DISPLAY": None}, False, "quellin: no X display: DISPLAY is not set"),
    ("unreachable display", {"DISPLAY": ":9999"}, False, "quellin: no X display: cannot open :9999"),
    ("Wayland, none of its desktops, without XWayland", {"DISPLAY": None, "WAYLAND_DISPLAY": "wayland-0"}, True,
     None),
    ("XDG_SESSION_TYPE=wayland alone counts as Wayland", {"DISPLAY": None, "XDG_SESSION_TYPE": "wayland"}, True,
     None),
    ("Wayland, none of its desktops, with XWayland", {"WAYLAND_DISPLAY": "wayland-0"}, True, None),
]


@pytest.fixture(scope="module")
def session_bus(module_procs):
    """A private session bus on which no GNOME Shell runs."""
    bus = module_procs.start("dbus-daemon", ["dbus-daemon", "--session", "--nofork", "--print-address=1"])
    return wait_until(lambda: bus.stdout().strip(), 10, "the session bus's address")


@pytest.mark.parametrize("name, env, bus, line", NO_DISPLAY, ids=[c[0] for c in NO_DISPLAY])
def test_ends_with_one_line_without_an_x_display(request, bare_screen, quellin, served_desktops, name, env, bus, line):
    desktop = bare_screen
    line = line or not_served(served_desktops)
    env = dict(env)
    if bus:
        env["DBUS_SESSION_BUS_ADDRESS"] = request.getfixturevalue("session_bus")
    program = quellin(desktop, env=env, window=False, expect_exit=1, expect_stderr=[f"^{re.escape(line)}$"])
    assert program.wait_exit() == 1
    assert program.stderr_lines() == [line]
    assert not [w for w in desktop.windows() if desktop.pid_of(w) == program.pid], "and no window"


@pytest.fixture(scope="module")
def bare_screen(module_procs, linux_build):
    desktop = x11_desktop(module_procs, linux_build, "640x480")
    yield desktop
    desktop.close()


def test_x_server_going_away_ends_it(make_x11_desktop, quellin):
    desktop = make_x11_desktop("801x601")
    program = quellin(desktop, expect_exit=1, expect_stderr=["connection to the X server is gone"])
    desktop.close()
    desktop.server.process.stop()
    assert program.wait_exit() == 1
    assert len(program.lines_matching("connection to the X server is gone")) == 1


# Under a window manager.
def _stacking(desktop):
    value = desktop._property(desktop.root, "_NET_CLIENT_LIST_STACKING")
    return list(value) if value is not None else []


def test_stays_above_a_newer_window(managed, quellin, procs):
    program = quellin(managed)
    w, h = managed.server.size
    other = managed.open_other_window(procs, "a newer window", f"400x300+{(w - 400) // 2}+{(h - 300) // 2}")
    mine = program.window().id.id
    wait_until(lambda: {other.id, mine} <= set(_stacking(managed)), 10, "both windows in the stacking list")
    order = [wid for wid in _stacking(managed) if wid in (other.id, mine)]
    assert order == [other.id, mine], "Quellin stays above the newer window (the list runs bottom to top)"


def test_allowed_actions(managed, quellin):
    program = quellin(managed)
    window = program.window().id
    actions = wait_until(lambda: {managed.conn.get_atom_name(a) for a in
                                  (managed._property(window, "_NET_WM_ALLOWED_ACTIONS") or [])}, 10,
                         "the window manager's allowed actions")
    wanted = {"MINIMIZE": True, "CLOSE": True, "MAXIMIZE_HORZ": False, "MAXIMIZE_VERT": False, "RESIZE": False}
    assert {a: f"_NET_WM_ACTION_{a}" in actions for a in wanted} == wanted, "minimise and close, no maximise or resize"


def test_drag_by_the_body(managed, quellin):
    program = quellin(managed)
    before = program.window().geometry
    press = (before.x + 5, before.y + 5)
    managed.move(*press)
    managed.button(True)
    try:
        # The window manager takes the drag over once it has the client's
        # request: from then on the window follows each motion.
        step = [0]

        def started():
            step[0] = 1 - step[0]
            managed.move(press[0] + 1 + step[0], press[1] + 1 + step[0])
            return within(lambda: program.window().geometry != before, 0.1)
        wait_until(started, 5, "the window manager moving the window on a press on its body", interval=0)
        start, at = program.window().geometry, managed.pointer()
        managed.move(at[0] + 30, at[1] + 20)
        managed.move(at[0] + 60, at[1] + 40)
        wait_for_value(lambda: _offset(program, start), (60, 40), 5, "the window follows the pointer")
    finally:
        managed.button(False)
    assert managed.pointer() == (at[0] + 60, at[1] + 40)
    assert _offset(program, start) == (60, 40), "and stays where it was dropped"



def _offset(program, start):
    g = program.window().geometry
    return g.x - start.x, g.y - start.y


def test_minimised_still_takes_the_hotkeys(managed, quellin):
    program = quellin(managed)
    window = program.window().id
    minimise(managed, window)
    wait_until(lambda: "_NET_WM_STATE_HIDDEN" in managed.states(window), 10, "minimised")
    managed.key("ctrl+F1")
    lands(managed, (0, 250), (-2, 250), "Ctrl+F1 while minimised: the left edge wraps")
    activate(managed, window)
    wait_until(lambda: program.window(), 10, "shown again")
    await_boxes(managed, program, (True, False), "its box shows it")


def test_keyboard_in_its_window(screen, quellin):
    program = quellin(screen)
    window = program.window().id
    screen.focus(window)
    screen.key("space")
    await_boxes(screen, program, (True, False), "Space toggles the first box")
    screen.key("Tab", "space")
    await_boxes(screen, program, (True, True), "Tab, Space toggles the second")
    screen.key("shift+Tab", "space")
    await_boxes(screen, program, (False, True), "Shift+Tab, Space toggles the first again")
    # Esc and Enter with the first box focused, then the second: nothing;
    # the Tab, Space after them must show, so they have been handled.
    screen.key("Escape", "Return", "KP_Enter", "Tab", "Escape", "Return", "KP_Enter", "space")
    await_boxes(screen, program, (False, False), "Esc and Enter change nothing; Tab, Space after them do")
    assert program.running() and program.window() is not None, "and the window stays"
