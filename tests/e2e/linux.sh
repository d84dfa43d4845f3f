#!/usr/bin/env bash
# End-to-end suite of the Linux edition: the real build/linux/quellin on a
# private Xvfb, driven only from outside as a user would, with X pointer
# moves (xdotool mousemove, an XWarpPointer), XTest clicks and keys, xrandr,
# and x11_probe (another X client). Whether a switch is on is read the way a
# user notices it: a pointer pushed onto that edge wraps or stays.
#
# Usage: tests/e2e/linux.sh BUILD_DIR
set -u
source "$(dirname "$0")/../../scripts/lib.sh"
source "$(dirname "$0")/../checks.sh"

BUILD=$(cd "${1:-build/linux}" && pwd)
APP=$BUILD/quellin
PROBE=$BUILD/tests/e2e/x11_probe
WORK=$(mktemp -d /tmp/quellin-linux-e2e.XXXXXX)
SHOTS=$QUELLIN_ROOT/build
# Qt asks for a runtime folder; a private one keeps its warning off stderr.
export XDG_RUNTIME_DIR=$WORK/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"
unset WAYLAND_DISPLAY XDG_SESSION_TYPE


pointer() { xdotool getmouselocation | sed -E 's/x:([-0-9]+) y:([-0-9]+).*/\1 \2/'; }
# pushed X Y: puts the pointer there and answers where it is after the
# program had more than ten poll periods to act
pushed() { xdotool mousemove -- "$1" "$2"; sleep 0.15; pointer; }
# switches: "h v", 1 for each direction in which a pushed pointer wraps
switches() {
    local x y h=0 v=0
    read -r x y < <(pushed 0 300)
    [ "$x" = "$((W - 2))" ] && h=1
    read -r x y < <(pushed 400 0)
    [ "$y" = "$((H - 2))" ] && v=1
    echo "$h $v"
}
# await_switches NAME EXPECTED: the switches settle within a second
await_switches() {
    local s=""
    for _ in $(seq 5); do
        s=$(switches)
        [ "$s" = "$2" ] && break
        sleep 0.1
    done
    check "$1" "$2" "$s"
}
# click_box WINDOW 1|2: a click on the square of the first or second box
click_box() {
    local y=21
    [ "$2" = 2 ] && y=45
    xdotool mousemove --window "$1" 35 "$y" click 1
    sleep 0.1
}
windows() { xdotool search --name '^Quellinv1\.1$' 2>/dev/null | sort; }

# start_copy LABEL [ENV...]: starts quellin with its stderr in WORK/err.LABEL
# and its exit code, once it ends, in WORK/exit.LABEL; prints its window.
start_copy() {
    local label=$1 before after new
    shift
    before=$(windows)
    (env "$@" "$APP" 2>"$WORK/err.$label"; echo $? >"$WORK/exit.$label") >/dev/null &
    for _ in $(seq 100); do
        after=$(windows)
        new=$(comm -13 <(echo "$before") <(echo "$after") | head -1)
        [ -n "$new" ] && { sleep 0.3; echo "$new"; return 0; }
        sleep 0.1
    done
    return 1
}
# idle_cost PID SECONDS: "CPU ticks, context switches" of all its threads
idle_cost() {
    local t0 c0
    t0=$(awk '{print $14 + $15}' "/proc/$1/stat")
    c0=$(cat /proc/"$1"/task/*/status | awk '/ctxt_switches/ {s += $2} END {print s}')
    sleep "$2"
    echo "$(($(awk '{print $14 + $15}' "/proc/$1/stat") - t0)) \
$(($(cat /proc/"$1"/task/*/status | awk '/ctxt_switches/ {s += $2} END {print s}') - c0))"
}
# lines LABEL PATTERN: how many lines of that copy's stderr match
lines() { grep -c -- "$2" "$WORK/err.$1" 2>/dev/null || true; }

suite() {
    local size=$1
    W=${size%x*}
    H=${size#*x}
    echo "== Linux edition end-to-end on a $size screen"
    quellin_xvfb "$size"
    xset r rate 500 2
    rm -f "$WORK"/exit.* "$WORK"/err.*

    local win pid
    win=$(start_copy first) || { fail "$size start" "no window appeared"; return; }
    pid=$(xdotool getwindowpid "$win")
    check "$size start: nothing on stderr" "" "$(cat "$WORK/err.first")"
    check "$size window: client area, centred on the screen" \
        "$(((W - 169) / 2)) $(((H - 66) / 2)) 169 66" \
        "$(xwininfo -id "$win" | awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF}
            /Width:/ {w=$NF} /Height:/ {h=$NF} END {print x, y, w, h}')"
    check "$size window: class" 'WM_CLASS(STRING) = "quellin", "Quellin"' "$(xprop -id "$win" WM_CLASS)"
    check "$size window: not resizable" "169 by 66 169 by 66" \
        "$(xprop -id "$win" WM_NORMAL_HINTS | awk '/minimum size/ {a=$(NF-2)" by "$NF} /maximum size/ {b=$(NF-2)" by "$NF}
            END {print a, b}')"
    check "$size window: asks to stay above" "1" "$(xprop -id "$win" _NET_WM_STATE | grep -c _NET_WM_STATE_ABOVE)"
    check "$size start: both switches off" "0 0" "$(switches)"
    check "$size one pixel inside stays" "1 300" "$(pushed 1 300)"

    click_box "$win" 1
    await_switches "$size click on the left-right box" "1 0"
    check "$size x=0 wraps to W-2" "$((W - 2)) 250" "$(pushed 0 250)"
    check "$size x=W-1 wraps to 1" "1 250" "$(pushed $((W - 1)) 250)"
    check "$size one pixel inside the right edge stays" "$((W - 2)) 250" "$(pushed $((W - 2)) 250)"
    check "$size top row left alone with up-down off" "500 0" "$(pushed 500 0)"
    check "$size corner (0,0) with left-right only" "$((W - 2)) 0" "$(pushed 0 0)"

    click_box "$win" 2
    await_switches "$size click on the up-down box" "1 1"
    check "$size y=0 wraps to H-2" "500 $((H - 2))" "$(pushed 500 0)"
    check "$size y=H-1 wraps to 1" "500 1" "$(pushed 500 $((H - 1)))"
    check "$size one pixel inside the bottom stays" "500 $((H - 2))" "$(pushed 500 $((H - 2)))"
    check "$size corner (0,0) crosses diagonally" "$((W - 2)) $((H - 2))" "$(pushed 0 0)"
    check "$size corner (W-1,H-1) crosses diagonally" "1 1" "$(pushed $((W - 1)) $((H - 1)))"

    xdotool mousemove $((W - 30)) $((H - 30))
    sleep 0.3
    import -window root "$WORK/root.png"
    local shot="$SHOTS/linux-window-$size.png" ink
    convert "$WORK/root.png" -crop 240x130+$(((W - 240) / 2))+$(((H - 130) / 2)) +repage "$shot"
    # Dark pixels where the texts are: the client area starts at (35, 32) of
    # the crop, the texts at (46, 13) of the client area.
    ink=$(convert "$shot" -crop 110x45+81+43 -colorspace gray -threshold 50% -negate -format '%[fx:mean>0.03]' info:)
    check "$size screenshot with both boxes checked shows the texts ($shot)" "1" "$ink"

    # A monitor layout whose primary monitor is not at the origin: the
    # engine's screen is that monitor, and a pointer outside it is outside.
    xrandr --setmonitor '*quellin' 400/100x300/75+200+100 screen >/dev/null 2>&1
    sleep 0.3
    check "$size primary monitor at +200+100: its column 0 wraps" "598 250" "$(pushed 200 250)"
    check "$size its last column wraps" "201 250" "$(pushed 599 250)"
    check "$size its row 0 wraps" "300 398" "$(pushed 300 100)"
    check "$size its last row wraps" "300 101" "$(pushed 300 399)"
    check "$size the root's column 0 is outside it" "0 250" "$(pushed 0 250)"
    check "$size on its column 0 below it, the own y stays" "598 500" "$(pushed 200 500)"
    xrandr --delmonitor quellin >/dev/null 2>&1
    sleep 0.3
    check "$size monitor removed: the whole screen again" "$((W - 2)) 300" "$(pushed 0 300)"

    # A mode change while polling applies from the next tick.
    xrandr --newmode 640x480_q 25.175 640 656 752 800 480 490 492 525 >/dev/null 2>&1
    xrandr --addmode screen 640x480_q >/dev/null 2>&1
    xrandr --output screen --mode 640x480_q >/dev/null 2>&1
    sleep 0.3
    check "$size mode 640x480" "640x480" "$(xdpyinfo | awk '/dimensions/ {print $2}')"
    check "$size new right edge wraps" "1 200" "$(pushed 639 200)"
    check "$size new left edge wraps to the new W-2" "638 200" "$(pushed 0 200)"
    check "$size new bottom wraps" "300 1" "$(pushed 300 479)"
    xrandr --output screen --mode "$size" >/dev/null 2>&1
    sleep 0.3
    check "$size mode back" "$size" "$(xdpyinfo | awk '/dimensions/ {print $2}')"
    check "$size old size applies again" "$((W - 2)) 300" "$(pushed 0 300)"

    click_box "$win" 1
    click_box "$win" 2
    await_switches "$size both boxes off again" "0 0"
    xdotool mousemove $((W - 30)) $((H - 30))
    sleep 1
    local ticks switches_
    read -r ticks switches_ < <(idle_cost "$pid" 3)
    check "$size both off for 3 s: no CPU tick" "0" "$ticks"
    check "$size and next to no context switches (at most 2, got $switches_)" "1" "$((switches_ <= 2))"

    # Hotkeys while another client has the keyboard focus.
    xmessage -geometry 300x100+20+20 "another program" >/dev/null 2>&1 &
    local other=$!
    local otherwin=""
    for _ in $(seq 50); do otherwin=$(xdotool search --name '^xmessage$' | head -1); [ -n "$otherwin" ] && break; sleep 0.1; done
    xdotool windowfocus "$otherwin"
    sleep 0.2
    check "$size xmessage has the focus" "$otherwin" "$(xdotool getwindowfocus)"
    xdotool key ctrl+F1
    await_switches "$size Ctrl+F1 from another window" "1 0"
    xdotool key ctrl+F2
    await_switches "$size Ctrl+F2" "1 1"
    xdotool key ctrl+F1
    await_switches "$size Ctrl+F1 again" "0 1"
    xdotool key ctrl+F2
    await_switches "$size Ctrl+F2 again" "0 0"
    local lock
    for lock in Num_Lock Caps_Lock "Num_Lock Caps_Lock"; do
        xdotool key $lock
        xdotool key ctrl+F1
        await_switches "$size Ctrl+F1 with $lock on" "1 0"
        xdotool key ctrl+F2 ctrl+F1
        await_switches "$size Ctrl+F2, Ctrl+F1 with $lock on" "0 1"
        xdotool key ctrl+F2
        xdotool key $lock
        await_switches "$size $lock off again" "0 0"
    done
    check "$size locks are off" "off off" "$(xset q | awk '/Caps Lock/ {print $4, $8}')"
    xdotool key ctrl+shift+F1 ctrl+alt+F1 F1 shift+F2 F2 ctrl+F3
    await_switches "$size other combinations toggle nothing" "0 0"
    # Holding the key: the X auto-repeat (after 500 ms, then every 500 ms)
    # presses it again, and each press toggles.
    xdotool keydown ctrl keydown F1 sleep 0.75 keyup F1 keyup ctrl
    await_switches "$size holding Ctrl+F1 for two presses" "0 0"
    xdotool keydown ctrl keydown F1 sleep 1.25 keyup F1 keyup ctrl
    await_switches "$size holding Ctrl+F1 for three presses" "1 0"
    xdotool key ctrl+F1
    kill "$other" 2>/dev/null
    wait "$other" 2>/dev/null

    # The keyboard in our window: when the window takes the focus, the first
    # box has it, whichever box had it before.
    xdotool windowfocus "$win"
    sleep 0.2
    xdotool key space
    await_switches "$size Space toggles the first box" "1 0"
    xdotool key Tab space
    await_switches "$size Tab, Space toggles the second" "1 1"
    xdotool key shift+Tab space
    await_switches "$size Shift+Tab, Space toggles the first again" "0 1"
    xdotool key Escape Return KP_Enter
    await_switches "$size Esc and Enter change nothing" "0 1"
    check "$size and the window stays" "$win" "$(windows | grep -x "$win")"
    xdotool key Tab space
    await_switches "$size both off by keyboard" "0 0"

    # A second copy: its grabs fail, it says so, its boxes work by mouse.
    local second
    second=$(start_copy second) || { fail "$size second copy" "no window appeared"; return; }
    check "$size second copy: Ctrl+F1 reported unavailable" "1" "$(lines second 'Ctrl+F1 is not available')"
    check "$size second copy: Ctrl+F2 reported unavailable" "1" "$(lines second 'Ctrl+F2 is not available')"
    check "$size second copy: two lines on stderr" "2" "$(wc -l <"$WORK/err.second")"
    click_box "$second" 2
    await_switches "$size second copy's box works by mouse" "0 1"
    xdotool key ctrl+F2
    await_switches "$size Ctrl+F2 toggles the first copy, not the second" "0 1"
    xdotool key ctrl+F2
    "$PROBE" close "$second"
    check "$size second copy closed by the window manager's request: exit code 0" "0" "$(exit_code second)"
    await_switches "$size the first copy polls on its own" "0 0"

    "$PROBE" close "$win"
    check "$size first copy closed by the window manager's request: exit code 0" "0" "$(exit_code first)"
    check "$size closed: the pointer no longer wraps" "0 0" "$(switches)"

    # A desktop that binds Ctrl+F1 itself: that hotkey is unavailable, the other works.
    coproc GRAB { exec "$PROBE" grab F1 5000; }
    read -r _ <&"${GRAB[0]}"
    local third
    third=$(start_copy third) || { fail "$size third copy" "no window appeared"; return; }
    check "$size with Ctrl+F1 held elsewhere: one line, for Ctrl+F1" \
        "1 0" "$(lines third 'Ctrl+F1 is not available') $(lines third 'Ctrl+F2')"
    xdotool key ctrl+F2
    await_switches "$size Ctrl+F2 still works" "0 1"
    click_box "$third" 1
    await_switches "$size the left-right box works by mouse" "1 1"
    xdotool key ctrl+F2
    click_box "$third" 1
    await_switches "$size both off" "0 0"
    "$PROBE" close "$third"
    check "$size closed: exit code 0" "0" "$(exit_code third)"
    kill "$GRAB_PID" 2>/dev/null
    wait "$GRAB_PID" 2>/dev/null

    # Under a window manager: stays above a newer window, minimised it still
    # takes the hotkeys, Alt+F4 closes it.
    openbox --sm-disable >/dev/null 2>&1 &
    local wm=$!
    for _ in $(seq 50); do xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q window && break; sleep 0.1; done
    win=$(start_copy wm) || { fail "$size under openbox" "no window appeared"; return; }
    check "$size under openbox: nothing on stderr, both hotkeys held" "" "$(cat "$WORK/err.wm")"
    xmessage -geometry 400x300+$(((W - 400) / 2))+$(((H - 300) / 2)) "a newer window" >/dev/null 2>&1 &
    other=$!
    sleep 1
    otherwin=$(xdotool search --name '^xmessage$' | head -1)
    local stacking
    stacking=$(xprop -root _NET_CLIENT_LIST_STACKING | tr -d ',' | awk '{for (i = 5; i <= NF; i++) print $i}')
    check "$size under openbox: Quellin stays above the newer window" "$(printf '0x%x\n0x%x' "$otherwin" "$win")" \
        "$(echo "$stacking" | grep -E "^($(printf '0x%x|0x%x' "$otherwin" "$win"))$")"
    local actions
    actions=$(xprop -id "$win" _NET_WM_ALLOWED_ACTIONS)
    check "$size under openbox: minimise and close, no maximise or resize" "1 1 0 0" \
        "$(for a in MINIMIZE CLOSE MAXIMIZE_HORZ RESIZE; do echo "$actions" | grep -c "_NET_WM_ACTION_$a"; done | tr '\n' ' ' | sed 's/ $//')"
    # A left press on the body drags the window, as its caption would.
    local x0 y0 x1 y1
    read -r x0 y0 < <(xwininfo -id "$win" | awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF} END {print x, y}')
    xdotool mousemove --window "$win" 5 5 mousedown 1
    sleep 0.2
    xdotool mousemove_relative 30 20
    sleep 0.2
    xdotool mousemove_relative 30 20
    sleep 0.2
    xdotool mouseup 1
    sleep 0.3
    read -r x1 y1 < <(xwininfo -id "$win" | awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF} END {print x, y}')
    check "$size under openbox: a press on the body drags the window" "60 40" "$((x1 - x0)) $((y1 - y0))"
    xdotool windowminimize "$win"
    sleep 0.5
    check "$size minimised" "1" "$(xprop -id "$win" _NET_WM_STATE | grep -c _NET_WM_STATE_HIDDEN)"
    xdotool key ctrl+F1
    await_switches "$size Ctrl+F1 while minimised" "1 0"
    xdotool windowactivate "$win"
    sleep 0.5
    xdotool key alt+F4
    check "$size Alt+F4 under openbox: exit code 0" "0" "$(exit_code wm)"
    check "$size and the pointer no longer wraps" "0 0" "$(switches)"
    kill "$other" "$wm" 2>/dev/null
    wait "$other" "$wm" 2>/dev/null

    # The X server going away ends the program with a message.
    win=$(start_copy gone) || { fail "$size last copy" "no window appeared"; return; }
    quellin_stop_xvfb
    check "$size X server gone: exit code 1" "1" "$(exit_code gone)"
    check "$size X server gone: says so" "1" "$(lines gone 'connection to the X server is gone')"
}

# on_session_bus CMD...: runs it on a session bus of its own; its output and
# stderr, not the bus's
on_session_bus() { dbus-run-session -- bash -c '"$@" 2>&3' _ "$@" 3>&1 2>/dev/null; }

# Without an X display the program says so and ends with exit code 1.
bad_display() {
    local out code
    out=$(env -u DISPLAY "$APP" 2>&1)
    code=$?
    check "no DISPLAY: exit code 1" "1" "$code"
    check "no DISPLAY: one line" "quellin: no X display: DISPLAY is not set" "$out"
    out=$(DISPLAY=:9999 "$APP" 2>&1)
    code=$?
    check "unreachable display: exit code 1" "1" "$code"
    check "unreachable display: one line" "quellin: no X display: cannot open :9999" "$out"
    # A Wayland session that is not GNOME's (its own session bus, no GNOME
    # Shell on it): one line and exit code 1, with XWayland or without.
    local not_gnome="quellin: this Wayland session is not GNOME's, and under Wayland only GNOME Shell (with \
Quellin's extension) lets Quellin see and move the pointer"
    out=$(on_session_bus env -u DISPLAY WAYLAND_DISPLAY=wayland-0 "$APP")
    code=$?
    check "Wayland, not GNOME, without XWayland: exit code 1" "1" "$code"
    check "Wayland, not GNOME, without XWayland: one line" "$not_gnome" "$out"
    out=$(on_session_bus env -u DISPLAY -u WAYLAND_DISPLAY XDG_SESSION_TYPE=wayland "$APP")
    check "XDG_SESSION_TYPE=wayland alone counts as Wayland" "1 $not_gnome" "$? $out"

    quellin_xvfb 640x480
    out=$(on_session_bus env WAYLAND_DISPLAY=wayland-0 "$APP")
    code=$?
    check "Wayland, not GNOME, with XWayland: exit code 1" "1" "$code"
    check "Wayland, not GNOME, with XWayland: the same line" "$not_gnome" "$out"
    check "and no window" "" "$(windows)"
    quellin_stop_xvfb
}

cleanup() { quellin_stop_xvfb; pkill -f "$APP" 2>/dev/null; rm -rf "$WORK"; }
trap cleanup EXIT

bad_display
for size in 801x601 1024x768; do suite "$size"; done

summary "linux e2e"
