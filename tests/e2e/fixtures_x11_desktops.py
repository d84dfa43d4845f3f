"""The real window managers of X11 desktops (harness.x11_desktops) as
fixtures for the suites that need the tools of fixtures_desktops: keymaps,
the probe's grabs, tooltips."""
import pytest

from fixtures_desktops import DesktopsX11Desktop
from fixtures_x11 import desktops_for_one_test
from harness.x11 import XServer
from harness.x11_desktops import WINDOW_MANAGERS, missing


class RealX11Desktop(DesktopsX11Desktop):
    """Xvfb with that desktop's window manager and its stock settings; the
    program gets the session bus the desktop brings."""

    def __init__(self, server, procs, build, wm, **kw):
        super().__init__(server, procs, build, **kw)
        self.real = WINDOW_MANAGERS[wm]()
        # Before the desktop starts: the harness's first key is a keymap
        # change to every client, and xfwm4 and kglobalaccel let go of their
        # keys and take them again at one, so that a program started in that
        # gap got Ctrl+F1/F2 that the stock desktop holds (seen once on xfwm4).
        self.settle_keyboard()
        self.bus_env = self.real.start(self)

    def env(self):
        return {**self.server.env(), **self.bus_env}

    def logs(self):
        return super().logs() + self.real.logs()


@pytest.fixture
def make_real_desktop(procs, linux_build):
    """make(wm, size="1024x768"): a desktop of that window manager
    (harness.x11_desktops.WINDOW_MANAGERS) for one test."""
    def make(wm, size="1024x768", **kw):
        if missing(wm):
            pytest.skip(missing(wm))
        return RealX11Desktop(XServer(procs, size), procs, linux_build, wm, **kw)

    yield from desktops_for_one_test(make)
