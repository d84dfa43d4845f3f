#!/usr/bin/env bash
# The Linux edition as a desktop user meets it, who never reads stderr: a
# hotkey that another client holds is told by one desktop notification (on a
# private session bus, to notification_service.py, which records what it is
# sent) and by its box's tooltip; a stuck service, a bus without the service
# and no bus at all leave the stderr line alone and start-up as it was; box
# texts that no installed font can draw are named on stderr.
#
# Usage: tests/e2e/linux_desktop.sh BUILD_DIR
set -u
source "$(dirname "$0")/../../scripts/lib.sh"
source "$(dirname "$0")/../checks.sh"
source "$(dirname "$0")/linux_lib.sh"

linux_suite linux-desktop "${1:-build/linux}"
SERVICE=$QUELLIN_ROOT/tests/e2e/notification_service.py
unset DBUS_SESSION_BUS_ADDRESS
BUS_PID="" SERVICE_PID="" GRAB_PID=""

windows() { xdotool search --name '^Quellinv1\.1$' 2>/dev/null | sort; }
# start_copy LABEL [ENV...]: as in linux.sh, stderr in WORK/err.LABEL, the
# exit code in WORK/exit.LABEL; prints the new window.
start_copy() {
    local label=$1 before new
    shift
    before=$(windows)
    (env "$@" "$APP" 2>"$WORK/err.$label"; echo $? >"$WORK/exit.$label") >/dev/null &
    for _ in $(seq 100); do
        new=$(comm -13 <(echo "$before") <(windows) | head -1)
        [ -n "$new" ] && { sleep 0.3; echo "$new"; return 0; }
        sleep 0.1
    done
    return 1
}
close_copy() { "$PROBE" close "$1"; exit_code "$2"; }
# wraps WINDOW: clicks its left-right box, and answers whether a pointer
# moved onto the left edge by a device then wraps; clicks the box back
wraps() {
    xdotool mousemove --window "$1" 35 21 click 1
    sleep 0.2
    "$PROBE" move 0 200
    sleep 0.15
    local x
    x=$(xdotool getmouselocation | sed -E 's/x:([-0-9]+).*/\1/')
    xdotool mousemove --window "$1" 35 21 click 1
    sleep 0.2
    [ "$x" = "638" ] && echo yes || echo no
}
# tooltip WINDOW 1|2: rests the pointer on that box; prints the type of each
# window of the program's class, other than normal ones, that then shows
tooltip() {
    local y=21 w
    [ "$2" = 2 ] && y=45
    xdotool mousemove 600 400
    sleep 0.3
    xdotool mousemove --window "$1" 70 "$y"
    sleep 1.5
    for w in $(xdotool search --onlyvisible --class '^quellin$' 2>/dev/null); do
        xprop -id "$w" _NET_WM_WINDOW_TYPE | sed 's/.* = //; s/,.*//' | grep -v '^_NET_WM_WINDOW_TYPE_NORMAL$'
    done
    xdotool mousemove 600 400
    sleep 0.3
}
# notifications: the Notify calls the service recorded, one JSON line each
notifications() { cat "$WORK/notify.log" 2>/dev/null; }
# field N KEY: that key of the Nth recorded call
field() {
    /usr/bin/python3 -c 'import json, sys; print(json.loads(sys.stdin.read().splitlines()[int(sys.argv[1]) - 1])[sys.argv[2]])' \
        "$1" "$2" < <(notifications)
}

# start_bus ADDRESS_PATH: a private session bus with no activatable services
# (this machine's own might start a notification service of its own).
start_bus() {
    cat >"$WORK/bus.conf" <<EOF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:path=$1</listen>
  <policy context="default"><allow send_destination="*" eavesdrop="true"/><allow eavesdrop="true"/><allow own="*"/></policy>
</busconfig>
EOF
    rm -f "$WORK/bus.address"
    dbus-daemon --config-file="$WORK/bus.conf" --nofork --print-address >"$WORK/bus.address" 2>/dev/null &
    BUS_PID=$!
    for _ in $(seq 50); do [ -s "$WORK/bus.address" ] && return 0; sleep 0.1; done
    echo "the session bus did not start" >&2
    return 1
}
stop_bus() { [ -n "$BUS_PID" ] && kill "$BUS_PID" 2>/dev/null && wait "$BUS_PID" 2>/dev/null; BUS_PID=""; }
# start_service [--hang]: the recording notification service, on $DBUS_SESSION_BUS_ADDRESS
start_service() {
    rm -f "$WORK/notify.log" "$WORK/service.out"
    /usr/bin/python3 "$SERVICE" "$WORK/notify.log" "$@" >"$WORK/service.out" 2>&1 &
    SERVICE_PID=$!
    for _ in $(seq 100); do grep -q '^ready$' "$WORK/service.out" && return 0; sleep 0.1; done
    echo "the notification service did not start: $(cat "$WORK/service.out")" >&2
    return 1
}
stop_service() { [ -n "$SERVICE_PID" ] && kill "$SERVICE_PID" 2>/dev/null && wait "$SERVICE_PID" 2>/dev/null; SERVICE_PID=""; }
# hold_f1: another client holds Ctrl+F1, as Xfce does, for a minute
hold_f1() {
    "$PROBE" grab F1 60000 >"$WORK/grab.out" &
    GRAB_PID=$!
    for _ in $(seq 50); do grep -q grabbed "$WORK/grab.out" && return 0; sleep 0.1; done
}
release_f1() { [ -n "$GRAB_PID" ] && kill "$GRAB_PID" 2>/dev/null && wait "$GRAB_PID" 2>/dev/null; GRAB_PID=""; }

ONE_LINE="quellin: Ctrl+F1 is not available (another program holds it); the box still works"

notified() {
    echo "== a refused hotkey, told by a desktop notification and the tooltip"
    start_bus "$WORK/bus" || { fail "session bus" "did not start"; return; }
    export DBUS_SESSION_BUS_ADDRESS
    DBUS_SESSION_BUS_ADDRESS=$(cat "$WORK/bus.address")
    start_service || { fail "notification service" "did not start"; return; }

    local first second third
    first=$(start_copy first) || { fail "first copy" "no window appeared"; return; }
    sleep 0.5
    check "both hotkeys free: nothing on stderr (no font warning either)" "" "$(cat "$WORK/err.first")"
    check "both hotkeys free: no notification" "" "$(notifications)"
    check "both hotkeys free: no tooltips" "" "$(tooltip "$first" 1)$(tooltip "$first" 2)"

    second=$(start_copy second) || { fail "second copy" "no window appeared"; return; }
    sleep 0.5
    check "second copy: two lines on stderr" "2" "$(wc -l <"$WORK/err.second")"
    check "second copy: one notification for both hotkeys" "1" "$(notifications | wc -l)"
    check "  its summary names both" "Ctrl+F1 and Ctrl+F2 are held by another program" "$(field 1 summary)"
    check "  its body" "Quellin cannot use these hotkeys. Their boxes in the Quellin window still work." "$(field 1 body)"
    check "  from Quellin, with its icon, new, no actions, the server's time-out" "Quellin quellin 0 [] -1" \
        "$(field 1 app_name) $(field 1 app_icon) $(field 1 replaces_id) $(field 1 actions) $(field 1 timeout)"
    check "  its desktop entry and a normal urgency" "{'desktop-entry': 'quellin', 'urgency': 1}" "$(field 1 hints)"
    check "second copy: both boxes show a tooltip" "_NET_WM_WINDOW_TYPE_TOOLTIP _NET_WM_WINDOW_TYPE_TOOLTIP" \
        "$(tooltip "$second" 1) $(tooltip "$second" 2)"
    check "second copy closed: exit code 0" "0" "$(close_copy "$second" second)"
    check "first copy closed: exit code 0" "0" "$(close_copy "$first" first)"

    rm -f "$WORK/notify.log"
    hold_f1
    third=$(start_copy third) || { fail "third copy" "no window appeared"; return; }
    sleep 0.5
    check "Ctrl+F1 held elsewhere: its one line on stderr" "$ONE_LINE" "$(cat "$WORK/err.third")"
    check "Ctrl+F1 held elsewhere: one notification" "1" "$(notifications | wc -l)"
    check "  naming Ctrl+F1 alone" "Ctrl+F1 is held by another program" "$(field 1 summary)"
    check "  its body" "Quellin cannot use this hotkey. Its box in the Quellin window still works." "$(field 1 body)"
    check "Ctrl+F1 held elsewhere: a tooltip on the left-right box" "_NET_WM_WINDOW_TYPE_TOOLTIP" "$(tooltip "$third" 1)"
    check "  and none on the up-down box" "" "$(tooltip "$third" 2)"
    check "third copy closed: exit code 0" "0" "$(close_copy "$third" third)"
    stop_service

    # A service that takes the call and never answers: the window works all
    # the while, and closes at once.
    start_service --hang || { fail "stuck notification service" "did not start"; return; }
    local stuck
    stuck=$(start_copy stuck) || { fail "with a stuck service" "no window appeared"; return; }
    for _ in $(seq 20); do [ -s "$WORK/notify.log" ] && break; sleep 0.1; done
    check "stuck service: it was sent the notification" "1" "$(notifications | wc -l)"
    check "stuck service: unanswered, the box switches wrapping" "yes" "$(wraps "$stuck")"
    check "stuck service: closed, exit code 0" "0" "$(close_copy "$stuck" stuck)"
    check "stuck service: the one line on stderr" "$ONE_LINE" "$(cat "$WORK/err.stuck")"
    stop_service

    # The bus, but nobody owns the name.
    local alone
    alone=$(start_copy alone) || { fail "bus without a service" "no window appeared"; return; }
    check "bus without the service: the box switches wrapping" "yes" "$(wraps "$alone")"
    check "bus without the service: closed, exit code 0" "0" "$(close_copy "$alone" alone)"
    check "bus without the service: the one line on stderr, nothing else" "$ONE_LINE" "$(cat "$WORK/err.alone")"
    stop_bus
    unset DBUS_SESSION_BUS_ADDRESS

    # The per-user bus of a login session, found without the variable.
    start_bus "$XDG_RUNTIME_DIR/bus" || { fail "per-user bus" "did not start"; return; }
    DBUS_SESSION_BUS_ADDRESS="unix:path=$XDG_RUNTIME_DIR/bus" start_service || { fail "service" "did not start"; return; }
    local user
    user=$(start_copy user) || { fail "per-user bus" "no window appeared"; return; }
    sleep 0.5
    check "per-user bus at \$XDG_RUNTIME_DIR/bus: the notification" "Ctrl+F1 is held by another program" \
        "$(field 1 summary 2>/dev/null)"
    check "per-user bus: closed, exit code 0" "0" "$(close_copy "$user" user)"
    stop_service
    stop_bus
    rm -f "$XDG_RUNTIME_DIR/bus"
    release_f1
}

no_bus() {
    echo "== a refused hotkey with no session bus"
    hold_f1
    local label address win
    for label in unset missing; do
        address=()
        [ "$label" = missing ] && address=(DBUS_SESSION_BUS_ADDRESS="unix:path=$WORK/no-such-bus")
        win=$(start_copy "$label" "${address[@]}") || { fail "no bus ($label)" "no window appeared"; continue; }
        check "no bus (address $label): the box switches wrapping" "yes" "$(wraps "$win")"
        check "no bus (address $label): a tooltip on the left-right box" "_NET_WM_WINDOW_TYPE_TOOLTIP" \
            "$(tooltip "$win" 1)"
        check "no bus (address $label): closed, exit code 0" "0" "$(close_copy "$win" "$label")"
        check "no bus (address $label): the one line on stderr, nothing else" "$ONE_LINE" "$(cat "$WORK/err.$label")"
    done
    # libdbus would "autolaunch" a bus for the display, one that outlives the
    # program; its dbus-launch marks a window of its own with the bus's pid.
    local w buses=""
    for w in $(xwininfo -root -children | awk '/^ +0x/ {print $1}'); do
        buses+=$(xprop -id "$w" _DBUS_SESSION_BUS_PID 2>/dev/null | grep -v 'not found')
    done
    check "no bus: none was started for the display" "" "$buses"
    release_f1
}

# Fonts without a CJK one, as on a system that did not install the package's
# recommendations: the program names what it cannot draw and still works.
no_cjk_font() {
    echo "== box texts without a font that has their characters"
    mkdir -p "$WORK/fc-cache"
    cat >"$WORK/fonts.conf" <<EOF
<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "fonts.dtd">
<fontconfig><dir>/usr/share/fonts/truetype/dejavu</dir><cachedir>$WORK/fc-cache</cachedir></fontconfig>
EOF
    check "that font set has no Chinese font" "" "$(FONTCONFIG_FILE=$WORK/fonts.conf fc-list :lang=zh)"
    local win
    win=$(start_copy nofont FONTCONFIG_FILE="$WORK/fonts.conf") || { fail "without a CJK font" "no window appeared"; return; }
    check "without a CJK font: one line naming the characters and the fonts to install" \
        "quellin: no installed font has the characters 左右穿屏上下 of the box texts, which show as boxes; install fonts-noto-cjk or fonts-wqy-microhei" \
        "$(cat "$WORK/err.nofont")"
    check "without a CJK font: the box switches wrapping" "yes" "$(wraps "$win")"
    check "without a CJK font: closed, exit code 0" "0" "$(close_copy "$win" nofont)"
}

cleanup() {
    stop_service
    stop_bus
    release_f1
    quellin_stop_xvfb
    rm -rf "$WORK"
}
trap cleanup EXIT

quellin_xvfb 640x480
notified
no_bus
no_cjk_font
summary "linux desktop"
