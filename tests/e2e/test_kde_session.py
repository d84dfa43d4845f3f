"""The Linux edition on KWin alone: two outputs across KWin's edge
barrier, and rearranged while it runs (the monitors table is
test_monitors's), KWin's own Ctrl+F1/F2, what KWin holds of ours (nothing
while both are off, nothing after the end), a killed copy, and the
window's place. Then what other programs of
the session can do to it: toggle it through KDE's shortcut service as fast
as they can, forge its script's reports from a script of their own, take
its script away or load one of that name first, cut its EIS connection,
stall it, or give it a runtime folder that is not the user's own."""
import glob
import os
import signal
import subprocess
import tempfile
import time

import pytest

from harness.behaviour import SETTLE, await_boxes, lands, set_switches, stays
from harness.kde import MAX_REPORT_AGE, SILENCE
from harness.wait import wait_for_value, wait_until

pytestmark = pytest.mark.kde

SCRIPT = "quellin-edges"


def ours_in_kwin(desktop):
    """What KWin holds of the program: its script, its shortcuts' component."""
    held = []
    if desktop.script_loaded(SCRIPT):
        held.append("script")
    if any(path.endswith("/quellin") for path in desktop.components()) and \
            list(desktop.kglobalaccel("allActionsForComponent", _strings(["quellin"]))[0]):
        held.append("shortcuts")
    return held


@pytest.fixture(scope="module")
def two_outputs(module_procs, linux_build):
    from fixtures_kde import kde_desktop
    desktop = kde_desktop(module_procs, linux_build, "1024x768x2")
    yield desktop
    desktop.close()


def test_a_push_across_kwins_edge_barrier_crosses(two_outputs, quellin):
    """On Virtual-0, the primary, with Virtual-1 to its right; both
    directions on. KWin's edge barrier (on by default; the monitors table
    runs without it) holds a crossing at the border for a while: each push
    lands on the edge pixel again, which must never wrap, and the pointer
    gets across."""
    desktop = two_outputs
    program = quellin(desktop)
    set_switches(desktop, program, True, True)
    desktop.move(1020, 300)
    for _ in range(60):
        desktop.nudge(2, 0)
        x, _ = desktop.pointer()
        assert x >= 1000, f"the pointer wrapped to {desktop.pointer()} on the way across"
        if x >= 1024:
            break
    assert desktop.pointer()[0] >= 1024, f"at {desktop.pointer()}"


# Layouts set while the program runs, as (kscreen-doctor's settings, the
# outputs then, the primary first); with each, the pushes on the primary's
# edges, as (start, nudge, where the pointer ends; "stays": where an output
# lies beyond, no wrap), in the primary's pixels.
LAYOUTS = [
    ("Virtual-1 made the primary", ["output.Virtual-1.priority.{first}"],
     [(1024, 0, 1024, 768), (0, 0, 1024, 768)],
     [((-1, 300), (1, 300)), ((500, 0), (500, 766)), ((0, 300), "stays")]),
    ("and moved to the left of Virtual-0", ["output.Virtual-1.position.0,0", "output.Virtual-0.position.1024,0"],
     [(0, 0, 1024, 768), (1024, 0, 1024, 768)],
     [((0, 300), (1022, 300)), ((500, -1), (500, 1)), ((-1, 300), "stays")]),
]


def test_the_layout_changed_while_it_runs(make_kde_desktop, quellin, procs):
    """The primary and the outputs' places change under the running program
    (both directions on): it is told the new layout and follows it, wrapping
    on the new primary's edges and never where an output lies beyond."""
    desktop = make_kde_desktop("1024x768x2")
    desktop.kscreen(procs)
    program = quellin(desktop)
    set_switches(desktop, program, True, True)
    for name, settings, told, pushes in LAYOUTS:
        desktop.kscreen(procs, *settings)
        assert (desktop.primary.x, desktop.primary.y) == told[0][:2], f"{name}: KWin's primary is {desktop.primary}"
        wait_for_value(lambda: [tuple(vars(r).values()) for r in desktop.told_layout()], told, SETTLE,
                       f"{name}: the layout the program is told")
        for start, then in pushes:
            if then == "stays":
                stays(desktop, start, (1 if start[0] == 0 else -1, 0), (1 if start[0] == 0 else -2, start[1]),
                      f"{name}: {start}, with an output beyond")
            else:
                desktop.move(*desktop.primary.centre())
                lands(desktop, start, then, f"{name}: {start}")


def test_stock_plasma_holds_both_hotkeys(make_kde_desktop, quellin):
    """KWin's defaults bind Ctrl+F1/F2 to "Switch to Desktop 1/2": both are
    named with their holder, the boxes work, and one step in System
    Settings (giving Quellin's action the key, which takes it from KWin)
    makes the hotkey Quellin's at once."""
    desktop = make_kde_desktop(free=False)
    assert desktop.kwin_holds(1) and desktop.kwin_holds(2)
    expected = desktop.held_hotkey_stderr(1) + desktop.held_hotkey_stderr(2)
    program = quellin(desktop, expect_stderr=expected)
    wait_until(lambda: len(program.stderr_lines()) == 2, SETTLE, "both hotkeys named")
    for pattern in expected:
        assert len(program.lines_matching(pattern)) == 1, program.stderr()
    desktop.key("ctrl+F1")
    desktop.click_box(program, "vertical")
    await_boxes(desktop, program, (False, True), "Ctrl+F1 stays KWin's; the box works")
    # What System Settings does when the user gives the action Ctrl+F1 and
    # agrees to take it from KWin.
    desktop.bind_kwin(1, False)
    desktop.kglobalaccel("setForeignShortcut", _keys(["quellin", "wrap-left-right", "Quellin", ""], [_ctrl_f(1)]))
    desktop.key("ctrl+F1")
    await_boxes(desktop, program, (True, True), "Ctrl+F1 is Quellin's once given in System Settings")


def _ctrl_f(n):
    from fixtures_kde import ctrl_f
    return ctrl_f(n)


def _strings(values):
    from gi.repository import GLib
    return GLib.Variant("(as)", (values,))


def _keys(action, keys):
    from gi.repository import GLib
    return GLib.Variant("(asai)", (action, keys))


def test_nothing_in_kwin_while_both_are_off(desktop_one, quellin):
    desktop = desktop_one
    program = quellin(desktop)
    wait_until(lambda: ours_in_kwin(desktop) == ["shortcuts"], SETTLE, "the shortcuts alone, while both are off")
    set_switches(desktop, program, True, False)
    wait_until(lambda: "script" in ours_in_kwin(desktop), SETTLE, "the script, once a direction is on")
    set_switches(desktop, program, False, False)
    wait_until(lambda: ours_in_kwin(desktop) == ["shortcuts"], SETTLE, "no script once both are off again")


@pytest.mark.parametrize("end", ["SIGTERM", "close"])
def test_an_end_leaves_nothing_in_kwin(desktop_one, quellin, end):
    desktop = desktop_one
    program = quellin(desktop)
    set_switches(desktop, program, True, True)
    wait_until(lambda: ours_in_kwin(desktop) == ["script", "shortcuts"], SETTLE, "script and shortcuts")
    if end == "close":
        desktop.close_window(program)
    else:
        program.process.signal(signal.SIGTERM)
    assert program.wait_exit() == 0, f"exit code after {end}"
    assert ours_in_kwin(desktop) == [], f"left in KWin after {end}"
    stays(desktop, (0, 300), (1, 0), (1, 300), f"nothing wraps after {end}")


def test_a_killed_copy_leaves_nothing_that_acts(desktop_one, quellin):
    desktop = desktop_one
    program = quellin(desktop)
    set_switches(desktop, program, True, True)
    wait_until(lambda: "script" in ours_in_kwin(desktop), SETTLE, "the script")
    program.kill()
    # Its script stays in KWin until the next start, and moves nothing: the
    # first edge pixel's report goes unanswered, and from a second after,
    # it sends one report a while, further apart each time.
    stays(desktop, (0, 300), (1, 0), (1, 300), "the killed copy's left edge")
    time.sleep(SILENCE + 0.2)  # the script's silence before it backs off is the point here
    stays(desktop, (500, 0), (0, 1), (500, 1), "the killed copy's top edge, a second later")
    after = quellin(desktop, name="after")
    wait_until(lambda: not desktop.script_loaded(SCRIPT), SETTLE, "the next start removes the script left behind")
    desktop.key("ctrl+F1")
    await_boxes(desktop, after, (True, False), "the next copy has Ctrl+F1")
    lands(desktop, (0, 300), (-2, 300), "and wraps")


# Each direction on alone, and where a push into the corner lands.
CORNER_PUSHES = [((True, False), (-2, 0)), ((False, True), (0, -2))]


def test_the_hot_corner_of_a_stock_plasma(desktop_one, quellin):
    """KWin pushes a pointer that reaches a held corner back by a pixel, as
    a stock Plasma does at its top-left corner (Overview): every push there
    wraps as on any other edge pixel."""
    desktop = desktop_one
    program = quellin(desktop)
    desktop.move(500, 300)
    desktop.move(0, 0)
    assert desktop.pointer() == (1, 1), "the harness's KWin holds the top-left corner"
    for switches, expected in CORNER_PUSHES:
        set_switches(desktop, program, *switches)
        for push in range(10):
            desktop.move(500, 300)
            lands(desktop, (0, 0), expected, f"push {push + 1} into the held corner with {switches} on")


@pytest.fixture(scope="module")
def desktop_one(module_procs, linux_build):
    from fixtures_kde import kde_desktop
    desktop = kde_desktop(module_procs, linux_build)
    yield desktop
    desktop.close()


@pytest.mark.parametrize("variant", ["1024x768", "1024x768@2", "1536x1152@1.5"])
def test_the_window_is_centred_and_above(make_kde_desktop, quellin, variant):
    desktop = make_kde_desktop(variant)
    program = quellin(desktop)
    info = program.window()
    s = desktop.x_scale
    p = desktop.primary
    # The client area centred in X's pixels (the primary's, scaled), within
    # a pixel of rounding and, upright, the frame's title bar.
    cx, cy = info.geometry.centre()
    assert abs(cx - p.centre()[0] * s) <= 1 and abs(cy - p.centre()[1] * s) <= 16 * s, f"{info.geometry} on {p} x {s}"
    assert info.above, "kept above"
    assert info.title == "Quellinv1.1"


# What other programs of the session can do.

def _alive_and(program, desktop, boxes, what):
    assert program.running(), f"{what}: the program ended ({program.process.returncode}): {program.stderr()[-2000:]}"
    await_boxes(desktop, program, boxes, what)


# Over 6 s with a still pointer: three looks at the script, each a call
# and its answer (a few wake-ups of the program's threads); a 10 ms poll
# makes some 600.
STILL_SECONDS = 6
STILL_SWITCHES = 30


def test_a_still_pointer_costs_three_looks(desktop_one, quellin):
    """Both on, the pointer still: the program wakes only to look that its
    script is loaded, every two seconds."""
    from harness.cost import cost
    desktop = desktop_one
    program = quellin(desktop)
    set_switches(desktop, program, True, True)
    desktop.move(256, 192)
    ticks, switches = cost(desktop.cost_pids(program), STILL_SECONDS)
    assert switches <= STILL_SWITCHES, f"{switches} wake-ups in {STILL_SECONDS} s with a still pointer ({ticks} ticks)"
    print(f"still pointer, both on: {switches} wake-ups, {ticks} ticks in {STILL_SECONDS} s")


def test_toggles_from_another_client(desktop_one, quellin):
    """Another client presses the program's action through KDE's shortcut
    service: ten in a row (a switch off within milliseconds of its switch
    on), then a thousand and one as fast as it can send them. The program
    lives, shows the last state asked, and wraps."""
    desktop = desktop_one
    program = quellin(desktop)
    desktop.invoke_shortcut("wrap-left-right", 10)
    _alive_and(program, desktop, (False, False), "after ten presses")
    desktop.invoke_shortcut("wrap-left-right", 1001)
    _alive_and(program, desktop, (True, False), "after a thousand and one presses")
    lands(desktop, (0, 300), (1022, 300), "the left edge after a thousand and one presses")


def test_kwin_open_files_do_not_grow_with_toggles(make_kde_desktop, quellin):
    """KWin keeps a socket and an eventpoll of every EIS connection for good
    (KWin 6.3): a hundred switches on and off cost KWin no open file."""
    desktop = make_kde_desktop()
    program = quellin(desktop)
    set_switches(desktop, program, True, False)
    lands(desktop, (0, 300), (1022, 300), "a wrap, so that the pointer's connection is made")
    set_switches(desktop, program, False, False)
    wait_until(lambda: not desktop.script_loaded(SCRIPT), SETTLE, "the script gone")
    before = desktop.kwin_open_files()
    for _ in range(100):
        desktop.invoke_shortcut("wrap-left-right", 2)
    _alive_and(program, desktop, (False, False), "after a hundred toggles")
    # Files KWin opens for a moment (a script's file while it reads it) close
    # again; what each connection left would stay.
    wait_until(lambda: desktop.kwin_open_files() <= before, SETTLE,
               f"KWin's open files back to {before} (now {desktop.kwin_open_files()})")
    set_switches(desktop, program, True, False)
    lands(desktop, (0, 300), (1022, 300), "and the pointer still wraps")


FORGER = """
const to = ["io.github.quellin.Quellin", "/io/github/quellin/KWin", "io.github.quellin.KWin"];
const now = String(Date.now());
callDBus(...to, "Outputs", "0 0 300 300");
callDBus(...to, "Edge", "0 384");
for (const secret of ["", "0", "0.1", "00000000000000000000000000000000.1"]) {
    callDBus(...to, "Outputs", secret, "0 0 300 300");
    callDBus(...to, "Edge", secret, "0 384", now);
}
callDBus("io.github.quellin.Probe", "/io/github/quellin/Probe", "io.github.quellin.Probe", "Mark", "forged");
"""


def _script_file(text):
    folder = tempfile.mkdtemp(prefix="quellin-kde-script.")
    path = os.path.join(folder, "script.js")
    with open(path, "w") as f:
        f.write(text)
    return path


def test_reports_from_another_script_are_ignored(desktop_one, quellin):
    """Another client's KWin script calls the program as its own script
    would, through KWin (so from KWin's bus name), without this run's
    secret: a forged layout and a forged edge change nothing."""
    desktop = desktop_one
    # Qt's own word for the calls of an old form, which no slot takes.
    program = quellin(desktop, expect_stderr=[r"^qt\.dbus\.integration: (QDBusConnection: couldn't handle call to|"
                                              r"Could not find slot)"])
    set_switches(desktop, program, True, False)
    desktop.move(500, 300)
    desktop.load_script(_script_file(FORGER), "forger")
    try:
        wait_until(lambda: desktop.marked("forged"), SETTLE, "the forging script's calls sent")
        desktop.sync()
        assert desktop.pointer() == (500, 300), "a forged Edge moved the pointer"
        stays(desktop, (500, 300), (1, 0), (501, 300), "after the forged reports")
        # A forged layout of 300 x 300 would send this push to (298, 100).
        lands(desktop, (0, 100), (1022, 100), "the left edge after a forged layout")
    finally:
        desktop.unload_script("forger")


def test_reports_from_a_plain_client_are_ignored(desktop_one, quellin):
    """What held, kept: a client that calls the program's reports itself
    (not through KWin), once in each form and then 50,000 times as fast as
    it can, moves nothing and costs the program nothing it cannot take."""
    from gi.repository import GLib
    desktop = desktop_one
    program = quellin(desktop)
    set_switches(desktop, program, True, False)
    desktop.move(500, 300)
    now = str(int(time.time() * 1000))
    for secret in ("", "0.1", "00000000000000000000000000000000.1"):
        desktop.call_program("Edge", GLib.Variant("(sss)", (secret, "0 384", now)))
        desktop.call_program("Outputs", GLib.Variant("(ss)", (secret, "0 0 300 300")))
    desktop.call_program("Edge", GLib.Variant("(sss)", ("0.1", "0 384", now)), times=50000)
    assert program.running(), "the program ended under the flood"
    assert desktop.pointer() == (500, 300), "a plain client's Edge moved the pointer"
    lands(desktop, (0, 100), (1022, 100), "the left edge after a plain client's reports")


def _reloaded(desktop, loads):
    """The program loaded its script again and KWin runs it."""
    wait_until(lambda: desktop.loads_by() > loads, SETTLE, "the program's script loaded again")
    desktop.move(500, 300)
    wait_until(lambda: desktop.told_layout() is not None, SETTLE, "KWin running the script loaded again")


@pytest.mark.parametrize("how", ["unloaded", "stopped"])
def test_its_script_taken_away(make_kde_desktop, quellin, how):
    """Another client unloads the program's script, or stops it: the
    program notices, loads it again, says so on stderr, and wraps."""
    desktop = make_kde_desktop()
    program = quellin(desktop, expect_stderr=[r"^quellin: Quellin's KWin script is no longer loaded; loading it again$"])
    set_switches(desktop, program, True, True)
    lands(desktop, (0, 300), (1022, 300), "before")
    loads = desktop.loads_by()
    if how == "unloaded":
        assert desktop.unload_script(SCRIPT)
    else:
        assert desktop.stop_other_scripts(), "no script to stop"
    _reloaded(desktop, loads)
    assert len(program.lines_matching("no longer loaded")) == 1, program.stderr()
    lands(desktop, (0, 300), (1022, 300), f"the left edge once its script was {how}")
    lands(desktop, (500, 0), (500, 766), f"the top edge once its script was {how}")


def test_a_script_of_its_name_loaded_first(make_kde_desktop, quellin):
    """Another client loads a script named quellin-edges before the program
    switches on (KWin then answers the program's load with -1): the program
    removes it, loads its own, and wraps."""
    desktop = make_kde_desktop()
    program = quellin(desktop)
    assert desktop.load_script(_script_file("// not Quellin's\n"), SCRIPT) >= 0
    set_switches(desktop, program, True, False)
    lands(desktop, (0, 300), (1022, 300), "the left edge after the other script")


def test_a_stalled_program(make_kde_desktop, quellin):
    """The program stalls (SIGSTOP) past what a report may wait while the
    pointer comes onto an edge and leaves it twice, the second time after
    the script's silence since the first report that went unanswered: the
    reports that waited are too old to act on, and the script, which backed
    off, reports again."""
    desktop = make_kde_desktop()
    program = quellin(desktop)
    set_switches(desktop, program, True, False)
    program.process.signal(signal.SIGSTOP)
    try:
        start = time.monotonic()
        desktop.move(0, 300)
        desktop.move(500, 310)
        # The times are the point here: the script's second of silence, and
        # a stall that outlasts what a report may wait.
        time.sleep(max(0, start + SILENCE + 0.1 - time.monotonic()))
        desktop.move(0, 300)
        second = time.monotonic()
        desktop.move(500, 310)
        time.sleep(max(0, start + SILENCE + MAX_REPORT_AGE + 0.2 - time.monotonic(),
                       second + MAX_REPORT_AGE + 0.2 - time.monotonic()))
    finally:
        program.process.signal(signal.SIGCONT)
    # The program has handled what waited for it, and KWin what the program
    # sent before it answered (two round trips to KWin): a warp would show.
    desktop.sync()
    assert desktop.pointer() == (500, 310), "a report that waited out the stall moved the pointer"
    desktop.nudge(1, 0)
    wait_for_value(desktop.pointer, (501, 310), SETTLE, "the pointer the user left off the edge, nudged")
    lands(desktop, (0, 300), (1022, 300), "the left edge after the stall")


def test_kwin_cuts_its_pointer_connection(make_kde_desktop, quellin):
    """Any client may ask KWin to disconnect(cookie) an EIS connection, and
    cookies are small numbers: the program connects again and wraps."""
    desktop = make_kde_desktop()
    # A connection made again while the cuts go on may be cut too, before it
    # works; the next wrap connects again.
    program = quellin(desktop, expect_stderr=[
        r"^quellin: KWin closed the pointer's connection(; connecting again| before it worked)$",
        r"^quellin: KWin's pointer connection did not start; connecting again$"])
    set_switches(desktop, program, True, False)
    lands(desktop, (0, 300), (1022, 300), "before")
    desktop.cut_eis([c for c in range(64) if c != desktop.eis_cookie])
    wait_until(lambda: program.lines_matching("connecting again"), SETTLE, "the program told of the cut")
    desktop.move(500, 300)
    lands(desktop, (0, 300), (1022, 300), "the left edge after the cut")


def _dead_pid():
    ended = subprocess.Popen(["true"])
    ended.wait()
    return ended.pid


def test_script_files(make_kde_desktop, quellin):
    """The script's file goes once KWin has read it, and its write never
    follows a link planted in its place; a start removes the files that
    dead copies left, and leaves a live one's."""
    desktop = make_kde_desktop()
    dead = os.path.join(desktop.runtime_dir, f"quellin-edges-{_dead_pid()}-1.js")
    live = os.path.join(desktop.runtime_dir, f"quellin-edges-{os.getpid()}-1.js")
    for path in (dead, live):
        with open(path, "w") as f:
            f.write("// left behind\n")
    program = quellin(desktop)
    wait_until(lambda: not os.path.exists(dead), SETTLE, "the dead copy's file removed")
    assert os.path.exists(live), "a live process's file removed"
    os.unlink(live)
    # A link planted where the program writes its first load's file: never
    # followed.
    victim = os.path.join(tempfile.mkdtemp(prefix="quellin-victim."), "victim")
    with open(victim, "w") as f:
        f.write("victim\n")
    os.symlink(victim, os.path.join(desktop.runtime_dir, f"quellin-edges-{program.pid}-1.js"))
    set_switches(desktop, program, True, False)
    lands(desktop, (0, 300), (1022, 300), "a wrap")
    with open(victim) as f:
        assert f.read() == "victim\n", "the write followed the planted link"
    assert glob.glob(os.path.join(desktop.runtime_dir, "quellin-edges-*.js")) == [], \
        "the script's file stays after KWin read it"


def test_a_runtime_folder_not_the_users_own(make_kde_desktop, quellin, notification_service):
    """XDG_RUNTIME_DIR names a folder others may write in (a shared /tmp):
    the program writes nothing there and says why (stderr, one
    notification), also when switched on again; the boxes still switch."""
    desktop = make_kde_desktop()
    service = notification_service(desktop.session_bus.address)
    shared = tempfile.mkdtemp(prefix="quellin-shared.")
    os.chmod(shared, 0o1777)
    line = (r"^quellin: cannot write KWin's edge script: XDG_RUNTIME_DIR \(" + shared +
            r"\) is not a folder of this user's alone; nothing wraps$")
    program = quellin(desktop, env={"XDG_RUNTIME_DIR": shared},
                      expect_stderr=[line, r"^QStandardPaths: wrong permissions on runtime directory"])
    # No script runs, so no layout comes: the boxes alone say the switch.
    for on in (True, False, True):
        desktop.click_box(program, "horizontal")
        wait_for_value(lambda: desktop.boxes(program), (on, False), SETTLE, f"the box switched {on}")
        wait_until(lambda: program.lines_matching("cannot write"), SETTLE, "the refusal on stderr")
    wait_until(lambda: service.calls(), SETTLE, "the notification")
    assert os.listdir(shared) == [], f"written into the shared folder: {os.listdir(shared)}"
    stays(desktop, (0, 300), (1, 0), (1, 300), "nothing wraps")
    assert len(program.lines_matching("cannot write")) == 1, program.stderr()
    calls = service.calls()
    assert len(calls) == 1 and shared in calls[0]["body"], calls
