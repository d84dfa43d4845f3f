#!/usr/bin/env bash
# End-to-end suite: the real Quellin.exe under Wine on a private Xvfb, driven
# only from outside, as a user would: X pointer and keys from xdotool, and
# e2e_probe.exe (our own helper, another process) to read the window.
#
# Why a Wine virtual desktop covering the whole Xvfb screen: on a bare X root,
# Wine re-reads the X pointer at most every 100 ms after the last cursor
# change, so a pointer that X put on an edge would be seen late, and global
# hotkeys only reach Wine while a Wine window has the X keyboard focus. Inside
# a desktop of the screen's size Wine sees every X motion at once, keys reach
# it once the desktop window has the X focus, and desktop coordinates equal
# screen coordinates, as on a real Windows desktop.
#
# Usage: tests/e2e/run.sh BUILD_DIR [WINEPREFIX]
set -u
source "$(dirname "$0")/../../scripts/lib.sh"
source "$(dirname "$0")/../checks.sh"

BUILD=$(cd "${1:-build/windows}" && pwd)
EXE=$BUILD/Quellin.exe
PROBE=$BUILD/tests/e2e/e2e_probe.exe
WORK=$(mktemp -d /tmp/quellin-e2e.XXXXXX)
SHOTS=$QUELLIN_ROOT/build


probe() { wine "$PROBE" "$@" 2>/dev/null | tr -d '\r'; }
pids() { probe list | awk '{print $1}' | sort; }
# state PID: "h v iconic" of that copy's window
state() { probe list | awk -v p="$1" '$1 == p {print $2, $3, $4}'; }
# await_state NAME PID EXPECTED: the state settles within two seconds
await_state() {
    local s=""
    for _ in $(seq 20); do
        s=$(state "$2")
        [ "$s" = "$3" ] && break
        sleep 0.1
    done
    check "$1" "$3" "$s"
}
pointer() { xdotool getmouselocation | sed -E 's/x:([-0-9]+) y:([-0-9]+).*/\1 \2/'; }
# pushed X Y: puts the X pointer there and answers where it ends after the
# program had ten poll periods and more to act
pushed() { xdotool mousemove -- "$1" "$2"; sleep 0.25; pointer; }
# A pointer that stays may only mean that the program has not looked yet (a
# slow machine): so a push that must wrap follows each one, in the same time.
# stays NAME "X Y" "EX EY" "WX WY": a pointer put on (X, Y) stays there, and
# one pushed onto (EX, EY) right after wraps to (WX, WY)
stays() {
    check "$1" "$2" "$(pushed $2)"
    check "$1, and a push right after wraps" "$4" "$(pushed $3)"
}
click_box() { local x y; read -r x y < <(probe box "$1" "$2"); xdotool mousemove "$x" "$y" click 1; }
# row_difference IMAGE WxH X Y1 Y2: how much the part WxH+X+Y1 of the image
# differs from the part WxH+X+Y2 (0 to 1)
row_difference() {
    convert "$1" \( -clone 0 -crop "$2+$3+$4" +repage \) \( -clone 0 -crop "$2+$3+$5" +repage \) -delete 0 \
        -compose difference -composite -colorspace gray -format '%[fx:mean]' info:
}

# start_copy LABEL: starts Quellin.exe, records its exit code in WORK/exit.LABEL
# and prints the Windows pid of its window.
start_copy() {
    local before after new
    before=$(pids)
    (wine "$EXE"; echo $? >"$WORK/exit.$1") >/dev/null 2>&1 &
    for _ in $(seq 100); do
        after=$(pids)
        new=$(comm -13 <(echo "$before") <(echo "$after") | head -1)
        [ -n "$new" ] && { echo "$new"; return 0; }
        sleep 0.1
    done
    return 1
}

suite() {
    local size=$1 W=${1%x*} H=${1#*x}
    echo "== end-to-end on a ${size} screen"
    quellin_xvfb "$size" || { fail "$size Xvfb" "did not start"; return; }
    # The server's own keymap makes Ctrl+Alt+F1 a switch of the virtual
    # terminal, which no client ever sees: let it through as a key.
    setxkbmap -option srvrkeys:none
    quellin_desktop "$size" || { fail "$size desktop" "did not open"; return; }
    check "$size desktop covers the screen" "$W $H" "$(probe screen)"
    wine notepad >/dev/null 2>&1 &
    sleep 1
    quellin_focus_desktop
    # Keyboard auto-repeat after 500 ms, then every 500 ms: holding a key
    # for 0.75 s gives two presses, for 1.25 s three.
    xset r rate 500 2
    rm -f "$WORK"/exit.*

    local first
    first=$(start_copy first) || { fail "$size start" "no window appeared"; return; }
    check "$size start: both boxes unchecked" "0 0 0" "$(state "$first")"
    check "$size start: no message box" "0" "$(probe errorbox "$first")"

    click_box "$first" 102
    await_state "$size click left-right box" "$first" "1 0 0"
    check "$size x=0 wraps to W-2" "$((W - 2)) 300" "$(pushed 0 300)"
    check "$size x=W-1 wraps to 1" "1 250" "$(pushed $((W - 1)) 250)"
    stays "$size top row left alone with up-down off" "400 0" "0 300" "$((W - 2)) 300"
    stays "$size one pixel inside stays" "1 300" "0 300" "$((W - 2)) 300"

    click_box "$first" 103
    await_state "$size click up-down box" "$first" "1 1 0"
    check "$size y=0 wraps to H-2" "400 $((H - 2))" "$(pushed 400 0)"
    check "$size y=H-1 wraps to 1" "500 1" "$(pushed 500 $((H - 1)))"
    check "$size corner (0,0) crosses diagonally" "$((W - 2)) $((H - 2))" "$(pushed 0 0)"
    check "$size corner (W-1,H-1) crosses diagonally" "1 1" "$(pushed $((W - 1)) $((H - 1)))"

    xdotool mousemove $((W - 20)) $((H - 20))
    sleep 0.3
    import -window root "$WORK/root.png"
    local shot="$SHOTS/e2e-window-$size.png"
    convert "$WORK/root.png" -crop 260x140+$(((W - 260) / 2))+$(((H - 140) / 2)) +repage "$shot"
    # The check-box texts are drawn: dark pixels in the label area.
    local ink
    ink=$(convert "$shot" -crop 120x60+110+50 -colorspace gray -threshold 50% -negate -format '%[fx:mean>0.02]' info:)
    check "$size screenshot with both boxes checked shows the texts ($shot)" "1" "$ink"
    # Boxes drawn for missing glyphs have ink too, but all look alike: the
    # rows' first two characters (左右, 上下) must differ, and their shared
    # rest (穿屏(CTRL+F) must not, or the rows were not compared alike. The
    # texts begin 12 pixels right of the point the probe gives for a box; of
    # each row, the middle nine lines, inside the focus frame of the second.
    local bx y1 y2
    read -r bx y1 < <(probe box "$first" 102)
    read -r _ y2 < <(probe box "$first" 103)
    check "$size screenshot: the characters themselves, not boxes for missing glyphs" "1 1" \
        "$(row_difference "$WORK/root.png" 20x9 $((bx + 12)) $((y1 - 4)) $((y2 - 4)) | awk '{print ($1 > 0.05)}') \
$(row_difference "$WORK/root.png" 60x9 $((bx + 34)) $((y1 - 4)) $((y2 - 4)) | awk '{print ($1 < 0.01)}')"

    click_box "$first" 102
    click_box "$first" 103
    await_state "$size both boxes off again" "$first" "0 0 0"
    check "$size nothing wraps with both off" "0 300" "$(pushed 0 300)"

    # Hotkeys while another program is active.
    xdotool mousemove 40 100 click 1
    sleep 0.3
    check "$size notepad is the active program" "Notepad" "$(probe foreground | awk '{print $2}')"
    quellin_focus_desktop
    xdotool key ctrl+F1
    await_state "$size Ctrl+F1 from notepad" "$first" "1 0 0"
    check "$size hotkey polling wraps" "$((W - 2)) 300" "$(pushed 0 300)"
    xdotool key ctrl+F2
    await_state "$size Ctrl+F2 from notepad" "$first" "1 1 0"
    xdotool key ctrl+F1
    await_state "$size Ctrl+F1 again" "$first" "0 1 0"
    xdotool key ctrl+F2
    await_state "$size Ctrl+F2 again" "$first" "0 0 0"
    check "$size nothing wraps after hotkeys off" "0 300" "$(pushed 0 300)"

    probe minimize "$first"
    await_state "$size minimised" "$first" "0 0 1"
    xdotool key ctrl+F2
    await_state "$size Ctrl+F2 while minimised" "$first" "0 1 1"
    check "$size wraps while minimised" "400 $((H - 2))" "$(pushed 400 0)"
    xdotool key ctrl+F2
    await_state "$size Ctrl+F2 off while minimised" "$first" "0 0 1"

    # Each other combination alone, then Ctrl+F1, which must toggle: once
    # that shows, the combination before it has been handled too. Each goes
    # on from what the one before it left.
    local combo h=0 seen
    for combo in ctrl+shift+F1 ctrl+alt+F1 F1 shift+F2 F2; do
        xdotool key "$combo" ctrl+F1
        await_state "$size $combo toggles nothing (and the Ctrl+F1 after it toggles)" "$first" "$((1 - h)) 0 1"
        seen=$(state "$first")
        h=${seen%% *}
    done
    if [ "$h" = 1 ]; then xdotool key ctrl+F1; fi

    xdotool keydown ctrl keydown F1 sleep 0.75 keyup F1 keyup ctrl
    await_state "$size holding Ctrl+F1 for two presses" "$first" "0 0 1"
    xdotool keydown ctrl keydown F1 sleep 1.25 keyup F1 keyup ctrl
    await_state "$size holding Ctrl+F1 for three presses" "$first" "1 0 1"
    xdotool key ctrl+F1
    await_state "$size Ctrl+F1 off" "$first" "0 0 1"

    # A second copy: its registrations fail quietly, the hotkeys stay with the first.
    local second
    second=$(start_copy second) || { fail "$size second copy" "no window appeared"; return; }
    sleep 0.5
    check "$size second copy shows no message box" "0" "$(probe errorbox "$second")"
    quellin_focus_desktop
    xdotool key ctrl+F1
    await_state "$size Ctrl+F1 toggles the first copy" "$first" "1 0 1"
    check "$size and not the second" "0 0 0" "$(state "$second")"
    click_box "$second" 103
    await_state "$size second copy's box works by mouse" "$second" "0 1 0"
    check "$size the first copy keeps its state" "1 0 1" "$(state "$first")"
    # Both copies polling side by side stay stable: a wrapped pointer is no
    # longer on an edge for either.
    click_box "$second" 102
    await_state "$size second copy polls too" "$second" "1 1 0"
    check "$size two copies wrap once" "$((W - 2)) 300" "$(pushed 0 300)"
    sleep 0.3
    check "$size and the pointer stays" "$((W - 2)) 300" "$(pointer)"
    check "$size and the pointer stays, and a push right after wraps once" "1 300" "$(pushed $((W - 1)) 300)"

    # A move clipped by another program is not retried, and nothing breaks.
    probe clip 0 0 400 $((H - 1)) 1500 &
    local clipper=$!
    sleep 0.5
    check "$size clipped move lands at the clip edge" "399 300" "$(pushed 0 300)"
    wait "$clipper"
    check "$size wrapping works again once the clip is gone" "$((W - 2)) 300" "$(pushed 0 300)"

    # A change of the primary screen's size applies from the next tick.
    probe resize 640 480
    check "$size resized screen" "640 480" "$(probe screen)"
    check "$size new right edge wraps" "1 200" "$(pushed 639 200)"
    check "$size new left edge wraps to the new W-2" "638 200" "$(pushed 0 200)"
    probe resize "$W" "$H"
    check "$size screen size restored" "$W $H" "$(probe screen)"
    check "$size old size applies again" "$((W - 2)) 300" "$(pushed 0 300)"

    local x y
    read -r x y < <(probe closebutton "$second")
    xdotool mousemove "$x" "$y" click 1
    check "$size caption close button: exit code 0" "0" "$(exit_code second)"
    check "$size first copy still polls" "$((W - 2)) 300" "$(pushed 0 300)"

    # Alt+F4 goes to the active window: restore and activate ours with a
    # click on its caption first.
    probe restore "$first"
    read -r x y < <(probe caption "$first")
    xdotool mousemove "$x" "$y" click 1
    sleep 0.3
    check "$size our window is active" "$first QuellinForm" "$(probe foreground)"
    xdotool key alt+F4
    check "$size Alt+F4: exit code 0" "0" "$(exit_code first)"
    check "$size window gone" "" "$(state "$first")"
    check "$size pointer no longer wraps" "0 300" "$(pushed 0 300)"
}

new_prefix=""
if [ -n "${2:-}" ]; then export WINEPREFIX=$2 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="; else new_prefix=1; fi
cleanup() { quellin_stop_wine; quellin_stop_xvfb; rm -rf "$WORK"; }
trap cleanup EXIT

for size in 801x601 1024x768; do
    if [ -n "$new_prefix" ]; then
        quellin_xvfb "$size" && quellin_wine_prefix || { fail "Wine prefix" "could not be made"; break; }
        quellin_stop_wine
        quellin_stop_xvfb
        new_prefix=""
    fi
    suite "$size"
    # After a suite, also one that returned early: every program of the
    # prefix (this run's own), and the Xvfb.
    quellin_stop_wine
    quellin_stop_xvfb
done

summary "e2e"
