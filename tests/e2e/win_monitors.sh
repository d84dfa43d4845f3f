#!/usr/bin/env bash
# End-to-end check of the real Quellin.exe on desktops of two monitors. Wine
# runs without a virtual desktop (that would be one monitor) on a private Xvfb
# whose RandR monitors it sees through Xinerama (quellin_wine_monitors). The
# pointer crosses each border shared with the other monitor one pixel at a
# time, both ways, and must stay wherever it is put; the edges of the primary
# with no monitor beyond still wrap.
#
# Without a virtual desktop Wine reads the X pointer only once its own last
# move is 100 ms old, so each step waits well beyond that. Windows puts the
# primary's top-left at (0, 0); the X server has it wherever the layout says,
# so every position below is a Windows one, moved by the primary's X origin.
#
# Usage: tests/e2e/win_monitors.sh BUILD_DIR [WINEPREFIX]
set -u
source "$(dirname "$0")/../../scripts/lib.sh"
source "$(dirname "$0")/../checks.sh"

BUILD=$(cd "${1:-build/windows}" && pwd)
EXE=$BUILD/Quellin.exe
PROBE=$BUILD/tests/e2e/e2e_probe.exe
OX=0 OY=0 HX=0 HY=0

probe() { wine "$PROBE" "$@" 2>/dev/null | tr -d '\r'; }
pointer() {
    local x y
    read -r x y < <(xdotool getmouselocation | sed -E 's/x:([-0-9]+) y:([-0-9]+).*/\1 \2/')
    echo "$((x - OX)) $((y - OY))"
}
# moved X Y: puts the pointer there and answers where it is after the
# program had many poll periods to act
moved() { xdotool mousemove -- $(($1 + OX)) $(($2 + OY)); sleep 0.25; pointer; }
# Wine keeps its own idea of where the pointer is, which only its own moves
# and motions over its windows change, and it skips a move to where it thinks
# the pointer already is. A pass over Quellin's window (HX, HY) first makes
# that a point that no wrap moves to, so each check starts afresh.
hover() { xdotool mousemove $((HX + OX)) $((HY + OY)); sleep 0.15; }
pushed() { hover; moved "$@"; }

# walk NAME x|y FROM TO OTHER: moves the pointer one pixel at a time from FROM
# to TO along that axis, the other coordinate OTHER; it stays at every point.
walk() {
    local name=$1 axis=$2 step=1 at want got
    [ "$4" -lt "$3" ] && step=-1
    hover
    for at in $(seq "$3" "$step" "$4"); do
        if [ "$axis" = x ]; then want="$at $5"; else want="$5 $at"; fi
        got=$(moved $want)
        [ "$got" = "$want" ] || { fail "$name" "put at $want, the pointer went to $got"; return; }
    done
    pass "$name"
}

# layout NAME BOX MONITORS EXPECTED X_OF_PRIMARY Y_OF_PRIMARY: the X monitors
# (the first primary), what Windows must list for them, and Quellin.exe
# started there with the box 102 (left-right) or 103 (up-down) checked.
# Answers 1 when it could not be set up.
layout() {
    local name=$1 box=$2 pid listed
    echo "== second monitor $name"
    quellin_stop_wine
    quellin_monitors $3 || { fail "$name" "xrandr refused the monitors"; return 1; }
    OX=$5 OY=$6
    listed=$(probe monitors | paste -sd '|')
    check "$name: Windows lists both monitors" "$4" "$listed"
    [ "$listed" = "$4" ] || return 1
    (wine "$EXE" >/dev/null 2>&1 &)
    for _ in $(seq 100); do
        pid=$(probe list | awk '{print $1}')
        [ -n "$pid" ] && break
        sleep 0.1
    done
    [ -n "$pid" ] || { fail "$name" "no Quellin window appeared"; return 1; }
    read -r HX HY < <(probe box "$pid" "$box")
    xdotool mousemove $((HX + OX)) $((HY + OY)) click 1
    for _ in $(seq 20); do
        [ "$(probe list | awk '{print $2 $3}')" != 00 ] && return 0
        sleep 0.1
    done
    fail "$name" "the box did not check"
    return 1
}

# A caller's prefix gets Wine's RandR back at the end; one of our own goes.
caller_prefix=${2:-} own_prefix=""
if [ -n "$caller_prefix" ]; then
    export WINEPREFIX=$caller_prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
else
    own_prefix=$(mktemp -d /tmp/quellin-wine.XXXXXX)
    export WINEPREFIX=$own_prefix
fi
cleanup() {
    [ -n "$caller_prefix" ] && quellin_wine_monitors off
    quellin_stop_wine
    quellin_stop_xvfb
    [ -n "$own_prefix" ] && rm -rf "$own_prefix"
}
trap cleanup EXIT

quellin_xvfb_monitors 1600x1000 800x600+0+0 || exit 1
[ -n "$own_prefix" ] && quellin_wine_prefix "$own_prefix"
quellin_wine_monitors on

if layout "right" 102 "800x600+0+0 800x600+800+0" "0 0 800 600 1|800 0 1600 600 0" 0 0; then
    walk "right: onto it one pixel at a time" x 796 803 300
    walk "right: and back" x 803 796 300
    check "right: left edge, no monitor beyond, wraps to W-2" "798 300" "$(pushed 0 300)"
    check "right: the pointer on its far edge stays" "1599 300" "$(pushed 1599 300)"
fi

if layout "left" 102 "800x600+800+0 800x600+0+0" "0 0 800 600 1|-800 0 0 600 0" 800 0; then
    walk "left: onto it one pixel at a time" x 3 -4 300
    walk "left: and back" x -4 3 300
    check "left: right edge, no monitor beyond, wraps to 1" "1 300" "$(pushed 799 300)"
fi

# Beneath the middle of the bottom edge only: the rest of that edge wraps.
if layout "below" 103 "800x600+0+0 400x400+200+600" "0 0 800 600 1|200 600 600 1000 0" 0 0; then
    walk "below: onto it one pixel at a time" y 596 603 400
    walk "below: and back" y 603 596 400
    check "below: the edge above its first column stays" "200 599" "$(pushed 200 599)"
    check "below: the edge above its last column stays" "599 599" "$(pushed 599 599)"
    check "below: the edge left of it wraps to 1" "199 1" "$(pushed 199 599)"
    check "below: the edge right of it wraps to 1" "600 1" "$(pushed 600 599)"
    check "below: top edge, no monitor beyond, wraps to H-2" "400 598" "$(pushed 400 0)"
fi

summary "monitors"
