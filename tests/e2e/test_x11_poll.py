"""The X11 edition on servers without pointer barriers' events (XInput
older than 2.3) or without pointer barriers (XFixes older than 5): it falls
back to the plain 10 ms poll. The server is an Xvfb seen through
randr_proxy.py, which answers the older versions. There a push is no
barrier hit but the poll's: each edge wraps; a warp is seen too, a still
pointer is polled while a switch is on and not while both are off, no
barrier holds the pointer back, and the layout still applies."""
import pytest

from harness.behaviour import await_boxes, motions, pushed
from harness.wait import wait_for_value, wait_until
from x11_steps import SETTLE, cost, started_on, cross, lands_once_applied, proxied_desktop, quiet, relayout, warp

pytestmark = pytest.mark.x11

W, H = 801, 601
PRIMARY = f"{W}x{H}+0+0"
RIGHT = f"{W}x{H}+{W}+0"

SERVERS = {
    "XInput 2.2": {"XInputExtension": "2.2"},
    "XFixes 4": {"XFIXES": "4.0"},
    "XInput 2.0, XFixes 4": {"XInputExtension": "2.0", "XFIXES": "4.0"},
}


@pytest.fixture(scope="module", params=list(SERVERS), ids=list(SERVERS))
def old(request, module_procs, linux_build):
    """A wide screen whose left 801 x 601 is the primary, behind the proxy."""
    desktop = proxied_desktop(module_procs, linux_build, f"{2 * W}x{H}", SERVERS[request.param], monitors=[PRIMARY])
    yield desktop
    desktop.close()


def started(desktop, quellin, horizontal=True, vertical=True):
    return started_on(desktop, quellin, [PRIMARY], horizontal, vertical)


@pytest.mark.parametrize("name, horizontal, vertical, start, then, lands", motions("poll"),
                         ids=[m[0] for m in motions("poll")])
def test_the_poll_wraps(old, quellin, name, horizontal, vertical, start, then, lands):
    started(old, quellin, bool(horizontal), bool(vertical))
    pushed(old, start, then, lands, name, put=lambda x, y: warp(old, x, y))


def test_a_still_pointer_is_polled_while_on_and_not_while_off(old, quellin):
    program = started(old, quellin, True, False)
    old.move(400, 300)
    _, switches = cost(program.pid, 1.0)
    assert switches >= 40, f"left-right on, a still pointer: the 10 ms poll runs ({switches} context switches in 1 s)"
    # Still for a second, and then a warp, no device motion: the poll sees it.
    warp(old, 0, 200)
    wait_for_value(old.pointer, (W - 2, 200), SETTLE, "a warp onto column 0 wraps without device motion")
    old.key("ctrl+F1")
    await_boxes(old, program, (False, False), "off by Ctrl+F1")
    quiet(program.pid)
    ticks, switches = cost(program.pid, 1.0)
    assert (ticks, switches <= 2) == (0, True), f"both off: no poll ({ticks} ticks, {switches} context switches in 1 s)"
    # Switched on, polled at once again: the pointer left on column 0 wraps.
    warp(old, 0, 250)
    old.key("ctrl+F1")
    wait_for_value(old.pointer, (W - 2, 250), SETTLE, "left-right on again: the pointer on column 0 wraps")


def test_the_layout_applies(old, quellin):
    program = started(old, quellin)
    relayout(old, [PRIMARY, RIGHT])
    wait_until(lambda: cross(old, program, "x", 300, W - 4, W + 3) == [], SETTLE,
               "a monitor set on the right: its border is crossed without a jump")
    lands_once_applied(old, (0, 300), (W - 2, 300), "and the left edge still wraps")
    relayout(old, [PRIMARY])
    lands_once_applied(old, (W - 1, 300), (1, 300), "the monitor gone again: the last column wraps")
