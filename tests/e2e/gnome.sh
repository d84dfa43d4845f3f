#!/usr/bin/env bash
# End-to-end suite of the GNOME edition: a private headless GNOME Shell 43,
# the user's hands a RemoteDesktop session of mutter (tests/e2e/gnome/driver.py:
# unaccelerated relative motion and key codes), the eyes a probe extension
# inside the shell (tests/e2e/gnome/probe: the pointer, free key combinations,
# windows).
#
# Usage: tests/e2e/gnome.sh BUILD_DIR
set -u
source "$(dirname "$0")/../../scripts/lib.sh"
source "$(dirname "$0")/../checks.sh"

BUILD=${1:-build/linux}
DRIVER_PY=$QUELLIN_ROOT/tests/e2e/gnome/driver.py
WORK=$(mktemp -d /tmp/quellin-gnome-e2e.XXXXXX)
CTRL=29 F1=59 F2=60

# start_driver / stop_driver: the driver as a coprocess; drive CMD... sends it
# one command and prints its answer.
start_driver() { coproc DRIVER { exec /usr/bin/python3 "$DRIVER_PY" 2>>"$WORK/driver.err"; }; }
stop_driver() {
    [ -n "${DRIVER_PID:-}" ] || return 0
    local pid=$DRIVER_PID
    eval "exec ${DRIVER[1]}>&-"
    wait "$pid" 2>/dev/null
}
drive() {
    local answer
    echo "$*" >&"${DRIVER[1]}"
    read -r -t 10 answer <&"${DRIVER[0]}" || answer="no answer"
    echo "$answer"
}

# The harness itself: relative motion lands exactly, and stops at the screen's edges.
harness() {
    echo "== the harness: a headless GNOME Shell, the driver and the probe"
    quellin_gnome_shell 1024x768 || { fail "GNOME Shell starts" "it did not"; return; }
    start_driver
    drive goto 500 400 >/dev/null
    check "goto lands on the pixel" "500 400" "$(drive pointer)"
    drive move -7 3 >/dev/null
    check "relative motion is not accelerated" "493 403" "$(drive pointer)"
    drive move -2000 -2000 >/dev/null
    check "the screen's top-left corner holds the pointer" "0 0" "$(drive pointer)"
    drive move 2000 0 >/dev/null
    drive move 0 2000 >/dev/null
    check "and its bottom-right corner" "1023 767" "$(drive pointer)"
    check "Ctrl+F1 is free in a bare shell" "(true,)" \
        "$(gdbus call --session --dest io.github.quellin.Probe --object-path /io/github/quellin/Probe \
            --method io.github.quellin.Probe.AcceleratorFree '<Control>F1')"
    stop_driver
    quellin_stop_gnome_shell
}

UUID=quellin@quellin.github.io
# new_home: a fresh private home for the next shell, the last one removed
new_home() {
    [ -n "${QUELLIN_GNOME:-}" ] && [ -z "${KEEP:-}" ] && rm -rf "$QUELLIN_GNOME"
    quellin_gnome_home
}
probe() {
    gdbus call --session --dest io.github.quellin.Probe --object-path /io/github/quellin/Probe \
        --method "io.github.quellin.Probe.$1" "${@:2}" 2>&1
}
# free: "F1 F2", 1 for each of Ctrl+F1 / Ctrl+F2 that nobody holds
free() { echo "$(probe AcceleratorFree '<Control>F1' | grep -c true) $(probe AcceleratorFree '<Control>F2' | grep -c true)"; }
# await_free: "1 1" once both combinations are free, waiting up to two seconds
await_free() {
    local f
    for _ in $(seq 20); do f=$(free); [ "$f" = "1 1" ] && break; sleep 0.1; done
    echo "$f"
}
# has PATTERN TEXT: how many lines of the text match
has() { grep -c -- "$1" <<<"$2"; }
# edge_after CMD...: the Edge signal that the driver's command brought, within a second
edge_after() { drive drain >/dev/null; drive "$@" >/dev/null; drive signal Edge 1; }
hotkey_after() { drive drain >/dev/null; drive key "$@" >/dev/null; drive signal Hotkey 1; }
# uncaught: how many exceptions from inside the extension reached the shell
# rather than the extension's own guard: logged by the shell with a stack
# through the extension's file, and not by the guard
uncaught() {
    awk '/JS ERROR/ {if (n) c += bad; n = 1; bad = 0; ours = /JS ERROR: Quellin extension:/; next}
         n && /^$/ {c += bad; n = 0; next}
         n && /quellin@quellin\.github\.io\// && !ours {bad = 1}
         END {if (n) c += bad; print c + 0}' "$QUELLIN_GNOME/shell.log"
}
# start_notify_log / stop_notify_log: the desktop notifications asked of the
# shell meanwhile, in WORK/notify.log; notified TEXT: how many name the text
start_notify_log() {
    dbus-monitor --session "type='method_call',interface='org.freedesktop.Notifications',member='Notify'" \
        >"$WORK/notify.log" 2>&1 &
    NOTIFY_PID=$!
    sleep 0.3
}
stop_notify_log() { kill "$NOTIFY_PID" 2>/dev/null; wait "$NOTIFY_PID" 2>/dev/null; true; }
notified() { grep -c -- "string \"$1" "$WORK/notify.log" 2>/dev/null || true; }
# wait_for SECONDS CMD...: runs the command until it prints something other
# than 0 or nothing, at most that long; prints its last output
wait_for() {
    local out="" end=$((SECONDS + $1))
    shift
    while :; do
        out=$("$@")
        [ -n "$out" ] && [ "$out" != 0 ] && break
        [ $SECONDS -ge $end ] && break
        sleep 0.1
    done
    echo "$out"
}
# ext_state: what the shell says of the extension (1 enabled, 2 disabled, ...)
ext_state() {
    gdbus call --session --dest org.gnome.Shell --object-path /org/gnome/Shell \
        --method org.gnome.Shell.Extensions.GetExtensionInfo "$UUID" | sed -nE "s/.*'state': <([0-9]+)[.0-9]*>.*/\1/p"
}

# The extension alone, with the driver in the program's place.
extension() {
    echo "== the extension, the driver in the program's place"
    new_home
    quellin_gnome_install "$QUELLIN_ROOT/gnome"
    quellin_gnome_shell 1024x768 "$UUID" || { fail "GNOME Shell starts" "it did not"; return; }
    start_driver
    check "enabled" "1" "$(ext_state)"
    check "anyone reads the monitors" "([(0, 0, 1024, 768)], 0)" "$(drive call GetMonitors)"
    check "before the program's name is taken, Watch is refused" "1" \
        "$(has Error.NotProgram "$(drive call Watch '(true,)')")"
    check "and so are grabs" "1" "$(has Error.NotProgram "$(drive call GrabHotkeys '(["<Control>F1"],)')")"
    drive own >/dev/null
    check "nothing is grabbed on connecting" "1 1" "$(free)"
    check "grabs as asked" "([true, true],)" "$(drive call GrabHotkeys '(["<Control>F1", "<Control>F2"],)')"
    check "the grabbed combinations are held" "0 0" "$(free)"
    check "Ctrl+F1: Hotkey 0" "(0,)" "$(hotkey_after $CTRL $F1)"
    check "Ctrl+F2: Hotkey 1" "(1,)" "$(hotkey_after $CTRL $F2)"
    check "F1 alone: nothing" "none" "$(hotkey_after $F1)"

    drive goto 500 300 >/dev/null
    check "not watching: a push at the left edge sends nothing" "none" "$(edge_after move -600 0)"
    drive goto 1 300 >/dev/null
    check "Watch with the pointer one pixel inside: nothing" "none" "$(edge_after call Watch '(true,)')"
    check "a push against the left edge: where it was held" "(0, 300)" "$(edge_after move -5 0)"
    check "pushed again there, not warped: nothing more" "none" "$(edge_after move -5 0)"
    drive call Warp '(1022, 300)' >/dev/null
    check "the warp lands" "1022 300" "$(drive pointer)"
    check "a push against the right edge: its last column" "(1023, 300)" "$(edge_after move 40 0)"
    drive goto 500 700 >/dev/null
    check "the bottom edge" "(500, 767)" "$(edge_after move 0 100)"
    drive goto 500 100 >/dev/null
    check "the top edge" "(500, 0)" "$(edge_after move 0 -200)"
    drive goto 1000 300 >/dev/null
    check "coming to rest on the last column, no push: reported" "(1023, 300)" "$(edge_after move 23 0)"
    drive goto 600 766 >/dev/null
    check "coming to rest on the last row" "(600, 767)" "$(edge_after move 0 1)"
    drive goto 600 300 >/dev/null
    check "within the screen: nothing" "none" "$(edge_after move 0 -100)"
    drive goto 0 400 >/dev/null
    check "Watch again with the pointer on an edge: reported at once" "(0, 400)" "$(edge_after call Watch '(true,)')"
    drive call Watch '(false,)' >/dev/null
    check "Watch off: a push sends nothing" "none" "$(edge_after move -3 0)"

    # Another client may read, but not warp.
    check "a warp from another client is refused" "1" \
        "$(gdbus call --session --dest io.github.quellin.Shell --object-path /io/github/quellin/Shell \
            --method io.github.quellin.Shell.Warp 5 5 2>&1 | grep -c 'Error.NotProgram')"

    # Shell calls that throw: the guard catches them, the shell goes on.
    drive call Watch '(true,)' >/dev/null
    drive goto 500 300 >/dev/null
    probe Break pointer true >/dev/null
    check "reading the pointer broken: a push reports nothing" "none" "$(edge_after move -600 0)"
    probe Break grab true >/dev/null
    check "grabbing broken: GrabHotkeys answers an error" "1" \
        "$(has Error.Failed "$(drive call GrabHotkeys '(["<Control>F1"],)')")"
    probe Break pointer false >/dev/null
    probe Break grab false >/dev/null
    check "the shell caught nothing: every exception stayed in the extension" "0" "$(uncaught)"
    check "and the extension logged them" "1" "$(($(grep -c 'JS ERROR: Quellin extension:' "$QUELLIN_GNOME/shell.log") >= 2))"
    check "still enabled" "1" "$(ext_state)"
    drive call Warp '(500, 300)' >/dev/null
    check "it works again: a push reports" "(0, 300)" "$(edge_after move -600 0)"
    drive call Warp '(500, 300)' >/dev/null
    probe Break monitors true >/dev/null
    check "reading the monitors broken: Watch answers an error" "1" "$(has Error.Failed "$(drive call Watch '(true,)')")"
    check "and a push reports nothing" "none" "$(edge_after move -600 0)"
    check "so does GetMonitors" "1" "$(has Error.Failed "$(drive call GetMonitors)")"
    probe Break monitors false >/dev/null
    drive call Warp '(500, 300)' >/dev/null
    drive call Watch '(true,)' >/dev/null
    check "and it works again" "(0, 300)" "$(edge_after move -600 0)"
    check "and grabs again" "([true, true],)" "$(drive call GrabHotkeys '(["<Control>F1", "<Control>F2"],)')"

    # The program leaves: nothing of its stays.
    drive disown >/dev/null
    check "program's name dropped: its grabs are gone" "1 1" "$(await_free)"
    drive own >/dev/null
    drive goto 500 300 >/dev/null
    check "taken again: not watching until asked" "none" "$(edge_after move -600 0)"
    check "and the hotkeys are not grabbed" "none" "$(hotkey_after $CTRL $F1)"
    drive call GrabHotkeys '(["<Control>F1", "<Control>F2"],)' >/dev/null
    drive call Watch '(true,)' >/dev/null
    stop_driver
    check "program gone with its bus connection: its grabs are gone" "1 1" "$(await_free)"

    # Disabled and enabled again while the program is connected.
    start_driver
    drive own >/dev/null
    drive call GrabHotkeys '(["<Control>F1", "<Control>F2"],)' >/dev/null
    drive call Watch '(true,)' >/dev/null
    gnome-extensions disable "$UUID"
    sleep 0.5
    check "disabled: the shell says so" "2" "$(ext_state)"
    check "disabled: its grabs are gone" "1 1" "$(free)"
    check "disabled: its name is gone" "1" "$(has ServiceUnknown "$(drive call GetMonitors)")"
    drive goto 500 300 >/dev/null
    check "disabled: a push sends nothing" "none" "$(edge_after move -600 0)"
    gnome-extensions enable "$UUID"
    gdbus wait --session --timeout 5 io.github.quellin.Shell
    check "enabled again" "1" "$(ext_state)"
    check "enabled again: it grabs nothing by itself" "1 1" "$(free)"
    check "enabled again: the program can grab" "([true, true],)" "$(drive call GrabHotkeys '(["<Control>F1", "<Control>F2"],)')"
    check "the shell caught nothing all along" "0" "$(uncaught)"
    stop_driver
    quellin_stop_gnome_shell
}

APP=$BUILD/quellin
ALT=56 F4=62

# start_app LABEL: starts the program in the session, its stderr in
# WORK/err.LABEL, its pid in WORK/pid.LABEL and, once it ends, its exit code
# in WORK/exit.LABEL; waits up to five seconds for its own window
start_app() {
    local label=$1
    rm -f "$WORK/exit.$label" "$WORK/err.$label" "$WORK/pid.$label"
    ( "$APP" 2>"$WORK/err.$label" & echo $! >"$WORK/pid.$label"; wait $!; echo $? >"$WORK/exit.$label" ) >/dev/null 2>&1 &
    for _ in $(seq 50); do
        [ -s "$WORK/pid.$label" ] && [ -n "$(window "$(app_pid "$label")")" ] && { sleep 0.3; return 0; }
        [ -s "$WORK/exit.$label" ] && return 1
        sleep 0.1
    done
    return 1
}
app_pid() { cat "$WORK/pid.$1"; }
# settled: once the hotkeys are held (the program has connected), and the
# shell has had half a second for the new window: a key sent while it is
# busy may reach it late enough to repeat
settled() {
    for _ in $(seq 50); do [ "$(free)" = "0 0" ] && break; sleep 0.1; done
    sleep 0.5
}
# window [PID]: the program's window (that process's) as the shell has it:
# "above x11 x y w h pid", the frame
window() {
    probe Windows | grep -o "('Quellinv1.1', [^)]*)" | sed -E "s/\('Quellinv1.1', //; s/[,)]//g" |
        awk -v pid="${1:-}" 'pid == "" || $7 == pid' | head -1
}
# frame_centred X Y W H [SLACK]: 1 when the program's window has its frame
# centred on that rectangle of the stage, as the Windows program centres
# its window, to within SLACK pixels (0), else 0
frame_centred() {
    window | awk -v X="$1" -v Y="$2" -v W="$3" -v H="$4" -v S="${5:-0}" '
        function off(a, b) { return a > b ? a - b : b - a }
        {print (off($3, X + int((W - $5) / 2)) <= S && off($4, Y + int((H - $6) / 2)) <= S)}'
}
# pushed X Y DX DY: the pointer put at (X, Y) and pushed by (DX, DY); where it
# is once it has moved on from where it landed, or after a second
pushed() { drive goto "$1" "$2" >/dev/null; drive push "$3" "$4" 1; }
# switches: "h v", 1 for each direction in which a push against the edge wraps
switches() {
    local x y h=0 v=0
    read -r x y < <(pushed 1 300 -5 0)
    [ "$x" = "$((W - 2))" ] && h=1
    read -r x y < <(pushed 400 1 0 -5)
    [ "$y" = "$((H - 2))" ] && v=1
    echo "$h $v"
}
# idle_cost PID SECONDS: "CPU ticks, context switches" of all its threads;
# a 10 ms poll makes some 200 switches in 2 s, a 100 ms one 20, while a
# late bus message from the last push can make a few
idle_cost() {
    local t0 c0
    t0=$(awk '{print $14 + $15}' "/proc/$1/stat")
    c0=$(cat /proc/"$1"/task/*/status | awk '/ctxt_switches/ {s += $2} END {print s}')
    sleep "$2"
    echo "$(($(awk '{print $14 + $15}' "/proc/$1/stat") - t0)) \
$(($(cat /proc/"$1"/task/*/status | awk '/ctxt_switches/ {s += $2} END {print s}') - c0))"
}
lines() { grep -c -- "$2" "$WORK/err.$1" 2>/dev/null || true; }

# The program in a GNOME session with the extension enabled.
program() {
    W=1024 H=768
    echo "== the program under GNOME on Wayland, ${W}x$H"
    new_home
    quellin_gnome_install "$QUELLIN_ROOT/gnome"
    quellin_gnome_shell "${W}x$H" "$UUID" || { fail "GNOME Shell starts" "it did not"; return; }
    start_driver
    start_app first || { fail "start" "no window appeared: $(cat "$WORK/err.first")"; return; }
    local pid frame
    pid=$(app_pid first)
    check "start: nothing on stderr" "" "$(cat "$WORK/err.first")"
    frame=$(window)
    check "window: an X11 window that the shell keeps above" "true true" "$(echo "$frame" | awk '{print $1, $2}')"
    # The frame is the shell's, told before the window is mapped: as wide as
    # the client area, and its caption above it; the frame is centred.
    check "window: its frame centred on the monitor, the client area below the caption" "1 169 1" \
        "$(frame_centred 0 0 $W $H) $(echo "$frame" | awk '{print $5, ($6 > 66)}')"
    check "the hotkeys are held" "0 0" "$(free)"
    check "start: both switches off" "0 0" "$(switches)"
    local ticks switches_
    read -r ticks switches_ < <(idle_cost "$pid" 2)
    check "both off for 2 s: no CPU tick" "0" "$ticks"
    check "and next to no context switches (at most 10, got $switches_)" "1" "$((switches_ <= 10))"

    check "Ctrl+F1" "1 0" "$(drive key $CTRL $F1 >/dev/null; switches)"
    check "x=0 wraps to W-2" "$((W - 2)) 250" "$(pushed 1 250 -3 0)"
    check "x=W-1 wraps to 1" "1 250" "$(pushed $((W - 2)) 250 3 0)"
    check "coming to rest on x=W-1 wraps" "1 260" "$(pushed $((W - 10)) 260 9 0)"
    check "one pixel inside the right edge stays" "$((W - 2)) 250" "$(pushed $((W - 12)) 250 10 0)"
    check "top row left alone with up-down off" "500 0" "$(pushed 500 1 0 -3)"
    drive goto 500 400 >/dev/null
    read -r ticks switches_ < <(idle_cost "$pid" 2)
    check "left-right on, the pointer still for 2 s: no CPU tick (nothing polls)" "0" "$ticks"
    check "and next to no context switches (at most 10, got $switches_)" "1" "$((switches_ <= 10))"

    check "Ctrl+F2" "1 1" "$(drive key $CTRL $F2 >/dev/null; switches)"
    check "y=0 wraps to H-2" "500 $((H - 2))" "$(pushed 500 1 0 -3)"
    check "y=H-1 wraps to 1" "500 1" "$(pushed 500 $((H - 2)) 0 3)"
    check "coming to rest on y=H-1 wraps" "510 1" "$(pushed 510 $((H - 5)) 0 4)"
    drive goto 1 1 >/dev/null
    drive move -3 0 >/dev/null
    drive move 0 -3 >/dev/null
    check "corner (0,0): across in two steps" "$((W - 2)) $((H - 2))" "$(drive await $((W - 2)) $((H - 2)) 1)"

    # A click on each box, where the shell placed the window.
    local cx cy
    read -r cx cy < <(echo "$frame" | awk '{print $3, $4 + $6 - 66}')
    drive goto $((cx + 35)) $((cy + 21)) >/dev/null
    drive click >/dev/null
    check "a click on the first box" "0 1" "$(switches)"
    drive goto $((cx + 35)) $((cy + 45)) >/dev/null
    drive click >/dev/null
    check "a click on the second box" "0 0" "$(switches)"
    check "F1 and Ctrl+F3 toggle nothing" "0 0" "$(drive key $F1 >/dev/null; drive key $CTRL 61 >/dev/null; switches)"

    # A shell call that throws inside the extension: the pointer cannot be
    # read, so nothing wraps, and the shell goes on; then all is well again.
    drive key $CTRL $F1 >/dev/null
    drive goto 1 300 >/dev/null
    probe Break pointer true >/dev/null
    drive move -5 0 >/dev/null
    sleep 0.5
    probe Break pointer false >/dev/null
    check "with the shell's pointer reading broken, nothing wraps" "0 300" "$(drive pointer)"
    check "and the shell caught nothing" "0" "$(uncaught)"
    check "mended: it wraps again" "$((W - 2)) 300" "$(pushed 1 300 -5 0)"

    # Disabled and enabled while the program runs.
    gnome-extensions disable "$UUID"
    sleep 0.5
    check "extension disabled: the program says so" "1" "$(lines first 'extension has gone')"
    check "its window stays" "true" "$(window | awk '{print $2}')"
    check "the hotkeys are free" "1 1" "$(free)"
    check "nothing wraps" "0 0" "$(switches)"

    # Meanwhile another program takes the extension's bus name and sends
    # signals of every shape and value, with left-right still on: the
    # program, which hears only GNOME Shell's own connection, says so, goes
    # on, and none of them switches anything (read, the wrong-shaped
    # Hotkeys would switch left-right off, the last up-down on).
    check "another program takes the extension's bus name" "ok" "$(drive pose)"
    local signal
    for signal in "MonitorsChanged ('x',)" "MonitorsChanged ([(1,2)],)" "MonitorsChanged ()" \
        "MonitorsChanged ([(0,0,1024,768)],7)" "Edge (0,300)" \
        "MonitorsChanged ([(-2147483648,-2147483648,2147483647,2147483647)],0)" \
        "Edge (-2147483648,-2147483648)" "Edge (2147483647,2147483647)" \
        "MonitorsChanged ([(2147483000,0,1000,10)],0)" "Edge (2147483647,0)" "Edge ('x',)" "Edge ()" \
        "MonitorsChanged ([(0,0,1024,768)],0)" "Edge (0,300,1)" "Edge (uint32 0,uint32 300)" \
        "Hotkey ('x',)" "Hotkey (uint32 7,)" "Hotkey (int32 0,)" "Hotkey (uint32 0,uint32 0)" "Hotkey ()" \
        "Hotkey (uint32 1,)" "Edge (1023,300)"; do
        drive emit $signal >/dev/null
    done
    sleep 0.5
    check "signals of every wrong shape: still running, its window there" "0 true" \
        "$(kill -0 "$pid" 2>/dev/null; echo $?) $(window | awk '{print $2}')"
    check "it says once that the name is held by another program, and nothing for the signals" "1 2" \
        "$(lines first 'held by a program that is not GNOME Shell') $(wc -l <"$WORK/err.first")"
    check "the other program lets the name go" "ok" "$(drive unpose)"
    gnome-extensions enable "$UUID"
    gdbus wait --session --timeout 5 io.github.quellin.Shell
    sleep 0.5
    check "enabled again: the program says so" "1" "$(lines first 'extension is there')"
    check "the hotkeys are held again" "0 0" "$(free)"
    check "left-right, on before, wraps again" "1 0" "$(switches)"
    check "and Ctrl+F1 works again" "0 0" "$(drive key $CTRL $F1 >/dev/null; switches)"
    # Back with its grabs failing: said once, and the program goes on.
    gnome-extensions disable "$UUID"
    probe Break grab true >/dev/null
    gnome-extensions enable "$UUID"
    gdbus wait --session --timeout 5 io.github.quellin.Shell
    sleep 0.5
    probe Break grab false >/dev/null
    check "back with its grabs failing: one line says so" "1" "$(lines first 'could not take the hotkeys')"
    check "and not that another program holds them" "0" "$(lines first 'is not available')"
    drive goto $((cx + 35)) $((cy + 21)) >/dev/null
    drive click >/dev/null
    check "its box and the edges work all the same" "1 0" "$(switches)"

    # A second copy in the same session.
    start_app second
    check "a second copy: exit code 1" "1" "$(exit_code second)"
    check "a second copy: one line" "quellin: another Quellin is already running in this session" \
        "$(cat "$WORK/err.second")"

    # Killed: nothing of it stays in the shell.
    drive key $CTRL $F2 >/dev/null
    kill -9 "$pid"
    check "program killed: the hotkeys are free" "1 1" "$(await_free)"
    check "program killed: nothing wraps" "0 0" "$(switches)"
    start_app third || fail "started again" "no window"
    check "started again: nothing on stderr" "" "$(cat "$WORK/err.third")"
    check "started again: both off" "0 0" "$(switches)"
    # Alt+F4 on its focused window closes it.
    drive key $ALT $F4 >/dev/null
    check "Alt+F4: exit code 0" "0" "$(exit_code third)"
    check "closed: the hotkeys are free" "1 1" "$(await_free)"

    # A hotkey that another program holds: said on stderr and in a
    # notification; the other hotkey and the boxes still work.
    check "another program holds Ctrl+F2" "(true,)" "$(probe Hold '<Control>F2' true)"
    start_notify_log
    start_app held || fail "start with Ctrl+F2 held" "no window"
    check "Ctrl+F2 held: one line on stderr" "1 1" \
        "$(wait_for 2 lines held . >/dev/null; wc -l <"$WORK/err.held") $(lines held 'Ctrl+F2 is not available')"
    check "and a notification names it" "1" "$(wait_for 2 notified 'Ctrl+F2 is held by another program')"
    check "Ctrl+F2 does nothing here, Ctrl+F1 works" "1 0" \
        "$(drive key $CTRL $F2 >/dev/null; drive key $CTRL $F1 >/dev/null; switches)"
    stop_notify_log
    kill "$(app_pid held)"
    exit_code held >/dev/null
    probe Hold '<Control>F2' false >/dev/null

    # Drawn by Qt at twice the size: still centred, in its frame, to the
    # pixel that Qt can place it at (its positions are in scaled pixels, so
    # here even ones).
    QT_SCALE_FACTOR=2 start_app scaled || fail "start at QT_SCALE_FACTOR=2" "no window"
    check "QT_SCALE_FACTOR=2: twice as wide, the frame centred to a pixel" "338 1" \
        "$(window | awk '{print $5}') $(frame_centred 0 0 $W $H 1)"
    kill "$(app_pid scaled)"
    exit_code scaled >/dev/null
    check "the shell caught nothing all along" "0" "$(uncaught)"
    stop_driver
    quellin_stop_gnome_shell
}

# Two monitors side by side, the primary on the left and the other shorter:
# the program wraps at the primary's edges where no monitor lies beyond, lets
# the pointer cross the shared border, and never moves a pointer on the other
# monitor.
two_monitors() {
    W=800 H=600
    echo "== two monitors: ${W}x$H (primary) and 640x480 to its right"
    new_home
    quellin_gnome_install "$QUELLIN_ROOT/gnome"
    quellin_gnome_shell "${W}x$H" 640x480 "$UUID" || { fail "GNOME Shell starts" "it did not"; return; }
    start_driver
    start_app multi || { fail "start" "no window: $(cat "$WORK/err.multi")"; return; }
    settled
    check "the window's frame centred on the primary monitor" "1" \
        "$(frame_centred 0 0 $W $H)"
    drive key $CTRL $F1 >/dev/null
    drive key $CTRL $F2 >/dev/null
    check "the primary's left edge wraps to its W-2" "$((W - 2)) 300" "$(pushed 1 300 -5 0)"
    check "its top row wraps to its H-2" "300 $((H - 2))" "$(pushed 300 1 0 -5)"
    check "its bottom row wraps to 1" "300 1" "$(pushed 300 $((H - 2)) 0 5)"
    check "on the shared border its last column stays: no edge there" "$((W - 1)) 300" "$(pushed 790 300 9 0)"
    check "and one pixel more crosses into the other monitor" "$W 300" "$(drive push 1 0 1)"
    check "back across, one pixel onto the primary's last column" "$((W - 1)) 300" "$(drive push -1 0 1)"
    drive goto 700 300 >/dev/null
    check "a motion across into the other monitor is not held" "900 300" "$(drive push 200 0 1)"
    check "below the other monitor's height the right edge wraps to 1" "1 550" "$(pushed 790 550 9 0)"
    check "a pointer on the other monitor's top row is not moved" "1000 0" "$(pushed 1000 1 0 -5)"
    drive goto $((W + 630)) 300 >/dev/null
    check "nor one resting on its right column" "$((W + 639)) 300" "$(drive push 9 0 1)"

    # The other monitor made primary while the program runs: the primary now
    # lies away from the stage's origin.
    /usr/bin/python3 "$QUELLIN_ROOT/tests/e2e/gnome/layout.py" 1 1 >/dev/null
    check "the other monitor made primary: the pointer resting on its right edge wraps at once" \
        "$((W + 1)) 300" "$(drive await $((W + 1)) 300 2)"
    check "the extension names it primary" "([(0, 0, 800, 600), (800, 0, 640, 480)], 1)" "$(drive call GetMonitors)"
    check "its right edge wraps to its column 1" "$((W + 1)) 200" "$(pushed $((W + 630)) 200 9 0)"
    check "its top row wraps to its row H-2" "1000 478" "$(pushed 1000 1 0 -5)"
    check "its bottom row wraps to its row 1" "1000 1" "$(pushed 1000 470 0 9)"
    check "its first column, shared with the first monitor, stays" "$W 300" "$(pushed $((W + 10)) 300 -10 0)"
    check "and one pixel more crosses into the first monitor" "$((W - 1)) 300" "$(drive push -1 0 1)"
    check "the first monitor's left edge, no longer the primary's, stays" "0 300" "$(pushed 10 300 -10 0)"
    kill "$(app_pid multi)"
    exit_code multi >/dev/null
    start_app primary_right || { fail "start with the primary on the right" "no window"; return; }
    check "started so: the window's frame centred on that primary" "1" \
        "$(frame_centred $W 0 640 480)"
    kill "$(app_pid primary_right)"
    exit_code primary_right >/dev/null
    stop_driver
    quellin_stop_gnome_shell
}

# A 2048x1536 monitor at a scale other than 1, laid out in its own pixels
# (GNOME's default: the stage has the monitor's 2048x1536) and in logical
# ones (fractional scaling: the stage has 2048/scale): the extension reports
# the stage's monitor, the program wraps at its edges, and the window, on
# XWayland, is centred there in its frame.
scaled() {
    local layout scale logical
    for layout in own:2 logical:2 logical:1.5; do
        scale=${layout#*:} logical=""
        [ "${layout%:*}" = logical ] && logical=1
        echo "== a 2048x1536 monitor at scale $scale, laid out in ${layout%:*} pixels"
        new_home
        quellin_gnome_install "$QUELLIN_ROOT/gnome"
        QUELLIN_GNOME_LOGICAL=$logical quellin_gnome_shell 2048x1536 "$UUID" ||
            { fail "GNOME Shell starts" "it did not"; continue; }
        local applied
        applied=$(/usr/bin/python3 "$QUELLIN_ROOT/tests/e2e/gnome/layout.py" "$scale")
        start_driver
        # In the monitor's own pixels the shell scales relative motion by it.
        [ -z "$logical" ] && drive unit "$applied" >/dev/null
        local monitors
        monitors=$(drive call GetMonitors)
        read -r W H <<<"$(echo "$monitors" | sed 's/^(\[(0, 0, \([0-9]*\), \([0-9]*\))\], 0)$/\1 \2/')"
        local expected=2048x1536
        [ -n "$logical" ] && expected=$(awk -v s="$applied" 'BEGIN { printf "%dx%d", 2048 / s + 0.5, 1536 / s + 0.5 }')
        check "$layout: the monitor in the stage's pixels" "$expected" "${W}x$H"
        start_app "scaled$scale$logical" || { fail "$layout: start" "no window"; stop_driver; quellin_stop_gnome_shell; continue; }
        settled
        check "$layout: the window's frame centred on it" "1" \
            "$(frame_centred 0 0 "$W" "$H")"
        drive key $CTRL $F1 >/dev/null
        drive key $CTRL $F2 >/dev/null
        check "$layout: x=0 wraps to W-2" "$((W - 2)) 300" "$(pushed 1 300 -5 0)"
        check "$layout: x=W-1 wraps to 1" "1 300" "$(pushed $((W - 2)) 300 5 0)"
        check "$layout: y=0 wraps to H-2" "300 $((H - 2))" "$(pushed 300 1 0 -5)"
        check "$layout: y=H-1 wraps to 1" "300 1" "$(pushed 300 $((H - 2)) 0 5)"
        kill "$(app_pid "scaled$scale$logical")"
        exit_code "scaled$scale$logical" >/dev/null
        stop_driver
        quellin_stop_gnome_shell
    done
}

# The extension installed and not enabled; then not installed at all.
without_extension() {
    echo "== the program without the extension enabled"
    W=1024 H=768
    new_home
    quellin_gnome_install "$QUELLIN_ROOT/gnome"
    quellin_gnome_shell "${W}x$H" || { fail "GNOME Shell starts" "it did not"; return; }
    start_driver
    start_notify_log
    start_app off || { fail "installed, not enabled: keeps its window" "no window: $(cat "$WORK/err.off")"; return; }
    check "installed, not enabled: says how to enable it" "1" "$(lines off "gnome-extensions enable $UUID")"
    check "one line" "1" "$(wc -l <"$WORK/err.off")"
    check "and in a notification" "1" "$(wait_for 2 notified 'Quellin needs its GNOME Shell extension')"
    check "whose text says how" "1" "$(grep -c "gnome-extensions enable $UUID" "$WORK/notify.log")"
    stop_notify_log
    check "nothing grabbed" "1 1" "$(free)"

    gnome-extensions enable "$UUID"
    gdbus wait --session --timeout 5 io.github.quellin.Shell
    sleep 0.5
    check "enabled meanwhile: the program says so" "1" "$(lines off 'extension is there')"
    check "and Ctrl+F1 works" "1 0" "$(drive key $CTRL $F1 >/dev/null; switches)"
    kill "$(app_pid off)"
    exit_code off >/dev/null
    stop_driver
    quellin_stop_gnome_shell

    quellin_gnome_uninstall "$UUID"
    quellin_gnome_shell "${W}x$H" || { fail "GNOME Shell starts" "it did not"; return; }
    start_app none
    check "not installed: exit code 1" "1" "$(exit_code none)"
    check "not installed: one line saying what to do" "1 1" \
        "$(wc -l <"$WORK/err.none") $(lines none "has no extension $UUID: install")"
    check "not installed: no window" "" "$(window)"
    quellin_stop_gnome_shell
}

NOTIFY_PID=""
cleanup() {
    stop_notify_log
    stop_driver
    quellin_stop_gnome_shell
    [ -n "${KEEP:-}" ] && { echo "kept $WORK $QUELLIN_GNOME"; return; }
    rm -rf "$WORK" "${QUELLIN_GNOME:-/nonexistent}"
}
trap cleanup EXIT

harness
extension
program
two_monitors
scaled
without_extension

summary "gnome e2e"
