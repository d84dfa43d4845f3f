"""Several monitors on every desktop that lays them out: the desktop lists
the layout, an edge of the primary with nothing beyond wraps, the pointer
crosses every border shared with another monitor one pixel at a time
without a jump and stays wherever it is put on one, and the edges still
wrap after the crossings. Both directions on."""
import pytest

from conftest import KIND_MARKERS
from harness.behaviour import SETTLE, jumps, set_switches
from harness.wait import wait_for_value

MONITOR_KINDS = ["x11", "wine", "gnome", "kde", "sway", "labwc"]


# (name, monitors (x, y, width, height), the primary first, in a frame whose
# origin is the primary's top-left; pushes (start, lands); walks across a
# border (axis, the other coordinate, from, to); points on a border, which
# stay). Points in the frame too.
LAYOUTS = [
    ("primary left of another", [(0, 0, 800, 600), (800, 0, 800, 600)],
     [((0, 300), (798, 300)), ((400, 0), (400, 598))], [("x", 300, 795, 804), ("x", 300, 804, 795)], [(1599, 300)]),
    ("primary right of another", [(0, 0, 800, 600), (-800, 0, 800, 600)],
     [((799, 300), (1, 300))], [("x", 300, 4, -5), ("x", 300, -5, 4)], []),
    ("primary above another", [(0, 0, 800, 600), (0, 600, 800, 600)],
     [((400, 0), (400, 598))], [("y", 400, 595, 604), ("y", 400, 604, 595)], []),
    ("primary below another", [(0, 0, 800, 600), (0, -600, 800, 600)],
     [((400, 599), (400, 1))], [("y", 400, 4, -5), ("y", 400, -5, 4)], []),
    ("three in a row", [(0, 0, 800, 600), (-800, 0, 800, 600), (800, 0, 800, 600)],
     [((400, 0), (400, 598))], [("x", 300, -4, 3), ("x", 300, 796, 803)], []),
    # A shorter neighbour covers only the upper half of the primary's right edge.
    ("part covered", [(0, 0, 800, 600), (800, 0, 400, 300)], [((799, 450), (1, 450))], [("x", 100, 796, 803)], []),
    ("a gap is no monitor", [(0, 0, 800, 600), (900, 0, 800, 600)], [((799, 300), (1, 300))], [], []),
    # Beneath the middle of the bottom edge only: the rest of that edge wraps.
    ("a smaller one below the middle", [(0, 0, 800, 600), (200, 600, 400, 400)],
     [((199, 599), (199, 1)), ((600, 599), (600, 1)), ((400, 0), (400, 598))],
     [("y", 400, 596, 603), ("y", 400, 603, 596)], [(200, 599), (599, 599)]),
]


@pytest.fixture(scope="module", params=[pytest.param(k, marks=getattr(pytest.mark, KIND_MARKERS.get(k, k))) for k in MONITOR_KINDS])
def screens(request, module_procs):
    """A desktop of that kind that lays out monitors, once per module."""
    desktop = request.getfixturevalue(f"{request.param}_monitors_factory")(module_procs)
    yield desktop
    desktop.close()


def on_frame(desktop, x, y):
    return desktop.primary.x + x, desktop.primary.y + y


def pushes_wrap(desktop, name, pushes, when):
    for start, lands in pushes:
        desktop.move(*on_frame(desktop, *start))
        wait_for_value(desktop.pointer, on_frame(desktop, *lands), SETTLE, f"{name}: a push onto {start} wraps {when}")


@pytest.mark.parametrize("name, monitors, pushes, walks, still", LAYOUTS, ids=[layout[0] for layout in LAYOUTS])
def test_monitors(screens, quellin, name, monitors, pushes, walks, still):
    desktop = screens
    if name in desktop.unsupported:
        pytest.skip(desktop.unsupported[name])
    desktop.lay_out(monitors)
    listed = sorted((x, y, x + w, y + h, 1 if i == 0 else 0) for i, (x, y, w, h) in enumerate(monitors))
    assert desktop.monitors_listed() == listed, f"{name}: the desktop lists the monitors"
    program = quellin(desktop)
    set_switches(desktop, program, True, True)
    pushes_wrap(desktop, name, pushes, "")
    origin = on_frame(desktop, 0, 0)
    for axis, fixed, start, end in walks:
        assert jumps(desktop, program, axis, fixed, start, end, origin) == [], \
            f"{name}: crossing {axis} {start}..{end} at {fixed} without a jump"
    for x, y in still:
        assert jumps(desktop, program, "x", y, x, x, origin) == [], f"{name}: {(x, y)} is no edge"
    # The crossings' last word: the edges still wrap, so the program was awake.
    pushes_wrap(desktop, name, pushes, "after the crossings")
