"""KWin desktops as fixtures (harness/kde.py), and how the Linux edition
starts on them: as in a Plasma Wayland session, the window on XWayland."""
import os

import pytest
from gi.repository import GLib

from harness.desktop import made_and_closed
from harness.kde import KdeDesktop
from harness.program import Program

# The program's name for this desktop, and the library a build serving it has.
SERVED = ("KDE Plasma 6 (KWin)", "platform/kde/libquellin_kde.a")


def desktop_action(n):
    return ["kwin", f"Switch to Desktop {n}", "KWin", f"Switch to Desktop {n}"]


def ctrl_f(n):
    # Qt's key code of Ctrl+Fn, as kglobalaccel takes it.
    return 0x04000000 | (0x01000030 + n - 1)


class LinuxKdeDesktop(KdeDesktop):
    """A KWin desktop on which the Linux edition runs. Its Ctrl+F1/F2 are
    KWin's "Switch to Desktop 1/2" as on a stock Plasma; free_hotkeys()
    takes them from KWin, as a user does in System Settings."""

    second_copy_stderr = [r"^quellin: another Quellin is already running in this session$"]

    def held_hotkey_stderr(self, n):
        return [rf'^quellin: Ctrl\+F{n} is not available \(held by KWin for "Switch to Desktop {n}"\); '
                r"the box still works$"]

    def bind_kwin(self, n, on):
        """Gives KWin's "Switch to Desktop n" Ctrl+Fn, or takes it away."""
        self.kglobalaccel("setForeignShortcut", GLib.Variant("(asai)", (desktop_action(n), [ctrl_f(n)] if on else [])))

    def kwin_holds(self, n):
        # KWin 6.7 binds Meta+Fn to the action too.
        return ctrl_f(n) in list(self.kglobalaccel("shortcut", GLib.Variant("(as)", (desktop_action(n),)))[0])

    def free_hotkeys(self):
        for n in (1, 2):
            self.bind_kwin(n, False)

    def take_hotkey(self, procs, n):
        """KWin holds Ctrl+Fn again, as it does by default."""
        self.bind_kwin(n, True)
        assert self.kwin_holds(n)

    def start_program(self, procs, args=(), env=None, name="quellin", **expect):
        full = {**os.environ, **self.env(), **(env or {})}
        process = procs.start(name, [os.path.join(self.build, "quellin"), *args],
                              env={k: v for k, v in full.items() if v is not None})
        return Program(self, process, **expect)


def kde_desktop(procs, build, variant="1024x768", free=True):
    desktop = LinuxKdeDesktop(procs, build, variant)
    if free:
        desktop.free_hotkeys()
    return desktop


@pytest.fixture(scope="session")
def kde_desktop_factory(linux_build):
    """The shared tables' KWin: one output of that size, Ctrl+F1/F2 taken
    from KWin's desktop switching."""
    return lambda procs, variant: kde_desktop(procs, linux_build, variant)


def kde_monitors(procs, build):
    """Three outputs of 800x600 for lay_out, without KWin's edge barrier
    (a user's setting, System Settings' "Edge barrier": on, KWin holds a
    motion across a border by up to 100 pixels, seen as a pointer kept on
    the border's column for every step of a one-pixel walk)."""
    desktop = kde_desktop(procs, build, "800x600x3")
    path = os.path.join(desktop.kwin.home, ".config", "kwinrc")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "a") as f:
        f.write("[EdgeBarrier]\nEdgeBarrier=0\nCornerBarrier=false\n")
    desktop._call("org.kde.KWin", "/KWin", "org.kde.KWin", "reconfigure")
    return desktop


@pytest.fixture(scope="session")
def kde_monitors_factory(linux_build):
    return lambda procs: kde_monitors(procs, linux_build)


@pytest.fixture
def make_kde_desktop(procs, linux_build):
    """make(variant="1024x768", free=True): a KWin for one test."""
    yield from made_and_closed(lambda variant="1024x768", free=True: kde_desktop(procs, linux_build, variant, free))
