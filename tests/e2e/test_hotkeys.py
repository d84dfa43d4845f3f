"""The hotkeys on every desktop: Ctrl+F1 switches left-right and Ctrl+F2
up-down, from anywhere, with the lock keys on; nothing else switches."""
import pytest

from harness.behaviour import await_boxes


def toggles(desktop, program, keys, expected, what):
    desktop.key(*keys)
    await_boxes(desktop, program, expected, what)


def test_each_hotkey_switches_its_own_direction(desktop, quellin):
    program = quellin(desktop)
    toggles(desktop, program, ["ctrl+F1"], (True, False), "Ctrl+F1 switches left-right on")
    toggles(desktop, program, ["ctrl+F2"], (True, True), "Ctrl+F2 switches up-down on")
    toggles(desktop, program, ["ctrl+F1"], (False, True), "Ctrl+F1 again switches left-right off")
    toggles(desktop, program, ["ctrl+F2"], (False, False), "Ctrl+F2 again switches up-down off")


def test_hotkeys_reach_it_while_another_window_has_the_focus(desktop, quellin, procs):
    program = quellin(desktop)
    desktop.open_other_window(procs)
    assert not program.window().focused, "the other window has the focus"
    toggles(desktop, program, ["ctrl+F1"], (True, False), "Ctrl+F1 from another window")
    toggles(desktop, program, ["ctrl+F2"], (True, True), "Ctrl+F2 from another window")
    assert not program.window().focused, "the hotkeys took the focus"


# The lock keys, as (keys that turn them on and off again, the LEDs then).
LOCKS = [("Num_Lock",), ("Caps_Lock",), ("Num_Lock", "Caps_Lock")]


@pytest.mark.parametrize("locks", LOCKS, ids=["+".join(lock) for lock in LOCKS])
def test_hotkeys_with_lock_keys_on(desktop, quellin, locks):
    program = quellin(desktop)
    desktop.key(*locks)
    try:
        toggles(desktop, program, ["ctrl+F1"], (True, False), f"Ctrl+F1 with {locks} on")
        toggles(desktop, program, ["ctrl+F2", "ctrl+F1"], (False, True), f"Ctrl+F2, Ctrl+F1 with {locks} on")
    finally:
        desktop.key(*locks)


# Each other combination, then Ctrl+F1, which must switch: once that shows,
# the combination before it has been handled too.
OTHERS = ["ctrl+shift+F1", "ctrl+alt+F1", "F1", "shift+F2", "F2", "ctrl+F3", "ctrl+shift+F2", "alt+F2"]


@pytest.mark.parametrize("combo", OTHERS)
def test_other_combinations_switch_nothing(desktop, quellin, combo):
    if combo in desktop.unsupported:
        pytest.skip(desktop.unsupported[combo])
    program = quellin(desktop)
    toggles(desktop, program, [combo, "ctrl+F1"], (True, False), f"{combo} switches nothing, the Ctrl+F1 after it does")


# Holding Ctrl+F1 with the auto-repeat at 500 ms, twice a second: each
# repeated press switches again.
HOLDS = [(0.75, 2, (False, False)), (1.25, 3, (True, False))]


@pytest.mark.parametrize("seconds, presses, expected", HOLDS, ids=[f"{h[1]} presses" for h in HOLDS])
def test_holding_a_hotkey_switches_at_each_repeat(desktop, quellin, key_repeat, seconds, presses, expected):
    key_repeat(desktop, 500, 2)
    program = quellin(desktop)
    desktop.hold_key("ctrl+F1", seconds)
    # A last press that must switch shows that every repeat has been handled.
    toggles(desktop, program, ["ctrl+F2"], (expected[0], True), f"Ctrl+F1 held for {presses} presses")
