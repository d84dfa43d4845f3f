"""The edition under wlroots compositors (sway, labwc) beyond the shared
tables: several outputs (the primary by the program's rule where it is
not first or at the origin, a layout changed while it runs; the monitors
table is test_monitors's), what it tells a user whose compositor lacks the
bindings, another client's toggles with wrong arguments or many, a killed
copy's strips gone from the compositor, and the window: a layer-shell
surface centred on the primary at scales 1 and 2 with its title, above a
later window, the keyboard once clicked, its close button, no X display
needed."""
import os
import re
import subprocess

import pytest

from harness.behaviour import await_boxes, set_switches
from harness.desktop import Rect
from harness.wait import Timeout, wait_for_value, wait_until
from harness.portal import PORTAL_FALLBACK_STDERR
from harness.wlr import BINDING_STDERR, FOOT_DARK

pytestmark = pytest.mark.wlr
COMPOSITORS = ["sway", "labwc"]
PROGRAM_SERVICE = "io.github.quellin.Quellin"


def push(desktop, start, step):
    """An absolute motion to start, then a mouse's step from there; where
    the pointer is once it settles."""
    desktop.move(*start)
    desktop.nudge(*step)
    return desktop.pointer()


def comes_to(desktop, start, step, expected):
    """Whether a push from start by step brings the pointer to expected
    within half a second."""
    try:
        wait_for_value(desktop.pointer, expected, 0.5, "", alive=()) if push(desktop, start, step) != expected else None
        return True
    except Timeout:
        return False


# (name, HEADLESS-1, the second output, [(start, step, where it comes to)]),
# all in the layout's pixels: the primary by the program's rule, which the
# monitors table (test_monitors, its primary first and at the origin) does
# not try.
LAYOUTS = [
    # The second output at the origin is the primary, though listed second.
    ("the output at the origin is the primary", (800, 0, 1024, 768), (0, 0, 800, 600),
     [((1, 300), (-1, 0), (798, 300)), ((799, 300), (1, 0), (800, 300)), ((400, 1), (0, -1), (400, 598))]),
    # No output at the origin: the first listed (HEADLESS-1) is.
    ("none at the origin: the first listed is the primary", (100, 0, 1024, 768), (1124, 0, 800, 600),
     [((101, 300), (-1, 0), (1122, 300)), ((1123, 300), (1, 0), (1124, 300))]),
]


@pytest.mark.parametrize("kind", COMPOSITORS)
@pytest.mark.parametrize("name, first, second, pushes", LAYOUTS, ids=[row[0] for row in LAYOUTS])
def test_several_outputs(make_wlr_desktop, quellin, kind, name, first, second, pushes):
    desktop = make_wlr_desktop(kind)
    # In the compositor's order: HEADLESS-1 first.
    desktop.lay_out([first, second])
    program = quellin(desktop)
    window = program.window().geometry
    # sway centres a new floating window on the focused output, wherever it
    # asks to be (seen: on HEADLESS-1 with the primary elsewhere).
    if kind != "sway":
        assert desktop.primary.contains(*window.centre()), f"{name}: the window at {window}, not on {desktop.primary}"
    set_switches(desktop, program, True, True)
    for start, step, expected in pushes:
        desktop.move(*start)
        desktop.nudge(*step)
        wait_for_value(desktop.pointer, expected, 5, f"{name}: from {start} by {step}")


@pytest.mark.parametrize("kind", COMPOSITORS)
def test_a_layout_changed_while_it_runs_is_followed(make_wlr_desktop, quellin, kind):
    desktop = make_wlr_desktop(kind)
    program = quellin(desktop)
    set_switches(desktop, program, True, False)
    # The boxes show before the compositor has mapped the strips: on two
    # busy cores a push right after them reached the edge unwrapped.
    wait_until(lambda: comes_to(desktop, (1022, 300), (1, 0), (1, 300)), 10, "the right edge wraps on one output")
    desktop.lay_out([(0, 0, 1024, 768), (1024, 0, 800, 600)])
    # Once the program has the new layout the border is crossed; until
    # then its old strip wraps.
    wait_until(lambda: push(desktop, (1022, 300), (1, 0)) == (1023, 300) and push(desktop, (1023, 300), (1, 0)) ==
               (1024, 300), 10, "the shared border crossed once the program has the layout")
    # Below the neighbour the edge still wraps.
    desktop.move(1022, 700)
    desktop.nudge(1, 0)
    wait_for_value(desktop.pointer, (1, 700), 5, "the free part of the right edge")
    # The probe's absolute motion spans the outputs it knows: lay_out
    # returns once it sees the neighbour gone.
    desktop.lay_out([(0, 0, 1024, 768)])
    # A strip mapped under a still pointer is entered at its next motion
    # (sway): pushed again until the program has the new layout.
    wait_until(lambda: comes_to(desktop, (1022, 300), (1, 0), (1, 300)), 10,
               "the right edge wraps again once the neighbour is gone")


@pytest.mark.parametrize("kind", COMPOSITORS)
def test_told_the_bindings_only_where_they_are_missing(make_wlr_desktop, quellin, kind):
    bare = make_wlr_desktop(kind, bindings=False)
    program = quellin(bare, expect_stderr=[BINDING_STDERR])
    # Said once the portal has answered that it has no GlobalShortcuts.
    lines = wait_until(lambda: len(program.lines_matching(BINDING_STDERR)) == 2 and
                       program.lines_matching(BINDING_STDERR), 10, "the bindings' lines")
    if kind == "sway":
        wanted = ['add "bindsym Ctrl+F1 exec quellin --toggle left-right" to sway\'s config',
                  'add "bindsym Ctrl+F2 exec quellin --toggle up-down" to sway\'s config']
    else:
        wanted = ['labwc\'s rc.xml (~/.config/labwc/rc.xml) binds it, with <keybind key="C-F1"><action name="Execute" '
                  'command="quellin --toggle left-right"/></keybind>',
                  'labwc\'s rc.xml (~/.config/labwc/rc.xml) binds it, with <keybind key="C-F2"><action name="Execute" '
                  'command="quellin --toggle up-down"/></keybind>']
    assert len(lines) == 2 and all(w in line for w, line in zip(wanted, lines)), lines
    # The keys do nothing there; the boxes still work.
    bare.key("ctrl+F1")
    set_switches(bare, program, True, False)
    program.process.stop()
    # Where sway's configuration binds them, nothing is said; labwc cannot
    # be asked, and the program reads no files: the same lines there.
    bound = make_wlr_desktop(kind)
    again = quellin(bound)
    wait_until(lambda: again.lines_matching(PORTAL_FALLBACK_STDERR) and
               len(again.lines_matching(BINDING_STDERR)) == (0 if kind == "sway" else 2), 10, "the portal's answer")
    said = [line for line in again.stderr_lines() if not re.search(PORTAL_FALLBACK_STDERR, line)]
    assert said == ([] if kind == "sway" else lines), said


def toggle(desktop, *args):
    return subprocess.run([os.path.join(desktop.build, "quellin"), "--toggle", *args],
                          env={**os.environ, **desktop.env()}, capture_output=True, text=True, timeout=30)


def bus_call(desktop, method, signature, *args):
    return subprocess.run(["dbus-send", "--session", "--print-reply", f"--dest={PROGRAM_SERVICE}",
                           "/io/github/quellin/Quellin", f"io.github.quellin.Quellin.{method}", *args],
                          env={**os.environ, **desktop.env()}, capture_output=True, text=True, timeout=30)


@pytest.mark.parametrize("kind", COMPOSITORS)
def test_another_clients_toggles_change_only_what_they_ask(make_wlr_desktop, quellin, kind):
    desktop = make_wlr_desktop(kind)
    program = quellin(desktop)
    for args in (["bogus"], ["left-right", "up-down"], [""], ["LEFT-RIGHT"], ["left-right\n"]):
        result = toggle(desktop, *args)
        assert result.returncode == 2, (args, result)
    for method, args in (("Toggle", ["string:sideways"]), ("Toggle", ["int32:1"]), ("Toggle", []),
                         ("Toggle", ["string:left-right", "string:up-down"]), ("Quit", [])):
        result = bus_call(desktop, method, "", *args)
        assert result.returncode != 0, (method, args, result.stdout)
    await_boxes(desktop, program, (False, False), "nothing toggled by wrong calls")
    # 41 toggles of left-right as fast as they go, one of up-down.
    for _ in range(41):
        assert bus_call(desktop, "Toggle", "", "string:left-right").returncode == 0
    assert toggle(desktop, "up-down").returncode == 0
    await_boxes(desktop, program, (True, True), "an odd number of toggles each")
    desktop.move(1, 300)
    desktop.nudge(-1, 0)
    wait_for_value(desktop.pointer, (1022, 300), 5, "and it still wraps")
    assert program.running()


@pytest.mark.parametrize("kind", COMPOSITORS)
def test_no_copy_running_toggles_nothing(make_wlr_desktop, kind):
    desktop = make_wlr_desktop(kind)
    result = toggle(desktop, "left-right")
    assert result.returncode == 1 and "no running Quellin" in result.stderr, result


@pytest.mark.parametrize("kind", COMPOSITORS)
def test_a_killed_copys_strips_leave_the_compositor(make_wlr_desktop, quellin, kind):
    """No query lists layer surfaces on both: the pointer shows they are gone."""
    desktop = make_wlr_desktop(kind)
    program = quellin(desktop)
    set_switches(desktop, program, True, True)
    program.kill()
    # Round trips after the end: the compositor has seen the connection go.
    desktop.pointer()
    for start, step, expected in (((500, 1), (0, -1), (500, 0)), ((1, 300), (-1, 0), (0, 300)),
                                  ((1022, 300), (1, 0), (1023, 300)), ((500, 766), (0, 1), (500, 767))):
        desktop.move(*start)
        desktop.nudge(*step)
        assert desktop.pointer() == expected, f"from {start} by {step}: a strip of the killed copy"


@pytest.mark.parametrize("kind", COMPOSITORS)
def test_a_direction_switched_off_unmaps_its_strips(make_wlr_desktop, quellin, kind):
    desktop = make_wlr_desktop(kind)
    program = quellin(desktop)
    set_switches(desktop, program, True, True)
    desktop.move(1, 300)
    desktop.nudge(-1, 0)
    wait_for_value(desktop.pointer, (1022, 300), 5, "left-right on wraps")
    set_switches(desktop, program, False, True)
    assert push(desktop, (1, 300), (-1, 0)) == (0, 300), "left-right off: the left strip is gone"
    desktop.move(500, 1)
    desktop.nudge(0, -1)
    wait_for_value(desktop.pointer, (500, 766), 5, "up-down still wraps")
    set_switches(desktop, program, False, False)
    assert push(desktop, (500, 1), (0, -1)) == (500, 0), "both off: the top strip is gone"


# The window: a layer-shell surface on the top layer, which the compositor
# centres on the primary output and keeps above normal windows, with its
# title in a strip of its own, closed by its button or Escape, and the
# keyboard only once it is clicked (a user typing elsewhere keeps it).
def dark_pixels(desktop, rect):
    """How many of rect's layout pixels are dark (text) in the last capture."""
    data = desktop._image(None, rect.x, rect.y, rect.width, rect.height)
    return sum(1 for i in range(0, len(data), 4) if data[i] + data[i + 1] + data[i + 2] < 3 * 128)


def focus_by_click(desktop, whole):
    """A click on the title strip, away from the close button: what gives
    the window the keyboard."""
    desktop.click(whole.x + 40, whole.y + 8)


@pytest.mark.parametrize("kind", COMPOSITORS)
@pytest.mark.parametrize("scale", [1, 2])
def test_window_centred_on_the_primary_with_its_title(make_wlr_desktop, quellin, kind, scale):
    desktop = make_wlr_desktop(kind)
    if scale != 1:
        desktop.compositor.randr("--output", "HEADLESS-1", "--scale", str(scale))
        wait_until(lambda: desktop.read_outputs() == [Rect(0, 0, 1024 // scale, 768 // scale)], 10, "the scale")
    program = quellin(desktop)
    whole = desktop.window_rect(program)
    p = desktop.primary
    assert (whole.width, whole.height) == (169, 66 + 16), whole
    assert abs(whole.x - (p.x + (p.width - whole.width) // 2)) <= 1, f"centred across {p}: {whole}"
    assert abs(whole.y - (p.y + (p.height - whole.height) // 2)) <= 1, f"centred down {p}: {whole}"
    # The title's letters at the strip's start, the close button's cross at
    # its end, and nothing dark between them.
    assert dark_pixels(desktop, Rect(whole.x + 4, whole.y, 70, 16)) >= 40, "the title in the strip"
    assert dark_pixels(desktop, Rect(whole.right - 15, whole.y, 16, 16)) >= 8, "the close button"
    assert dark_pixels(desktop, Rect(whole.x + 100, whole.y, 40, 16)) == 0, "the strip's middle is bare"


@pytest.mark.parametrize("kind", COMPOSITORS)
def test_window_kept_above_a_later_window(make_wlr_desktop, quellin, procs, kind):
    desktop = make_wlr_desktop(kind)
    program = quellin(desktop)
    before = desktop.window_rect(program)
    cx, cy = desktop.primary.centre()
    desktop.open_other_window(procs)
    assert desktop.window_rect(program) == before, "the window still shows, above foot's"
    program.terminate()
    wait_until(lambda: desktop.pixel(cx, cy) == FOOT_DARK, 10, "foot's window where the window was")


@pytest.mark.parametrize("kind", COMPOSITORS)
def test_keyboard_once_clicked(make_wlr_desktop, quellin, procs, kind):
    desktop = make_wlr_desktop(kind)
    program = quellin(desktop)
    # A window opened later has the keyboard: its Space leaves the box
    # alone (the Ctrl+F2 after it, through the compositor, shows it was
    # handled; a Space that reached the box never shows as this).
    other = desktop.open_other_window(procs)
    desktop.key("space", "ctrl+F2")
    await_boxes(desktop, program, (False, True), "a Space typed in another window switches nothing")
    focus_by_click(desktop, desktop.window_rect(program))
    desktop.key("space")
    await_boxes(desktop, program, (True, True), "once clicked, Space switches the first box, which has the focus")
    if kind == "sway":
        # sway 1.10 takes the keyboard back from an on-demand layer surface
        # at its next commit while a tiled window is there (seen: only the
        # first key after the click arrives; sway's pull request 9197, after
        # 1.10): without the other window, clicked again, once sway shows
        # it gone (a click before then lost the keyboard to sway's focus
        # change under load).
        other.stop()
        cx, cy = desktop.primary.centre()
        wait_until(lambda: desktop.pixel(cx, cy + 120) != FOOT_DARK, 10, "foot's window gone")
        focus_by_click(desktop, desktop.window_rect(program))
    desktop.key("Tab", "space")
    await_boxes(desktop, program, (True, False), "Tab goes to the second, Space switches it")
    desktop.key("Escape")
    assert program.wait_exit() == 0, "Escape closes it"


@pytest.mark.parametrize("kind", COMPOSITORS)
def test_close_button_ends_it(make_wlr_desktop, quellin, kind):
    desktop = make_wlr_desktop(kind)
    program = quellin(desktop)
    desktop.close_window(program)
    assert program.wait_exit() == 0


@pytest.mark.parametrize("kind", COMPOSITORS)
def test_works_without_an_x_display(make_wlr_desktop, quellin, kind):
    """The window is a Wayland one: no XWayland needed, and no line about it."""
    desktop = make_wlr_desktop(kind)
    program = quellin(desktop, env={"DISPLAY": None})
    set_switches(desktop, program, True, False)
    desktop.move(1, 300)
    desktop.nudge(-1, 0)
    wait_for_value(desktop.pointer, (1022, 300), 5, "it wraps")
