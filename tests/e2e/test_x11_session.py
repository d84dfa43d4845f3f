"""The Linux edition's end in an X session: signals, a session manager's
save and Die, the X server going away, and its connection killed."""
import os
import signal
import subprocess

import pytest

from desktop_checks import shows
from fixtures_x11 import x11_desktop
from harness.behaviour import SETTLE, await_boxes
from harness.wait import wait_until

pytestmark = pytest.mark.x11

GONE = "quellin: the connection to the X server is gone"
# A shell running it in the background would have SIGINT ignored; a
# terminal's user has it as it is by default.
AS_FROM_A_TERMINAL = ("env", "--default-signal=INT")


@pytest.fixture(scope="module")
def screen_640(module_procs, linux_build):
    desktop = x11_desktop(module_procs, linux_build, "640x480")
    yield desktop
    desktop.close()


@pytest.mark.parametrize("sig", [signal.SIGTERM, signal.SIGINT, signal.SIGHUP], ids=lambda s: s.name)
def test_signal_ends_it_as_a_close_does(screen_640, quellin, sig):
    desktop = screen_640
    program = quellin(desktop, wrapper=AS_FROM_A_TERMINAL)
    desktop.key("ctrl+F1")
    shows(desktop, program, 1, 0, f"before {sig.name}: Ctrl+F1 switches left-right")
    program.process.signal(sig)
    assert program.wait_exit() == 0, f"{sig.name}: exit code 0"
    assert program.stderr_lines() == [], f"{sig.name}: nothing on stderr"
    assert desktop.probe_grab("F1") == "grabbed", f"{sig.name}: Ctrl+F1 released"
    shows(desktop, None, 0, 0, f"{sig.name}: the pointer no longer wraps")


def pending_or_caught(pid, sig):
    """Whether sig is still pending for pid (not yet taken by the process)."""
    bit = 1 << (sig - 1)
    with open(f"/proc/{pid}/status") as f:
        fields = dict(line.split(":", 1) for line in f if ":" in line)
    return any(int(fields[k].strip(), 16) & bit for k in ("SigPnd", "ShdPnd"))


def test_sighup_ignored_at_start_stays_ignored(screen_640, quellin):
    """Started by nohup: a SIGHUP leaves it running; SIGTERM then ends it."""
    desktop = screen_640
    program = quellin(desktop, wrapper=("nohup",))
    program.process.signal(signal.SIGHUP)
    wait_until(lambda: not pending_or_caught(program.pid, signal.SIGHUP), SETTLE, "SIGHUP taken")
    desktop.key("ctrl+F1")
    shows(desktop, program, 1, 0, "started ignoring SIGHUP: after SIGHUP it still takes Ctrl+F1")
    desktop.key("ctrl+F1")
    await_boxes(desktop, program, (False, False), "and Ctrl+F1 once more")
    assert program.running(), "SIGHUP ended it"
    program.process.signal(signal.SIGTERM)
    assert program.wait_exit() == 0, "and SIGTERM then ends it: exit code 0"


@pytest.mark.parametrize("save", ["local", "global"])
def test_session_manager(screen_640, quellin, procs, linux_build, save):
    """It asks never to be restarted, whichever save it is asked for, and
    the manager's Die ends it as a close does."""
    desktop = screen_640
    manager = procs.start("sm_probe", [os.path.join(linux_build, "tests", "e2e", "sm_probe"), save, "20"],
                          stdin=subprocess.PIPE)
    address = wait_until(lambda: next((line for line in manager.stdout().splitlines()
                                       if line.startswith("SESSION_MANAGER=")), None), SETTLE, "the session manager")
    program = quellin(desktop, env={"SESSION_MANAGER": address.split("=", 1)[1]})
    desktop.key("ctrl+F1")
    shows(desktop, program, 1, 0, f"session manager ({save}): Ctrl+F1 works")
    manager.popen.stdin.write(b"save\n")
    manager.popen.stdin.flush()
    wait_until(lambda: "closed" in manager.stdout().splitlines(), 2 * SETTLE, "the client gone from the manager")
    assert "RestartStyleHint 3" in manager.stdout().splitlines(), f"{save} save: restart never: {manager.stdout()}"
    assert program.wait_exit() == 0, "Die: exit code 0"
    assert program.stderr_lines() == [], "Die: nothing on stderr"
    shows(desktop, None, 0, 0, "Die: the pointer no longer wraps")


@pytest.mark.parametrize("run", range(1, 6))
def test_x_server_gone(make_x11_desktop, quellin, run):
    """The X server going away, idle or polling: one line and exit code 1,
    every time."""
    desktop = make_x11_desktop("640x480")
    program = quellin(desktop, expect_exit=1, expect_stderr=[f"^{GONE}$"])
    if run % 2 == 0:
        desktop.key("ctrl+F1")  # polling; the other runs idle
        await_boxes(desktop, program, (True, False), "Ctrl+F1")
    desktop.server.process.stop()
    assert program.wait_exit() == 1, "exit code 1"
    assert program.stderr_lines() == [GONE], "one line"


@pytest.mark.parametrize("run", range(1, 4))
def test_connection_killed(screen_640, quellin, run):
    """Qt's own connection killed (as xkill does): one line, exit code 1."""
    desktop = screen_640
    program = quellin(desktop, expect_exit=1, expect_stderr=[f"^{GONE}$"])
    program.window().id.kill_client()
    desktop.conn.sync()
    assert program.wait_exit() == 1, "exit code 1"
    assert program.stderr_lines() == [GONE], "one line"
