"""The KDE edition's figures on a headless KWin (the end-to-end harness's
KdeDesktop): push→landing at each edge, wake-ups with a switch on and the
pointer still (the program and KWin), start-up to the window shown and to
the hotkeys held. Run by bench/kde.sh inside a Debian 13 root.
    kde_bench.py BUILD [SAMPLES] [SECONDS]"""
import os
import statistics
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))

from gi.repository import GLib  # noqa: E402

from fixtures_kde import ctrl_f, kde_desktop  # noqa: E402
from harness.behaviour import set_switches  # noqa: E402
from harness.cost import usage  # noqa: E402
from harness.procs import Processes  # noqa: E402
from harness.wait import wait_until  # noqa: E402

BUILD = sys.argv[1]
SAMPLES = int(sys.argv[2]) if len(sys.argv) > 2 else 100
SPAN = float(sys.argv[3]) if len(sys.argv) > 3 else 10.0
W, H = 1024, 768
# (edge, the pixel pushed onto, where it lands): both switches on.
EDGES = [("left", (0, 300), (W - 2, 300)), ("right", (W - 1, 300), (1, 300)),
         ("top", (500, 0), (500, H - 2)), ("bottom", (500, H - 1), (500, 1))]


def pct(values, p):
    values = sorted(values)
    return values[min(len(values) - 1, int(round(p / 100 * (len(values) - 1))))]


def held(desktop):
    action = ["quellin", "wrap-left-right", "Quellin", "Left–right wrapping"]
    keys = desktop.kglobalaccel("shortcut", GLib.Variant("(as)", (action,)))[0]
    return list(keys) == [ctrl_f(1)]


def push(desktop, start, landing):
    """Seconds from the device's motion onto the edge pixel to KWin's report
    of the pointer at the landing, and from KWin's report of the edge pixel
    (each report takes the same way to the harness)."""
    context = GLib.MainContext.default()
    sent = time.perf_counter()
    desktop.eis.absolute(*start)
    at_edge = None
    deadline = sent + 5
    while time.perf_counter() < deadline:
        context.iteration(True)
        now = time.perf_counter()
        if desktop._pointer == start and at_edge is None:
            at_edge = now
        if desktop._pointer == landing:
            return now - sent, (now - at_edge if at_edge is not None else None)
    raise AssertionError(f"no landing at {landing} after a push onto {start}")


def main():
    procs = Processes(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "build", "bench-kde"))
    try:
        desktop = kde_desktop(procs, BUILD)
        # Start-up: to the window shown by KWin and drawn, and to Ctrl+F1 held.
        shown, keys = [], []
        for _ in range(5):
            start = time.perf_counter()
            program = desktop.start_program(procs)
            program.await_window()
            shown.append(time.perf_counter() - start)
            wait_until(lambda: held(desktop), 10, "Ctrl+F1 held", interval=0.001)
            keys.append(time.perf_counter() - start)
            program.terminate()
            wait_until(lambda: not held(desktop), 10, "Ctrl+F1 given back")
        program = desktop.start_program(procs)
        program.await_window()
        set_switches(desktop, program, True, True)
        print(f"start-up to the window shown: median {statistics.median(shown) * 1000:.0f} ms "
              f"(of 5: {', '.join(f'{s * 1000:.0f}' for s in shown)})")
        print(f"start-up to Ctrl+F1 held:     median {statistics.median(keys) * 1000:.0f} ms")
        print(f"| edge | push→landing median | p90 | from KWin's edge report: median | p90 | n |")
        print("|---|---|---|---|---|---|")
        everything, net = [], []
        for name, start, landing in EDGES:
            one, two = [], []
            for _ in range(SAMPLES):
                # From inside, as a mouse comes: then the push.
                desktop.move((start[0] + landing[0]) // 2 if name in ("left", "right") else start[0],
                             (start[1] + landing[1]) // 2 if name in ("top", "bottom") else start[1])
                total, from_edge = push(desktop, start, landing)
                one.append(total)
                if from_edge is not None:
                    two.append(from_edge)
            everything += one
            net += two
            print(f"| {name} | {statistics.median(one) * 1000:.2f} ms | {pct(one, 90) * 1000:.2f} ms | "
                  f"{statistics.median(two) * 1000:.2f} ms | {pct(two, 90) * 1000:.2f} ms | {len(one)} |")
        print(f"| all | {statistics.median(everything) * 1000:.2f} ms | {pct(everything, 90) * 1000:.2f} ms | "
              f"{statistics.median(net) * 1000:.2f} ms | {pct(net, 90) * 1000:.2f} ms | {len(everything)} |")
        # The floor of the measurement: the same motion onto a pixel one in
        # from the left edge, which no rule moves, until KWin's report of it.
        floor = []
        for _ in range(SAMPLES):
            desktop.move(W // 2, 300)
            floor.append(push(desktop, (1, 300), (1, 300))[0])
        print(f"| floor: a motion one pixel in, no wrap | {statistics.median(floor) * 1000:.2f} ms | "
              f"{pct(floor, 90) * 1000:.2f} ms | | | {len(floor)} |")
        # Wake-ups: both on, the pointer still away from the edges and the window.
        desktop.move(W // 4, H // 4)
        time.sleep(1)  # the tail of the pushes, not measured
        kwin = desktop.kwin.process.pid
        for label, on in (("both on", True), ("both off", False)):
            if not on:
                set_switches(desktop, program, False, False)
                desktop.move(W // 4, H // 4)
                time.sleep(1)
            a = (usage([program.pid]), usage([kwin]))
            time.sleep(SPAN)
            b = (usage([program.pid]), usage([kwin]))
            print(f"{label}, pointer still, {SPAN:.0f} s: program {b[0][1] - a[0][1]} wake-ups "
                  f"{b[0][0] - a[0][0]} ticks; KWin {b[1][1] - a[1][1]} wake-ups {b[1][0] - a[1][0]} ticks")
        program.terminate()
    finally:
        procs.stop_all()


main()
