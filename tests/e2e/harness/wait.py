"""Waits for a condition with a deadline, never for a fixed time."""
import time


class Timeout(AssertionError):
    pass


class Ended(AssertionError):
    """A process that a wait needed ended while it waited."""


def _check_alive(alive, what):
    # Nothing a dead process would have done is worth the rest of the wait.
    for process in alive:
        if not process.running():
            raise Ended(f"while waiting for {what}: {process.ended()}")


def wait_until(probe, timeout, what, interval=0.01, alive=()):
    """Calls probe until it returns something true, at most timeout seconds;
    returns that. On time-out fails, saying what was awaited and what probe
    returned last. alive: the harness's processes (procs.Process) the wait
    is for; once one has ended it fails at once with that one's exit status
    and the end of its output."""
    deadline = time.monotonic() + timeout
    last = None
    while True:
        last = probe()
        if last:
            return last
        _check_alive(alive, what)
        if time.monotonic() >= deadline:
            raise Timeout(f"waited {timeout} s for {what}; last seen: {last!r}")
        time.sleep(interval)


def wait_for_value(read, expected, timeout, what, interval=0.01, alive=()):
    """Reads until read() == expected, at most timeout seconds; returns the
    value. On time-out fails with the expected and the last value seen;
    alive as for wait_until."""
    deadline = time.monotonic() + timeout
    while True:
        value = read()
        if value == expected:
            return value
        _check_alive(alive, what)
        if time.monotonic() >= deadline:
            raise Timeout(f"{what}: expected {expected!r} within {timeout} s, last seen {value!r}")
        time.sleep(interval)


def within(probe, seconds):
    """probe's first true answer within that long, else False: a step of a
    wait that tries again."""
    try:
        return wait_until(probe, seconds, "")
    except Timeout:
        return False
