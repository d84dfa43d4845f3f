"""The Linux edition on KWin alone: two outputs (also rearranged while it
runs), KWin's own Ctrl+F1/F2,
what KWin holds of ours (nothing while both are off, nothing after the
end), a killed copy, and the window's place."""
import signal
import time

import pytest

from harness.behaviour import SETTLE, await_boxes, lands, set_switches, stays
from harness.wait import wait_for_value, wait_until

pytestmark = pytest.mark.kde

SCRIPT = "quellin-edges"


def ours_in_kwin(desktop):
    """What KWin holds of the program: its script, its shortcuts' component."""
    held = []
    if desktop.script_loaded(SCRIPT):
        held.append("script")
    if any(path.endswith("/quellin") for path in desktop.components()) and \
            list(desktop.kglobalaccel("allActionsForComponent", _strings(["quellin"]))[0]):
        held.append("shortcuts")
    return held


@pytest.fixture(scope="module")
def two_outputs(module_procs, linux_build):
    from fixtures_kde import kde_desktop
    desktop = kde_desktop(module_procs, linux_build, "1024x768x2")
    yield desktop
    desktop.close()


# (name, start, nudges, where the pointer ends): on Virtual-0, the primary,
# with Virtual-1 to its right; both directions on.
TWO = [
    ("the left edge, with nothing beyond, wraps", (0, 300), [], (1022, 300)),
    ("the top edge wraps", (500, 0), [], (500, 766)),
    ("the right edge is a border and no edge", (1023, 300), [], ("stays", (1023, 300))),
    # KWin holds a crossing at the border for a while; each push lands on
    # the edge pixel again, which must never wrap.
    ("a push across the border crosses", (1020, 300), [(2, 0)] * 60, ("beyond", 1024)),
    ("the other output's right edge is no edge of the primary", (2047, 300), [], ("stays", (2047, 300))),
]


@pytest.mark.parametrize("name, start, nudges, then", TWO, ids=[t[0] for t in TWO])
def test_two_outputs(two_outputs, quellin, name, start, nudges, then):
    desktop = two_outputs
    program = quellin(desktop)
    set_switches(desktop, program, True, True)
    desktop.move(*start)
    for dx, dy in nudges:
        desktop.nudge(dx, dy)
        x, _ = desktop.pointer()
        assert x >= 1000, f"{name}: the pointer wrapped to {desktop.pointer()} on the way across"
        if x >= 1024:
            break
    if then[0] == "stays":
        assert desktop.pointer() == then[1], name
        # Nothing moved it meanwhile: a move onto the left edge still wraps.
        lands(desktop, (0, 200), (-2, 200), f"{name}, then the left edge")
    elif then[0] == "beyond":
        assert desktop.pointer()[0] >= then[1], f"{name}: at {desktop.pointer()}"
    else:
        wait_for_value(desktop.pointer, then, SETTLE, name)


# Layouts set while the program runs, as (kscreen-doctor's settings, the
# outputs then, the primary first); with each, the pushes on the primary's
# edges, as (start, nudge, where the pointer ends; "stays": where an output
# lies beyond, no wrap), in the primary's pixels.
LAYOUTS = [
    ("Virtual-1 made the primary", ["output.Virtual-1.priority.{first}"],
     [(1024, 0, 1024, 768), (0, 0, 1024, 768)],
     [((-1, 300), (1, 300)), ((500, 0), (500, 766)), ((0, 300), "stays")]),
    ("and moved to the left of Virtual-0", ["output.Virtual-1.position.0,0", "output.Virtual-0.position.1024,0"],
     [(0, 0, 1024, 768), (1024, 0, 1024, 768)],
     [((0, 300), (1022, 300)), ((500, -1), (500, 1)), ((-1, 300), "stays")]),
]


def test_the_layout_changed_while_it_runs(make_kde_desktop, quellin, procs):
    """The primary and the outputs' places change under the running program
    (both directions on): it is told the new layout and follows it, wrapping
    on the new primary's edges and never where an output lies beyond."""
    desktop = make_kde_desktop("1024x768x2")
    desktop.kscreen(procs)
    program = quellin(desktop)
    set_switches(desktop, program, True, True)
    for name, settings, told, pushes in LAYOUTS:
        desktop.kscreen(procs, *settings)
        assert (desktop.primary.x, desktop.primary.y) == told[0][:2], f"{name}: KWin's primary is {desktop.primary}"
        wait_for_value(lambda: [tuple(vars(r).values()) for r in desktop.told_layout()], told, SETTLE,
                       f"{name}: the layout the program is told")
        for start, then in pushes:
            if then == "stays":
                stays(desktop, start, (1 if start[0] == 0 else -1, 0), (1 if start[0] == 0 else -2, start[1]),
                      f"{name}: {start}, with an output beyond")
            else:
                desktop.move(*desktop.primary.centre())
                lands(desktop, start, then, f"{name}: {start}")


def test_stock_plasma_holds_both_hotkeys(make_kde_desktop, quellin):
    """KWin's defaults bind Ctrl+F1/F2 to "Switch to Desktop 1/2": both are
    named with their holder, the boxes work, and one step in System
    Settings (giving Quellin's action the key, which takes it from KWin)
    makes the hotkey Quellin's at once."""
    desktop = make_kde_desktop(free=False)
    assert desktop.kwin_holds(1) and desktop.kwin_holds(2)
    expected = desktop.held_hotkey_stderr(1) + desktop.held_hotkey_stderr(2)
    program = quellin(desktop, expect_stderr=expected)
    wait_until(lambda: len(program.stderr_lines()) == 2, SETTLE, "both hotkeys named")
    for pattern in expected:
        assert len(program.lines_matching(pattern)) == 1, program.stderr()
    desktop.key("ctrl+F1")
    desktop.click_box(program, "vertical")
    await_boxes(desktop, program, (False, True), "Ctrl+F1 stays KWin's; the box works")
    # What System Settings does when the user gives the action Ctrl+F1 and
    # agrees to take it from KWin.
    desktop.bind_kwin(1, False)
    desktop.kglobalaccel("setForeignShortcut", _keys(["quellin", "wrap-left-right", "Quellin", ""], [_ctrl_f(1)]))
    desktop.key("ctrl+F1")
    await_boxes(desktop, program, (True, True), "Ctrl+F1 is Quellin's once given in System Settings")


def _ctrl_f(n):
    from fixtures_kde import ctrl_f
    return ctrl_f(n)


def _strings(values):
    from gi.repository import GLib
    return GLib.Variant("(as)", (values,))


def _keys(action, keys):
    from gi.repository import GLib
    return GLib.Variant("(asai)", (action, keys))


def test_nothing_in_kwin_while_both_are_off(desktop_one, quellin):
    desktop = desktop_one
    program = quellin(desktop)
    wait_until(lambda: ours_in_kwin(desktop) == ["shortcuts"], SETTLE, "the shortcuts alone, while both are off")
    set_switches(desktop, program, True, False)
    wait_until(lambda: "script" in ours_in_kwin(desktop), SETTLE, "the script, once a direction is on")
    set_switches(desktop, program, False, False)
    wait_until(lambda: ours_in_kwin(desktop) == ["shortcuts"], SETTLE, "no script once both are off again")


@pytest.mark.parametrize("end", ["SIGTERM", "close"])
def test_an_end_leaves_nothing_in_kwin(desktop_one, quellin, end):
    desktop = desktop_one
    program = quellin(desktop)
    set_switches(desktop, program, True, True)
    wait_until(lambda: ours_in_kwin(desktop) == ["script", "shortcuts"], SETTLE, "script and shortcuts")
    if end == "close":
        desktop.close_window(program)
    else:
        program.process.signal(signal.SIGTERM)
    assert program.wait_exit() == 0, f"exit code after {end}"
    assert ours_in_kwin(desktop) == [], f"left in KWin after {end}"
    stays(desktop, (0, 300), (1, 0), (1, 300), f"nothing wraps after {end}")


def test_a_killed_copy_leaves_nothing_that_acts(desktop_one, quellin):
    desktop = desktop_one
    program = quellin(desktop)
    set_switches(desktop, program, True, True)
    wait_until(lambda: "script" in ours_in_kwin(desktop), SETTLE, "the script")
    program.kill()
    # Its script stays in KWin until the next start, and moves nothing: the
    # first edge pixel's report goes unanswered, and a second after, the
    # next makes it disconnect itself.
    stays(desktop, (0, 300), (1, 0), (1, 300), "the killed copy's left edge")
    time.sleep(1.2)  # the script's silence before it gives up is the point here
    stays(desktop, (500, 0), (0, 1), (500, 1), "the killed copy's top edge, a second later")
    after = quellin(desktop, name="after")
    wait_until(lambda: not desktop.script_loaded(SCRIPT), SETTLE, "the next start removes the script left behind")
    desktop.key("ctrl+F1")
    await_boxes(desktop, after, (True, False), "the next copy has Ctrl+F1")
    lands(desktop, (0, 300), (-2, 300), "and wraps")


# Each direction on alone, and where a push into the corner lands.
CORNER_PUSHES = [((True, False), (-2, 0)), ((False, True), (0, -2))]


def test_the_hot_corner_of_a_stock_plasma(desktop_one, quellin):
    """KWin pushes a pointer that reaches a held corner back by a pixel, as
    a stock Plasma does at its top-left corner (Overview): every push there
    wraps as on any other edge pixel."""
    desktop = desktop_one
    program = quellin(desktop)
    desktop.move(500, 300)
    desktop.move(0, 0)
    assert desktop.pointer() == (1, 1), "the harness's KWin holds the top-left corner"
    for switches, expected in CORNER_PUSHES:
        set_switches(desktop, program, *switches)
        for push in range(10):
            desktop.move(500, 300)
            lands(desktop, (0, 0), expected, f"push {push + 1} into the held corner with {switches} on")


@pytest.fixture(scope="module")
def desktop_one(module_procs, linux_build):
    from fixtures_kde import kde_desktop
    desktop = kde_desktop(module_procs, linux_build)
    yield desktop
    desktop.close()


@pytest.mark.parametrize("variant", ["1024x768", "1024x768@2", "1536x1152@1.5"])
def test_the_window_is_centred_and_above(make_kde_desktop, quellin, variant):
    desktop = make_kde_desktop(variant)
    program = quellin(desktop)
    info = program.window()
    s = desktop.x_scale
    p = desktop.primary
    # The client area centred in X's pixels (the primary's, scaled), within
    # a pixel of rounding and, upright, the frame's title bar.
    cx, cy = info.geometry.centre()
    assert abs(cx - p.centre()[0] * s) <= 1 and abs(cy - p.centre()[1] * s) <= 16 * s, f"{info.geometry} on {p} x {s}"
    assert info.above, "kept above"
    assert info.title == "Quellinv1.1"
