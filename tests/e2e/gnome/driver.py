#!/usr/bin/python3
"""The user's hands in a headless GNOME Shell: holds one RemoteDesktop
session of mutter (it lives as long as this bus connection) and sends
relative pointer motion and key presses. It can also play the program's
part on the session bus, to test the extension alone.

One command a line on stdin, one answer a line on stdout:
  move DX DY            relative motion, unaccelerated, once applied -> ok
  key CODE...           presses the evdev keycodes in order and releases them
                        in reverse (29 59: Ctrl+F1)          -> ok
  keydown CODE | keyup CODE                                  -> ok
  click                 a left click where the pointer is   -> ok
  await X Y SECONDS     waits until the pointer is there, at most that long -> where it is then
  push DX DY SECONDS    the motion, then waits until the pointer moves on from
                        where it landed, at most that long -> where it is then
  unit F                from now on a motion of N pixels is sent as N / F: on a
                        monitor at scale F laid out in its own pixels, the shell
                        moves the pointer F pixels for each unit -> ok
  pointer               where the pointer is, read by the probe extension -> X Y
  goto X Y              relative motion from where the pointer is to there -> ok
  own | disown          takes or drops the program's bus name -> ok
  pose | unpose         takes or drops the extension's bus name, as another
                        program could while the extension is not running
                                                             -> ok, or "error: taken"
  emit NAME ARGS        while posing: sends the signal NAME as the extension
                        would, with ARGS (GVariant text, any types) -> ok
  call METHOD ARGS      calls the extension under test; ARGS is GVariant text
                        such as "(true,)" or "()"            -> its result, or "error: ..."
  signal NAME SECONDS   the next signal NAME from the extension, waiting at
                        most that long                      -> its arguments, or "none"
  drain                 forgets the signals received so far -> N (how many)
For the benchmarks:
  time DX DY X Y        sends the motion and times until the pointer is at (X, Y),
                        reading it as fast as the probe answers -> ms, or "lost@X,Y" (where the pointer is) after 2 s
  wiggle SECONDS RATE   moves the pointer 1 px right and back, RATE motions a
                        second, for that long                -> ok
"""
import sys

from gi.repository import Gio, GLib

SHELL = "io.github.quellin.Shell"
SHELL_PATH = "/io/github/quellin/Shell"
PROGRAM = "io.github.quellin.Quellin"
PROBE = "io.github.quellin.Probe"

bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)


def call(dest, path, iface, method, args=None, reply=None):
    return bus.call_sync(dest, path, iface, method, args, reply, Gio.DBusCallFlags.NONE, 5000, None)


RD = "org.gnome.Mutter.RemoteDesktop"
session_path = call(RD, "/org/gnome/Mutter/RemoteDesktop", RD, "CreateSession").unpack()[0]


def pointer():
    return call(PROBE, "/io/github/quellin/Probe", PROBE, "Pointer").unpack()


def session(method, args=None):
    call(RD, session_path, RD + ".Session", method, args)


unit = 1.0  # stage pixels the shell moves the pointer for one unit of motion


def motion(dx, dy, target=None):
    """Sends the motion and returns once the shell has applied it: the
    pointer is at the target, or has moved, or a quarter of a second has
    passed (a push against a screen edge moves nothing). Without a probe
    that answers, it waits a tenth of a second."""
    step = GLib.Variant("(dd)", (dx / unit, dy / unit))
    try:
        before = pointer()
    except GLib.Error:
        session("NotifyPointerMotionRelative", step)
        GLib.usleep(100000)
        return
    session("NotifyPointerMotionRelative", step)
    deadline = GLib.get_monotonic_time() + (1000000 if target else 250000)
    while GLib.get_monotonic_time() < deadline:
        now = pointer()
        if (target and now == target) or (not target and now != before):
            return
        GLib.usleep(5000)


session("Start")

signals = []
wanted = None  # (name, loop) while a "signal" command waits


def on_signal(_bus, _sender, _path, _iface, name, params):
    signals.append((name, params))
    if wanted and wanted[0] == name:
        wanted[1].quit()


bus.signal_subscribe(None, SHELL, None, SHELL_PATH, None, Gio.DBusSignalFlags.NONE, on_signal)
owner_id = 0
pose_id = 0


def take_signal(name):
    for i, (n, params) in enumerate(signals):
        if n == name:
            del signals[i]
            return params
    return None


def await_signal(name, seconds):
    global wanted
    params = take_signal(name)
    if params is None:
        loop = GLib.MainLoop()
        wanted = (name, loop)
        timer = GLib.timeout_add(int(seconds * 1000), loop.quit)
        loop.run()
        wanted = None
        params = take_signal(name)
        if params is None:
            return "none"
        GLib.source_remove(timer)
    return params.print_(False)


def own(name):
    """Takes the name; returns its id and whether it was had."""
    loop = GLib.MainLoop()
    had = []
    name_id = Gio.bus_own_name_on_connection(bus, name, Gio.BusNameOwnerFlags.DO_NOT_QUEUE,
                                             lambda *a: (had.append(True), loop.quit()),
                                             lambda *a: (had.append(False), loop.quit()))
    loop.run()
    return name_id, had[0]


def run(words):
    global owner_id, pose_id, unit
    cmd = words[0]
    if cmd == "move":
        motion(int(words[1]), int(words[2]))
    elif cmd in ("key", "keydown", "keyup"):
        codes = [int(w) for w in words[1:]]
        if cmd != "keyup":
            for c in codes:
                session("NotifyKeyboardKeycode", GLib.Variant("(ub)", (c, True)))
        if cmd != "keydown":
            for c in reversed(codes):
                session("NotifyKeyboardKeycode", GLib.Variant("(ub)", (c, False)))
    elif cmd == "click":
        for pressed in (True, False):
            session("NotifyPointerButton", GLib.Variant("(ib)", (272, pressed)))  # BTN_LEFT
    elif cmd == "await":
        target = (int(words[1]), int(words[2]))
        deadline = GLib.get_monotonic_time() + int(float(words[3]) * 1000000)
        now = pointer()
        while now != target and GLib.get_monotonic_time() < deadline:
            GLib.usleep(5000)
            now = pointer()
        return "%d %d" % now
    elif cmd == "push":
        motion(int(words[1]), int(words[2]))
        landed = pointer()
        deadline = GLib.get_monotonic_time() + int(float(words[3]) * 1000000)
        now = landed
        while now == landed and GLib.get_monotonic_time() < deadline:
            GLib.usleep(5000)
            now = pointer()
        return "%d %d" % now
    elif cmd == "time":
        target = (int(words[3]), int(words[4]))
        t0 = GLib.get_monotonic_time()
        session("NotifyPointerMotionRelative", GLib.Variant("(dd)", (float(words[1]), float(words[2]))))
        while pointer() != target:
            if GLib.get_monotonic_time() - t0 > 2000000:
                return "lost@%d,%d" % pointer()
        return "%.2f" % ((GLib.get_monotonic_time() - t0) / 1000.0)
    elif cmd == "wiggle":
        period = 1.0 / float(words[2])
        end = GLib.get_monotonic_time() + int(float(words[1]) * 1000000)
        step = 1
        while GLib.get_monotonic_time() < end:
            session("NotifyPointerMotionRelative", GLib.Variant("(dd)", (float(step), 0.0)))
            step = -step
            GLib.usleep(int(period * 1000000))
    elif cmd == "unit":
        unit = float(words[1])
    elif cmd == "pointer":
        return "%d %d" % pointer()
    elif cmd == "goto":
        x, y = pointer()
        motion(int(words[1]) - x, int(words[2]) - y, (int(words[1]), int(words[2])))
    elif cmd == "own":
        owner_id = own(PROGRAM)[0]
    elif cmd == "disown":
        Gio.bus_unown_name(owner_id)
        owner_id = 0
    elif cmd == "pose":
        pose_id, had = own(SHELL)
        if not had:
            Gio.bus_unown_name(pose_id)
            pose_id = 0
            return "error: taken"
    elif cmd == "unpose":
        Gio.bus_unown_name(pose_id)
        pose_id = 0
    elif cmd == "emit":
        args = GLib.Variant.parse(None, " ".join(words[2:]) or "()", None, None)
        bus.emit_signal(None, SHELL_PATH, SHELL, words[1], args)
        bus.flush_sync(None)
    elif cmd == "call":
        args = GLib.Variant.parse(None, " ".join(words[2:]) or "()", None, None)
        try:
            return call(SHELL, SHELL_PATH, SHELL, words[1], args).print_(False)
        except GLib.Error as e:
            return "error: " + e.message
    elif cmd == "signal":
        return await_signal(words[1], float(words[2]))
    elif cmd == "drain":
        ctx = GLib.MainContext.default()
        while ctx.iteration(False):
            pass
        n = len(signals)
        signals.clear()
        return str(n)
    else:
        return "error: unknown command " + cmd
    return "ok"


for line in sys.stdin:
    words = line.split()
    if not words:
        continue
    # Signals that arrived meanwhile are queued before the command runs.
    ctx = GLib.MainContext.default()
    while ctx.iteration(False):
        pass
    try:
        answer = run(words)
    except GLib.Error as e:
        answer = "error: " + e.message
    print(answer, flush=True)
