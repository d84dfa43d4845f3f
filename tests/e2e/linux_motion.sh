#!/usr/bin/env bash
# End-to-end checks of how the Linux edition learns of the pointer: pushes
# and device motion (XTest relative and absolute motion through x11_probe)
# rather than a poll, and nothing while the pointer is still. (The poll of
# old, on a server without pointer barriers, cannot be had from Xvfb: it will
# not drop XInput, and without XFIXES it aborts when a client leaves; the
# host tests decide it.) A warp (xdotool
# mousemove) is no device motion.
#
# Usage: tests/e2e/linux_motion.sh BUILD_DIR
set -u
source "$(dirname "$0")/../../scripts/lib.sh"
source "$(dirname "$0")/../checks.sh"
source "$(dirname "$0")/linux_lib.sh"

linux_suite motion "${1:-build/linux}"
APP_PID=""

stop_app() {
    [ -n "$APP_PID" ] && { kill "$APP_PID" 2>/dev/null; wait "$APP_PID" 2>/dev/null; }
    APP_PID=""
}
cleanup() { stop_app; quellin_stop_xvfb; rm -rf "$WORK"; }
trap cleanup EXIT

settle() { sleep 0.2; }
# warped X Y: a warp there, as another program makes one; where it is then
warped() { xdotool mousemove -- "$1" "$2"; settle; pointer; }
# nudged DX DY: a mouse's motion by that much; where the pointer is then
nudged() { "$PROBE" nudge "$1" "$2"; settle; pointer; }
# moved X Y: an absolute device's motion there; where the pointer is then
moved() { "$PROBE" move "$1" "$2"; settle; pointer; }
# cost SECONDS: "alive ticks switches" of the program (all threads) over that time
cost() {
    local t0 c0
    t0=$(awk '{print $14 + $15}' "/proc/$APP_PID/stat" 2>/dev/null) || { echo "gone"; return; }
    c0=$(cat /proc/"$APP_PID"/task/*/status | awk '/ctxt_switches/ {s += $2} END {print s}')
    sleep "$1"
    kill -0 "$APP_PID" 2>/dev/null || { echo "gone"; return; }
    echo "alive $(($(awk '{print $14 + $15}' "/proc/$APP_PID/stat") - t0)) \
$(($(cat /proc/"$APP_PID"/task/*/status | awk '/ctxt_switches/ {s += $2} END {print s}') - c0))"
}
start_app() {
    "$APP" 2>"$WORK/err" &
    APP_PID=$!
    timeout 10 xdotool search --sync --name '^Quellinv1\.1$' >/dev/null 2>&1
}

# The primary monitor fills the left 801 x 601 of a wider screen; what lies
# right of it is a gap, or another monitor when one is set there.
quellin_xvfb 1602x601
W=801 H=601
xrandr --setmonitor '*primary' 801/200x601/150+0+0 screen >/dev/null 2>&1
start_app || { fail "start" "no window appeared"; summary "linux motion"; exit 1; }
xdotool key ctrl+F1 ctrl+F2
settle

warped 3 300 >/dev/null
check "a push against the left edge wraps" "$((W - 2)) 300" "$(nudged -8 0)"
warped 400 3 >/dev/null
check "a push against the top edge wraps" "400 $((H - 2))" "$(nudged 0 -8)"
warped $((W - 3)) 300 >/dev/null
check "coming to rest on the last column wraps" "1 300" "$(nudged 2 0)"
warped 400 $((H - 3)) >/dev/null
check "coming to rest on the last row wraps" "400 1" "$(nudged 0 2)"
warped 5 300 >/dev/null
check "coming to rest on column 0 wraps" "$((W - 2)) 300" "$(nudged -5 0)"
check "an absolute device's motion onto column 0 wraps" "$((W - 2)) 250" "$(moved 0 250)"
check "an absolute device's motion onto the last row wraps" "300 1" "$(moved 300 $((H - 1)))"

# Another program's warp is seen with the next device motion, not before.
check "a warp onto column 0 stays until the next device motion" "0 200" "$(warped 0 200)"
check "which wraps it" "$((W - 2)) 201" "$(nudged 0 1)"

warped 400 300 >/dev/null
sleep 0.3
read -r alive ticks switches < <(cost 5)
check "a still pointer, both on, 5 s: no CPU tick" "alive 0" "$alive $ticks"
check "a still pointer, both on, 5 s: at most 2 context switches" "1" "$([ "${switches:-99}" -le 2 ] && echo 1)"
# The positive control: the same measure while a mouse moves.
( for _ in $(seq 300); do "$PROBE" nudge 1 0; "$PROBE" nudge -1 0; done ) &
mover=$!
read -r alive ticks switches < <(cost 3)
wait "$mover"
check "a moving mouse, same measure: it polls" "1" "$([ "$alive" = alive ] && [ "${switches:-0}" -gt 20 ] && echo 1)"

# Barriers follow the layout: none across a border shared with a monitor.
warped $((W - 3)) 300 >/dev/null
check "no monitor right of the primary: a push there wraps" "1 300" "$(nudged 8 0)"
xrandr --setmonitor right 801/200x601/150+801+0 none >/dev/null 2>&1
settle
warped $((W - 3)) 300 >/dev/null
check "a monitor set on the right: a push crosses onto it" "$((W + 5)) 300" "$(nudged 8 0)"
xrandr --delmonitor right >/dev/null 2>&1
settle
warped $((W - 3)) 300 >/dev/null
check "the monitor gone again: a push there wraps" "1 300" "$(nudged 8 0)"

# Both off: no barrier holds the pointer back, and pushes wrap nothing.
xdotool key ctrl+F1 ctrl+F2
settle
warped $((W - 3)) 300 >/dev/null
check "both off: a push right passes into the gap" "$((W + 5)) 300" "$(nudged 8 0)"
warped 3 300 >/dev/null
check "both off: a push left stops at column 0" "0 300" "$(nudged -8 0)"
xdotool key ctrl+F1
settle
warped 3 300 >/dev/null
check "left-right on again: a push left wraps" "$((W - 2)) 300" "$(nudged -8 0)"

# Killed, its barriers go with it.
kill -KILL "$APP_PID"
wait "$APP_PID" 2>/dev/null
APP_PID=""
warped $((W - 3)) 300 >/dev/null
check "killed: no barrier left behind" "$((W + 5)) 300" "$(nudged 8 0)"
check "nothing on stderr" "" "$(cat "$WORK/err")"
quellin_stop_xvfb

summary "linux motion"
