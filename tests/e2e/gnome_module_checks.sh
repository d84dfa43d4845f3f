#!/usr/bin/env bash
# The GNOME edition on GNOME Shell 45 and later, run inside a Debian root with
# that shell (test_gnome_zip.py starts it there): the zip that
# scripts/package.sh gnome makes, installed with gnome-extensions install,
# enabled and working; no other bus connection may use it; and the program
# on it as on GNOME Shell 43 (the edges, the hotkeys from a window and the
# overview, nothing while off, the window above and centred, a refused hotkey
# told, a kill leaving nothing); an extension for another shell version told.
#
# Usage: tests/e2e/gnome_module_checks.sh ZIP LEGACY_DIR BUILD_DIR
set -u
source "$(dirname "$0")/../../scripts/lib.sh"
source "$(dirname "$0")/../checks.sh"
ZIP=$1 LEGACY=$2 APP=$3/quellin
UUID=quellin@quellin.github.io
WORK=$(mktemp -d /tmp/quellin-gnome-module.XXXXXX)
CTRL=29 F1=59 F2=60 SUPER=125
W=1024 H=768

# The probe for this shell: the suite's probe, its two legacy imports and its
# init() made an ES module's.
probe_dir=$WORK/probe
mkdir -p "$probe_dir"
sed -e "s|^const {Gio, Meta, Shell} = imports.gi;|import Gio from 'gi://Gio'; import Meta from 'gi://Meta'; import Shell from 'gi://Shell';|" \
    -e "s|^const Main = imports.ui.main;|import * as Main from 'resource:///org/gnome/shell/ui/main.js';|" \
    -e 's|^function init() {|export default function QuellinProbe() {|' \
    "$QUELLIN_ROOT/tests/e2e/gnome/probe/extension.js" >"$probe_dir/extension.js"
/usr/bin/python3 - "$QUELLIN_ROOT/tests/e2e/gnome/probe/metadata.json" "$probe_dir/metadata.json" <<'PY'
import json, sys
m = json.load(open(sys.argv[1]))
m["shell-version"] = [str(v) for v in range(45, 51)]
json.dump(m, open(sys.argv[2], "w"))
PY
export QUELLIN_PROBE_DIR=$probe_dir

start_driver() { coproc DRIVER { exec /usr/bin/python3 "$QUELLIN_ROOT/tests/e2e/gnome/driver.py" 2>>"$WORK/driver.err"; }; }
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
probe() {
    gdbus call --session --dest io.github.quellin.Probe --object-path /io/github/quellin/Probe \
        --method "io.github.quellin.Probe.$1" "${@:2}" 2>&1
}
free() { echo "$(probe AcceleratorFree '<Control>F1' | grep -c true) $(probe AcceleratorFree '<Control>F2' | grep -c true)"; }
await_free() {
    local f
    for _ in $(seq 30); do f=$(free); [ "$f" = "$1" ] && break; sleep 0.1; done
    echo "$f"
}
ext_state() {
    gdbus call --session --dest org.gnome.Shell --object-path /org/gnome/Shell \
        --method org.gnome.Shell.Extensions.GetExtensionInfo "$1" | sed -nE "s/.*'state': <([0-9]+)[.0-9]*>.*/\1/p"
}
# other METHOD ARGS...: the method called from a connection of its own, not the program's
other() {
    gdbus call --session --dest io.github.quellin.Shell --object-path /io/github/quellin/Shell \
        --method "io.github.quellin.Shell.$1" "${@:2}" 2>&1 | grep -c 'org.freedesktop.DBus.Error.AccessDenied'
}
edge_after() { drive drain >/dev/null; drive "$@" >/dev/null; drive signal Edge 1; }
pushed() { drive goto "$1" "$2" >/dev/null; drive push "$3" "$4" 1; }
switches() {
    local x y h=0 v=0
    read -r x y < <(pushed 1 300 -5 0)
    [ "$x" = "$((W - 2))" ] && h=1
    read -r x y < <(pushed 400 1 0 -5)
    [ "$y" = "$((H - 2))" ] && v=1
    echo "$h $v"
}
window() {
    probe Windows | grep -o "('Quellinv1.1', [^)]*)" | sed -E "s/\('Quellinv1.1', //; s/[,)]//g" | head -1
}
start_app() {
    local label=$1
    ( "$APP" 2>"$WORK/err.$label" & echo $! >"$WORK/pid.$label"; wait $!; echo $? >"$WORK/exit.$label" ) >/dev/null 2>&1 &
    for _ in $(seq 100); do
        [ -s "$WORK/exit.$label" ] && return 1
        [ -s "$WORK/pid.$label" ] && [ -n "$(window)" ] && [ "$(free)" = "0 0" ] && { sleep 0.3; return 0; }
        sleep 0.1
    done
    return 1
}
exit_code() {
    for _ in $(seq 100); do [ -s "$WORK/exit.$1" ] && break; sleep 0.1; done
    cat "$WORK/exit.$1" 2>/dev/null
}
idle_ticks() {
    local t0
    t0=$(awk '{print $14 + $15}' "/proc/$1/stat")
    sleep "$2"
    echo "$(($(awk '{print $14 + $15}' "/proc/$1/stat") - t0))"
}
cleanup() {
    stop_driver
    [ -n "${MONITOR_PID:-}" ] && kill "$MONITOR_PID" 2>/dev/null
    quellin_stop_gnome_shell
    [ -n "${KEEP:-}" ] && { echo "kept $WORK ${QUELLIN_GNOME:-}"; return; }
    rm -rf "$WORK" "${QUELLIN_GNOME:-/nonexistent}"
}
trap cleanup EXIT

echo "== GNOME Shell $(gnome-shell --version | awk '{print $3}'): the zip, installed with gnome-extensions install"
quellin_gnome_home
gnome-extensions install --force "$ZIP"
check "installed in the user's extensions" "1" \
    "$(ls "$XDG_DATA_HOME/gnome-shell/extensions/$UUID/metadata.json" 2>/dev/null | grep -c .)"
quellin_gnome_shell "${W}x$H" "$UUID" || { fail "GNOME Shell starts" "$(tail -5 "$QUELLIN_GNOME/shell.log")"; summary gnome-module; exit 1; }
check "enabled" "1" "$(ext_state $UUID)"
gdbus wait --session --timeout 5 io.github.quellin.Shell
start_driver

echo "== only the program may use it"
for call in "GetMonitors" "Warp 5 5" "Watch true" "GrabHotkeys ['<Control>F1']"; do
    check "no program yet: ${call%% *} is refused" "1" "$(other $call)"
done
drive own >/dev/null
drive goto 500 300 >/dev/null
for call in "GetMonitors" "Warp 5 5" "Watch true" "GrabHotkeys ['<Control>F1','<Control>F2']"; do
    check "from another connection than the program's: ${call%% *} is refused" "1" "$(other $call)"
done
check "and changed nothing: the pointer stays, nothing is grabbed" "500 300 1 1" "$(drive pointer) $(free)"
check "nor watched: a push sends nothing" "none" "$(edge_after move -600 0)"
check "the program reads the monitors" "([(0, 0, $W, $H)], 0)" "$(drive call GetMonitors)"
check "and grabs" "([true, true],)" "$(drive call GrabHotkeys '(["<Control>F1", "<Control>F2"],)')"
check "held" "0 0" "$(free)"
drive goto 500 300 >/dev/null
drive call Watch '(true,)' >/dev/null
drive goto 1 300 >/dev/null
gdbus monitor --session --dest io.github.quellin.Shell >"$WORK/monitor.log" 2>&1 &
MONITOR_PID=$!
sleep 0.5
check "a push at the left edge: an Edge to the program" "(0, 300)" "$(edge_after move -5 0)"
drive call Warp '(1022, 300)' >/dev/null
check "its warp lands" "1022 300" "$(drive pointer)"
check "a push at the bottom edge" "(500, 767)" "$(drive goto 500 700 >/dev/null; edge_after move 0 100)"
check "a push at the top edge" "(500, 0)" "$(drive goto 500 100 >/dev/null; edge_after move 0 -200)"
kill "$MONITOR_PID"; wait "$MONITOR_PID" 2>/dev/null; MONITOR_PID=""
check "another connection listening to the extension hears no Edge" "0" "$(grep -c 'Edge' "$WORK/monitor.log")"
drive disown >/dev/null
check "the program's name dropped: its grabs are gone" "1 1" "$(await_free "1 1")"
stop_driver

echo "== the program"
start_driver
start_app first || fail "start" "no window: $(cat "$WORK/err.first")"
pid=$(cat "$WORK/pid.first")
check "start: nothing on stderr" "" "$(cat "$WORK/err.first")"
frame=$(window)
check "an X11 window kept above" "true true" "$(echo "$frame" | awk '{print $1, $2}')"
check "its frame centred on the monitor ($frame)" "1" \
    "$(echo "$frame" | awk -v W=$W -v H=$H '{d1 = $3 - int((W - $5) / 2); d2 = $4 - int((H - $6) / 2); print (d1 == 0 && d2 == 0)}')"
check "both off: nothing wraps" "0 0" "$(switches)"
drive goto 500 400 >/dev/null
check "Ctrl+F1 from the window" "1 0" "$(drive key $CTRL $F1 >/dev/null; switches)"
check "x=0 wraps to W-2" "$((W - 2)) 250" "$(pushed 1 250 -3 0)"
check "x=W-1 wraps to 1" "1 250" "$(pushed $((W - 2)) 250 3 0)"
drive goto 500 400 >/dev/null
check "left-right on, the pointer still 3 s: no CPU tick" "0" "$(idle_ticks "$pid" 3)"
check "Ctrl+F2" "1 1" "$(drive key $CTRL $F2 >/dev/null; switches)"
check "y=0 wraps to H-2" "500 $((H - 2))" "$(pushed 500 1 0 -3)"
check "y=H-1 wraps to 1" "500 1" "$(pushed 500 $((H - 2)) 0 3)"
drive key $SUPER >/dev/null
sleep 1
check "in the overview, Ctrl+F1 and Ctrl+F2 switch both off" "0 0" \
    "$(drive key $CTRL $F1 >/dev/null; drive key $CTRL $F2 >/dev/null; drive key $SUPER >/dev/null; sleep 1; switches)"
kill -9 "$pid"
check "killed: the hotkeys are free" "1 1" "$(await_free "1 1")"
check "killed: nothing wraps" "0 0" "$(drive key $CTRL $F1 >/dev/null; switches)"
check "another program holds Ctrl+F2" "(true,)" "$(probe Hold '<Control>F2' true)"
( "$APP" 2>"$WORK/err.held" & echo $! >"$WORK/pid.held"; wait $!; echo $? >"$WORK/exit.held" ) >/dev/null 2>&1 &
for _ in $(seq 50); do grep -q . "$WORK/err.held" 2>/dev/null && break; sleep 0.1; done
check "Ctrl+F2 held: said on stderr" "1" "$(grep -c 'Ctrl+F2 is not available' "$WORK/err.held")"
kill "$(cat "$WORK/pid.held")"
exit_code held >/dev/null
probe Hold '<Control>F2' false >/dev/null
stop_driver
quellin_stop_gnome_shell

echo "== GNOME Shell 43's extension here: told"
quellin_gnome_uninstall "$UUID"
quellin_gnome_install "$LEGACY"
quellin_gnome_shell "${W}x$H" "$UUID" || fail "GNOME Shell starts" "it did not"
check "the shell has it out of date" "4" "$(ext_state $UUID)"
dbus-monitor --session "type='method_call',interface='org.freedesktop.Notifications',member='Notify'" >"$WORK/notify.log" 2>&1 &
MONITOR_PID=$!
sleep 0.3
"$APP" 2>"$WORK/err.old"
check "out of date: exit code 1" "1" "$?"
check "one line naming the shell's version and the step" "1 1" \
    "$(wc -l <"$WORK/err.old") $(grep -c "not made for GNOME Shell [0-9]*: install the quellin package" "$WORK/err.old")"
sleep 0.3
# GNOME Shell 48 passes it on to its own service: seen twice.
check "and a notification says it" "1" \
    "$(($(grep -c 'string "The one installed is not made for GNOME Shell' "$WORK/notify.log") >= 1))"
summary "gnome module"
