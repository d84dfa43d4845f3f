"""Every process the harness starts is started here, in a process group of
its own, and registered where it starts; whoever started it ends it by pid
(and its group), and the session checks at its end that nothing is left."""
import os
import signal
import subprocess
import time

from .wait import wait_until

# Where a run keeps its logs and what a failure shows: build/e2e, or a
# folder of its own for a run beside another (QUELLIN_E2E_KEPT, relative to
# the repository's root, as the scripts give it, whatever the folder a
# pytest of the harness's own tests runs in).
KEPT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", "..", "..",
                                    os.environ.get("QUELLIN_E2E_KEPT") or os.path.join("build", "e2e")))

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
        # Its process group is known to be empty: from then on its number is
        # the system's to hand out again (pids wrap at 32768 on many
        # machines, soon on a loaded one), so it is never signalled again.
        self.gone = False

    def _poll(self):
        reaped_before = self.popen.returncode is not None
        code = self.popen.poll()
        if code is not None and not reaped_before:
            # Until now the unreaped leader kept the number; its group's
            # other members keep it while they live.
            self._note_gone()
        return code

    def _note_gone(self):
        if not self.gone and self.popen.returncode is not None and not group_alive(self.pid):
            self.gone = True

    def running(self):
        return self._poll() is None

    @property
    def returncode(self):
        return self._poll()

    def stderr(self):
        return read_text(self.stderr_path)

    def stdout(self):
        return read_text(self.stdout_path)

    def ended(self, chars=3000):
        """How it ended, for a failure: its exit status (or signal) and the
        end of what it wrote."""
        code = self._poll()
        how = "still runs" if code is None else (f"ended by signal {-code}" if code < 0 else f"exited with status {code}")
        out = "".join(f"\n--- {os.path.basename(path)}:\n{read_text(path)[-chars:]}"
                      for path in (self.stdout_path, self.stderr_path) if path)
        return f"{self.name} (pid {self.pid}, {' '.join(self.argv)[:200]}) {how}; the end of its output:{out or ' none kept'}"

    def logs(self):
        return [p for p in (self.stdout_path, self.stderr_path) if p and os.path.exists(p)]

    def wait(self, timeout=10.0):
        """The exit code once it has ended, waiting at most that long; None
        while it still runs."""
        try:
            self.popen.wait(timeout)
        except subprocess.TimeoutExpired:
            return None
        self._note_gone()
        return self.popen.returncode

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
                self._note_gone()
        if not self.gone:
            _kill_group(self.pid, signal.SIGTERM)
            if group_alive(self.pid):
                time.sleep(0.05)
                _kill_group(self.pid, signal.SIGKILL)
            try:
                wait_until(lambda: not group_alive(self.pid), 5, f"the processes of {self.name}'s group gone")
                self.gone = True
            except AssertionError:
                pass
        return self.popen.returncode


def _as_a_session_starts_it():
    # A shell's background job (CI's runner, a chroot's launcher) may have
    # left these signals ignored, which a child would inherit.
    for sig in (signal.SIGINT, signal.SIGQUIT, signal.SIGHUP, signal.SIGTERM):
        signal.signal(sig, signal.SIG_DFL)


def read_text(path):
    """A file's text; "" while it is not there (or not readable)."""
    try:
        with open(path, encoding="utf-8", errors="replace") as f:
            return f.read()
    except (OSError, TypeError):
        return ""


def _kill_group(pgid, sig):
    try:
        os.killpg(pgid, sig)
    except (ProcessLookupError, PermissionError):
        pass


def group_alive(pgid):
    """Whether anything of that process group is left, a zombie included."""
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


def mark():
    """Where the session's starts are now, for in_use_since."""
    return len(_started)


def in_use_since(mark):
    """The processes started since that mark, and those still running from
    before it: the world a test ran in, whoever owns it."""
    return [p for i, p in enumerate(_started) if i >= mark or p.running()]


def leftovers():
    """The processes (or their groups) started in this session that still run."""
    left = []
    for process in _started:
        if process.running() or not process.gone and group_alive(process.pid):
            left.append(process)
    return left


def end_leftovers():
    for process in leftovers():
        process.stop(timeout=2)
    wait_until(lambda: not leftovers(), 5, "every process of the session ended")
