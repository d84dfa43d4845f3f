"""Quellin's GNOME Shell extension alone, with the harness in the program's
place on the session bus: who may call it, the edges it reports, the
hotkeys, shell calls that throw, and nothing left once the program goes or
the extension is disabled."""
import os
from xml.etree import ElementTree

import pytest

from harness.gnome import ROOT, FakeProgram
from harness.wait import wait_for_value

pytestmark = pytest.mark.gnome

CTRL_F1, CTRL_F2 = "<Control>F1", "<Control>F2"
BOTH = '(["<Control>F1", "<Control>F2"],)'


@pytest.fixture(scope="module")
def shell(make_gnome_desktop):
    return make_gnome_desktop(sizes=("1024x768",))


@pytest.fixture
def program(shell):
    """The program's part, its name taken, nothing asked yet; the probe's
    faults mended and the extension enabled at the end."""
    fake = FakeProgram(shell)
    fake.own()
    yield fake
    for what in ("pointer", "grab", "monitors"):
        shell.probe.break_(what, False)
    fake.close()
    if shell.extension_state() != 1:
        shell.set_extension(True)
    wait_for_value(lambda: shell.free(CTRL_F1, CTRL_F2), (True, True), 5, "the grabs gone after the test")


def edge_after(shell, program, motion):
    """The Edge signals that a relative motion brought (the shell has taken
    it in, and every signal sent before has arrived)."""
    program.drain()
    shell.nudge(*motion)
    return program.take("Edge")


def hotkeys_after(shell, program, combo):
    program.drain()
    shell.key(combo)
    # A key the shell grabbed goes through its main loop: a Ctrl+F2 after it
    # (always grabbed here) shows that it has been handled.
    shell.key("ctrl+F2")
    return wait_hotkeys(program)


def wait_hotkeys(program):
    """The Hotkey signals up to and including the closing Ctrl+F2 (index 1)."""
    seen = []

    def closing():
        seen.extend(program.take("Hotkey"))
        return seen and seen[-1] == (1,)
    wait_for_value(closing, True, 5, "the closing Ctrl+F2's Hotkey")
    return seen[:-1]


def test_the_hands_land_exactly_and_the_screen_holds_the_pointer(shell):
    """The harness itself: relative motion lands on the pixel, unaccelerated,
    and the screen's corners stop it; nothing holds Ctrl+F1 before the
    program asks."""
    shell.move(500, 400)
    assert shell.pointer() == (500, 400)
    shell.nudge(-7, 3)
    assert shell.pointer() == (493, 403), "relative motion is not accelerated"
    shell.nudge(-2000, -2000)
    assert shell.pointer() == (0, 0), "the top-left corner holds the pointer"
    shell.nudge(2000, 0)
    shell.nudge(0, 2000)
    assert shell.pointer() == (1023, 767), "and the bottom-right corner"
    assert shell.free(CTRL_F1) == (True,), "Ctrl+F1 free with no program"


# Arguments of each type the interface's methods take in.
SAMPLES = {"i": "5", "b": "true", "as": '["<Control>F1"]'}


def interface_methods():
    """Every method of the extension's interface file, with arguments of its
    signature: [("Warp", "(5, 5)"), ...]."""
    node = ElementTree.parse(os.path.join(ROOT, "gnome", "io.github.quellin.Shell.xml")).getroot()
    out = []
    for method in node.iter("method"):
        args = [SAMPLES[a.get("type")] for a in method.iter("arg") if a.get("direction") == "in"]
        joined = ", ".join(args)
        out.append((method.get("name"), f"({joined},)" if len(args) == 1 else f"({joined})"))
    return out


METHODS = interface_methods()
DENIED = "org.freedesktop.DBus.Error.AccessDenied"


def refused_everything(caller, shell, what):
    """Each method answers that caller AccessDenied, and nothing changes:
    the pointer stays, no key is grabbed."""
    before = shell.pointer()
    for method, args in METHODS:
        answer = caller.call(method, args)
        assert answer[:2] == ("error", DENIED), f"{what}: {method} answered {answer}"
    assert shell.pointer() == before, f"{what}: a refused Warp moved the pointer"
    assert shell.free(CTRL_F1, CTRL_F2) == (True, True), f"{what}: a refused GrabHotkeys grabbed"
    shell.move(1, 300)
    assert edge_after(shell, caller, (-5, 0)) == [], f"{what}: a refused Watch watches"


def heard_by_the_program_alone(shell, program, listener):
    """A push that the watching program hears as an Edge reaches no other
    connection listening to the extension's signals."""
    shell.move(1, 300)
    program.call("Watch", "(true,)")
    listener.drain()
    assert edge_after(shell, program, (-5, 0)) == [(0, 300)], "the program's Edge"
    assert listener.take("Edge") == [], "another connection heard the program's Edge"
    program.call("Watch", "(false,)")


def test_only_the_program_may_use_the_extension(shell):
    assert shell.extension_state() == 1
    other = FakeProgram(shell)
    try:
        refused_everything(other, shell, "no program running")
        assert other.call("GetPointer")[:2] == ("error", "org.freedesktop.DBus.Error.UnknownMethod"), \
            "the pointer is nobody's to read"
        other.own()
        assert other.call("GetMonitors") == ([(0, 0, 1024, 768)], 0), "the program reads the monitors"
        assert shell.free(CTRL_F1, CTRL_F2) == (True, True), "nothing grabbed before the program asks"
        third = FakeProgram(shell)
        try:
            refused_everything(third, shell, "another connection while the program runs")
            heard_by_the_program_alone(shell, other, third)
        finally:
            third.close()
    finally:
        other.close()


def test_grabs_and_hotkeys(shell, program):
    assert program.call("GrabHotkeys", BOTH) == ([True, True],)
    assert shell.free(CTRL_F1, CTRL_F2) == (False, False)
    assert hotkeys_after(shell, program, "ctrl+F1") == [(0,)]
    assert hotkeys_after(shell, program, "F1") == [], "F1 alone"
    assert hotkeys_after(shell, program, "ctrl+F3") == [], "Ctrl+F3"


# (what, start, motion, Edge signals): the pointer put at start (after Watch),
# then moved by the motion.
EDGES = [
    ("a push against the left edge: where it was held", (1, 300), (-5, 0), [(0, 300)]),
    ("a push against the right edge: its last column", (1022, 300), (40, 0), [(1023, 300)]),
    ("the bottom edge", (500, 700), (0, 100), [(500, 767)]),
    ("the top edge", (500, 100), (0, -200), [(500, 0)]),
    ("coming to rest on the last column, no push", (1000, 300), (23, 0), [(1023, 300)]),
    ("coming to rest on the last row", (600, 766), (0, 1), [(600, 767)]),
    ("within the screen: nothing", (600, 300), (0, -100), []),
]


@pytest.mark.parametrize("what, start, motion, edges", EDGES, ids=[e[0] for e in EDGES])
def test_edge_signals(shell, program, what, start, motion, edges):
    shell.move(*start)
    assert program.call("Watch", "(true,)") == ()
    assert edge_after(shell, program, motion) == edges, what


def test_edges_only_while_watching_and_once_until_warped(shell, program):
    shell.move(500, 300)
    assert edge_after(shell, program, (-600, 0)) == [], "not watching"
    shell.move(1, 300)
    program.drain()
    program.call("Watch", "(true,)")
    assert program.take("Edge") == [], "Watch one pixel inside"
    assert edge_after(shell, program, (-5, 0)) == [(0, 300)]
    assert edge_after(shell, program, (-5, 0)) == [], "pushed again there, not warped"
    program.call("Warp", "(1022, 300)")
    wait_for_value(shell.pointer, (1022, 300), 5, "the warp")
    assert edge_after(shell, program, (40, 0)) == [(1023, 300)], "after a warp"
    shell.move(0, 400)
    program.drain()
    program.call("Watch", "(true,)")
    assert program.take("Edge") == [(0, 400)], "Watch with the pointer on an edge: at once"
    program.call("Watch", "(false,)")
    assert edge_after(shell, program, (-3, 0)) == [], "Watch off"


def test_broken_shell_calls_are_caught(shell, program):
    program.call("GrabHotkeys", BOTH)
    program.call("Watch", "(true,)")
    shell.move(500, 300)
    guarded = shell.guarded()
    shell.probe.break_("pointer", True)
    assert edge_after(shell, program, (-600, 0)) == [], "reading the pointer broken"
    shell.probe.break_("grab", True)
    assert "Failed" in program.call("GrabHotkeys", '(["<Control>F1"],)')[1]
    shell.probe.break_("pointer", False)
    shell.probe.break_("grab", False)
    assert shell.uncaught() == 0, "an exception reached the shell"
    assert shell.guarded() >= guarded + 2, "the extension logged them"
    assert shell.extension_state() == 1
    program.call("Warp", "(500, 300)")
    assert edge_after(shell, program, (-600, 0)) == [(0, 300)], "works again"
    program.call("Warp", "(500, 300)")
    shell.probe.break_("monitors", True)
    assert "Failed" in program.call("Watch", "(true,)")[1]
    assert edge_after(shell, program, (-600, 0)) == [], "monitors broken"
    assert "Failed" in program.call("GetMonitors")[1]
    shell.probe.break_("monitors", False)
    program.call("Warp", "(500, 300)")
    program.call("Watch", "(true,)")
    assert edge_after(shell, program, (-600, 0)) == [(0, 300)]
    assert program.call("GrabHotkeys", BOTH) == ([True, True],)
    assert shell.uncaught() == 0


def test_the_program_leaving_leaves_nothing(shell, program):
    program.call("GrabHotkeys", BOTH)
    program.call("Watch", "(true,)")
    program.disown()
    wait_for_value(lambda: shell.free(CTRL_F1, CTRL_F2), (True, True), 5, "name dropped: grabs gone")
    program.own()
    shell.move(500, 300)
    assert edge_after(shell, program, (-600, 0)) == [], "taken again: not watching until asked"
    program.drain()
    shell.key("ctrl+F1")
    assert program.call("GrabHotkeys", BOTH) == ([True, True],)
    assert wait_hotkeys_after_key(shell, program) == [], "taken again: not grabbed"
    program.call("Watch", "(true,)")
    program.close()
    wait_for_value(lambda: shell.free(CTRL_F1, CTRL_F2), (True, True), 5, "connection closed: grabs gone")
    program.bus = FakeProgram(shell).bus  # the fixture's end closes a live connection


def wait_hotkeys_after_key(shell, program):
    shell.key("ctrl+F2")
    return wait_hotkeys(program)


def test_disabled_and_enabled_while_the_program_is_connected(shell, program):
    program.call("GrabHotkeys", BOTH)
    program.call("Watch", "(true,)")
    shell.set_extension(False)
    assert shell.free(CTRL_F1, CTRL_F2) == (True, True), "disabled: grabs gone"
    assert "ServiceUnknown" in program.call("GetMonitors")[1]
    shell.move(500, 300)
    assert edge_after(shell, program, (-600, 0)) == [], "disabled: a push"
    shell.set_extension(True)
    assert shell.free(CTRL_F1, CTRL_F2) == (True, True), "enabled again: grabs nothing by itself"
    assert program.call("GrabHotkeys", BOTH) == ([True, True],)
    assert shell.uncaught() == 0
