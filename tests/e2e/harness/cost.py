"""What a program costs while the test watches: CPU ticks and context
switches of all its threads, from /proc. An idle measurement is the one
place where a duration is the point."""
import glob
import time


def usage(pids):
    """(CPU ticks, context switches) of those processes so far; None when
    one of them is gone or a zombie."""
    ticks = switches = 0
    for pid in pids:
        try:
            with open(f"/proc/{pid}/stat") as f:
                fields = f.read().rsplit(")", 1)[1].split()
            if fields[0] == "Z":
                return None
            ticks += int(fields[11]) + int(fields[12])
            for status in glob.glob(f"/proc/{pid}/task/*/status"):
                with open(status) as f:
                    for line in f:
                        if "ctxt_switches" in line:
                            switches += int(line.split()[1])
        except (OSError, IndexError, ValueError):
            return None
    return ticks, switches


def cost(pids, seconds, step=None, rate=100):
    """(CPU ticks, context switches) over that many seconds; step, when
    given, is called rate times a second meanwhile (a mouse moving)."""
    before = usage(pids)
    assert before is not None, f"{pids} not running at the start of the measurement"
    end = time.monotonic() + seconds
    if step is None:
        time.sleep(seconds)
    else:
        n = 0
        start = time.monotonic()
        while time.monotonic() < end:
            step(n)
            n += 1
            # A device's pace, not a wait for anything.
            time.sleep(max(0.0, start + n / rate - time.monotonic()))
    after = usage(pids)
    assert after is not None, f"{pids} gone during the measurement"
    return after[0] - before[0], after[1] - before[1]


def wiggle(desktop):
    """A step of a mouse moving one pixel right and back."""
    return lambda n: desktop.nudge(1 if n % 2 == 0 else -1, 0)


def caught_up(pids, quiet=0.03, timeout=5.0):
    """Waits until the program has handled a motion just made: it has woken
    (three context switches: the motion, the poll's ticks) and then been
    quiet for a while or ticked on (a poll that runs). Returns False when it
    never woke."""
    start = usage(pids)[1]
    deadline = time.monotonic() + timeout
    while usage(pids)[1] - start < 3:
        if time.monotonic() > deadline:
            return False
        time.sleep(0.002)
    woke = usage(pids)[1]
    last, since = woke, time.monotonic()
    while time.monotonic() - since < quiet:
        now = usage(pids)[1]
        if now - woke >= 3:
            return True
        if now != last:
            last, since = now, time.monotonic()
        time.sleep(0.002)
    return True
