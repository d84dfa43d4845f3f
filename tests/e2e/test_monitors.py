"""Several monitors on every desktop that lays them out: the desktop lists
the layout, an edge of the primary with nothing beyond wraps, the pointer
crosses every border shared with another monitor one pixel at a time
without a jump (and in one mouse's motion) and stays wherever it is put
on one, the program's window shows on the primary, and the edges still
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
    ("part covered", [(0, 0, 800, 600), (800, 0, 400, 300)],
     [((799, 450), (1, 450)), ((0, 300), (798, 300)), ((300, 0), (300, 598)), ((300, 599), (300, 1))],
     [("x", 100, 796, 803), ("x", 100, 803, 796)], [(1000, 0), (1199, 100)]),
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


def pushes_wrap(desktop, name, size, pushes, when):
    """Each push twice: an absolute device's motion onto start, and a
    mouse's step onto it from the pixel inside."""
    w, h = size
    for start, lands in pushes:
        desktop.move(*on_frame(desktop, *start))
        wait_for_value(desktop.pointer, on_frame(desktop, *lands), SETTLE, f"{name}: a push onto {start} wraps {when}")
        x, y = start
        step = (-1 if x == 0 else 1 if x == w - 1 else 0, -1 if y == 0 else 1 if y == h - 1 else 0)
        desktop.move(*on_frame(desktop, x - step[0], y - step[1]))
        desktop.nudge(*step)
        wait_for_value(desktop.pointer, on_frame(desktop, *lands), SETTLE,
                       f"{name}: a mouse's step {step} onto {start} wraps {when}")


@pytest.mark.parametrize("name, monitors, pushes, walks, still", LAYOUTS, ids=[layout[0] for layout in LAYOUTS])
def test_monitors(screens, quellin, name, monitors, pushes, walks, still):
    desktop = screens
    if name in desktop.unsupported:
        pytest.skip(desktop.unsupported[name])
    desktop.lay_out(monitors)
    listed = sorted((x, y, x + w, y + h, 1 if i == 0 else 0) for i, (x, y, w, h) in enumerate(monitors))
    assert desktop.monitors_listed() == listed, f"{name}: the desktop lists the monitors"
    program = quellin(desktop)
    window = desktop.window_of(program).geometry
    # The eyes' pixels per pointer pixel: KWin's XWayland is at the largest scale.
    scale = getattr(desktop, "x_scale", 1)
    centre = [round(v / scale) for v in window.centre()]
    assert desktop.primary.contains(*centre), f"{name}: the window at {window} (/{scale}), not on {desktop.primary}"
    set_switches(desktop, program, True, True)
    size = monitors[0][2:]
    pushes_wrap(desktop, name, size, pushes, "")
    origin = on_frame(desktop, 0, 0)
    for axis, fixed, start, end in walks:
        assert jumps(desktop, program, axis, fixed, start, end, origin) == [], \
            f"{name}: crossing {axis} {start}..{end} at {fixed} without a jump"
        # A mouse's one motion across is not held either.
        desktop.move(*on_frame(desktop, *((start, fixed) if axis == "x" else (fixed, start))))
        desktop.nudge(*((end - start, 0) if axis == "x" else (0, end - start)))
        wait_for_value(desktop.pointer, on_frame(desktop, *((end, fixed) if axis == "x" else (fixed, end))), SETTLE,
                       f"{name}: a mouse's motion {axis} {start}..{end} at {fixed} crosses")
    for x, y in still:
        assert jumps(desktop, program, "x", y, x, x, origin) == [], f"{name}: {(x, y)} is no edge"
    # The crossings' last word: the edges still wrap, so the program was awake.
    pushes_wrap(desktop, name, size, pushes, "after the crossings")
