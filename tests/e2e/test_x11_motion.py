"""How the X11 edition learns of the pointer: pushes against pointer
barriers and device motion (XTest relative and absolute), not a poll; a
warp (another program's) is no device motion; the barriers follow the
layout and the switches, and go with the program. (Switched off while the
mouse moves, the poll stops: test_idle.py.)"""
import pytest

from fixtures_x11 import x11_desktop
from harness.behaviour import await_boxes, motions, pushed as push
from harness.wait import wait_for_value, wait_until
from x11_steps import SETTLE, cost, started_on, quiet, lands_once_applied, relayout, warp

pytestmark = pytest.mark.x11

W, H = 801, 601
PRIMARY = f"{W}x{H}+0+0"
RIGHT = f"{W}x{H}+{W}+0"


@pytest.fixture(scope="module")
def wide(module_procs, linux_build):
    """The primary fills the left 801 x 601 of a wider screen; what lies right
    of it is a gap, or another monitor when one is set there."""
    desktop = x11_desktop(module_procs, linux_build, f"{2 * W}x{H}", monitors=[PRIMARY])
    yield desktop
    desktop.close()


def started(desktop, quellin, horizontal=True, vertical=True):
    return started_on(desktop, quellin, [PRIMARY], horizontal, vertical)


def pushed(desktop, start, nudge, expected, what):
    """A warp onto start, then a mouse's motion by nudge: the pointer must come to expected."""
    return push(desktop, start, nudge, expected, what, put=lambda x, y: warp(desktop, x, y))


@pytest.mark.parametrize("name, horizontal, vertical, start, then, lands", motions("barriers"),
                         ids=[m[0] for m in motions("barriers")])
def test_device_motion_wraps(wide, quellin, name, horizontal, vertical, start, then, lands):
    started(wide, quellin, bool(horizontal), bool(vertical))
    pushed(wide, start, then, lands, name)


def test_a_warp_waits_for_the_next_device_motion(wide, quellin):
    program = started(wide, quellin)
    wide.move(400, 300)
    quiet(program.pid)
    # A warp is no device motion: the program is not woken, the pointer
    # stays on column 0 (a measurement over a time is the point here).
    warp(wide, 0, 200)
    ticks, switches = cost(program.pid, 0.3)
    assert wide.pointer() == (0, 200), "a warp onto column 0 stays"
    assert switches <= 2, f"and the program was not woken ({switches} context switches)"
    pushed_from_here = wide.pointer()
    wide.nudge(0, 1)
    wait_for_value(wide.pointer, (W - 2, pushed_from_here[1] + 1), SETTLE, "the next device motion wraps it")


def test_barriers_follow_the_layout(wide, quellin):
    started(wide, quellin)
    pushed(wide, (W - 3, 300), (8, 0), (1, 300), "no monitor right of the primary: a push there wraps")
    relayout(wide, [PRIMARY, RIGHT])

    def crosses():
        warp(wide, W - 3, 300)
        wide.nudge(8, 0)
        return wait_until(lambda: wide.pointer() != (W - 3, 300) and wide.pointer(), SETTLE, "the push") == \
            (W + 5, 300)
    wait_until(crosses, SETTLE, "a monitor set on the right: a push crosses onto it", interval=0)
    relayout(wide, [PRIMARY])
    lands_once_applied(wide, (W - 1, 300), (1, 300), "the monitor gone again: its last column wraps")
    pushed(wide, (W - 3, 300), (8, 0), (1, 300), "the monitor gone again: a push there wraps")


def test_switched_off_no_barrier_holds_the_pointer(wide, quellin):
    program = started(wide, quellin)
    wide.key("ctrl+F1", "ctrl+F2")
    await_boxes(wide, program, (False, False), "both off by the hotkeys")
    pushed(wide, (W - 3, 300), (8, 0), (W + 5, 300), "both off: a push right passes into the gap")
    warp(wide, 3, 300)
    wide.nudge(-8, 0)
    assert wide.pointer() == (0, 300), "both off: a push left stops at column 0"
    # Switched on, the program looks at once: the pointer is still there.
    wide.key("ctrl+F1")
    wait_for_value(wide.pointer, (W - 2, 300), SETTLE, "left-right on again: the pointer left on column 0 wraps")
    pushed(wide, (3, 300), (-8, 0), (W - 2, 300), "and a push left wraps")


def test_killed_its_barriers_go_with_it(wide, quellin):
    program = started(wide, quellin)
    pushed(wide, (W - 3, 300), (8, 0), (1, 300), "a barrier on the right edge")
    program.kill()

    def passes():
        warp(wide, W - 3, 300)
        wide.nudge(8, 0)
        return wide.pointer() == (W + 5, 300)
    wait_until(passes, SETTLE, "killed: no barrier left behind")
