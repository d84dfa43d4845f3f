"""Quellin's GNOME Shell extension alone, with the harness in the program's
place on the session bus: who may call it, the edges it reports, the
hotkeys, what the holder of the program's name may ask for (Ctrl+F1 and
Ctrl+F2, a warp to an edge pixel's mirror, bounded arguments), shell calls
that throw, and nothing left once the program goes or the extension is
disabled."""
import os
import time
from xml.etree import ElementTree

from gi.repository import GLib

import pytest

from harness.gnome import ROOT, FakeProgram
from harness.wait import wait_for_value, wait_until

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
    shell.move(500, 300)
    assert edge_after(shell, program, (-600, 0)) == [(0, 300)], "works again"
    shell.move(500, 300)
    shell.probe.break_("monitors", True)
    assert "Failed" in program.call("Watch", "(true,)")[1]
    assert edge_after(shell, program, (-600, 0)) == [], "monitors broken"
    assert "Failed" in program.call("GetMonitors")[1]
    shell.probe.break_("monitors", False)
    shell.move(500, 300)
    program.call("Watch", "(true,)")
    assert edge_after(shell, program, (-600, 0)) == [(0, 300)]
    assert program.call("GrabHotkeys", BOTH) == ([True, True],)
    assert shell.uncaught() == 0


INVALID = "org.freedesktop.DBus.Error.InvalidArgs"
KEYS = ["a", "q", "Return", "<Control>v", "<Super>l", "<Control><Alt>Delete", "<Primary>F1", "F1"]

# (what, the list asked for, the error): each refused whole.
GRABS = [(f"{k}", [k], DENIED) for k in KEYS] + [
    ("Ctrl+F1 with a letter", [CTRL_F1, "a"], DENIED),
    ("a letter with Ctrl+F1", ["a", CTRL_F1], DENIED),
    ("Ctrl+F1 and a megabyte", [CTRL_F1, CTRL_F1 + "x" * 1000000], DENIED),
    ("three", [CTRL_F1, CTRL_F2, CTRL_F1], INVALID),
]


def test_grab_hotkeys_grants_ctrl_f1_and_f2_alone(shell, program, procs):
    """Whoever holds the program's name (an impostor, while Quellin is not
    running) may grab Ctrl+F1 and Ctrl+F2 and no other key: a list with
    another is refused whole, grabs nothing and leaves the grabs as they
    were, and a key asked for still reaches the focused window."""
    window = shell.open_key_window(procs)
    # The control: a grabbed "a" is kept from the window, the "q" after it is not.
    assert shell.probe.hold("a", True)
    try:
        shell.key("a", "q")
        wait_until(lambda: "key 24" in window.stdout(), 5, "'q' reaching the focused window")
        assert "key 38" not in window.stdout(), "a grabbed 'a' reached the window"
    finally:
        shell.probe.hold("a", False)
    free = {k: shell.probe.free(k) for k in KEYS}
    for what, keys, error in GRABS:
        answer = program.call("GrabHotkeys", GLib.Variant("(as)", (keys,)))
        assert answer[:2] == ("error", error), f"{what}: {answer}"
        assert shell.free(CTRL_F1, CTRL_F2) == (True, True), f"{what}: Ctrl+F1 or Ctrl+F2 grabbed"
        assert {k: shell.probe.free(k) for k in KEYS} == free, f"{what}: a key grabbed"
    shell.key("a")
    wait_until(lambda: "key 38" in window.stdout(), 5, "a refused 'a' reaching the focused window")
    assert program.call("GrabHotkeys", BOTH) == ([True, True],)
    assert program.call("GrabHotkeys", '(["a"],)')[:2] == ("error", DENIED)
    assert shell.free(CTRL_F1, CTRL_F2) == (False, False), "a refused list leaves the grabs"
    assert hotkeys_after(shell, program, "ctrl+F1") == [(0,)]
    assert program.call("GrabHotkeys", f'(["{CTRL_F2}"],)') == ([True],), "one of the two"
    assert shell.free(CTRL_F1, CTRL_F2) == (True, False)
    assert shell.uncaught() == 0


def test_a_huge_grab_list_is_refused_at_once(shell, program):
    """200,000 strings (which once froze the shell for seconds) answer an
    error, grab nothing, and the shell goes on answering."""
    huge = GLib.Variant("(as)", ([CTRL_F1] * 200000,))
    started = time.monotonic()
    answer = program.call("GrabHotkeys", huge)
    took = time.monotonic() - started
    print(f"200,000 accelerators refused in {took * 1000:.0f} ms")
    assert answer[:2] == ("error", INVALID), answer
    assert shell.free(CTRL_F1, CTRL_F2) == (True, True)
    assert shell.pointer() and shell.uncaught() == 0


# (what, the pointer, the warp asked for, granted): the rule sends a pointer
# on an edge pixel of the primary one pixel inside the opposite edge.
WARPS = [
    ("left edge to W-2", (0, 300), (1022, 300), True),
    ("right edge to 1", (1023, 300), (1, 300), True),
    ("top edge to H-2", (500, 0), (500, 766), True),
    ("bottom edge to 1", (500, 767), (500, 1), True),
    ("top-left corner across the left edge", (0, 0), (1022, 0), True),
    ("top-left corner across the top edge", (0, 0), (0, 766), True),
    ("bottom-right corner across the bottom edge", (1023, 767), (1023, 1), True),
    ("another row of the mirror column", (0, 300), (1022, 301), False),
    ("the other edge's mirror", (0, 300), (1, 300), False),
    ("onto the far edge itself", (0, 300), (1023, 300), False),
    ("from one pixel inside the edge", (1, 300), (1022, 300), False),
    ("from within the screen", (500, 400), (1022, 400), False),
    ("anywhere", (500, 400), (100, 100), False),
    ("off every monitor", (0, 300), (-5000, 300), False),
]


def test_warp_goes_only_to_the_mirror_of_the_pointer(shell, program):
    for what, pointer, target, granted in WARPS:
        shell.move(*pointer)
        assert shell.pointer() == pointer, what
        answer = program.call("Warp", "(%d, %d)" % target)
        if granted:
            assert answer == (), f"{what}: {answer}"
            wait_for_value(shell.pointer, target, 5, what)
        else:
            assert answer[:2] == ("error", DENIED), f"{what}: {answer}"
            shell.sync()
            assert shell.pointer() == pointer, f"{what}: the pointer moved"


def test_warp_to_a_reported_edge_mirror_within_a_second(shell, program):
    """A program that answers an Edge after the pointer has moved on gets
    the warp, once, within a second of the report; after that, not."""
    shell.move(1, 300)
    program.call("Watch", "(true,)")
    assert edge_after(shell, program, (-5, 0)) == [(0, 300)]
    shell.move(300, 300)
    assert program.call("Warp", "(1022, 300)") == ()
    wait_for_value(shell.pointer, (1022, 300), 5, "the reported edge's mirror")
    shell.move(300, 300)
    assert program.call("Warp", "(1022, 300)")[:2] == ("error", DENIED), "granted once"
    shell.move(1, 400)
    assert edge_after(shell, program, (-5, 0)) == [(0, 400)]
    reported = time.monotonic()
    shell.move(300, 400)
    # The grant is a second long from before the Edge arrived here.
    wait_until(lambda: time.monotonic() > reported + 1.2, 3, "the report more than a second old")
    assert program.call("Warp", "(1022, 400)")[:2] == ("error", DENIED), "a report too old to act on"
    assert shell.pointer() == (300, 400)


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
