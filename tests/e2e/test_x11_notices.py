"""What a desktop user is told, who never reads stderr: a hotkey another
client holds is told by one desktop notification (on a private session bus,
to a service that records what it is sent) and by its box's tooltip; a stuck
service, a bus without the service and no bus at all leave the stderr line
alone and the program working; box texts no installed font can draw are
named on stderr."""
import os
import re
import tempfile
import time

import pytest

from desktop_checks import close, key_until, shows
from fixtures_desktops import ONE_LINE, ONE_LINE_RE
from harness.behaviour import SETTLE
from harness.desktop import HORIZONTAL, VERTICAL
from harness.wait import wait_until

pytestmark = pytest.mark.x11

TWO_LINES = [ONE_LINE, ONE_LINE.replace("Ctrl+F1", "Ctrl+F2")]
NO_FONT = ("quellin: no installed font has the characters 左右穿屏上下 of the box texts, which show as boxes; "
           "install fonts-noto-cjk or fonts-wqy-microhei")
# The label of each box, right of its square, in client pixels at scale 1.
LABEL_Y = {HORIZONTAL: 21, VERTICAL: 45}
AWAY = (600, 400)


@pytest.fixture
def screen(make_x11_desktop):
    return make_x11_desktop("640x480")


def tooltip_shows(desktop, program, direction):
    """Rests the pointer on that box's label; the seconds until a tooltip
    shows, or a time-out."""
    desktop.move(*AWAY)
    wait_until(lambda: not desktop.tooltips(), SETTLE, "no tooltip, the pointer away")
    g = program.window().geometry
    desktop.move(g.x + 70, g.y + LABEL_Y[direction])
    start = time.monotonic()
    wait_until(desktop.tooltips, SETTLE, f"the tooltip of the {direction} box")
    took = time.monotonic() - start
    desktop.move(*AWAY)
    return took


def no_tooltip(desktop, program, direction, control):
    """Rests the pointer on that box's label three times as long as a
    tooltip took to show in this test (control), at least 1.5 s: none shows."""
    desktop.move(*AWAY)
    wait_until(lambda: not desktop.tooltips(), SETTLE, "no tooltip, the pointer away")
    g = program.window().geometry
    desktop.move(g.x + 70, g.y + LABEL_Y[direction])
    end = time.monotonic() + max(1.5, 3 * control)
    while time.monotonic() < end:
        assert not desktop.tooltips(), f"a tooltip on the {direction} box"
        time.sleep(0.05)
    desktop.move(*AWAY)


def box_wraps(desktop, program, what):
    """The left-right box switches wrapping on, and off again."""
    desktop.click_box(program, HORIZONTAL)
    shows(desktop, program, 1, 0, f"{what}: the box switches wrapping")
    desktop.click_box(program, HORIZONTAL)
    shows(desktop, program, 0, 0, f"{what}: and off")


def test_refused_hotkeys_told(screen, quellin, session_bus, notification_service, hold_key):
    desktop = screen
    address = session_bus()
    service = notification_service(address)
    bus = {"DBUS_SESSION_BUS_ADDRESS": address}

    first = quellin(desktop, env=bus)
    second = quellin(desktop, env=bus, expect_stderr=[re.escape(line) for line in TWO_LINES])
    # The second copy's window off the first, so that both can be pointed at.
    second.window().id.configure(x=0, y=0)
    desktop.conn.sync()
    wait_until(lambda: second.window().geometry.x == 0, SETTLE, "the second window moved")
    wait_until(lambda: service.calls(), SETTLE, "the second copy's notification")
    assert second.stderr_lines() == TWO_LINES, "second copy: two lines on stderr"
    calls = service.calls()
    assert len(calls) == 1, f"one notification for both hotkeys (none from the first copy): {calls}"
    call = calls[0]
    assert call["summary"] == "Ctrl+F1, Ctrl+F2 taken", "short enough for a banner to show whole"
    assert call["body"] == ("Ctrl+F1 and Ctrl+F2 are held by another program. Quellin cannot use these hotkeys; "
                            "their boxes in the Quellin window still work.")
    assert (call["app_name"], call["app_icon"], call["replaces_id"], call["actions"], call["timeout"]) == (
        "Quellin", "quellin", 0, [], -1), "from Quellin, with its icon, new, no actions, the server's time-out"
    assert call["hints"] == {"desktop-entry": "quellin", "urgency": 1, "resident": True}, \
        "resident: kept when the window takes the focus"
    control = max(tooltip_shows(desktop, second, HORIZONTAL), tooltip_shows(desktop, second, VERTICAL))

    assert first.stderr_lines() == [], "both hotkeys free: nothing on stderr (no font warning either)"
    no_tooltip(desktop, first, HORIZONTAL, control)
    no_tooltip(desktop, first, VERTICAL, control)
    assert close(desktop, second) == 0
    assert close(desktop, first) == 0
    assert len(service.calls()) == 1

    hold_key(desktop, "F1")
    third = quellin(desktop, env=bus, expect_stderr=[ONE_LINE_RE])
    wait_until(lambda: len(service.calls()) > 1, SETTLE, "the third copy's notification")
    assert third.stderr_lines() == [ONE_LINE]
    call = service.calls()[1]
    assert call["summary"] == "Ctrl+F1 is taken", "naming Ctrl+F1 alone"
    assert call["body"] == ("Ctrl+F1 is held by another program. Quellin cannot use this hotkey; its box in the "
                            "Quellin window still works.")
    control = tooltip_shows(desktop, third, HORIZONTAL)
    no_tooltip(desktop, third, VERTICAL, control)
    assert close(desktop, third) == 0
    assert len(service.calls()) == 2


def test_stuck_service(screen, quellin, session_bus, notification_service, hold_key):
    """A service that takes the call and never answers: the window works all
    the while, and closes at once."""
    desktop = screen
    address = session_bus()
    service = notification_service(address, hang=True)
    hold_key(desktop, "F1")
    program = quellin(desktop, env={"DBUS_SESSION_BUS_ADDRESS": address}, expect_stderr=[ONE_LINE_RE])
    wait_until(lambda: service.calls(), SETTLE, "the notification sent")
    assert len(service.calls()) == 1
    box_wraps(desktop, program, "stuck service, unanswered")
    assert close(desktop, program) == 0
    assert program.stderr_lines() == [ONE_LINE]


def test_bus_without_the_service(screen, quellin, session_bus, hold_key):
    desktop = screen
    address = session_bus()
    hold_key(desktop, "F1")
    program = quellin(desktop, env={"DBUS_SESSION_BUS_ADDRESS": address}, expect_stderr=[ONE_LINE_RE])
    box_wraps(desktop, program, "bus without the service")
    assert close(desktop, program) == 0
    assert program.stderr_lines() == [ONE_LINE], "the one line on stderr, nothing else"


def test_per_user_bus(screen, quellin, session_bus, notification_service, hold_key):
    """The per-user bus of a login session, at $XDG_RUNTIME_DIR/bus, found
    without the variable."""
    desktop = screen
    runtime = tempfile.mkdtemp(prefix="quellin-runtime.")
    os.chmod(runtime, 0o700)
    address = session_bus(os.path.join(runtime, "bus"))
    service = notification_service(address)
    hold_key(desktop, "F1")
    program = quellin(desktop, env={"XDG_RUNTIME_DIR": runtime}, expect_stderr=[ONE_LINE_RE])
    wait_until(lambda: service.calls(), SETTLE, "the notification on the per-user bus")
    assert service.calls()[0]["summary"] == "Ctrl+F1 is taken"
    assert close(desktop, program) == 0


def autolaunched_buses(desktop):
    """libdbus would "autolaunch" a bus for the display, one that outlives
    the program; its dbus-launch marks a window of its own with the bus's pid."""
    return [w for w in desktop._children(desktop.root) if desktop._property(w, "_DBUS_SESSION_BUS_PID") is not None]


@pytest.mark.parametrize("address", ["unset", "missing"])
def test_no_bus(screen, quellin, hold_key, tmp_path, address):
    desktop = screen
    hold_key(desktop, "F1")
    env = {"DBUS_SESSION_BUS_ADDRESS": f"unix:path={tmp_path}/no-such-bus"} if address == "missing" else {}
    program = quellin(desktop, env=env, expect_stderr=[ONE_LINE_RE])
    box_wraps(desktop, program, f"no bus (address {address})")
    tooltip_shows(desktop, program, HORIZONTAL)
    assert close(desktop, program) == 0
    assert program.stderr_lines() == [ONE_LINE], "the one line on stderr, nothing else"
    assert autolaunched_buses(desktop) == [], "a bus was started for the display"


def test_no_cjk_font(screen, quellin, tmp_path):
    """Fonts without a CJK one, as on a system without the package's
    recommendations: it names what it cannot draw and still works."""
    desktop = screen
    config = tmp_path / "fonts.conf"
    config.write_text(f"""<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "fonts.dtd">
<fontconfig><dir>/usr/share/fonts/truetype/dejavu</dir><cachedir>{tmp_path}/fc-cache</cachedir></fontconfig>
""")
    env = {"FONTCONFIG_FILE": str(config)}
    assert desktop.run("env", f"FONTCONFIG_FILE={config}", "fc-list", ":lang=zh").strip() == "", \
        "that font set has a Chinese font"
    program = quellin(desktop, env=env, expect_stderr=["^" + re.escape(NO_FONT) + "$"])
    assert program.stderr_lines() == [NO_FONT], "one line naming the characters and the fonts to install"
    box_wraps(desktop, program, "without a CJK font")
    assert close(desktop, program) == 0


def test_a_hotkey_refused_after_a_keymap_change_is_told_as_at_start(screen, quellin, session_bus,
                                                                     notification_service, hold_key):
    """Nothing held at start; a keymap change moves F1 onto a key that
    another client holds with Ctrl: the same line, one notification and the
    tooltip as at start; mapped back, the hotkey is held again, nothing more
    is said."""
    desktop = screen
    address = session_bus()
    service = notification_service(address)
    program = quellin(desktop, env={"DBUS_SESSION_BUS_ADDRESS": address}, expect_stderr=[ONE_LINE_RE])
    assert program.stderr_lines() == [] and service.calls() == [], "both hotkeys free at start"
    hold_key(desktop, 191)
    desktop.xmodmap("keycode 67 = F13", "keycode 191 = F1")
    wait_until(lambda: service.calls(), SETTLE, "the notification after the keymap change")
    assert [c["summary"] for c in service.calls()] == ["Ctrl+F1 is taken"]
    wait_until(lambda: program.stderr_lines() == [ONE_LINE], SETTLE, "the line on stderr, once")
    control = tooltip_shows(desktop, program, HORIZONTAL)
    no_tooltip(desktop, program, VERTICAL, control)

    desktop.xmodmap("keycode 191 =", "keycode 67 = F1")
    key_until(desktop, program, "ctrl+F1", (1, 0), "Ctrl+F1 held again after the keymap went back")
    assert len(service.calls()) == 1, "no second notification"
    assert program.stderr_lines() == [ONE_LINE], "no second line"
    assert close(desktop, program) == 0
