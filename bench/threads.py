#!/usr/bin/python3
"""Wake-ups and CPU of processes over a window, thread by thread, from /proc:
a wake-up is a context switch of a thread (it ran and gave the CPU up, or had
it taken), CPU the ns on a CPU from schedstat.
    threads.py SECONDS NAME=PID...
prints one line per process (wake-ups, ms on a CPU), then its threads that
woke: name, thread id, wake-ups, ms. Threads that began or ended within the
window are marked; an ended one's wake-ups are lost with it, so the line
counts only its CPU, which the process keeps."""
import os
import sys
import time


def threads(pid):
    """{tid: (name, context switches, ns on a CPU)} of the live threads."""
    out = {}
    for tid in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{tid}/status") as f:
                status = dict(line.rstrip("\n").split(":\t", 1) for line in f if ":\t" in line)
            with open(f"/proc/{pid}/task/{tid}/schedstat") as f:
                ns = int(f.read().split()[0])
        except (OSError, ValueError):
            continue
        switches = int(status["voluntary_ctxt_switches"]) + int(status["nonvoluntary_ctxt_switches"])
        out[int(tid)] = (status["Name"], switches, ns)
    return out


def process_ns(pid):
    """ns on a CPU of the whole process, ended threads included (clock ticks)."""
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) * 10 ** 9 // os.sysconf("SC_CLK_TCK")


def main():
    span = float(sys.argv[1])
    procs = [arg.split("=", 1) for arg in sys.argv[2:]]
    before = {pid: (threads(pid), process_ns(pid)) for _, pid in procs}
    time.sleep(span)  # the window measured
    after = {pid: (threads(pid), process_ns(pid)) for _, pid in procs}
    for name, pid in procs:
        (t0, p0), (t1, p1) = before[pid], after[pid]
        woke = []
        for tid in sorted(set(t0) | set(t1)):
            if tid in t0 and tid in t1:
                n, ns = t1[tid][1] - t0[tid][1], t1[tid][2] - t0[tid][2]
                mark = ""
            elif tid in t1:
                n, ns, mark = t1[tid][1], t1[tid][2], " (began)"
            else:
                n, ns, mark = 0, 0, " (ended)"
            if n or mark:
                woke.append(f"{(t1.get(tid) or t0[tid])[0]}[{tid}]{mark} {n} ({ns / 1e6:.1f} ms)")
        total = sum(t1[tid][1] - t0.get(tid, (0, 0, 0))[1] for tid in t1)
        ms = sum(t1[tid][2] - t0.get(tid, (0, 0, 0))[2] for tid in t1) / 1e6
        print(f"{name}: {total} wake-ups, {ms:.1f} ms on a CPU "
              f"(process {(p1 - p0) / 1e6:.0f} ms in clock ticks)"
              + ("; " + ", ".join(woke) if woke else ""))


main()
