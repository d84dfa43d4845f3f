"""A copy's life on every desktop: a second copy, a hotkey another program
holds, the ends (the window manager's close, signals, a kill) and what they
leave behind."""
import signal

import pytest

from harness.behaviour import await_boxes, lands, set_switches, stays
from harness.wait import wait_until


def hotkeys_work(desktop, program):
    """Both hotkeys switch that copy, and off again."""
    desktop.key("ctrl+F1", "ctrl+F2")
    await_boxes(desktop, program, (True, True), "both hotkeys switch it on")
    desktop.key("ctrl+F1", "ctrl+F2")
    await_boxes(desktop, program, (False, False), "and off")


def test_a_second_copy_leaves_the_hotkeys_with_the_first(desktop, quellin):
    if "second copy" in desktop.unsupported:
        pytest.skip(desktop.unsupported["second copy"])
    first = quellin(desktop)
    second = quellin(desktop, name="second", expect_stderr=desktop.second_copy_stderr)
    desktop.place_window(second, desktop.primary.x + 20, desktop.primary.y + 20)
    assert len(second.stderr_lines()) == len(desktop.second_copy_stderr), second.stderr()
    for pattern in desktop.second_copy_stderr:
        assert len(second.lines_matching(pattern)) == 1, f"{pattern!r} once on the second copy's stderr"
    desktop.click_box(second, "horizontal")
    await_boxes(desktop, second, (True, False), "the second copy's box works by mouse")
    desktop.key("ctrl+F2")
    await_boxes(desktop, first, (False, True), "Ctrl+F2 switches the first copy")
    await_boxes(desktop, second, (True, False), "and not the second")
    # The second copy wraps on its own switch.
    lands(desktop, (0, 300), (-2, 300), "the second copy's left-right")


ENDS = ["close", "SIGTERM", "SIGINT", "SIGHUP"]
# From the top edge to the left edge's row 5, where the next copy's
# left-right wraps: not the corner, which a desktop may hold (KWin on X11
# pushes a pointer at (0, 0) back to (1, 1)).
AWAY_FROM_THE_CORNER = (-500, 5)


@pytest.mark.parametrize("end", ENDS)
def test_an_ended_copy_leaves_nothing_behind(desktop, quellin, end):
    if end in desktop.unsupported:
        pytest.skip(desktop.unsupported[end])
    program = quellin(desktop)
    set_switches(desktop, program, True, True)
    if end == "close":
        desktop.close_window(program)
    else:
        program.process.signal(getattr(signal, end))
    assert program.wait_exit() == 0, f"exit code after {end}"
    assert program.unexpected_stderr() == []
    # Nothing wraps any more, and the hotkeys are free for the next copy,
    # which wraps once it is on.
    after = quellin(desktop, name="after")
    assert after.unexpected_stderr() == []
    desktop.key("ctrl+F1")
    await_boxes(desktop, after, (True, False), "the next copy takes Ctrl+F1")
    stays(desktop, (500, 0), AWAY_FROM_THE_CORNER, (-2, 5), "the ended copy's up-down no longer wraps")


def test_a_killed_copy_leaves_the_hotkeys_free(desktop, quellin):
    if "kill" in desktop.unsupported:
        pytest.skip(desktop.unsupported["kill"])
    program = quellin(desktop)
    set_switches(desktop, program, True, True)
    program.kill()
    after = quellin(desktop, name="after")
    assert after.unexpected_stderr() == []
    hotkeys_work(desktop, after)
    desktop.key("ctrl+F1")
    await_boxes(desktop, after, (True, False), "Ctrl+F1 once more")
    stays(desktop, (500, 0), AWAY_FROM_THE_CORNER, (-2, 5), "the killed copy's up-down no longer wraps")


def test_a_hotkey_held_by_another_program(desktop, quellin, procs):
    if "hotkey held elsewhere" in desktop.unsupported:
        pytest.skip(desktop.unsupported["hotkey held elsewhere"])
    desktop.take_hotkey(procs, 1)
    program = quellin(desktop, expect_stderr=desktop.held_hotkey_stderr(1))
    # Said once the desktop has answered the grab, which may come well after
    # the window shows (on GNOME, two cores busy with four runs: not yet 5 s
    # after it, once): as long as a window may take to show; then said once.
    for pattern in desktop.held_hotkey_stderr(1):
        wait_until(lambda: program.lines_matching(pattern), 20, f"{pattern!r} on stderr", alive=(program.process,))
    desktop.sync(program)
    for pattern in desktop.held_hotkey_stderr(1):
        assert len(program.lines_matching(pattern)) == 1, f"{pattern!r} once on stderr: {program.stderr()!r}"
    assert not program.lines_matching("Ctrl\\+F2"), "Ctrl+F2 is not named"
    desktop.key("ctrl+F2")
    await_boxes(desktop, program, (False, True), "Ctrl+F2 still works")
    desktop.click_box(program, "horizontal")
    await_boxes(desktop, program, (True, True), "the left-right box works by mouse")
    lands(desktop, (0, 300), (-2, 300), "and so does its wrap")
