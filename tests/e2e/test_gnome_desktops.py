"""The program in GNOME sessions of other shapes: two monitors (the other
made primary while it runs; the monitors table is test_monitors's), a monitor at a scale (laid out in its
own pixels or in logical ones), the extension installed but not enabled,
and not installed at all."""
import os
import subprocess

import pytest

from harness.behaviour import await_boxes, lands, set_switches, stays
from harness.gnome import ROOT, UUID, FakeProgram, GnomeDesktop
from harness.wait import wait_for_value, wait_until

pytestmark = pytest.mark.gnome

LAYOUT = os.path.join(ROOT, "tests", "e2e", "gnome", "layout.py")


def relayout(desktop, *args):
    out = subprocess.run(["/usr/bin/python3", LAYOUT, *map(str, args)], env={**os.environ, **desktop.env()},
                         capture_output=True, text=True, timeout=30, check=True).stdout
    return [float(s) for s in out.split()]


def centred_on(desktop, program, rect):
    frame = desktop.shell_window_of(program)["frame"]
    return (frame.x, frame.y) == (rect[0] + (rect[2] - frame.width) // 2, rect[1] + (rect[3] - frame.height) // 2)


@pytest.fixture(scope="module")
def two(make_gnome_desktop):
    return make_gnome_desktop(sizes=("800x600", "640x480"))


def test_no_warp_across_a_shared_border(two):
    """The holder of the program's name may warp a pointer from the
    primary's edge only where the rule wraps it: not from a border with
    another monitor, which the pointer crosses, nor from another monitor."""
    fake = FakeProgram(two)
    fake.own()
    try:
        for pointer, target, granted, what in [
                ((799, 300), (1, 300), False, "the right column beside the other monitor"),
                ((799, 550), (1, 550), True, "the right column below the other monitor's height"),
                ((1439, 300), (801, 300), False, "the other monitor's right column"),
                ((1000, 0), (1000, 478), False, "the other monitor's top row")]:
            two.move(*pointer)
            answer = fake.call("Warp", "(%d, %d)" % target)
            if granted:
                assert answer == (), f"{what}: {answer}"
                wait_for_value(two.pointer, target, 5, what)
            else:
                assert answer[:2] == ("error", "org.freedesktop.DBus.Error.AccessDenied"), f"{what}: {answer}"
                two.sync()
                assert two.pointer() == pointer, f"{what}: moved"
    finally:
        fake.close()


def test_the_other_made_primary_while_it_runs(two, quellin):
    """Started centred on the primary; the other monitor made primary while
    the program runs, with the pointer resting on its right column: the
    program wraps on the new primary's edges only, and a copy started then
    is centred on it. (The two monitors' edges and border themselves are
    test_monitors's.)"""
    desktop = two
    program = quellin(desktop)
    assert centred_on(desktop, program, (0, 0, 800, 600))
    set_switches(desktop, program, True, True)
    desktop.move(1439, 300)
    assert desktop.pointer() == (1439, 300)
    try:
        desktop.lay_out([(0, 0, 640, 480), (-800, 0, 800, 600)])
        wait_for_value(desktop.pointer, (801, 300), 5, "the pointer resting on the new primary's right edge wraps")
        # The layout the extension gave the program shows in where it wraps
        # next; another client may not read it.
        other = FakeProgram(desktop)
        try:
            assert other.call("GetMonitors")[:2] == ("error", "org.freedesktop.DBus.Error.AccessDenied")
        finally:
            other.close()
        for start, motion, then in [((1430, 200), (9, 0), (801, 200)), ((1000, 1), (0, -5), (1000, 478)),
                                    ((1000, 470), (0, 9), (1000, 1))]:
            desktop.move(*start)
            desktop.nudge(*motion)
            wait_for_value(desktop.pointer, then, 5, f"the new primary: {start} by {motion}")
        # Pushed onto its first column from inside: no edge there, and one
        # pixel more crosses into the first monitor.
        desktop.move(810, 300)
        desktop.nudge(-10, 0)
        desktop.sync()
        assert desktop.pointer() == (800, 300), "its first column, shared with the first monitor, stays"
        desktop.nudge(-1, 0)
        wait_for_value(desktop.pointer, (799, 300), 5, "and one pixel more crosses into the first monitor")
        stays(desktop, (0, 300), (5, 0), (5, 300), "the first monitor's left edge no longer wraps")
        program.terminate()
        again = quellin(desktop, name="again")
        assert centred_on(desktop, again, (800, 0, 640, 480)), "started so: centred on that primary"
    finally:
        desktop.lay_out([(0, 0, 800, 600), (800, 0, 640, 480)])


# (layout, scale asked for): a 2048x1536 monitor at that scale.
SCALED = [("own", 2), ("logical", 2), ("logical", 1.5)]


@pytest.mark.parametrize("layout, scale", SCALED, ids=[f"{layout} pixels at {scale}" for layout, scale in SCALED])
def test_a_scaled_monitor(procs, linux_build, quellin, layout, scale):
    logical = layout == "logical"
    desktop = GnomeDesktop(procs, linux_build, sizes=("2048x1536",), logical=logical)
    program = None
    try:
        applied = relayout(desktop, "--logical" if logical else "--own-pixels", scale)[0]
        expected = (round(2048 / applied), round(1536 / applied)) if logical else (2048, 1536)
        wait_for_value(lambda: (desktop.monitors()[0].width, desktop.monitors()[0].height), expected, 5,
                       "the monitor in the stage's pixels")
        desktop.primary = desktop.monitors()[0]
        w, h = expected
        # Read as the program reads it: only the holder of its name may.
        reader = FakeProgram(desktop)
        try:
            reader.own()
            assert reader.call("GetMonitors") == ([(0, 0, w, h)], 0), "the extension speaks the stage's pixels"
        finally:
            reader.close()
        # In the monitor's own pixels the shell scales relative motion by its scale.
        desktop.hands.unit = 1.0 if logical else applied
        program = quellin(desktop)
        assert centred_on(desktop, program, (0, 0, w, h)), f"the window's frame centred on it: {desktop.shell_window_of(program)}"
        # The new scale kept the pointer where it was in the monitor's own
        # pixels, which may be beyond the logical monitor: clamped into its
        # bottom-right corner, it would wrap as soon as a switch is on.
        desktop.move(w // 2, h // 3)
        desktop.key("ctrl+F1", "ctrl+F2")
        await_boxes(desktop, program, (True, True), "both on")
        for start, motion, then, what in [((1, 300), (-5, 0), (w - 2, 300), "x=0 wraps to W-2"),
                                          ((w - 2, 300), (5, 0), (1, 300), "x=W-1 wraps to 1"),
                                          ((300, 1), (0, -5), (300, h - 2), "y=0 wraps to H-2"),
                                          ((300, h - 2), (0, 5), (300, 1), "y=H-1 wraps to 1")]:
            desktop.move(*start)
            desktop.nudge(*motion)
            wait_for_value(desktop.pointer, then, 5, f"{layout} pixels at {applied}: {what}")
    finally:
        # Ended before its desktop, as a session's programs are.
        if program is not None and program.running():
            program.terminate()
        desktop.close()


@pytest.fixture(scope="module")
def not_enabled(make_gnome_desktop):
    return make_gnome_desktop(enabled=())


def test_installed_not_enabled_then_not_installed(not_enabled, quellin, procs):
    desktop = not_enabled
    monitor = procs.start("dbus-monitor", ["dbus-monitor", "--session",
                                           "type='method_call',interface='org.freedesktop.Notifications',member='Notify'"],
                          env={**os.environ, **desktop.env()})
    wait_until(lambda: "NameAcquired" in monitor.stdout(), 10, "dbus-monitor listening")
    program = quellin(desktop, expect_stderr=[f"gnome-extensions enable {UUID}", "extension is there"])
    assert len(program.stderr_lines()) == 1 and program.lines_matching(f"gnome-extensions enable {UUID}")
    wait_until(lambda: "Quellin needs its GNOME Shell extension" in monitor.stdout(), 5, "the notification")
    assert f"gnome-extensions enable {UUID}" in monitor.stdout()
    assert desktop.free("<Control>F1", "<Control>F2") == (True, True)
    desktop.set_extension(True)
    wait_until(lambda: program.lines_matching("extension is there"), 5, "the program saying it is there")
    wait_for_value(lambda: desktop.free("<Control>F1", "<Control>F2"), (False, False), 5, "the hotkeys held")
    desktop.key("ctrl+F1")
    lands(desktop, (0, 300), (-2, 300), "Ctrl+F1 works")
    program.terminate()
    desktop.shell.uninstall(UUID)
    desktop.restart(enabled=())
    none = quellin(desktop, name="none", window=False, expect_exit=1, expect_stderr=[f"has no extension {UUID}: install"])
    assert none.wait_exit() == 1
    assert len(none.stderr_lines()) == 1 and none.lines_matching(f"has no extension {UUID}: install")
    assert desktop.window_of(none) is None
