"""Wine desktops as fixtures: one private prefix for the session, and the
Windows program started on them as a user starts it (wine Quellin.exe)."""
import os
import shutil
import tempfile

import pytest

from harness.desktop import made_and_closed
from harness.procs import KEPT, Processes
from harness.wine import WineDesktop, WinePrefix


@pytest.fixture(scope="session")
def wine_prefix():
    """A private Wine prefix, made once: wineboot is slow."""
    procs = Processes(os.path.join(KEPT, "wine-prefix"))
    path = tempfile.mkdtemp(prefix="quellin-wine.")
    try:
        yield WinePrefix(procs, path)
    finally:
        procs.stop_all()
        shutil.rmtree(path, ignore_errors=True)


@pytest.fixture(scope="session")
def wine_desktop_factory(wine_prefix, windows_build):
    """The shared tables' Wine desktop: a virtual desktop covering an Xvfb
    of that size."""
    return lambda procs, size: WineDesktop(procs, wine_prefix, windows_build, size)


@pytest.fixture(scope="session")
def wine_monitors_factory(wine_prefix, windows_build):
    """The shared monitors table's Wine desktop: no virtual desktop (that
    would be one monitor), Wine's windows straight on an Xvfb that every
    layout fits."""
    return lambda procs: WineDesktop(procs, wine_prefix, windows_build, "2400x1200", monitors=("800x600+0+0",))


@pytest.fixture(scope="module")
def make_wine_desktop(module_procs, wine_prefix, windows_build):
    """A function that makes a Wine desktop for a module: make(size,
    monitors=...); one at a time, each closed before the next is made."""
    yield from made_and_closed(lambda size="1024x768", monitors=(): WineDesktop(
        module_procs, wine_prefix, windows_build, size, monitors=monitors), one_at_a_time=True)
