"""The hotkeys through the desktop portal's GlobalShortcuts on a wlroots
compositor, as on Hyprland: the real portal frontend (xdg-desktop-portal)
with the tests' own backend (harness/portal_backend.py), whose Activated
the frontend passes on as a compositor's key press. What a press of each
shortcut does, what look-alike presses do, and what the program tells
where the portal refuses, is missing, or binds other keys."""
import os
import re
import subprocess

import pytest
from gi.repository import Gio, GLib

from harness.behaviour import await_boxes
from harness.portal import PORTAL_FALLBACK_STDERR, Portal
from harness.wait import wait_for_value, wait_until
from harness.wlr import BINDING_STDERR

pytestmark = pytest.mark.wlr
COMPOSITORS = ["sway", "labwc"]
PORTAL_PATH = "/org/freedesktop/portal/desktop"
SHORTCUTS = "org.freedesktop.portal.GlobalShortcuts"


def bus_env(desktop):
    return {**os.environ, **desktop.env()}


def toggle(desktop, direction):
    return subprocess.run([os.path.join(desktop.build, "quellin"), "--toggle", direction], env=bus_env(desktop),
                          capture_output=True, text=True, timeout=30)


def wraps(desktop, start, step, expected, what):
    desktop.move(*start)
    desktop.nudge(*step)
    wait_for_value(desktop.pointer, expected, 5, what)


@pytest.mark.parametrize("kind", COMPOSITORS)
def test_each_shortcut_toggles_its_direction(make_wlr_desktop, quellin, procs, kind):
    # No bindings in the compositor: a line about them would show that the
    # program fell back.
    desktop = make_wlr_desktop(kind, bindings=False)
    portal = Portal(procs, bus_env(desktop))
    program = quellin(desktop)
    _, ids = portal.bound()
    assert ids == ["left-right", "up-down"]
    portal.press("left-right")
    await_boxes(desktop, program, (True, False), "left-right's shortcut pressed")
    wraps(desktop, (1, 300), (-1, 0), (1022, 300), "left-right wraps")
    portal.press("up-down")
    await_boxes(desktop, program, (True, True), "up-down's shortcut pressed")
    wraps(desktop, (500, 1), (0, -1), (500, 766), "up-down wraps")
    portal.press("left-right")
    await_boxes(desktop, program, (False, True), "left-right's shortcut pressed again")
    # The compositor's bindings' route still works beside the portal.
    assert toggle(desktop, "up-down").returncode == 0
    await_boxes(desktop, program, (False, False), "quellin --toggle up-down")
    assert program.lines_matching(BINDING_STDERR) == [] and program.lines_matching(PORTAL_FALLBACK_STDERR) == [], \
        program.stderr_lines()
    assert program.stderr_lines() == []


def test_look_alike_presses_toggle_nothing(make_wlr_desktop, quellin, procs):
    desktop = make_wlr_desktop("sway")
    portal = Portal(procs, bus_env(desktop))
    program = quellin(desktop)
    session, _ = portal.bound()
    conn = Gio.DBusConnection.new_for_address_sync(
        desktop.session_bus.address,
        Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION, None, None)

    def bus(method, *args):
        return conn.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", method,
                              GLib.Variant("(s)", args) if args else None, None, Gio.DBusCallFlags.NONE, 5000,
                              None).unpack()

    try:
        owner = bus("GetNameOwner", "io.github.quellin.Quellin")[0]
        # Another client of the bus sends the portal's very signal with the
        # program's own session, to the program and then to all; each round
        # ends with a press of the portal's up-down, which the program sees
        # after the look-alike (the bus has passed that on once it answers
        # GetId), so that a toggled left-right shows.
        for n, destination in enumerate((owner, None)):
            conn.emit_signal(destination, PORTAL_PATH, SHORTCUTS, "Activated",
                             GLib.Variant("(osta{sv})", (session, "left-right", 0, {})))
            bus("GetId")
            portal.press("up-down")
            await_boxes(desktop, program, (False, n == 0), f"look-alike {n + 1}: only the portal's own up-down")
    finally:
        conn.close_sync(None)
    # From the portal itself, ids the program never bound.
    for unknown in ("sideways", "left-right-up-down", "LEFT-RIGHT"):
        portal.press(unknown)
    portal.press("up-down")
    await_boxes(desktop, program, (False, True), "unknown ids: only up-down")
    assert program.running()


# (name, the backend's answer: response and triggers, or None for no
# backend at all)
FALLBACKS = [
    ("the user refuses", (1, ("-", "-"))),
    ("bound to no key", (0, ("-", "-"))),
    ("no GlobalShortcuts backend", None),
]


@pytest.mark.parametrize("kind", COMPOSITORS)
@pytest.mark.parametrize("name, answer", FALLBACKS, ids=[row[0] for row in FALLBACKS])
def test_without_the_portals_shortcuts_the_bindings_are_told(make_wlr_desktop, quellin, procs, kind, name, answer):
    desktop = make_wlr_desktop(kind, bindings=False)
    portal = Portal(procs, bus_env(desktop), answer[0], answer[1]) if answer else None
    program = quellin(desktop, expect_stderr=[BINDING_STDERR])
    if portal:
        portal.bound()
    wait_until(lambda: len(program.lines_matching(PORTAL_FALLBACK_STDERR)) == 1 and
               len(program.lines_matching(BINDING_STDERR)) == 2, 20, f"{name}: the fallback and the bindings' lines")
    if portal and answer[0] != 0:
        # A press in a session whose shortcuts were refused changes nothing
        # (bound to no key, a key given later in the portal's settings may
        # press them).
        portal.press("left-right")
    assert toggle(desktop, "up-down").returncode == 0
    await_boxes(desktop, program, (False, True), f"{name}: the bindings' route alone")
    assert len(program.stderr_lines()) == 3, program.stderr_lines()


# (name, XDG_CURRENT_DESKTOP, the triggers the portal gives, the lines told)
TRIGGERS = [
    ("Hyprland binds them through hyprland.conf", "Hyprland", ("-", "-"),
     [r'^quellin: Ctrl\+F1 works once hyprland\.conf binds it .*"bind = CTRL, F1, global, :left-right"; ',
      r'^quellin: Ctrl\+F2 works once hyprland\.conf binds it .*"bind = CTRL, F2, global, :up-down"; ']),
    ("Hyprland, whatever triggers its portal names", "Hyprland", ("CTRL+F1", "CTRL+F2"),
     [r'"bind = CTRL, F1, global, :left-right"', r'"bind = CTRL, F2, global, :up-down"']),
    ("another key for one", "sway", ("Super+F1", "Ctrl+F2"),
     [r"^quellin: the desktop portal binds left-right wrapping to Super\+F1, not Ctrl\+F1 "]),
]


@pytest.mark.parametrize("name, desktop_name, triggers, told", TRIGGERS, ids=[row[0] for row in TRIGGERS])
def test_other_triggers_are_told(make_wlr_desktop, quellin, procs, name, desktop_name, triggers, told):
    desktop = make_wlr_desktop("sway")
    portal = Portal(procs, bus_env(desktop), 0, triggers)
    program = quellin(desktop, env={"XDG_CURRENT_DESKTOP": desktop_name}, expect_stderr=told)
    portal.bound()
    lines = wait_until(lambda: len(program.stderr_lines()) >= len(told) and program.stderr_lines(), 10,
                       f"{name}: the lines")
    assert len(lines) == len(told) and all(re.search(p, line) for p, line in zip(told, lines)), lines
    # Bound all the same: a press toggles.
    portal.press("left-right")
    await_boxes(desktop, program, (True, False), f"{name}: the shortcut pressed")
    assert program.stderr_lines() == lines
