"""Every process the harness starts is started here, in a process group of
its own, and registered where it starts; whoever started it ends it by pid
(and its group), and the session checks at its end that nothing is left."""
import os
import signal
import subprocess
import time

from .wait import wait_until

# Every process started in this session: the end checks them all.
_started = []


class Process:
    """One started process: its pid, its output files and how it ended."""

    def __init__(self, name, argv, popen, stdout_path, stderr_path):
        self.name = name
        self.argv = argv
        self.popen = popen
        self.pid = popen.pid
        self.stdout_path = stdout_path
        self.stderr_path = stderr_path

    def running(self):
        return self.popen.poll() is None

    @property
    def returncode(self):
        return self.popen.poll()

    def stderr(self):
        return _read(self.stderr_path)

    def stdout(self):
        return _read(self.stdout_path)

    def wait(self, timeout=10.0):
        """The exit code once it has ended, waiting at most that long; None
        while it still runs."""
        try:
            return self.popen.wait(timeout)
        except subprocess.TimeoutExpired:
            return None

    def signal(self, sig):
        if self.running():
            os.kill(self.pid, sig)

    def stop(self, timeout=5.0):
        """Ends it (SIGTERM, then SIGKILL) and everything left in its
        process group; its exit code."""
        if self.running():
            try:
                os.kill(self.pid, signal.SIGTERM)
            except ProcessLookupError:
                pass
            if self.wait(timeout) is None:
                _kill_group(self.pid, signal.SIGKILL)
                self.popen.wait()
        _kill_group(self.pid, signal.SIGTERM)
        if _group_alive(self.pid):
            time.sleep(0.05)
            _kill_group(self.pid, signal.SIGKILL)
        return self.popen.returncode


def _as_a_session_starts_it():
    # A shell's background job (CI's runner, a chroot's launcher) may have
    # left these signals ignored, which a child would inherit.
    for sig in (signal.SIGINT, signal.SIGQUIT, signal.SIGHUP, signal.SIGTERM):
        signal.signal(sig, signal.SIG_DFL)


def _read(path):
    if not path or not os.path.exists(path):
        return ""
    with open(path, encoding="utf-8", errors="replace") as f:
        return f.read()


def _kill_group(pgid, sig):
    try:
        os.killpg(pgid, sig)
    except (ProcessLookupError, PermissionError):
        pass


def _group_alive(pgid):
    try:
        os.killpg(pgid, 0)
        return True
    except (ProcessLookupError, PermissionError):
        return False


class Processes:
    """The processes one owner (a fixture or a test) started; ending the
    owner ends them, the last started first."""

    def __init__(self, logdir):
        self.logdir = logdir
        self.started = []

    def start(self, name, argv, env=None, stdin=subprocess.DEVNULL, stdout=None, stderr=None, cwd=None,
              pass_fds=()):
        """Starts argv in a new session (its own process group) with the
        given environment (os.environ's when None); stdout and stderr go to
        files named after it in the log folder unless given."""
        os.makedirs(self.logdir, exist_ok=True)
        n = sum(1 for p in self.started if p.name == name)
        label = name if n == 0 else f"{name}.{n}"
        out_path = err_path = None
        if stdout is None:
            out_path = os.path.join(self.logdir, f"{label}.out")
            stdout = open(out_path, "wb")
        if stderr is None:
            err_path = os.path.join(self.logdir, f"{label}.err")
            stderr = open(err_path, "wb")
        try:
            popen = subprocess.Popen(argv, env=env, stdin=stdin, stdout=stdout, stderr=stderr, cwd=cwd,
                                     start_new_session=True, pass_fds=pass_fds,
                                     preexec_fn=_as_a_session_starts_it)
        finally:
            for f in (stdout, stderr):
                if hasattr(f, "close") and f not in (subprocess.PIPE, subprocess.DEVNULL):
                    f.close()
        process = Process(label, argv, popen, out_path, err_path)
        self.started.append(process)
        _started.append(process)
        return process

    def stop_all(self):
        for process in reversed(self.started):
            process.stop()
        self.started.clear()


def leftovers():
    """The processes (or their groups) started in this session that still run."""
    left = []
    for process in _started:
        if process.running() or _group_alive(process.pid):
            left.append(process)
    return left


def end_leftovers():
    for process in leftovers():
        process.stop(timeout=2)
    wait_until(lambda: not leftovers(), 5, "every process of the session ended")
