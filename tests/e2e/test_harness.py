"""The harness's own promises where a desktop fails to start: a wait on a
process that has ended fails at once with how it ended and the end of its
output; the failure's folder keeps the logs of the processes the test ran
with, a module's desktop's too; and ending a process that ended long ago
never signals the one that now has its number. Run with the X11 tests (no
desktop)."""
import os
import subprocess
import sys

import pytest

from harness import procs as procs_mod
from harness.procs import KEPT
from harness.wait import Ended, Timeout, wait_for_value, wait_until

pytestmark = pytest.mark.x11
HERE = os.path.dirname(os.path.abspath(__file__))


@pytest.mark.parametrize("wait", [
    lambda p: wait_until(lambda: False, 20, "its socket", alive=(p,)),
    lambda p: wait_for_value(lambda: 0, 1, 20, "its socket", alive=(p,)),
], ids=["wait_until", "wait_for_value"])
def test_a_wait_on_a_process_that_ended_fails_at_once_saying_how(procs, wait):
    quitter = procs.start("quitter", ["/bin/sh", "-c", "echo 'its last words' >&2; exit 3"])
    assert quitter.wait() == 3
    # A wait that went on to its 20 s would end in a Timeout instead.
    with pytest.raises(Ended) as failure:
        wait(quitter)
    said = str(failure.value)
    assert "its socket" in said and f"quitter (pid {quitter.pid}" in said, said
    assert "exited with status 3" in said and "its last words" in said, said


def test_a_wait_on_a_running_process_waits_for_its_time(procs):
    sleeper = procs.start("sleeper", ["sleep", "60"])
    with pytest.raises(Timeout):
        wait_until(lambda: False, 0.2, "nothing", alive=(sleeper,))
    assert wait_until(lambda: "there", 5, "something", alive=(sleeper,)) == "there"


def test_a_desktop_that_died_at_its_start_leaves_its_logs_with_the_failure(tmp_path):
    kept = os.path.join(KEPT, "fails_on_purpose.py_test_on_a_desktop_that_died")
    for name in os.listdir(kept) if os.path.isdir(kept) else ():
        os.remove(os.path.join(kept, name))
    done = subprocess.run([sys.executable, "-m", "pytest", "-p", "no:cacheprovider", "-q",
                           os.path.join(HERE, "fails_on_purpose.py")],
                          cwd=HERE, capture_output=True, text=True, timeout=120, stdin=subprocess.DEVNULL)
    out = done.stdout + done.stderr
    assert done.returncode == 1, out
    assert "exited with status 3" in out and "cannot bind its socket" in out, out
    logs = {name: open(os.path.join(kept, name)).read() for name in os.listdir(kept)}
    assert any("cannot bind its socket" in text for text in logs.values()), (sorted(logs), out)


def _start_with_pid(procs, pid, name, argv):
    """Starts argv with that pid, as the system hands out an ended process's
    number once pids wrap; None when another fork took it each time."""
    for _ in range(50):
        try:
            with open("/proc/sys/kernel/ns_last_pid", "w") as f:
                f.write(str(pid - 1))
        except OSError as e:
            pytest.skip(f"choosing the next pid needs root in this pid namespace: {e}")
        process = procs.start(name, argv)
        if process.pid == pid:
            return process
        process.stop()
    return None


def test_a_process_ended_long_ago_is_not_signalled_through_its_reused_number(procs):
    first = procs.start("first", ["true"])
    assert first.wait() == 0
    # A new process with the same number, leading its own group as every
    # process of the harness does (a bus just started, say).
    other = _start_with_pid(procs, first.pid, "other", ["sleep", "60"])
    if other is None:
        pytest.skip(f"pid {first.pid} went to other processes 50 times")
    first.stop()
    assert other.wait(0.2) is None, f"the new holder of pid {other.pid} was ended: {other.returncode}"
    assert first not in procs_mod.leftovers(), "the number's new holder counts as the first's leftover"
    assert other in procs_mod.leftovers()
