"""The X11 edition on several monitors (RandR monitors on one large
screen, the primary 800 x 600), both switches on: a layout changed while it
runs applies. (The layouts themselves: the shared table, test_monitors.py.)"""
import pytest

from fixtures_x11 import module_x11_desktop
from harness.behaviour import set_switches
from harness.wait import wait_until
from x11_steps import cross, lands_once_applied, relayout

pytestmark = pytest.mark.x11


screens = module_x11_desktop("screens", "2400x1800")


def on_layout(desktop, quellin, monitors, wraps):
    """The program on that layout, both on; wraps (start, lands) shows the
    layout has been taken in."""
    relayout(desktop, ["2400x1800+0+0"])
    program = quellin(desktop)
    set_switches(desktop, program, True, True)
    relayout(desktop, monitors)
    lands_once_applied(desktop, *wraps, f"on {monitors}: an edge of the primary wraps")
    return program


def test_layout_changes_while_it_runs(screens, quellin):
    program = on_layout(screens, quellin, ["800x600+0+0"], ((799, 300), (1, 300)))
    relayout(screens, ["800x600+0+0", "800x600+800+0"])
    wait_until(lambda: cross(screens, program, "x", 300, 796, 803) == [], 5,
               "a monitor added on the right: the right edge becomes a border, crossed without a jump")
    lands_once_applied(screens, (0, 300), (798, 300), "a monitor added on the right: the left edge still wraps")
    relayout(screens, ["800x600+0+0"])
    lands_once_applied(screens, (799, 300), (1, 300), "the monitor removed again: the right edge wraps")
