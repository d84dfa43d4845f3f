"""Waits for a condition with a deadline, never for a fixed time."""
import time


class Timeout(AssertionError):
    pass


def wait_until(probe, timeout, what, interval=0.01):
    """Calls probe until it returns something true, at most timeout seconds;
    returns that. On time-out fails, saying what was awaited and what probe
    returned last."""
    deadline = time.monotonic() + timeout
    last = None
    while True:
        last = probe()
        if last:
            return last
        if time.monotonic() >= deadline:
            raise Timeout(f"waited {timeout} s for {what}; last seen: {last!r}")
        time.sleep(interval)


def wait_for_value(read, expected, timeout, what, interval=0.01):
    """Reads until read() == expected, at most timeout seconds; returns the
    value. On time-out fails with the expected and the last value seen."""
    deadline = time.monotonic() + timeout
    while True:
        value = read()
        if value == expected:
            return value
        if time.monotonic() >= deadline:
            raise Timeout(f"{what}: expected {expected!r} within {timeout} s, last seen {value!r}")
        time.sleep(interval)
