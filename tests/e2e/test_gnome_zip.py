"""The extension as users get it, in whatever GNOME Shell the harness runs
(43 on this machine, 48 inside a Debian 13 root): the zip that
scripts/package.sh gnome makes for extensions.gnome.org, installed with
gnome-extensions install and working for the program alone; and an
extension made for another shell version, which the program tells."""
import json
import os
import re
import subprocess
import zipfile

import pytest

from harness.behaviour import await_boxes, lands
from harness.gnome import ROOT, UUID, FakeProgram, extension_dir, other_variant, shell_variant, shell_version
from harness.wait import wait_until
from test_gnome_extension import heard_by_the_program_alone, refused_everything

pytestmark = pytest.mark.gnome


@pytest.fixture(scope="module")
def extension_zip():
    done = subprocess.run(["bash", "scripts/package.sh", "gnome"], cwd=ROOT, capture_output=True, text=True,
                          timeout=300, stdin=subprocess.DEVNULL)
    assert done.returncode == 0, done.stdout + done.stderr
    return os.path.join(ROOT, done.stdout.strip().splitlines()[-1])


def test_the_zip_is_what_extensions_gnome_org_takes(extension_zip):
    with zipfile.ZipFile(extension_zip) as z:
        assert sorted(z.namelist()) == ["extension.js", "io.github.quellin.Shell.xml", "metadata.json"]
        metadata = json.loads(z.read("metadata.json"))
        script = z.read("extension.js").decode()
    assert {"uuid", "name", "description", "url", "shell-version"} <= set(metadata)
    assert metadata["uuid"] == UUID
    assert metadata["shell-version"] == [str(v) for v in range(45, 52)]
    # An ES module: the shell's modules imported, no legacy import left.
    assert "export default class" in script and "imports.gi" not in script


@pytest.fixture(scope="module")
def from_zip(make_gnome_desktop, extension_zip):
    if shell_variant() == "legacy":
        pytest.skip(f"the zip is the extension for GNOME Shell 45 and later; this is GNOME Shell {shell_version()} "
                    "(inside a Debian 13 root it runs on 48)")
    return make_gnome_desktop(installed=(extension_zip,))


def test_installed_from_the_zip_it_works_for_the_program_alone(from_zip, quellin, extension_zip):
    desktop = from_zip
    folder = os.path.join(desktop.shell.extensions_dir, UUID)
    with zipfile.ZipFile(extension_zip) as z:
        assert sorted(os.listdir(folder)) == sorted(z.namelist()), "gnome-extensions install unpacked the zip"
    assert desktop.extension_state() == 1, "enabled"
    # Nobody but the program may use it, before the program runs and while
    # it does; nor hear what it tells the program.
    other = FakeProgram(desktop)
    try:
        refused_everything(other, desktop, "no program running")
        other.own()
        assert other.call("GetMonitors") == ([(0, 0, 1024, 768)], 0), "the program's name reads the monitors"
        third = FakeProgram(desktop)
        try:
            refused_everything(third, desktop, "another connection while the program runs")
            heard_by_the_program_alone(desktop, other, third)
        finally:
            third.close()
    finally:
        other.close()
    program = quellin(desktop)
    desktop.key("ctrl+F1")
    await_boxes(desktop, program, (True, False), "Ctrl+F1")
    lands(desktop, (0, 300), (-2, 300), "left-right on: a push at the left edge wraps")


@pytest.fixture(scope="module")
def other_shells(make_gnome_desktop, linux_build):
    """The build's extension for the other kind of shell (GNOME Shell 43's
    in 45 and later, 45's in 43), installed and enabled."""
    return make_gnome_desktop(installed=(extension_dir(linux_build, other_variant()),))


def test_an_extension_for_another_shell_version_is_told(other_shells, quellin, procs):
    desktop = other_shells
    assert desktop.extension_state() == 4, "the shell has it out of date"
    monitor = procs.start("dbus-monitor", ["dbus-monitor", "--session",
                                           "type='method_call',interface='org.freedesktop.Notifications',member='Notify'"],
                          env={**os.environ, **desktop.env()})
    wait_until(lambda: "NameAcquired" in monitor.stdout(), 10, "dbus-monitor listening")
    line = rf"installed here is not made for GNOME Shell {shell_version()}: install "
    program = quellin(desktop, window=False, expect_exit=1, expect_stderr=[line])
    assert program.wait_exit() == 1
    assert len(program.stderr_lines()) == 1 and program.lines_matching(line), program.stderr_lines()
    assert desktop.window_of(program) is None
    wait_until(lambda: re.search(rf"The one installed is not made for GNOME Shell {shell_version()}\.",
                                 monitor.stdout()), 5, "a notification saying it")
