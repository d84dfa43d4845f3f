"""wlroots compositors as fixtures (harness/wlr.py), sway and labwc, and how
the Linux edition starts on them: as in such a session, the window a
layer-shell surface, the hotkeys as the compositor's bindings of
`quellin --toggle`."""
import os

import pytest

from harness.portal import PORTAL_FALLBACK_STDERR
from harness.program import Program
from harness.wlr import BINDING_STDERR, WlrDesktop

# The program's name for these desktops, and the library a build serving them has.
SERVED = ("a wlroots compositor (sway, labwc)", "platform/wlr/libquellin_wlr.a")


class LinuxWlrDesktop(WlrDesktop):
    second_copy_stderr = [r"^quellin: another Quellin is already running in this session$"]

    def start_program(self, procs, args=(), env=None, name="quellin", **expect):
        # labwc cannot be asked whether it binds the keys (and the program
        # reads no files): each start there says the lines.
        if self.kind == "labwc" and not args:
            expect["expect_stderr"] = [*expect.get("expect_stderr", ()), BINDING_STDERR]
        # With no GlobalShortcuts portal (sway's and labwc's have none) each
        # start says so once.
        if not args:
            expect["expect_stderr"] = [*expect.get("expect_stderr", ()), PORTAL_FALLBACK_STDERR]
        full = {**os.environ, **self.env(), **(env or {})}
        process = procs.start(name, [os.path.join(self.build, "quellin"), *args],
                              env={k: v for k, v in full.items() if v is not None})
        return Program(self, process, **expect)


def wlr_desktop(procs, build, kind, variant="1024x768", bindings=True):
    return LinuxWlrDesktop(procs, build, kind, variant, bindings)


@pytest.fixture(scope="session")
def sway_desktop_factory(linux_build):
    """The shared tables' sway: one headless output of that size, Ctrl+F1/F2
    bound to the program's toggles."""
    return lambda procs, variant: wlr_desktop(procs, linux_build, "sway", variant)


@pytest.fixture(scope="session")
def labwc_desktop_factory(linux_build):
    """The shared tables' labwc, as sway's."""
    return lambda procs, variant: wlr_desktop(procs, linux_build, "labwc", variant)


@pytest.fixture(scope="session")
def sway_monitors_factory(linux_build):
    """The monitors table's sway: lay_out adds and sets its outputs."""
    return lambda procs: wlr_desktop(procs, linux_build, "sway", "800x600")


@pytest.fixture(scope="session")
def labwc_monitors_factory(linux_build):
    return lambda procs: wlr_desktop(procs, linux_build, "labwc", "800x600")


@pytest.fixture
def make_wlr_desktop(procs, linux_build):
    """make(kind, variant="1024x768", bindings=True): a compositor for one test."""
    made = []

    def make(kind, variant="1024x768", bindings=True):
        desktop = wlr_desktop(procs, linux_build, kind, variant, bindings)
        made.append(desktop)
        return desktop

    yield make
    for desktop in made:
        desktop.close()


__all__ = ["BINDING_STDERR"]
