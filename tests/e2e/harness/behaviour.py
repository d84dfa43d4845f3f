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
