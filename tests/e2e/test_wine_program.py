"""The real Quellin.exe under Wine, driven from outside as a user drives
it (X pointer and keys by XTest), read by e2e_probe.exe: its start, its
texts on the screen, the hotkeys from another program and while minimised,
a second copy, a clipped pointer, a new screen size and its ends."""
import os
import time

import pytest
from Xlib import X

from harness.behaviour import SETTLE, lands, set_switches
from harness.desktop import CLIENT_SIZE
from harness.procs import KEPT
from harness.wait import wait_for_value, wait_until

pytestmark = pytest.mark.wine
KINDS = ("wine",)


def await_state(desktop, program, expected, what):
    return wait_for_value(lambda: desktop.state(program), tuple(bool(v) for v in expected), SETTLE, what)


def stays_off(desktop, program, point, hotkey, lands_at, what):
    """Nothing wraps at point while the direction is off; the hotkey that
    turns it on then wraps the pointer from there."""
    desktop.move(*point)
    assert desktop.pointer() == point, f"{what}: the pointer left {point}"
    desktop.key(hotkey)
    wait_for_value(desktop.pointer, lands_at, SETTLE, f"{what}, and {hotkey} then wraps it")


def test_start(desktop, quellin):
    w, h = desktop.server.size
    assert desktop.screen() == (w, h), "the desktop covers the screen"
    program = quellin(desktop)
    assert desktop.state(program) == (False, False, False), "both boxes unchecked, not minimised"
    assert not desktop.errorbox(program), "no message box"
    info = program.window()
    assert info.above, "kept above"
    assert (info.geometry.width, info.geometry.height) == CLIENT_SIZE
    set_switches(desktop, program, True, True)
    set_switches(desktop, program, False, False)
    stays_off(desktop, program, (0, 300), "ctrl+F1", (w - 2, 300), "nothing wraps with both boxes off again")


def _gray(desktop, x, y, width, height):
    data = desktop.root.get_image(x, y, width, height, X.ZPixmap, 0xFFFFFFFF).data
    return [(0.2126 * data[i + 2] + 0.7152 * data[i + 1] + 0.0722 * data[i]) / 255 for i in range(0, len(data), 4)]


def test_texts_drawn(desktop, quellin):
    w, h = desktop.server.size
    program = quellin(desktop)
    set_switches(desktop, program, True, True)
    desktop.move(w - 20, h - 20)
    desktop.screenshot(os.path.join(KEPT, f"e2e-window-{w}x{h}.png"))
    # The boxes' texts are drawn: dark pixels in the label area.
    label = _gray(desktop, (w - 260) // 2 + 110, (h - 140) // 2 + 50, 120, 60)
    assert sum(1 for g in label if g < 0.5) / len(label) > 0.02, "the boxes' texts show"
    # Boxes drawn for missing glyphs have ink too, but all look alike: the
    # rows' first two characters (左右, 上下) must differ, and their shared
    # rest (穿屏(CTRL+F) must not, or the rows were not compared alike. The
    # texts begin 12 pixels right of the box's point; of each row, the
    # middle nine lines, inside the focus frame of the second.
    info = program.window()
    bx, y1 = desktop.box_point(info, "horizontal")
    _, y2 = desktop.box_point(info, "vertical")

    def difference(width, x):
        a, b = _gray(desktop, x, y1 - 4, width, 9), _gray(desktop, x, y2 - 4, width, 9)
        return sum(abs(p - q) for p, q in zip(a, b)) / len(a)

    assert difference(20, bx + 12) > 0.05, "the first characters differ: glyphs, not boxes for missing ones"
    assert difference(60, bx + 34) < 0.01, "the shared rest of the texts is alike"


def test_hotkeys_from_another_program(desktop, quellin, procs):
    w, h = desktop.server.size
    program = quellin(desktop)
    procs.start("notepad", ["wine", "notepad"], env=desktop.wine_env())
    wait_until(lambda: desktop.foreground()[1] == "Notepad", 20, "Notepad the active program")
    desktop.click(40, 100)
    assert desktop.foreground()[1] == "Notepad", "Notepad stays the active program"
    desktop.key("ctrl+F1")
    await_state(desktop, program, (1, 0, 0), "Ctrl+F1 from Notepad")
    lands(desktop, (0, 300), (w - 2, 300), "the hotkey's polling wraps")
    for combo, expected in (("ctrl+F2", (1, 1, 0)), ("ctrl+F1", (0, 1, 0)), ("ctrl+F2", (0, 0, 0))):
        desktop.key(combo)
        await_state(desktop, program, expected, f"{combo} from Notepad")
    assert desktop.foreground()[1] == "Notepad"
    stays_off(desktop, program, (0, 300), "ctrl+F1", (w - 2, 300), "nothing wraps after the hotkeys turned it off")


def test_hotkeys_while_minimised(desktop, quellin):
    w, h = desktop.server.size
    program = quellin(desktop)
    desktop.probe("minimize", program.winpid)
    await_state(desktop, program, (0, 0, 1), "minimised")
    desktop.key("ctrl+F2")
    await_state(desktop, program, (0, 1, 1), "Ctrl+F2 while minimised")
    lands(desktop, (400, 0), (400, h - 2), "wraps while minimised")
    desktop.key("ctrl+F2")
    await_state(desktop, program, (0, 0, 1), "Ctrl+F2 off while minimised")


# Each other combination, then Ctrl+F1, which must toggle: once that shows,
# the combination before it has been handled too.
OTHER_KEYS = ["ctrl+shift+F1", "ctrl+alt+F1", "F1", "shift+F2", "F2"]


@pytest.mark.parametrize("combo", OTHER_KEYS)
def test_other_combination_toggles_nothing(desktop, quellin, combo):
    program = quellin(desktop)
    desktop.key(combo, "ctrl+F1")
    await_state(desktop, program, (1, 0, 0), f"{combo} toggles nothing (and the Ctrl+F1 after it toggles)")


def test_held_hotkey_repeats(desktop, quellin, key_repeat):
    program = quellin(desktop)
    # Auto-repeat after 500 ms, then every 500 ms: held for 0.75 s a key
    # gives two presses, for 1.25 s three. How long a key is held is the
    # input itself here.
    key_repeat(desktop, 500, 2)
    for held, expected in ((0.75, (0, 0, 0)), (1.25, (1, 0, 0))):
        desktop.key_down("ctrl+F1")
        time.sleep(held)
        desktop.key_up("ctrl+F1")
        await_state(desktop, program, expected, f"Ctrl+F1 held for {held} s")


def test_second_copy(desktop, quellin):
    w, h = desktop.server.size
    first = quellin(desktop)
    desktop.probe("minimize", first.winpid)
    await_state(desktop, first, (0, 0, 1), "the first copy minimised")
    second = quellin(desktop, name="second")
    assert not desktop.errorbox(second), "the second copy shows no message box"
    desktop.key("ctrl+F1")
    await_state(desktop, first, (1, 0, 1), "Ctrl+F1 toggles the first copy")
    assert desktop.state(second) == (False, False, False), "and not the second"
    desktop.click_box(second, "vertical")
    await_state(desktop, second, (0, 1, 0), "the second copy's box works by mouse")
    assert desktop.state(first) == (True, False, True), "the first copy keeps its state"
    # Both copies polling side by side: a wrapped pointer is no longer on
    # an edge for either, and the next push wraps once.
    desktop.click_box(second, "horizontal")
    await_state(desktop, second, (1, 1, 0), "the second copy polls too")
    lands(desktop, (0, 300), (w - 2, 300), "two copies wrap once")
    desktop.nudge(1, 0)
    wait_for_value(desktop.pointer, (1, 300), SETTLE, "the pointer stayed, and a nudge onto the edge wraps once")


def test_clipped_move(desktop, quellin, procs):
    w, h = desktop.server.size
    program = quellin(desktop)
    set_switches(desktop, program, True, False)
    # A move clipped by another program is not retried, and nothing breaks.
    # The clip holds while the program that set it runs; any program may end it.
    clipper = procs.start("clip", ["wine", desktop.probe_exe, "clip", "0", "0", "400", str(h - 1), "60000"], env=desktop.wine_env())
    try:
        wait_for_value(lambda: tuple(desktop.probe("clipped")[0].split()), ("0", "0", "400", str(h - 1)), SETTLE,
                       "the pointer clipped")
        lands(desktop, (0, 300), (399, 300), "a clipped move lands at the clip's edge")
    finally:
        desktop.probe("unclip")
        clipper.stop()
    wait_for_value(lambda: tuple(desktop.probe("clipped")[0].split()), ("0", "0", str(w), str(h)), SETTLE,
                   "the clip gone")
    lands(desktop, (0, 300), (w - 2, 300), "wrapping works again once the clip is gone")


def test_new_screen_size(desktop, quellin):
    w, h = desktop.server.size
    program = quellin(desktop)
    set_switches(desktop, program, True, False)
    try:
        assert desktop.probe("resize", 640, 480) is not None
        assert desktop.screen() == (640, 480)
        lands(desktop, (639, 200), (1, 200), "the new right edge wraps")
        lands(desktop, (0, 200), (638, 200), "the new left edge wraps to the new W-2")
    finally:
        desktop.probe("resize", w, h)
    assert desktop.screen() == (w, h), "the screen's size restored"
    lands(desktop, (0, 300), (w - 2, 300), "the old size applies again")


def test_close_button(desktop, quellin):
    w, h = desktop.server.size
    first = quellin(desktop)
    set_switches(desktop, first, True, False)
    desktop.probe("minimize", first.winpid)
    second = quellin(desktop, name="second")
    desktop.click(*desktop.point_of(second, "closebutton"))
    assert second.wait_exit() == 0, "the caption's close button: exit code 0"
    lands(desktop, (0, 300), (w - 2, 300), "the first copy still polls")


def test_alt_f4(desktop, quellin):
    program = quellin(desktop)
    set_switches(desktop, program, True, False)
    # Alt+F4 goes to the active window: a click on its caption first.
    desktop.click(*desktop.point_of(program, "caption"))
    wait_for_value(desktop.foreground, (program.winpid, "QuellinForm"), SETTLE, "our window is active")
    desktop.key("alt+F4")
    assert program.wait_exit() == 0, "Alt+F4: exit code 0"
    assert program.winpid not in desktop.windows(), "the window is gone"
    desktop.move(0, 300)
    assert desktop.pointer() == (0, 300), "the pointer no longer wraps"
