"""The program in a GNOME session with its extension enabled: its window,
what it costs at rest, its edges and boxes, its hotkeys in the overview, the
extension going and coming back, another program posing as the extension,
grabs failing, a second copy, its ends, a hotkey held by another program,
Qt's scale 2."""
import os

import pytest

from harness.behaviour import await_boxes, lands, motions, pushed, set_switches, stays
from harness.cost import cost, usage
from harness.desktop import HORIZONTAL, VERTICAL
from harness.gnome import FakeProgram
from harness.wait import wait_for_value, wait_until
from test_idle import IDLE_SWITCHES, POLL_SWITCHES, SECONDS, quiet
from test_x11_notices import no_tooltip, tooltip_shows

pytestmark = pytest.mark.gnome

W, H = 1024, 768
BOTH = ("<Control>F1", "<Control>F2")


@pytest.fixture(scope="module")
def gnome(make_gnome_desktop):
    return make_gnome_desktop(sizes=(f"{W}x{H}",))


@pytest.fixture
def shell(gnome):
    """The module's shell, the extension enabled and the probe's faults
    mended at the end of each test."""
    yield gnome
    for what in ("pointer", "grab", "monitors"):
        gnome.probe.break_(what, False)
    gnome.probe.hold("<Control>F2", False)
    if gnome.extension_state() != 1:
        gnome.set_extension(True)


def frame_centred(shell, program, rect, slack=0):
    frame = shell.shell_window_of(program)["frame"]
    return (abs(frame.x - (rect[0] + (rect[2] - frame.width) // 2)) <= slack and
            abs(frame.y - (rect[1] + (rect[3] - frame.height) // 2)) <= slack)


def test_window_frame_centred_above_and_both_off(shell, quellin):
    program = quellin(shell)
    window = shell.shell_window_of(program)
    assert window["x11"] and window["above"], "an X11 window that the shell keeps above"
    assert frame_centred(shell, program, (0, 0, W, H)), window
    assert window["frame"].width == 169 and window["client"].height == 66 and window["frame"].height > 66
    assert shell.free(*BOTH) == (False, False), "the hotkeys are held"
    assert shell.boxes(program) == (False, False)


def test_idle_measurement_sees_a_poll(shell, quellin, procs):
    """The control of the shared idle table on this desktop, where the
    program itself never polls: the same measurement over a 10 ms poll;
    then the program, both off and left-right on, costs nothing meanwhile."""
    poll = procs.start("poll", ["/usr/bin/python3", "-c", "import time\nwhile True: time.sleep(0.01)"])
    wait_until(lambda: usage([poll.pid]) and usage([poll.pid])[1] > 10, 5, "the poll running")
    _, switches = cost([poll.pid], SECONDS)
    assert switches >= POLL_SWITCHES, f"the measurement saw only {switches} wake-ups of a 10 ms poll"
    poll.stop()
    program = quellin(shell)
    for on in (False, True):
        set_switches(shell, program, on, False)
        shell.move(W // 4, H // 4)
        quiet(shell, program)
        ticks, switches = cost(shell.cost_pids(program), SECONDS)
        assert ticks == 0 and switches <= IDLE_SWITCHES, f"left-right {on}, still: {ticks} ticks, {switches} wake-ups"


# Beyond the shared edge table: pushes from one pixel inside, as a mouse
# makes them, and coming to rest on the far edge.
@pytest.mark.parametrize("what, h, v, start, push, lands_at", motions("shell"), ids=[p[0] for p in motions("shell")])
def test_pushes(shell, quellin, what, h, v, start, push, lands_at):
    program = quellin(shell)
    set_switches(shell, program, bool(h), bool(v))
    pushed(shell, start, push, lands_at, what)


def test_corner_across_in_two_steps(shell, quellin):
    program = quellin(shell)
    set_switches(shell, program, True, True)
    shell.move(1, 1)
    shell.nudge(-3, 0)
    wait_for_value(shell.pointer, (W - 2, 1), 5, "the left edge first")
    shell.nudge(0, -3)
    wait_for_value(shell.pointer, (W - 2, H - 2), 5, "then the top")


def test_boxes_clicked_and_keys_that_are_not_hotkeys(shell, quellin):
    program = quellin(shell)
    for want in ((True, False), (True, True), (False, True), (False, False)):
        set_switches(shell, program, *want)
    for combo in ("F1", "ctrl+F3"):
        shell.key(combo)
    shell.key("ctrl+F1")
    await_boxes(shell, program, (True, False), "F1 and Ctrl+F3 switch nothing, the Ctrl+F1 after them does")


def test_hotkeys_in_the_overview(shell, quellin):
    """Super opens the shell's overview, which has the keyboard: Ctrl+F1 and
    Ctrl+F2 switch there as from any window."""
    program = quellin(shell)
    shell.key("super")
    wait_until(lambda: "overview" in shell.probe.covered(), 5, "the overview open")
    try:
        shell.key("ctrl+F1", "ctrl+F2")
        await_boxes(shell, program, (True, True), "Ctrl+F1 and Ctrl+F2 in the overview")
        shell.key("ctrl+F1")
        await_boxes(shell, program, (False, True), "Ctrl+F1 again in the overview")
    finally:
        shell.key("super")
        wait_until(lambda: not shell.probe.covered(), 5, "the overview gone")
    lands(shell, (300, 0), (300, -2), "up-down, switched on in the overview, wraps")


def test_shell_pointer_reading_broken(shell, quellin):
    program = quellin(shell)
    set_switches(shell, program, True, False)
    shell.move(1, 300)
    shell.probe.break_("pointer", True)
    shell.nudge(-5, 0)
    shell.sync()
    shell.probe.break_("pointer", False)
    assert shell.pointer() == (0, 300), "with the pointer reading broken nothing wraps"
    assert shell.uncaught() == 0
    lands(shell, (1, 300), (1, 300), "the pointer back one pixel inside")
    shell.nudge(-5, 0)
    wait_for_value(shell.pointer, (W - 2, 300), 5, "mended: it wraps again")


SIGNALS = ["MonitorsChanged ('x',)", "MonitorsChanged ([(1,2)],)", "MonitorsChanged ()",
           "MonitorsChanged ([(0,0,1024,768)],7)", "Edge (0,300)",
           "MonitorsChanged ([(-2147483648,-2147483648,2147483647,2147483647)],0)",
           "Edge (-2147483648,-2147483648)", "Edge (2147483647,2147483647)",
           "MonitorsChanged ([(2147483000,0,1000,10)],0)", "Edge (2147483647,0)", "Edge ('x',)", "Edge ()",
           "MonitorsChanged ([(0,0,1024,768)],0)", "Edge (0,300,1)", "Edge (uint32 0,uint32 300)",
           "Hotkey ('x',)", "Hotkey (uint32 7,)", "Hotkey (int32 0,)", "Hotkey (uint32 0,uint32 0)", "Hotkey ()",
           "Hotkey (uint32 1,)", "Edge (1023,300)"]


def test_disabled_posed_enabled_and_grabs_failing_while_running(shell, quellin):
    program = quellin(shell, expect_stderr=[r"extension has gone", r"extension is there",
                                            r"held by a program that is not GNOME Shell",
                                            r"could not take the hotkeys"])
    set_switches(shell, program, True, False)
    shell.set_extension(False)
    wait_until(lambda: program.lines_matching("extension has gone"), 5, "the program saying the extension went")
    assert shell.shell_window_of(program)["above"], "its window stays"
    assert shell.free(*BOTH) == (True, True)
    stays(shell, (0, 300), (3, 0), (3, 300), "nothing wraps while disabled")
    # Another program takes the extension's name and sends signals of every
    # shape: heard only from GNOME Shell's own connection, none switches
    # anything (the wrong-shaped Hotkeys would, read).
    other = FakeProgram(shell)
    assert other.pose()
    for signal in SIGNALS:
        name, _, args = signal.partition(" ")
        other.emit(name, args)
    wait_until(lambda: program.lines_matching("held by a program that is not GNOME Shell"), 5, "the pose noticed")
    other.unpose()
    other.close()
    assert program.running() and shell.shell_window_of(program)["above"]
    assert len(program.lines_matching("held by a program that is not GNOME Shell")) == 1
    assert len(program.stderr_lines()) == 2, program.stderr_lines()
    shell.set_extension(True)
    wait_until(lambda: program.lines_matching("extension is there"), 5, "the program saying it is back")
    wait_for_value(lambda: shell.free(*BOTH), (False, False), 5, "the hotkeys held again")
    assert shell.boxes(program) == (True, False)
    lands(shell, (0, 300), (-2, 300), "left-right, on before, wraps again")
    shell.key("ctrl+F1")
    await_boxes(shell, program, (False, False), "Ctrl+F1 works again")
    # Back with its grabs failing: said once, and the program goes on.
    shell.set_extension(False)
    shell.probe.break_("grab", True)
    shell.set_extension(True)
    wait_until(lambda: program.lines_matching("could not take the hotkeys"), 5, "the failed grabs said")
    shell.probe.break_("grab", False)
    assert len(program.lines_matching("could not take the hotkeys")) == 1
    assert not program.lines_matching("is not available")
    set_switches(shell, program, True, False)
    lands(shell, (0, 300), (-2, 300), "its box and the edges work all the same")
    assert shell.uncaught() == 0


def notify_monitor(shell, procs):
    """A dbus-monitor of the notifications sent on the shell's bus."""
    monitor = procs.start("dbus-monitor", ["dbus-monitor", "--session",
                                           "type='method_call',interface='org.freedesktop.Notifications',member='Notify'"],
                          env={**os.environ, **shell.env()})
    wait_until(lambda: "NameAcquired" in monitor.stdout(), 10, "dbus-monitor listening")
    return monitor


def test_the_extension_off_and_on_again_told_as_a_refused_hotkey(shell, quellin, procs):
    """Disabled while the program runs: a line, one notification and both
    boxes' tooltips; enabled again: a line, the tooltips gone, no
    notification."""
    monitor = notify_monitor(shell, procs)
    program = quellin(shell, expect_stderr=[r"extension has gone", r"extension is there"])
    shell.set_extension(False)
    wait_until(lambda: program.lines_matching("extension has gone"), 5, "the line saying the extension went")
    wait_until(lambda: "GNOME Shell extension is off" in monitor.stdout(), 5, "a notification saying so")
    control = max(tooltip_shows(shell, program, HORIZONTAL), tooltip_shows(shell, program, VERTICAL))
    shell.set_extension(True)
    wait_until(lambda: program.lines_matching("extension is there"), 5, "the line saying it is back")
    wait_for_value(lambda: shell.free(*BOTH), (False, False), 5, "the hotkeys held again")
    no_tooltip(shell, program, HORIZONTAL, control)
    no_tooltip(shell, program, VERTICAL, control)
    # The program's own calls (GNOME Shell 48's notification service passes each on to the shell).
    assert monitor.stdout().count("-> destination=org.freedesktop.Notifications ") == 1, monitor.stdout()
    assert len(program.stderr_lines()) == 2, program.stderr_lines()


def test_a_screen_lock_is_no_news(shell, quellin, procs):
    """A locked screen takes the extension away until the unlock, every
    time: a line each way, but no notification. A disable after it is told
    (the control, and the order: a notification for the lock would have
    come first)."""
    monitor = notify_monitor(shell, procs)
    program = quellin(shell, expect_stderr=[r"extension has gone", r"extension is there"])
    shell.lock_screen(True)
    wait_until(lambda: program.lines_matching("extension has gone while the screen is locked"), 5,
               "the line saying it went for the lock")
    shell.lock_screen(False)
    wait_until(lambda: program.lines_matching("extension is there"), 5, "the line saying it is back")
    wait_for_value(lambda: shell.free(*BOTH), (False, False), 5, "the hotkeys held again")
    shell.set_extension(False)
    wait_until(lambda: "GNOME Shell extension is off" in monitor.stdout(), 5, "the disable told")
    shell.set_extension(True)
    wait_for_value(lambda: shell.free(*BOTH), (False, False), 5, "the hotkeys held again after the disable")
    assert monitor.stdout().count("-> destination=org.freedesktop.Notifications ") == 1, monitor.stdout()


def test_a_queued_program_that_takes_the_name_is_named_at_the_next_start(shell, quellin, procs):
    """Another program queued for the program's name has it the instant the
    program dies; the next start names it (pid and command, and a
    notification) instead of another Quellin, and ends; once it has gone, a
    start works."""
    program = quellin(shell)
    queued = shell.queue_for(procs, "io.github.quellin.Quellin")
    monitor = notify_monitor(shell, procs)
    program.kill()
    wait_until(lambda: "acquired" in queued.stdout(), 5, "the queued program owning the name")
    wait_for_value(lambda: shell.free(*BOTH), (True, True), 5, "the program's grabs gone")
    again = quellin(shell, name="again", window=False, expect_exit=1, expect_stderr=[
        r"^quellin: the bus name io\.github\.quellin\.Quellin, which Quellin's GNOME Shell extension serves with the "
        rf"hotkeys and edges, is held by another program, not Quellin \(pid {queued.pid}: /usr/bin/python3 -c  import "
        r"sys .*\); end it, then start Quellin again$"])
    assert again.wait_exit() == 1
    assert len(again.stderr_lines()) == 1 and again.lines_matching(rf"not Quellin \(pid {queued.pid}:"), \
        again.stderr_lines()
    wait_until(lambda: f"Another program (pid {queued.pid}: /usr/bin/python3" in monitor.stdout(), 5,
               "a notification naming it")
    queued.stop()
    third = quellin(shell, name="third")
    assert shell.boxes(third) == (False, False)


def test_second_copy(shell, quellin):
    quellin(shell)
    second = quellin(shell, name="second", window=False, expect_exit=1,
                     expect_stderr=[r"^quellin: another Quellin is already running in this session$"])
    assert second.wait_exit() == 1
    assert len(second.stderr_lines()) == 1


def test_killed_leaves_nothing_and_alt_f4_closes(shell, quellin):
    program = quellin(shell)
    set_switches(shell, program, False, True)
    program.kill()
    wait_for_value(lambda: shell.free(*BOTH), (True, True), 5, "killed: the hotkeys free")
    stays(shell, (500, 0), (-500, 0), (0, 0), "killed: nothing wraps")
    again = quellin(shell, name="again")
    assert shell.boxes(again) == (False, False), "started again: both off"
    # The shell may withhold the focus from a window that appears after the
    # user's last input; given it as a click on it would.
    assert shell.probe.call("Focus", "(%d,)" % again.pid)[0] if not shell.window_of(again).focused else True
    wait_until(lambda: shell.window_of(again).focused, 5, "its window focused")
    shell.key("alt+F4")
    assert again.wait_exit() == 0, "Alt+F4"
    wait_for_value(lambda: shell.free(*BOTH), (True, True), 5, "closed: the hotkeys free")


def test_hotkey_held_by_another_program(shell, quellin, procs):
    assert shell.probe.hold("<Control>F2", True)
    monitor = procs.start("dbus-monitor", ["dbus-monitor", "--session",
                                           "type='method_call',interface='org.freedesktop.Notifications',member='Notify'"],
                          env={**os.environ, **shell.env()})
    wait_until(lambda: "NameAcquired" in monitor.stdout(), 10, "dbus-monitor listening")
    program = quellin(shell, ready=False, expect_stderr=[r"^quellin: Ctrl\+F2 is not available"])
    wait_until(lambda: program.stderr_lines(), 5, "a line on stderr")
    assert len(program.stderr_lines()) == 1 and program.lines_matching("Ctrl\\+F2 is not available")
    wait_until(lambda: "Ctrl+F2 is held by another program" in monitor.stdout(), 5, "a notification naming it")
    shell.key("ctrl+F2", "ctrl+F1")
    await_boxes(shell, program, (True, False), "Ctrl+F2 does nothing here, Ctrl+F1 works")


def test_qt_scale_2(shell, quellin):
    program = quellin(shell, env={"QT_SCALE_FACTOR": "2"})
    assert shell.shell_window_of(program)["frame"].width == 338
    assert frame_centred(shell, program, (0, 0, W, H), slack=1)
    set_switches(shell, program, True, False)
    lands(shell, (0, 300), (-2, 300), "its boxes at twice the size")
    assert shell.uncaught() == 0
