"""Benchmarks of the wlroots edition on headless sway and labwc (1024 x 768)
in a Debian 13 root, through the end-to-end harness's desktops: push to
landing at the left and top edges (the harness's probe moves the pointer
one pixel onto the edge with a relative motion and times until its
background surface sees the pointer at the rule's landing), and the
program's CPU ticks and wake-ups over a still pointer with both switches
on and off. Prints one table per compositor.
    python3 bench/wlr_bench.py BUILD SAMPLES SECONDS"""
import os
import statistics
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))

from fixtures_wlr import wlr_desktop  # noqa: E402
from harness.behaviour import await_boxes  # noqa: E402
from harness.cost import cost  # noqa: E402
from harness.procs import Processes  # noqa: E402
from harness.wait import wait_until  # noqa: E402


def percentile(values, p):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(round(p / 100 * (len(ordered) - 1))))]


def run(kind, build, samples, seconds):
    procs = Processes(tempfile.mkdtemp(prefix=f"quellin-bench-{kind}."))
    try:
        desktop = wlr_desktop(procs, build, kind)
        program = desktop.start_program(procs)
        program.await_window()
        desktop.move(256, 192)
        off = cost([program.pid], seconds)
        env = {**os.environ, **desktop.env()}
        for direction in ("left-right", "up-down"):
            subprocess.run([os.path.join(build, "quellin"), "--toggle", direction], env=env, check=True)
        await_boxes(desktop, program, (True, True), "both on")
        rows = []
        for name, push in (("left", "1 300 -1 0 1022 300"), ("top", "500 1 0 -1 500 766")):
            times = []
            for _ in range(samples):
                answer = desktop.probe.ask(f"push {push}")
                assert answer != "timeout", f"{kind}: no landing at the {name} edge"
                times.append(int(answer) / 1000)
            rows.append((name, statistics.median(times), percentile(times, 90), max(times)))
        desktop.move(256, 192)
        wait_until(lambda: cost([program.pid], 1.0)[1] == 0, 15, "the program at rest")
        on = cost([program.pid], seconds)
        print(f"\n{kind}: push to landing, {samples} pushes per edge (ms)")
        print("edge    median   p90     max")
        for name, median, p90, top in rows:
            print(f"{name:7} {median:7.3f} {p90:7.3f} {top:7.3f}")
        print(f"{kind}: still pointer, {seconds} s: both off {off[0]} ticks / {off[1]} wake-ups; "
              f"both on {on[0]} ticks / {on[1]} wake-ups")
    finally:
        procs.stop_all()


if __name__ == "__main__":
    build, samples, seconds = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    for kind in ("sway", "labwc"):
        run(kind, build, samples, seconds)
