"""The program on the window managers of real X11 desktops, with their
stock settings (harness.x11_desktops): a hotkey that the desktop or another
program lets go while the program runs is taken, and what was told of it
goes."""
import re

import pytest

from desktop_checks import centred, close, key_until
from fixtures_desktops import ONE_LINE
from harness.behaviour import SETTLE, await_boxes
from harness.desktop import HORIZONTAL, VERTICAL
from harness.wait import wait_for_value, wait_until
from test_x11_notices import no_tooltip, tooltip_shows

pytestmark = pytest.mark.x11

# What stock Xfce and stock Plasma say of each hotkey: its holder, and the
# one step that frees it.
HOLDERS = {
    "xfwm4": [f'quellin: Ctrl+F{n} is not available (held by xfwm4 for "workspace_{n}_key"; clear it in Settings → '
              f'Window Manager → Keyboard); the box still works' for n in (1, 2)],
    "kwin_x11": [f'quellin: Ctrl+F{n} is not available (held by KWin for "Switch to Desktop {n}"; clear it in System '
                 f'Settings → Shortcuts → KWin); the box still works' for n in (1, 2)],
}


def still_theirs(desktop, program, wm):
    """Ctrl+F2 is still the desktop's, never taken while its holder grabbed
    its keys again."""
    if wm == "xfwm4":
        desktop.key("ctrl+F2")
        wait_until(lambda: desktop.current_workspace() == 1, SETTLE, "Ctrl+F2 switching xfwm4 to workspace 2")
        desktop.run("xdotool", "set_desktop", "0")
        wait_until(lambda: desktop.current_workspace() == 0 and program.window(), SETTLE, "back on workspace 1")
        key_until(desktop, program, "ctrl+F1", (0, 0), "Ctrl+F1 still the program's")
    else:
        assert desktop.probe_grab("F2") == "refused", "Ctrl+F2 held"
        # Once Ctrl+F1 shows, the Ctrl+F2 before it has been handled.
        desktop.key("ctrl+F2", "ctrl+F1")
        await_boxes(desktop, program, (0, 0), "Ctrl+F2 not the program's, Ctrl+F1 after it is")


@pytest.mark.parametrize("wm", list(HOLDERS))
def test_a_hotkey_freed_in_the_desktops_settings_is_taken(make_real_desktop, quellin, notification_service, wm):
    """Stock Xfce and Plasma hold both, and are named with the one step;
    the user frees Ctrl+F1 (nothing else: no keymap change, no click) and it
    is the program's, its tooltip gone; Ctrl+F2 stays the desktop's and
    told."""
    desktop = make_real_desktop(wm)
    service = notification_service(desktop.bus_env["DBUS_SESSION_BUS_ADDRESS"])
    program = quellin(desktop, expect_stderr=[re.escape(line) for line in HOLDERS[wm]])
    wait_until(service.calls, SETTLE, "the notification at start")
    assert program.stderr_lines() == HOLDERS[wm], "the holder named, with the one step"
    control = tooltip_shows(desktop, program, HORIZONTAL)

    desktop.real.free_hotkey(1)
    key_until(desktop, program, "ctrl+F1", (1, 0), "Ctrl+F1 the program's once the desktop lets it go")
    no_tooltip(desktop, program, HORIZONTAL, control)
    tooltip_shows(desktop, program, VERTICAL)
    assert len(service.calls()) == 1 and program.stderr_lines() == HOLDERS[wm], "nothing more said"
    still_theirs(desktop, program, wm)
    assert close(desktop, program) == 0


@pytest.mark.parametrize("turn", ["focus", "click"])
def test_a_hotkey_let_go_without_a_word_is_taken_when_the_user_turns_to_the_window(make_real_desktop, quellin,
                                                                                   hold_key, procs, turn):
    """Another program holds Ctrl+F1 at start and lets it go, which the X
    server tells nobody; the user focuses the window, or clicks a box, and
    Ctrl+F1 is the program's."""
    desktop = make_real_desktop("xfwm4")
    for n in (1, 2):
        desktop.real.free_hotkey(n)
    wait_until(lambda: desktop.probe_grab("F1") == "grabbed" and desktop.probe_grab("F2") == "grabbed", SETTLE,
               "xfwm4 letting both go")
    holder = hold_key(desktop, "F1")
    program = quellin(desktop, expect_stderr=[re.escape(ONE_LINE)])
    wait_until(lambda: program.stderr_lines() == [ONE_LINE], SETTLE, "Ctrl+F1 refused at start")
    control = tooltip_shows(desktop, program, HORIZONTAL)
    desktop.open_other_window(procs)
    holder.stop()
    wait_until(lambda: desktop.probe_grab("F1") != "refused", SETTLE, "the other program's grab gone")

    if turn == "focus":
        desktop.focus(program.window().id)
        key_until(desktop, program, "ctrl+F1", (1, 0), "Ctrl+F1 the program's once its window has the focus")
    else:
        desktop.click_box(program, VERTICAL)
        await_boxes(desktop, program, (0, 1), "the click")
        desktop.key("ctrl+F1")
        await_boxes(desktop, program, (1, 1), "Ctrl+F1 the program's at the click")
    no_tooltip(desktop, program, HORIZONTAL, control)
    assert program.stderr_lines() == [ONE_LINE], "nothing more said"
    assert close(desktop, program) == 0


@pytest.mark.parametrize("wm", ["xfwm4", "i3", "kwin_x11", "cinnamon"])
def test_centred_in_its_frame(make_real_desktop, quellin, wm):
    """However the window manager tells the frame: before the window is
    mapped (xfwm4), by the frame window it is put in alone (i3), or only
    after the map (KWin): the frame is centred on the screen, not the client
    area."""
    desktop = make_real_desktop(wm)
    held = wm in HOLDERS
    program = quellin(desktop, expect_stderr=[r"^quellin: Ctrl\+F[12] is not available"] if held else [])
    window = program.window().id
    wait_until(lambda: desktop.frame_around(window), SETTLE, "the window in a frame")

    def frame():
        # The frame as told, which leaves out what does not show (muffin's
        # frame window has an invisible border); else the frame window.
        return desktop.frame_extents(window) or desktop.frame_around(window)

    assert frame()[2] > 0, f"no title bar: {frame()}"
    g = wait_for_value(lambda: centred(desktop.geometry(window), desktop.primary, frame()), "centred", SETTLE,
                       f"under {wm}: the frame centred")
    assert g == "centred"
    assert close(desktop, program) == 0


def test_cinnamon_keeps_the_notification_as_the_window_takes_the_focus(make_real_desktop, quellin, hold_key):
    """Cinnamon clears an application's notifications when its window takes
    the focus, as the program's does at start: the notification is still
    there once Cinnamon has given the window the focus."""
    desktop = make_real_desktop("cinnamon")
    hold_key(desktop, "F1")
    program = quellin(desktop, expect_stderr=[re.escape(ONE_LINE)])
    wait_until(lambda: desktop.real.focused_title() == '"Quellinv1.1"', SETTLE, "Cinnamon focusing the window")
    # The notification is sent before the window shows, and Cinnamon clears
    # as it changes the focus, before its answer above: what it keeps now,
    # it keeps.
    wait_until(lambda: "Ctrl+F1 is taken" in (desktop.real.notification_titles() or ""), SETTLE,
               "the notification kept")
    assert close(desktop, program) == 0
