#!/usr/bin/env bash
# End-to-end checks of the Linux edition on desktops with several monitors:
# virtual monitors made with xrandr --setmonitor on one large Xvfb screen,
# the primary always 800 x 600. With both directions on, the pointer crosses
# every border shared with another monitor one pixel at a time without a
# jump, an edge pixel with nothing beyond it still wraps, and a layout
# changed while polling applies. Every check that a pointer stays is
# followed, on the same layout, by one that must wrap.
#
# Usage: tests/e2e/linux_monitors.sh BUILD_DIR
set -u
source "$(dirname "$0")/../../scripts/lib.sh"
source "$(dirname "$0")/../checks.sh"
source "$(dirname "$0")/linux_lib.sh"

linux_suite monitors "${1:-build/linux}"
APP_PID=""

cleanup() {
    [ -n "$APP_PID" ] && kill "$APP_PID" 2>/dev/null
    quellin_stop_xvfb
    rm -rf "$WORK"
}
trap cleanup EXIT

# pushed X Y: moves the pointer there as an absolute pointing device does and
# answers where it is after the program had twenty poll periods to act
pushed() { "$PROBE" move "$1" "$2"; sleep 0.2; pointer; }

# layout PRIMARY [OTHER...]: the monitors, each as WxH+X+Y, the first primary
layout() {
    quellin_monitors "$@"
    sleep 0.3
}

# cross AXIS FIXED FROM TO: moves the pointer one pixel a step along x (or y)
# from FROM to TO, the other coordinate FIXED, and answers the steps at which
# it was not where it had been put: "none" when it crossed without a jump
cross() {
    local axis=$1 fixed=$2 from=$3 to=$4 step=1 v x y jumps=""
    [ "$from" -gt "$to" ] && step=-1
    for v in $(seq "$from" "$step" "$to"); do
        if [ "$axis" = x ]; then x=$v y=$fixed; else x=$fixed y=$v; fi
        read -r px py < <(pushed "$x" "$y")
        [ "$px $py" = "$x $y" ] || jumps="$jumps $x,$y->$px,$py"
    done
    echo "${jumps:-none}"
}

quellin_xvfb 2400x1800
"$APP" 2>"$WORK/err" &
APP_PID=$!
if ! timeout 10 xdotool search --sync --name '^Quellinv1\.1$' >/dev/null 2>&1; then
    fail "start" "no window appeared"
    summary "linux monitors"
    exit 1
fi
# Both directions on, from the keyboard; checked by the first layout's wraps.
xdotool key ctrl+F1 ctrl+F2
sleep 0.3

layout 800x600+0+0 800x600+800+0
check "primary left of another: crossing right, no jump" "none" "$(cross x 300 795 804)"
check "primary left of another: crossing back left, no jump" "none" "$(cross x 300 804 795)"
check "primary left of another: its left edge wraps" "798 300" "$(pushed 0 300)"
check "primary left of another: its top edge wraps" "400 598" "$(pushed 400 0)"
check "primary left of another: the other's right edge is no edge" "1599 300" "$(pushed 1599 300)"

layout 800x600+800+0 800x600+0+0
check "primary right of another: crossing left, no jump" "none" "$(cross x 300 804 795)"
check "primary right of another: crossing back right, no jump" "none" "$(cross x 300 795 804)"
check "primary right of another: its right edge wraps" "801 300" "$(pushed 1599 300)"

layout 800x600+0+0 800x600+0+600
check "primary above another: crossing down, no jump" "none" "$(cross y 400 595 604)"
check "primary above another: crossing back up, no jump" "none" "$(cross y 400 604 595)"
check "primary above another: its top edge wraps" "400 598" "$(pushed 400 0)"

layout 800x600+0+600 800x600+0+0
check "primary below another: crossing up, no jump" "none" "$(cross y 400 604 595)"
check "primary below another: crossing back down, no jump" "none" "$(cross y 400 595 604)"
check "primary below another: its bottom edge wraps" "400 601" "$(pushed 400 1199)"

layout 800x600+800+0 800x600+0+0 800x600+1600+0
check "three in a row: crossing the left border, no jump" "none" "$(cross x 300 796 803)"
check "three in a row: crossing the right border, no jump" "none" "$(cross x 300 1596 1603)"
check "three in a row: the primary's top edge wraps" "1200 598" "$(pushed 1200 0)"

# A shorter neighbour covers only the upper half of the primary's right edge.
layout 800x600+0+0 400x300+800+0
check "part covered: crossing where the neighbour is, no jump" "none" "$(cross x 100 796 803)"
check "part covered: the uncovered part wraps" "1 450" "$(pushed 799 450)"

layout 800x600+0+0 800x600+900+0
check "a gap is no monitor: the right edge wraps" "1 300" "$(pushed 799 300)"

# Changes while polling apply from the next tick.
layout 800x600+0+0
check "primary alone: the right edge wraps" "1 300" "$(pushed 799 300)"
layout 800x600+0+0 800x600+800+0
check "a monitor added on the right: the right edge is a border" "799 300" "$(pushed 799 300)"
check "a monitor added on the right: the left edge still wraps" "798 300" "$(pushed 0 300)"
layout 800x600+0+0
check "the monitor removed again: the right edge wraps" "1 300" "$(pushed 799 300)"

check "nothing on stderr" "" "$(cat "$WORK/err")"
summary "linux monitors"
