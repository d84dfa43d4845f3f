"""The end-to-end harness's wiring: options, markers, the desktops as
fixtures, the programs under test, one clean-up path, and what a failure
keeps (under build/e2e/)."""
import os
import re
import shutil
import sys

import pytest

sys.path.insert(0, os.path.dirname(__file__))

from harness import procs as procs_mod  # noqa: E402
from harness.procs import KEPT, Processes  # noqa: E402

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))

# Each kind of desktop: its marker, and what it is.
DESKTOP_KINDS = {
    "x11": "the Linux edition on an X server (Xvfb, openbox)",
    "gnome": "the Linux edition in a headless GNOME Shell on Wayland",
    "wine": "the Windows program under Wine on Xvfb",
    "kde": "the Linux edition in a headless KWin (Plasma 6) on Wayland",
    "wlr": "the Linux edition in headless wlroots compositors (sway, labwc) on Wayland",
}
# Kinds whose marker is another's: the wlroots compositors share "wlr".
KIND_MARKERS = {"sway": "wlr", "labwc": "wlr"}


def pytest_addoption(parser):
    parser.addoption("--linux-build", default=os.path.join(ROOT, "build", "linux"),
                     help="the Linux edition's build folder")
    parser.addoption("--windows-build", default=os.path.join(ROOT, "build", "windows"),
                     help="the Windows program's build folder")


def pytest_configure(config):
    for kind, what in DESKTOP_KINDS.items():
        config.addinivalue_line("markers", f"{kind}: {what}")
    config.addinivalue_line("markers", "slow: a test that takes more than a few seconds")


def _safe(name):
    return re.sub(r"[^A-Za-z0-9_.-]+", "_", name)[:150]


def _build(request, option, program, preset):
    path = os.path.abspath(request.config.getoption(option))
    if not os.path.exists(os.path.join(path, program)):
        pytest.fail(f"no {preset} build in {path} (cmake --preset {preset} && cmake --build --preset {preset})")
    return path


@pytest.fixture(scope="session")
def linux_build(request):
    return _build(request, "--linux-build", "quellin", "linux")


@pytest.fixture(scope="session")
def served_desktops(linux_build):
    """The Wayland desktops this Linux build serves, by the program's names,
    in the order of pytest_plugins (the program's own order): each desktop's
    fixtures module says its name and what the build has for it (SERVED)."""
    served = (getattr(sys.modules[name], "SERVED", None) for name in pytest_plugins)
    return [name for name, library in filter(None, served)
            if library is None or os.path.exists(os.path.join(linux_build, library))]


@pytest.fixture(scope="session")
def windows_build(request):
    return _build(request, "--windows-build", "Quellin.exe", "windows")


@pytest.fixture(scope="module")
def module_procs(request):
    """The processes of a module's slow desktops, ended after its last test."""
    owner = Processes(os.path.join(KEPT, _safe(request.module.__name__)))
    yield owner
    owner.stop_all()


@pytest.fixture
def logdir(request):
    path = os.path.join(KEPT, _safe(request.node.nodeid))
    os.makedirs(path, exist_ok=True)
    return path


@pytest.fixture
def procs(logdir):
    """The processes one test starts, ended by pid when it ends."""
    owner = Processes(logdir)
    yield owner
    owner.stop_all()


@pytest.hookimpl(hookwrapper=True)
def pytest_runtest_protocol(item, nextitem):
    # The processes from here on, and those still running, are the test's
    # world: a failure keeps their logs, a desktop that failed to start too.
    item.procs_mark = procs_mod.mark()
    yield


@pytest.hookimpl(hookwrapper=True)
def pytest_runtest_makereport(item, call):
    outcome = yield
    report = outcome.get_result()
    setattr(item, "rep_" + report.when, report)
    if report.failed:
        report.sections.append(("kept", _keep(item)))


def _keep(item):
    """A screenshot of each desktop the test used, and the names of their
    logs; a copy of the logs of every process of its world (a module's
    desktop writes into the module's folder) beside them."""
    path = os.path.join(KEPT, _safe(item.nodeid))
    os.makedirs(path, exist_ok=True)
    lines = [f"logs and screenshots: {path}"]
    for process in procs_mod.in_use_since(getattr(item, "procs_mark", 0)):
        for log in process.logs():
            if os.path.dirname(os.path.abspath(log)) == path:
                continue
            target = os.path.join(path, os.path.basename(log))
            if os.path.exists(target):
                target = os.path.join(path, f"{os.path.basename(os.path.dirname(log))}.{os.path.basename(log)}")
            shutil.copyfile(log, target)
    for name, value in getattr(item, "funcargs", {}).items():
        desktop = value if hasattr(value, "screenshot") and hasattr(value, "logs") else None
        if desktop is None:
            continue
        shot = os.path.join(path, f"{_safe(name)}.png")
        if desktop.screenshot(shot):
            lines.append(f"screenshot of {name}: {shot}")
        for log in desktop.logs():
            lines.append(f"log of {name}: {log}")
    return "\n".join(lines)


@pytest.hookimpl(trylast=True)
def pytest_sessionfinish(session, exitstatus):
    # After pytest's own, which ends the fixtures still set up (after -x).
    left = procs_mod.leftovers()
    if left:
        names = ", ".join(f"{p.name} (pid {p.pid})" for p in left)
        print(f"\nstill running at the end of the session: {names}", file=sys.stderr)
        procs_mod.end_leftovers()
        session.exitstatus = 1


pytest_plugins = ["fixtures_x11", "fixtures_desktops", "fixtures_wine", "fixtures_gnome", "fixtures_kde", "fixtures_wlr"]


# The shared tables run on every desktop of this list: (kind, variant).
# Each kind's module provides the fixture "<kind>_desktop_factory": a
# function (procs, variant) that starts such a desktop and returns it.
SHARED_DESKTOPS = [("x11", "801x601"), ("x11", "1024x768"), ("x11", "xfwm4"), ("x11", "i3"), ("x11", "kwin_x11"),
                   ("x11", "cinnamon"),
                   ("wine", "801x601"),
                   ("wine", "1024x768"),
                   ("gnome", "1024x768"), ("kde", "1024x768"),
                   ("sway", "1024x768"), ("labwc", "1024x768")]


def pytest_generate_tests(metafunc):
    if "desktop" in metafunc.fixturenames:
        kinds = getattr(metafunc.module, "KINDS", None)
        params = [pytest.param(d, marks=getattr(pytest.mark, KIND_MARKERS.get(d[0], d[0])), id=f"{d[0]}-{d[1]}")
                  for d in SHARED_DESKTOPS if kinds is None or d[0] in kinds]
        metafunc.parametrize("desktop", params, indirect=True, scope="module")


@pytest.fixture(scope="module")
def desktop(request, module_procs):
    """A desktop of the shared list, started once per module."""
    kind, variant = request.param
    made = request.getfixturevalue(f"{kind}_desktop_factory")(module_procs, variant)
    # A test that changes what the module's next tests see puts it back.
    repeat = None if "key repeat" in made.unsupported else made.key_repeat()
    yield made
    try:
        assert repeat is None or made.key_repeat() == repeat, f"the module left the key repeat changed from {repeat}"
    finally:
        made.close()


@pytest.fixture
def key_repeat():
    """set(desktop, delay_ms, per_second): that desktop's auto-repeat until
    the test ends, then as it was (a module's desktop outlives the test);
    a desktop that cannot set it skips the test, with why."""
    before = []

    def set_(desktop, delay_ms, per_second):
        if "key repeat" in desktop.unsupported:
            pytest.skip(desktop.unsupported["key repeat"])
        before.append((desktop, desktop.key_repeat()))
        desktop.set_key_repeat(delay_ms, per_second)

    yield set_
    for desktop, (delay_ms, per_second) in reversed(before):
        desktop.set_key_repeat(delay_ms, per_second)


@pytest.fixture
def quellin(procs):
    """start(desktop, args=(), env=None, expect_exit=0, expect_stderr=(),
    window=True): starts the program on that desktop as a user does and,
    unless window is False, returns once its window shows. At the end of the
    test each copy still running is ended; a crash, another exit code or a
    line on stderr that the test did not expect fails the test."""
    started = []

    def start(desktop, args=(), env=None, window=True, name="quellin", **expect):
        program = desktop.start_program(procs, args=args, env=env, name=name, **expect)
        started.append(program)
        if window:
            program.await_window()
        return program

    yield start
    problems = []
    for program in started:
        problems += [f"{program.process.name} (pid {program.pid}): {p}" for p in program.finish()]
    if problems:
        pytest.fail("\n".join(problems), pytrace=False)
