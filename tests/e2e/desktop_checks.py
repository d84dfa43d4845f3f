"""What the desktop suites check again and again: the switches as the user
meets them (the boxes as drawn, and a pointer pushed onto each edge), a key
pressed until a keymap change has reached the program, a window centred."""
import time

from harness.behaviour import SETTLE, await_boxes, lands, stays
from harness.wait import Timeout, wait_for_value


def shows(desktop, program, horizontal, vertical, what):
    """The boxes show that state and the pointer behaves by it: an edge of a
    switch that is on wraps, one that is off stays (proven by a nudge)."""
    if program is not None:
        await_boxes(desktop, program, (bool(horizontal), bool(vertical)), f"{what}: the boxes")
    p = desktop.primary
    mid_y, mid_x = p.height // 2, p.width // 2
    if horizontal:
        lands(desktop, (0, mid_y), (-2, mid_y), f"{what}: the left edge wraps")
    else:
        stays(desktop, (0, mid_y), (1, 0), (1, mid_y), f"{what}: the left edge stays")
    if vertical:
        lands(desktop, (mid_x, 0), (mid_x, -2), f"{what}: the top edge wraps")
    else:
        stays(desktop, (mid_x, 0), (0, 1), (mid_x, 1), f"{what}: the top edge stays")
    desktop.move(*p.centre())


def key_until(desktop, program, combo, expected, what, press=None):
    """Presses combo until the boxes show expected: a key pressed before the
    program has grabbed it again after a keymap change never reaches it.
    Each try waits long enough for a loaded machine to take the last in."""
    deadline = time.monotonic() + 3 * SETTLE
    while True:
        (press or desktop.key)(combo)
        try:
            return await_boxes(desktop, program, expected, what)
        except Timeout:
            if time.monotonic() >= deadline:
                raise


def centred(rect, monitor, frame=(0, 0, 0, 0)):
    """Whether the client area rect, with that frame (left, right, top,
    bottom), is centred on monitor to within a pixel (the scaled logical
    grid); else where it is and where it should be."""
    left, right, top, bottom = frame
    ex = monitor.x + (monitor.width - (rect.width + left + right)) // 2 + left
    ey = monitor.y + (monitor.height - (rect.height + top + bottom)) // 2 + top
    if abs(rect.x - ex) <= 1 and abs(rect.y - ey) <= 1:
        return "centred"
    return f"at {rect.x},{rect.y}, not at {ex},{ey}"


def inside(rect, monitor):
    return (rect.x >= monitor.x and rect.y >= monitor.y and rect.x + rect.width <= monitor.x + monitor.width
            and rect.y + rect.height <= monitor.y + monitor.height)


def close(desktop, program):
    """Asks its window to close, as a window manager does; its exit code."""
    info = program.window()
    desktop.run(desktop.probe, "close", str(info.id.id))
    return program.wait_exit()


def pointer_after(desktop, start, expected, what):
    """An absolute device's motion to start (root pixels); the pointer must come to expected."""
    desktop.move(*start)
    return wait_for_value(desktop.pointer, tuple(expected), SETTLE, what)
