"""The edge rule on every desktop: which edge pixel wraps where, with which
direction on, on the primary monitor of a desktop of one monitor."""
import pytest

from harness.behaviour import lands, set_switches, stays

# (name, left-right on, up-down on, start, then): then is where the pointer
# lands, or ("stays", nudge, lands) for a pointer that must stay at start,
# proven by a relative nudge from there. Points in the primary's pixels,
# negative from its far edge.
EDGES = [
    ("left edge wraps to the last column but one", 1, 0, (0, 250), (-2, 250)),
    ("right edge wraps to column 1", 1, 0, (-1, 250), (1, 250)),
    ("one pixel inside the left edge stays", 1, 0, (1, 300), ("stays", (-1, 0), (-2, 300))),
    ("one pixel inside the right edge stays", 1, 0, (-2, 250), ("stays", (1, 0), (1, 250))),
    # Proven on the left edge's row 5, not at the corner (0, 0), which a
    # desktop may hold (KWin on X11 pushes a pointer there back to (1, 1)).
    ("top row left alone with up-down off", 1, 0, (500, 0), ("stays", (-500, 5), (-2, 5))),
    ("corner (0, 0) with left-right only", 1, 0, (0, 0), (-2, 0)),
    ("left edge left alone with left-right off", 0, 1, (0, 300), ("stays", (300, -300), (300, -2))),
    ("top edge wraps to the last row but one", 1, 1, (500, 0), (500, -2)),
    ("bottom edge wraps to row 1", 1, 1, (500, -1), (500, 1)),
    ("one pixel inside the bottom stays", 1, 1, (500, -2), ("stays", (0, 1), (500, 1))),
    ("corner (0, 0) crosses diagonally", 1, 1, (0, 0), (-2, -2)),
    ("corner (W-1, H-1) crosses diagonally", 1, 1, (-1, -1), (1, 1)),
    ("top-right corner with up-down only", 0, 1, (-1, 0), (-1, -2)),
]


@pytest.mark.parametrize("name, horizontal, vertical, start, then", EDGES, ids=[e[0] for e in EDGES])
def test_edge(desktop, quellin, name, horizontal, vertical, start, then):
    if name in desktop.unsupported:
        pytest.skip(desktop.unsupported[name])
    program = quellin(desktop)
    set_switches(desktop, program, bool(horizontal), bool(vertical))
    if then[0] == "stays":
        stays(desktop, start, then[1], then[2], name)
    else:
        lands(desktop, start, then, name)
