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


def made_and_closed(factory, one_at_a_time=False):
    """A fixture's body: make(*args, **options) makes a desktop with
    factory(*args, **options); each is let go when the fixture ends (with
    one_at_a_time, the one before as the next is made)."""
    made = []

    def make(*args, **kw):
        while one_at_a_time and made:
            made.pop().close()
        desktop = factory(*args, **kw)
        made.append(desktop)
        return desktop

    yield make
    while made:
        made.pop().close()


class Desktop:
    """One running desktop. Subclasses fill in the hands and eyes; a test
    uses only what is here. What a desktop cannot do is said one way: its
    name in unsupported, with why (a shared table skips that row or test
    with the reason); everything else here it does."""

    kind = "?"  # the marker: x11, gnome, wine, ...
    # Rows and abilities of the shared tables that this desktop does not
    # share, with why: {name: reason}. Names of abilities: "key repeat"
    # (set_key_repeat), "second copy", "hotkey held elsewhere" (take_hotkey),
    # "lay out" (lay_out), "poll", "idle", "still pointer while on", "keys
    # while measured" (a key pressed while idle is measured), "kill", the
    # ends' names, the monitors table's layouts.
    unsupported = {}

    # The lines on stderr of a second copy started while one runs: one
    # pattern a line.
    second_copy_stderr = []

    # The primary monitor in the pointer's coordinates.
    primary = Rect(0, 0, 0, 0)

    def env(self):
        """The environment a program started on this desktop gets."""
        raise NotImplementedError

    def start_program(self, procs, args=(), env=None, name="quellin", **expect):
        """Starts the program (owned by procs) as a user starts it on this
        desktop; a Program, whose end is checked against expect
        (expect_exit, expect_stderr)."""
        raise NotImplementedError

    def take_hotkey(self, procs, n):
        """Another program (owned by procs) holds Ctrl+Fn, as one that binds
        the key does; returns once it holds it."""
        raise NotImplementedError

    def held_hotkey_stderr(self, n):
        """The program's line on stderr for a Ctrl+Fn held by another, as a
        pattern a line."""
        return [rf"^quellin: Ctrl\+F{n} is not available \(another program holds it\); the box still works$"]

    def set_key_repeat(self, delay_ms, per_second):
        """The keyboard's auto-repeat: the delay before the first repeat,
        and repeats a second."""
        raise NotImplementedError

    def key_repeat(self):
        """The auto-repeat as it is now: (delay_ms, per_second)."""
        raise NotImplementedError

    def lay_out(self, rects):
        """Makes the monitors those rects, (x, y, width, height) in a frame
        whose origin is the primary's top-left, the first the primary;
        returns once the desktop has them, primary then the primary in the
        pointer's coordinates. Before a program starts: a desktop may start
        anew for it."""
        raise NotImplementedError

    def monitors_listed(self):
        """The monitors as the desktop lists them, in lay_out's frame:
        sorted (left, top, right, bottom, 1 for the primary else 0), right
        and bottom exclusive."""
        raise NotImplementedError

    def sync(self, program=None):
        """The one round trip: returns once the desktop has handled all that
        the harness sent it before, the programs on it what the desktop
        passed on (with program given, that one has), and what the desktop
        told the harness meanwhile (the pointer's reports, signals, bus calls
        seen) has arrived."""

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
        self.sync()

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
