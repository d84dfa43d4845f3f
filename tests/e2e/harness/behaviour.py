"""What a user does and sees, on any desktop: switching the boxes, pushing
the pointer onto an edge and seeing where it lands."""
from .desktop import HORIZONTAL, VERTICAL
from .wait import wait_for_value

# Long enough for a loaded machine; a wrap takes milliseconds.
SETTLE = 5.0


def await_boxes(desktop, program, expected, what="the boxes"):
    """The boxes show expected, and the desktop acts on it."""
    boxes = wait_for_value(lambda: desktop.boxes(program), tuple(expected), SETTLE, what)
    desktop.switched(program, *expected)
    return boxes


def set_switches(desktop, program, horizontal, vertical):
    """Clicks the boxes that differ, and waits until both show the state."""
    now = desktop.boxes(program)
    for direction, want, have in ((HORIZONTAL, horizontal, now[0]), (VERTICAL, vertical, now[1])):
        if want != have:
            desktop.click_box(program, direction)
    desktop.move(*desktop.primary.centre())
    await_boxes(desktop, program, (horizontal, vertical), "the boxes once clicked")


def at(desktop, x, y):
    """A point given in the primary monitor's own pixels; negative counts
    from its far edge (-1 is the last column or row)."""
    p = desktop.primary
    return p.x + (x if x >= 0 else p.width + x), p.y + (y if y >= 0 else p.height + y)


def lands(desktop, start, expected, what):
    """An absolute device's motion onto start; the pointer must come to
    expected (both in the primary's pixels)."""
    desktop.move(*at(desktop, *start))
    return wait_for_value(desktop.pointer, at(desktop, *expected), SETTLE, what)


def stays(desktop, start, nudge, expected, what):
    """A pointer moved to start stays there: a relative motion by nudge
    right after must land where it lands from start (expected), which it
    would not had the pointer been moved meanwhile."""
    desktop.move(*at(desktop, *start))
    assert desktop.pointer() == at(desktop, *start), f"{what}: the motion to {start} did not arrive (at {desktop.pointer()})"
    desktop.nudge(*nudge)
    return wait_for_value(desktop.pointer, at(desktop, *expected), SETTLE,
                          f"{what} (then a nudge by {nudge} from there)")


# A mouse's and an absolute device's motions onto the primary's edges, for
# the ways a desktop tells the program of the pointer: (name, left-right on,
# up-down on, start, then, lands, ways). start and lands in the primary's
# pixels, negative from its far edge; then a mouse's motion (dx, dy) or an
# absolute device's ("move", x, y); lands "follows": where the motion takes
# it from start, nothing held or wrapped. ways: "barriers" (X11's pointer
# barriers and device motion), "poll" (X11's 10 ms poll, on a server without
# barriers), "shell" (GNOME Shell's extension tells of each push).
BOTH_X11 = ("barriers", "poll")
MOTIONS = [
    ("a push against the left edge wraps", 1, 1, (3, 300), (-8, 0), (-2, 300), BOTH_X11),
    ("a push against the top edge wraps", 1, 1, (400, 3), (0, -8), (400, -2), BOTH_X11),
    ("a push against the right edge wraps", 1, 1, (-3, 300), (8, 0), (1, 300), ("barriers",)),
    ("a push against the bottom edge wraps", 1, 1, (400, -3), (0, 8), (400, 1), BOTH_X11),
    ("coming to rest on the last column wraps", 1, 1, (-3, 300), (2, 0), (1, 300), BOTH_X11),
    ("coming to rest on the last row wraps", 1, 1, (400, -3), (0, 2), (400, 1), BOTH_X11),
    ("coming to rest on column 0 wraps", 1, 1, (5, 300), (-5, 0), (-2, 300), BOTH_X11),
    ("an absolute device's motion onto column 0 wraps", 1, 1, (400, 250), ("move", 0, 250), (-2, 250), BOTH_X11),
    ("an absolute device's motion onto the last column wraps", 1, 1, (400, 250), ("move", -1, 250), (1, 250),
     ("poll",)),
    ("an absolute device's motion onto row 0 wraps", 1, 1, (300, 300), ("move", 300, 0), (300, -2), ("poll",)),
    ("an absolute device's motion onto the last row wraps", 1, 1, (300, 300), ("move", 300, -1), (300, 1),
     BOTH_X11),
    ("corner (0, 0) crosses diagonally", 1, 1, (300, 300), ("move", 0, 0), (-2, -2), ("poll",)),
    # No barrier: a push right passes into what lies beside the primary
    # (a gap), where nothing wraps.
    ("no barrier: a push right passes into the gap", 1, 1, (-3, 300), (8, 0), "follows", ("poll",)),
    ("x=0 wraps to W-2", 1, 0, (1, 250), (-3, 0), (-2, 250), ("shell",)),
    ("x=W-1 wraps to 1", 1, 0, (-2, 250), (3, 0), (1, 250), ("shell",)),
    ("coming to rest on x=W-1 wraps", 1, 0, (-10, 260), (9, 0), (1, 260), ("shell",)),
    ("y=0 wraps to H-2", 1, 1, (500, 1), (0, -3), (500, -2), ("shell",)),
    ("y=H-1 wraps to 1", 1, 1, (500, -2), (0, 3), (500, 1), ("shell",)),
    ("coming to rest on y=H-1 wraps", 1, 1, (510, -5), (0, 4), (510, 1), ("shell",)),
]


def motions(way):
    """The rows of MOTIONS for that way, without it: (name, left-right,
    up-down, start, then, lands)."""
    return [row[:-1] for row in MOTIONS if way in row[-1]]


def pushed(desktop, start, then, expected, what, put=None):
    """The pointer put on start (by put, the desktop's move unless given),
    then a mouse's motion by then or an absolute device's ("move", x, y):
    the pointer must come to expected (or "follows", to where the motion
    takes it); all in the primary's pixels."""
    x, y = at(desktop, *start)
    (put or desktop.move)(x, y)
    if then[0] == "move":
        desktop.move(*at(desktop, *then[1:]))
    else:
        desktop.nudge(*then)
    point = (x + then[0], y + then[1]) if expected == "follows" else at(desktop, *expected)
    return wait_for_value(desktop.pointer, point, SETTLE, what)


def jumps(desktop, program, axis, fixed, start, end, origin=(0, 0)):
    """Moves the pointer one pixel a step from start to end along axis ("x"
    or "y"), the other coordinate fixed, each step once the program has
    handled the one before (desktop.sync); the steps at which the pointer
    was not where it was put (none when it crossed without a jump). Points
    from origin."""
    step = 1 if end >= start else -1
    out = []
    for v in range(start, end + step, step):
        x, y = (v, fixed) if axis == "x" else (fixed, v)
        point = (origin[0] + x, origin[1] + y)
        desktop.move(*point)
        desktop.sync(program)
        now = desktop.pointer()
        if now != point:
            out.append(f"{point}->{now}")
            desktop.move(*point)
    return out
