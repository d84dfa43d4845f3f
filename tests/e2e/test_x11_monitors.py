"""The X11 edition on several monitors (RandR monitors on one large
screen, the primary 800 x 600), both switches on: the pointer crosses every
border shared with another monitor one pixel at a time without a jump, an
edge with nothing beyond it still wraps, a layout changed while it runs
applies."""
import pytest

from fixtures_x11 import x11_desktop
from harness.behaviour import set_switches
from harness.wait import wait_until
from x11_steps import cross, lands_once_applied, relayout

pytestmark = pytest.mark.x11


@pytest.fixture(scope="module")
def screens(module_procs, linux_build):
    desktop = x11_desktop(module_procs, linux_build, "2400x1800")
    yield desktop
    desktop.close()


def on_layout(desktop, quellin, monitors, wraps):
    """The program on that layout, both on; wraps (start, lands) shows the
    layout has been taken in."""
    relayout(desktop, ["2400x1800+0+0"])
    program = quellin(desktop)
    set_switches(desktop, program, True, True)
    relayout(desktop, monitors)
    lands_once_applied(desktop, *wraps, f"on {monitors}: an edge of the primary wraps")
    return program


# (layout, an edge that wraps there, crossings (axis, fixed, from, to),
#  then more (start, lands) pairs)
LAYOUTS = [
    ("primary left of another", ["800x600+0+0", "800x600+800+0"], ((0, 300), (798, 300)),
     [("x", 300, 795, 804), ("x", 300, 804, 795)], [((400, 0), (400, 598)), ((1599, 300), (1599, 300))]),
    ("primary right of another", ["800x600+800+0", "800x600+0+0"], ((1599, 300), (801, 300)),
     [("x", 300, 804, 795), ("x", 300, 795, 804)], []),
    ("primary above another", ["800x600+0+0", "800x600+0+600"], ((400, 0), (400, 598)),
     [("y", 400, 595, 604), ("y", 400, 604, 595)], []),
    ("primary below another", ["800x600+0+600", "800x600+0+0"], ((400, 1199), (400, 601)),
     [("y", 400, 604, 595), ("y", 400, 595, 604)], []),
    ("three in a row", ["800x600+800+0", "800x600+0+0", "800x600+1600+0"], ((1200, 0), (1200, 598)),
     [("x", 300, 796, 803), ("x", 300, 1596, 1603)], []),
    # A shorter neighbour covers only the upper half of the primary's right edge.
    ("part covered", ["800x600+0+0", "400x300+800+0"], ((799, 450), (1, 450)), [("x", 100, 796, 803)], []),
    ("a gap is no monitor", ["800x600+0+0", "800x600+900+0"], ((799, 300), (1, 300)), [], []),
]


@pytest.mark.parametrize("name, monitors, wraps, crossings, more", LAYOUTS, ids=[c[0] for c in LAYOUTS])
def test_layout(screens, quellin, name, monitors, wraps, crossings, more):
    program = on_layout(screens, quellin, monitors, wraps)
    for axis, fixed, start, end in crossings:
        assert cross(screens, program, axis, fixed, start, end) == [], \
            f"{name}: crossing {axis} {start}..{end} at {fixed} without a jump"
    for start, lands in more:
        if start == lands:
            assert cross(screens, program, "x", start[1], start[0], start[0]) == [], f"{name}: {start} is no edge"
        else:
            lands_once_applied(screens, start, lands, f"{name}: {start} wraps")
    # The crossings' last word: an edge still wraps, so the program was awake.
    lands_once_applied(screens, *wraps, f"{name}: the edge still wraps after the crossings")


def test_layout_changes_while_it_runs(screens, quellin):
    program = on_layout(screens, quellin, ["800x600+0+0"], ((799, 300), (1, 300)))
    relayout(screens, ["800x600+0+0", "800x600+800+0"])
    wait_until(lambda: cross(screens, program, "x", 300, 796, 803) == [], 5,
               "a monitor added on the right: the right edge becomes a border, crossed without a jump")
    lands_once_applied(screens, (0, 300), (798, 300), "a monitor added on the right: the left edge still wraps")
    relayout(screens, ["800x600+0+0"])
    lands_once_applied(screens, (799, 300), (1, 300), "the monitor removed again: the right edge wraps")
