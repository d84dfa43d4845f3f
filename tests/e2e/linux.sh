#!/usr/bin/env bash
# End-to-end suite of the Linux edition: the real build/linux/quellin on a
# private Xvfb, driven only from outside as a user would, with X pointer
# moves as a pointing device makes them (XTest absolute and relative motion
# through x11_probe; a warp is no device motion), XTest clicks and keys, xrandr,
# and x11_probe (another X client). Whether a switch is on is read the way a
# user notices it: a pointer pushed onto that edge wraps or stays.
#
# Usage: tests/e2e/linux.sh BUILD_DIR
set -u
source "$(dirname "$0")/../../scripts/lib.sh"
source "$(dirname "$0")/../checks.sh"
source "$(dirname "$0")/linux_lib.sh"

linux_suite linux-e2e "${1:-build/linux}"
SHOTS=$QUELLIN_ROOT/build

# pushed X Y: puts the pointer there and answers where it is after the
# program had more than ten poll periods to act
pushed() { "$PROBE" move "$1" "$2"; sleep 0.15; pointer; }
# A pointer that stays may only mean that the program has not looked yet (a
# slow machine): so a push that must wrap follows each one, in the same time.
# stays NAME "X Y" "EX EY" "WX WY": a pointer put on (X, Y) stays there, and
# one pushed onto (EX, EY) right after wraps to (WX, WY)
stays() {
    check "$1" "$2" "$(pushed $2)"
    check "$1, and a push right after wraps" "$4" "$(pushed $3)"
}
# switches: "h v", 1 for each direction in which a pushed pointer wraps; a
# top edge that stayed after the left one wrapped is pushed on by a left push
# that must wrap again, or counts as "?"
switches() {
    local x y h=0 v=0
    read -r x y < <(pushed 0 300)
    [ "$x" = "$((W - 2))" ] && h=1
    read -r x y < <(pushed 400 0)
    [ "$y" = "$((H - 2))" ] && v=1
    if [ "$h$v" = 10 ]; then
        read -r x y < <(pushed 0 300)
        [ "$x" = "$((W - 2))" ] || v="?"
    fi
    echo "$h $v"
}
# await_switches NAME EXPECTED: the switches settle within a second; SEEN
# keeps what was seen last
await_switches() {
    local s=""
    for _ in $(seq 5); do
        s=$(switches)
        [ "$s" = "$2" ] && break
        sleep 0.1
    done
    SEEN=$s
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

# start_copy LABEL [ENV...]: starts quellin with its stderr in WORK/err.LABEL,
# its pid in WORK/pid.LABEL and its exit code, once it ends, in
# WORK/exit.LABEL; prints its window.
start_copy() {
    local label=$1 before after new
    shift
    before=$(windows)
    (
        env "$@" "$APP" 2>"$WORK/err.$label" &
        echo $! >"$WORK/pid.$label"
        wait $!
        echo $? >"$WORK/exit.$label"
    ) >/dev/null &
    for _ in $(seq 100); do
        after=$(windows)
        new=$(comm -13 <(echo "$before") <(echo "$after") | head -1)
        [ -n "$new" ] && { sleep 0.3; echo "$new"; return 0; }
        sleep 0.1
    done
    return 1
}
# usage PID: "CPU ticks, context switches" of all its threads so far; fails
# when the process is not there (or is a zombie)
usage() {
    local ticks switches
    ticks=$(awk '$3 != "Z" {print $14 + $15}' "/proc/$1/stat" 2>/dev/null)
    switches=$(cat /proc/"$1"/task/*/status 2>/dev/null | awk '/ctxt_switches/ {s += $2} END {print s}')
    [ -n "$ticks" ] && [ -n "$switches" ] && echo "$ticks $switches"
}
# idle_cost PID SECONDS: "CPU ticks, context switches" over that time, or
# "gone gone" when the process was not there at its start and its end
idle_cost() {
    local t0 c0 t1 c1
    read -r t0 c0 < <(usage "$1") || { echo "gone gone"; return; }
    sleep "$2"
    read -r t1 c1 < <(usage "$1") || { echo "gone gone"; return; }
    echo "$((t1 - t0)) $((c1 - c0))"
}
# within LOW HIGH VALUE: 1 when VALUE is a number from LOW to HIGH, else 0
within() { [[ "$3" =~ ^[0-9]+$ ]] && [ "$3" -ge "$1" ] && [ "$3" -le "$2" ] && echo 1 || echo 0; }
# row_difference SHOT WxH+X: how much that part of the window's first text
# row differs from the same part of the second, 24 pixels below it (0 to 1)
row_difference() {
    convert "$1" \( -clone 0 -crop "$2+45" +repage \) \( -clone 0 -crop "$2+69" +repage \) -delete 0 \
        -compose difference -composite -colorspace gray -format '%[fx:mean]' info:
}
# lines LABEL PATTERN: how many lines of that copy's stderr match
lines() { grep -c -- "$2" "$WORK/err.$1" 2>/dev/null || true; }

# The helpers a suite starts in the background (xmessage, openbox, a grab).
STARTED=()
# stop PID...: ends those helpers, and forgets them
stop() {
    kill "$@" 2>/dev/null
    wait "$@" 2>/dev/null
    local pid keep=()
    for pid in "${STARTED[@]}"; do [[ " $* " == *" $pid "* ]] || keep+=("$pid"); done
    STARTED=("${keep[@]}")
}
# stop_started: after a suite, also one that returned early, ends every
# helper and copy of the program it started, by pid, and its Xvfb
stop_started() {
    local f label
    for f in "$WORK"/pid.*; do
        [ -e "$f" ] || continue
        label=${f##*/pid.}
        [ -s "$WORK/exit.$label" ] || kill "$(cat "$f")" 2>/dev/null
        rm -f "$f"
    done
    [ ${#STARTED[@]} -eq 0 ] || stop "${STARTED[@]}"
    quellin_stop_xvfb
}

suite() {
    local size=$1
    W=${size%x*}
    H=${size#*x}
    echo "== Linux edition end-to-end on a $size screen"
    quellin_xvfb "$size" || { fail "$size Xvfb" "did not start"; return; }
    xset r rate 500 2
    # The server's own keymap makes Ctrl+Alt+F1 a switch of the virtual
    # terminal, which no client ever sees: let it through as a key.
    setxkbmap -option srvrkeys:none
    rm -f "$WORK"/exit.* "$WORK"/err.*

    local win pid
    win=$(start_copy first) || { fail "$size start" "no window appeared"; return; }
    pid=$(cat "$WORK/pid.first")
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

    click_box "$win" 1
    await_switches "$size click on the left-right box" "1 0"
    check "$size x=0 wraps to W-2" "$((W - 2)) 250" "$(pushed 0 250)"
    check "$size x=W-1 wraps to 1" "1 250" "$(pushed $((W - 1)) 250)"
    stays "$size one pixel inside stays" "1 300" "0 300" "$((W - 2)) 300"
    stays "$size one pixel inside the right edge stays" "$((W - 2)) 250" "$((W - 1)) 250" "1 250"
    stays "$size top row left alone with up-down off" "500 0" "0 250" "$((W - 2)) 250"
    check "$size corner (0,0) with left-right only" "$((W - 2)) 0" "$(pushed 0 0)"

    click_box "$win" 2
    await_switches "$size click on the up-down box" "1 1"
    check "$size y=0 wraps to H-2" "500 $((H - 2))" "$(pushed 500 0)"
    check "$size y=H-1 wraps to 1" "500 1" "$(pushed 500 $((H - 1)))"
    stays "$size one pixel inside the bottom stays" "500 $((H - 2))" "500 $((H - 1))" "500 1"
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
    # Boxes drawn for missing glyphs have ink too, but all look alike: the
    # rows' first two characters (左右, 上下) must differ, and their shared
    # rest (穿屏(CTRL+F) must not, or the rows were not compared alike.
    check "$size screenshot: the characters themselves, not boxes for missing glyphs" "1 1" \
        "$(row_difference "$shot" 22x16+81 | awk '{print ($1 > 0.05)}') $(row_difference "$shot" 44x16+106 |
            awk '{print ($1 < 0.01)}')"

    # A monitor layout whose primary monitor is not at the origin: the
    # engine's screen is that monitor, and a pointer outside it is outside.
    xrandr --setmonitor '*quellin' 400/100x300/75+200+100 screen >/dev/null 2>&1
    sleep 0.3
    check "$size primary monitor at +200+100: its column 0 wraps" "598 250" "$(pushed 200 250)"
    check "$size its last column wraps" "201 250" "$(pushed 599 250)"
    check "$size its row 0 wraps" "300 398" "$(pushed 300 100)"
    check "$size its last row wraps" "300 101" "$(pushed 300 399)"
    stays "$size the root's column 0 is outside it" "0 250" "200 250" "598 250"
    stays "$size on its column 0 below it (no monitor's pixel): not moved" "200 500" "200 250" "598 250"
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

    # The idle measurement, first while polling (a still pointer is not
    # polled, so a mouse moves): there it must see the ticks.
    xdotool mousemove $((W - 30)) $((H - 30))
    local ticks switches_ mover
    ( for _ in $(seq 200); do "$PROBE" nudge 1 0; "$PROBE" nudge -1 0; done ) &
    mover=$!
    read -r ticks switches_ < <(idle_cost "$pid" 3)
    wait "$mover"
    check "$size polling for 3 s, a mouse moving: the same measurement sees the ticks (150 context switches or more, got $switches_)" \
        "1" "$(within 150 1000000 "$switches_")"
    click_box "$win" 1
    click_box "$win" 2
    await_switches "$size both boxes off again" "0 0"
    xdotool mousemove $((W - 30)) $((H - 30))
    sleep 1
    read -r ticks switches_ < <(idle_cost "$pid" 3)
    check "$size both off for 3 s: the copy runs, and takes no CPU tick" "0" "$ticks"
    check "$size and next to no context switches (at most 2, got $switches_)" "1" "$(within 0 2 "$switches_")"

    # Hotkeys while another client has the keyboard focus.
    xmessage -geometry 300x100+20+20 "another program" >/dev/null 2>&1 &
    local other=$!
    STARTED+=("$other")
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
    local lock leds
    for lock in Num_Lock Caps_Lock "Num_Lock Caps_Lock"; do
        xdotool key $lock
        case $lock in
            Num_Lock) leds="off on" ;;
            Caps_Lock) leds="on off" ;;
            *) leds="on on" ;;
        esac
        check "$size $lock on (Caps Lock, Num Lock)" "$leds" "$(xset q | awk '/Caps Lock/ {print $4, $8}')"
        xdotool key ctrl+F1
        await_switches "$size Ctrl+F1 with $lock on" "1 0"
        xdotool key ctrl+F2 ctrl+F1
        await_switches "$size Ctrl+F2, Ctrl+F1 with $lock on" "0 1"
        xdotool key ctrl+F2
        xdotool key $lock
        await_switches "$size $lock off again" "0 0"
    done
    check "$size locks are off" "off off" "$(xset q | awk '/Caps Lock/ {print $4, $8}')"
    # Each other combination alone, then Ctrl+F1, which must toggle: once
    # that shows, the combination before it has been handled too. Each goes
    # on from what the one before it left.
    local combo h=0
    for combo in ctrl+shift+F1 ctrl+alt+F1 F1 shift+F2 F2 ctrl+F3; do
        xdotool key "$combo" ctrl+F1
        await_switches "$size $combo toggles nothing (and the Ctrl+F1 after it toggles)" "$((1 - h)) 0"
        h=${SEEN%% *}
    done
    # Holding the key: the X auto-repeat (after 500 ms, then every 500 ms)
    # presses it again, and each press toggles.
    xdotool keydown ctrl keydown F1 sleep 0.75 keyup F1 keyup ctrl
    await_switches "$size holding Ctrl+F1 for two presses" "0 0"
    xdotool keydown ctrl keydown F1 sleep 1.25 keyup F1 keyup ctrl
    await_switches "$size holding Ctrl+F1 for three presses" "1 0"
    xdotool key ctrl+F1
    stop "$other"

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

    # A second copy: its grabs fail, it says so, its boxes work by mouse. The
    # hotkeys stay with the first copy: with the second left-right only,
    # Ctrl+F2 turns up-down on, and goes with the first copy.
    local second
    second=$(start_copy second) || { fail "$size second copy" "no window appeared"; return; }
    check "$size second copy: Ctrl+F1 reported unavailable" "1" "$(lines second 'Ctrl+F1 is not available')"
    check "$size second copy: Ctrl+F2 reported unavailable" "1" "$(lines second 'Ctrl+F2 is not available')"
    check "$size second copy: two lines on stderr" "2" "$(wc -l <"$WORK/err.second")"
    click_box "$second" 1
    await_switches "$size second copy's box works by mouse" "1 0"
    xdotool key ctrl+F2
    await_switches "$size Ctrl+F2 with a second copy open" "1 1"
    "$PROBE" close "$win"
    check "$size first copy closed by the window manager's request: exit code 0" "0" "$(exit_code first)"
    await_switches "$size Ctrl+F2 toggled the first copy, not the second, which polls on its own" "1 0"
    "$PROBE" close "$second"
    check "$size second copy closed by the window manager's request: exit code 0" "0" "$(exit_code second)"
    check "$size closed: the pointer no longer wraps" "0 0" "$(switches)"

    # A desktop that binds Ctrl+F1 itself: that hotkey is unavailable, the other works.
    coproc GRAB { exec "$PROBE" grab F1 5000; }
    local grab=$GRAB_PID
    STARTED+=("$grab")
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
    stop "$grab"

    # Under a window manager: stays above a newer window, minimised it still
    # takes the hotkeys, Alt+F4 closes it.
    openbox --sm-disable >/dev/null 2>&1 &
    local wm=$!
    STARTED+=("$wm")
    for _ in $(seq 50); do xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q window && break; sleep 0.1; done
    win=$(start_copy wm) || { fail "$size under openbox" "no window appeared"; return; }
    check "$size under openbox: nothing on stderr, both hotkeys held" "" "$(cat "$WORK/err.wm")"
    xmessage -geometry 400x300+$(((W - 400) / 2))+$(((H - 300) / 2)) "a newer window" >/dev/null 2>&1 &
    other=$!
    STARTED+=("$other")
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
    stop "$other" "$wm"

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

cleanup() { stop_started; rm -rf "$WORK"; }
trap cleanup EXIT

bad_display
stop_started
for size in 801x601 1024x768; do
    suite "$size"
    stop_started
done

summary "linux e2e"
