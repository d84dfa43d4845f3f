"""GNOME desktops as fixtures: a headless GNOME Shell (the one on the PATH:
43 here, 48 in a Debian 13 root) with Quellin's extension (installed, enabled, or
neither) and the test probe, started once per module."""
import pytest

from harness.desktop import made_and_closed
from harness.gnome import UUID, GnomeDesktop

# The program's name for this desktop, and the library a build serving it has
# (None: every build).
SERVED = ("GNOME Shell (with Quellin's extension)", None)
# The monitors of test_monitors's layouts, as many of each as one layout has.
MONITOR_SIZES = ("800x600", "800x600", "800x600", "400x300", "400x400")


@pytest.fixture(scope="session")
def gnome_desktop_factory(linux_build):
    """The shared tables' GNOME desktop: one monitor of that size, the
    extension installed and enabled."""
    return lambda procs, size: GnomeDesktop(procs, linux_build, sizes=(size,))


@pytest.fixture(scope="session")
def gnome_monitors_factory(linux_build):
    """The monitors table's GNOME: mutter's virtual monitors are fixed at
    the shell's start, so it starts with every size the table lays out
    (lay_out picks from them)."""
    return lambda procs: GnomeDesktop(procs, linux_build, sizes=MONITOR_SIZES)


@pytest.fixture(scope="module")
def make_gnome_desktop(module_procs, linux_build):
    """A function that starts a GNOME desktop for the module:
    make(sizes=("1024x768",), enabled=(UUID,), installed=(its folder,), logical=False)."""
    yield from made_and_closed(lambda **kw: GnomeDesktop(module_procs, linux_build, **kw))


__all__ = ["UUID", "gnome_desktop_factory", "gnome_monitors_factory", "make_gnome_desktop"]
