"""Not collected on its own (no test_ prefix): test_harness.py runs it in a
pytest of its own, as a test whose module's desktop dies at its start."""
import pytest

from harness.wait import wait_until


@pytest.fixture(scope="module")
def dying_desktop(module_procs):
    # A daemon that says why it cannot start, and ends: the module owns it,
    # so its log is in the module's folder, not the test's.
    daemon = module_procs.start("daemon", ["/bin/sh", "-c", "echo 'cannot bind its socket' >&2; exit 3"])
    wait_until(lambda: False, 20, "the daemon's socket", alive=(daemon,))


def test_on_a_desktop_that_died(dying_desktop):
    pass
