"""Nothing while off, and nothing while on with a still pointer where the
desktop tells of motion: the program's CPU ticks and wake-ups over a few
seconds, with the same measurement seeing a 10 ms poll as its control."""
import pytest

from harness.behaviour import await_boxes, set_switches
from harness.cost import cost, usage, wiggle
from harness.wait import wait_until

SECONDS = 3
# A 10 ms poll makes some 300 wake-ups in 3 s; a still program none or one.
IDLE_SWITCHES = 2
POLL_SWITCHES = 150
# With the mouse moving, the switches off: what is left of the motion's
# handling may wake it a few times (under load, up to 5 seen); a poll left
# running makes some 600.
MOVING_OFF_SWITCHES = 30


@pytest.fixture(autouse=True)
def measurable(desktop):
    if "idle" in desktop.unsupported:
        pytest.skip(desktop.unsupported["idle"])


def quiet(desktop, program):
    """Waits until the program has had no wake-up for a second: the tail of
    whatever the set-up made it do, and the one wake-up that Qt's tooltip
    timer makes some 0.7 s after a click."""
    pids = desktop.cost_pids(program)
    wait_until(lambda: cost(pids, 1.0)[1] == 0, 15, "the program at rest for a second")


def still_pointer(desktop):
    """Away from the edges and from the window (centred), which sees a
    pointer over it."""
    p = desktop.primary
    desktop.move(p.x + p.width // 4, p.y + p.height // 4)


@pytest.mark.parametrize("horizontal, vertical", [(False, False), (True, False), (True, True)],
                         ids=["both off", "left-right on", "both on"])
def test_a_still_pointer_costs_nothing(desktop, quellin, horizontal, vertical):
    if (horizontal or vertical) and "still pointer while on" in desktop.unsupported:
        pytest.skip(desktop.unsupported["still pointer while on"])
    program = quellin(desktop)
    set_switches(desktop, program, horizontal, vertical)
    still_pointer(desktop)
    quiet(desktop, program)
    ticks, switches = cost(desktop.cost_pids(program), SECONDS)
    assert (ticks, switches <= IDLE_SWITCHES) == (0, True), f"{ticks} CPU ticks, {switches} wake-ups in {SECONDS} s"


def test_the_measurement_sees_a_poll(desktop, quellin):
    """The control: with a direction on and the pointer moving (or, where the
    program polls throughout, still), the same measurement sees the poll."""
    if "poll" in desktop.unsupported:
        pytest.skip(desktop.unsupported["poll"])
    program = quellin(desktop)
    set_switches(desktop, program, True, False)
    still_pointer(desktop)
    step = None if "still pointer while on" in desktop.unsupported else wiggle(desktop)
    _, switches = cost(desktop.cost_pids(program), SECONDS, step)
    assert switches >= POLL_SWITCHES, f"only {switches} wake-ups in {SECONDS} s of polling"


@pytest.mark.parametrize("keys", [["ctrl+F1"], ["ctrl+F2", "ctrl+F1"]], ids=["left-right", "both"])
def test_switched_off_while_the_pointer_moves_nothing_runs(desktop, quellin, keys):
    """Off by a hotkey in the middle of a mouse's motion: the poll that the
    motion started must not keep running, while the mouse moves on."""
    if "keys while measured" in desktop.unsupported:
        pytest.skip(desktop.unsupported["keys while measured"])
    program = quellin(desktop)
    set_switches(desktop, program, True, len(keys) == 2)
    still_pointer(desktop)
    step = wiggle(desktop)
    for n in range(20):
        step(n)
    desktop.key(*keys)
    for n in range(20):
        step(n)
    await_boxes(desktop, program, (False, False), "both off")
    ticks, switches = cost(desktop.cost_pids(program), SECONDS, step)
    assert switches <= MOVING_OFF_SWITCHES, f"{switches} wake-ups in {SECONDS} s with both off and the mouse moving"
    assert usage(desktop.cost_pids(program)) is not None
