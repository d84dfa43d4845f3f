"""X desktops as users have them, for the Linux edition: scaled screens,
keymaps changed under it, other clients holding keys, several X screens, a
session bus with a notification service that records what it is sent, a
session manager. Every process is started through Processes.start."""
import json
import os
import re
import tempfile

import pytest

from harness.wait import wait_until
from harness.x11_desktops import session_bus as x11_session_bus

HERE = os.path.dirname(os.path.abspath(__file__))
# What Quellin says of a Ctrl+F1 that another client holds.
ONE_LINE = "quellin: Ctrl+F1 is not available (another program holds it); the box still works"
ONE_LINE_RE = "^" + re.escape(ONE_LINE) + "$"
STARTUP_WAIT = 10.0


@pytest.fixture
def hold_key(procs):
    """hold(desktop, key, modifier=None): another client holds Ctrl(+modifier)+key
    on the root until the test ends."""

    def hold(desktop, key, modifier=None):
        argv = [desktop.probe, "grab", str(key), "600000"] + ([modifier] if modifier else [])
        process = procs.start("grab", argv, env={**os.environ, **desktop.env()})
        got = wait_until(lambda: process.stdout().strip() or (not process.running() and "ended"), STARTUP_WAIT,
                         f"the other client's grab of Ctrl+{key}")
        assert got == "grabbed", f"the other client could not hold Ctrl+{key}: {got}"
        return process

    return hold


@pytest.fixture
def session_bus(procs):
    """start(path=None): a private session bus listening at path, with no
    activatable services (this machine's own might start a notification
    service); returns its address."""
    return lambda path=None: x11_session_bus(procs, tempfile.mkdtemp(prefix="quellin-bus."), path)


class NotificationService:
    """notification_service.py on a bus: every Notify it is sent, recorded."""

    def __init__(self, procs, logdir, address, hang):
        self.log = os.path.join(logdir, f"notify.{len(procs.started)}.log")
        # The folder outlives the run: a log of an earlier one must not count.
        open(self.log, "w").close()
        argv = ["/usr/bin/python3", os.path.join(HERE, "notification_service.py"), self.log] + (
            ["--hang"] if hang else [])
        self.process = procs.start("notifications", argv, env={**os.environ, "DBUS_SESSION_BUS_ADDRESS": address})
        wait_until(lambda: "ready" in self.process.stdout() or (not self.process.running() and "ended"),
                   STARTUP_WAIT, "the notification service")
        assert self.process.running(), f"the notification service ended: {self.process.stderr()}"

    def calls(self):
        if not os.path.exists(self.log):
            return []
        with open(self.log) as f:
            return [json.loads(line) for line in f if line.strip()]

    def stop(self):
        self.process.stop()


@pytest.fixture
def notification_service(procs, logdir):
    """start(address, hang=False): the recording notification service on
    that bus; hang: it takes each call and never answers."""
    return lambda address, hang=False: NotificationService(procs, logdir, address, hang)
