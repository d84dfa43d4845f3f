"""A program under test, started as a user starts it: its window found by
its pid, its stderr kept, and at the end its exit code and every line it
wrote to stderr compared with what the test expects."""
import re
import signal

from .wait import wait_until


class Program:
    def __init__(self, desktop, process, expect_exit=0, expect_stderr=()):
        self.desktop = desktop
        self.process = process
        self.pid = process.pid
        # What the end must show: the exit code (None: any, as for a kill)
        # and a pattern for each line of stderr that may appear.
        self.expect_exit = expect_exit
        self.expect_stderr = list(expect_stderr)

    def running(self):
        return self.process.running()

    def stderr(self):
        return self.process.stderr()

    def stderr_lines(self):
        return [line for line in self.stderr().splitlines() if line.strip()]

    def lines_matching(self, pattern):
        return [line for line in self.stderr_lines() if re.search(pattern, line)]

    def unexpected_stderr(self):
        """The lines on stderr that no expected pattern allows (on most
        desktops: every line)."""
        return [line for line in self.stderr_lines() if not any(re.search(p, line) for p in self.expect_stderr)]

    def allow_stderr(self, *patterns):
        self.expect_stderr.extend(patterns)

    def window(self):
        return self.desktop.window_of(self)

    def await_window(self, timeout=20):
        """The window once it shows and is drawn: before its first paint a
        window shows what lay beneath, which reads as anything."""
        def shown():
            if not self.running():
                _ended(self)
            info = self.window()
            return info if info and self.desktop.ready(info) else None

        return wait_until(shown, timeout, f"the window of {self.process.name} (pid {self.pid}), drawn")

    def wait_exit(self, timeout=10):
        code = self.process.wait(timeout)
        assert code is not None, f"{self.process.name} (pid {self.pid}) still runs after {timeout} s"
        return code

    def terminate(self):
        self.process.signal(signal.SIGTERM)
        return self.wait_exit()

    def kill(self):
        self.expect_exit = None
        self.process.signal(signal.SIGKILL)
        self.process.wait(10)

    def problems(self):
        """What the end shows that the test did not expect: a crash, another
        exit code, a line on stderr no pattern allows."""
        out = []
        code = self.process.returncode
        if code is not None and code < 0 and self.expect_exit is not None:
            out.append(f"ended by signal {-code}")
        elif self.expect_exit is not None and code is not None and code != self.expect_exit:
            out.append(f"exit code {code}, expected {self.expect_exit}")
        out += [f"unexpected on stderr: {line}" for line in self.unexpected_stderr()]
        return out

    def finish(self):
        """Ends it if it still runs (as a close would: SIGTERM, exit 0) and
        returns its problems."""
        if self.running():
            self.process.stop()
        return self.problems()


def _ended(program):
    raise AssertionError(f"{program.process.name} ended before its window appeared "
                         f"(exit {program.process.returncode}): {program.stderr()[-2000:]}")
