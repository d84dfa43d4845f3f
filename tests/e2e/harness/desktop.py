"""What every desktop offers a test, whatever runs it: the hands (device-like
pointer motion, keys, clicks) and the eyes (the pointer, Quellin's windows,
its two boxes), the environment a program of the desktop gets, and what to
keep when a test fails."""
from dataclasses import dataclass

HORIZONTAL, VERTICAL = "horizontal", "vertical"
TITLE = "Quellinv1.1"
CLIENT_SIZE = (169, 66)
# The boxes' squares, in client-area pixels at scale 1.
BOX_POINTS = {HORIZONTAL: (35, 21), VERTICAL: (35, 45)}


@dataclass(frozen=True)
class Rect:
    x: int
    y: int
    width: int
    height: int

    @property
    def right(self):
        return self.x + self.width - 1

    @property
    def bottom(self):
        return self.y + self.height - 1

    def contains(self, x, y):
        return self.x <= x <= self.right and self.y <= y <= self.bottom

    def centre(self):
        return self.x + self.width // 2, self.y + self.height // 2


@dataclass
class WindowInfo:
    id: object
    title: str
    geometry: Rect  # the client area, in screen pixels
    above: bool  # asks to stay above (or is kept above)
    focused: bool


class Desktop:
    """One running desktop. Subclasses fill in the hands and eyes; a test
    uses only what is here."""

    kind = "?"  # the marker: x11, gnome, wine, ...
    # Rows of shared tables that this desktop does not share, with why:
    # {row name: reason}
    unsupported = {}

    # The primary monitor in the pointer's coordinates.
    primary = Rect(0, 0, 0, 0)

    def env(self):
        """The environment a program started on this desktop gets."""
        raise NotImplementedError

    # The hands. Each returns once the desktop has taken the input in.
    def move(self, x, y):
        """An absolute pointing device's motion to (x, y)."""
        raise NotImplementedError

    def nudge(self, dx, dy):
        """A mouse's relative motion, unaccelerated."""
        raise NotImplementedError

    def key(self, *combos):
        """Presses each combination ("ctrl+F1", "Num_Lock") in turn."""
        raise NotImplementedError

    def click(self, x, y):
        """A left click at that screen point."""
        raise NotImplementedError

    # The eyes.
    def pointer(self):
        """Where the pointer is: (x, y)."""
        raise NotImplementedError

    def windows(self):
        """Quellin's windows on the desktop, by title."""
        raise NotImplementedError

    def window_of(self, program):
        """The WindowInfo of that program's window, or None."""
        raise NotImplementedError

    def ready(self, info):
        """Whether a shown window is ready for the eyes and hands (drawn, and
        so taking input)."""
        return True

    def boxes(self, program):
        """The boxes as they show: (left-right checked, up-down checked)."""
        raise NotImplementedError

    def switched(self, program, horizontal, vertical):
        """Returns once what the program asks of the desktop for the state
        its boxes now show is in effect (the boxes show first)."""

    def click_box(self, program, direction):
        info = self.window_of(program)
        x, y = self.box_point(info, direction)
        self.click(x, y)

    def box_point(self, info, direction):
        bx, by = BOX_POINTS[direction]
        scale = info.geometry.width / CLIENT_SIZE[0]
        return info.geometry.x + round(bx * scale), info.geometry.y + round(by * scale)

    def close(self):
        """Lets go of what the harness holds of the desktop."""

    def place_window(self, program, x, y):
        """Moves that program's window (its client area) to (x, y), where the
        eyes need it uncovered; a desktop whose eyes need no pixels may
        leave it."""

    def close_window(self, program):
        """Asks that program's window to close, as the window manager's close does."""
        raise NotImplementedError

    def open_other_window(self, procs):
        """Another program's window, shown and given the keyboard focus;
        returns once it has it."""
        raise NotImplementedError

    def hold_key(self, combo, seconds):
        """Holds the combination down for that long, as a finger does (the
        desktop's auto-repeat acts)."""
        raise NotImplementedError

    def cost_pids(self, program):
        """The processes whose CPU time and wake-ups are the program's."""
        return [program.pid]

    # For failures.
    def screenshot(self, path):
        """Saves the screen as a PNG; False when it cannot."""
        return False

    def logs(self):
        """The desktop's log files."""
        return []
