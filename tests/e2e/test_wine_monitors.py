"""Quellin.exe on desktops of two monitors under Wine (no virtual desktop:
that would be one monitor). The pointer crosses each border shared with the
other monitor one pixel at a time, both ways, and stays wherever it is put;
the primary's edges with no monitor beyond still wrap. Points are Windows
ones (the primary's top-left is (0, 0)), moved by the primary's X origin."""
import pytest

from harness.behaviour import SETTLE, set_switches
from harness.wait import wait_for_value

pytestmark = pytest.mark.wine

# (name, X monitors (the first primary), what Windows lists for them,
# (left-right, up-down) on, walks (axis, from, to, other), points that stay,
# pushes (from, lands)).
LAYOUTS = [
    ("right", ("800x600+0+0", "800x600+800+0"), [(0, 0, 800, 600, 1), (800, 0, 1600, 600, 0)], (1, 0),
     [("x", 796, 803, 300), ("x", 803, 796, 300)], [(1599, 300)], [((0, 300), (798, 300))]),
    ("left", ("800x600+800+0", "800x600+0+0"), [(0, 0, 800, 600, 1), (-800, 0, 0, 600, 0)], (1, 0),
     [("x", 3, -4, 300), ("x", -4, 3, 300)], [], [((799, 300), (1, 300))]),
    # Beneath the middle of the bottom edge only: the rest of that edge wraps.
    ("below", ("800x600+0+0", "400x400+200+600"), [(0, 0, 800, 600, 1), (200, 600, 600, 1000, 0)], (0, 1),
     [("y", 596, 603, 400), ("y", 603, 596, 400)], [(200, 599), (599, 599)],
     [((199, 599), (199, 1)), ((600, 599), (600, 1)), ((400, 0), (400, 598))]),
]


@pytest.fixture(scope="module", params=LAYOUTS, ids=[layout[0] for layout in LAYOUTS])
def layout(request, make_wine_desktop):
    name, monitors, listed, switches, walks, still, pushes = request.param
    desktop = make_wine_desktop("1600x1000", monitors=monitors)
    return desktop, request.param


def test_two_monitors(layout, quellin):
    desktop, (name, monitors, listed, switches, walks, still, pushes) = layout
    ox, oy = desktop.origin

    def x_of(x, y):
        return x + ox, y + oy

    assert desktop.monitors_listed() == listed, f"{name}: Windows lists both monitors"
    program = quellin(desktop)
    set_switches(desktop, program, *map(bool, switches))
    for axis, start, end, other in walks:
        step = 1 if end >= start else -1
        for at in range(start, end + step, step):
            point = x_of(at, other) if axis == "x" else x_of(other, at)
            desktop.move(*point)
            assert desktop.pointer() == point, f"{name}: walked {axis} {start}..{end}, the pointer left {point}"
    for point in still:
        desktop.move(*x_of(*point))
        assert desktop.pointer() == x_of(*point), f"{name}: the pointer on {point} stays"
    # Each stay above is proven by the pushes that wrap after it.
    for start, lands_at in pushes:
        desktop.move(*x_of(*start))
        wait_for_value(desktop.pointer, x_of(*lands_at), SETTLE, f"{name}: a push onto {start} wraps")
