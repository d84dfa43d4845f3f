#!/usr/bin/env bash
# End-to-end checks of the Linux edition on desktops as users have them: a
# scaled screen, a window manager's frame, keymap changes, a hotkey held in
# part by another client, signals, a session manager, old X servers, an X
# server that goes away, and a display with two X screens. The real
# build/linux/quellin on private Xvfb servers (-displayfd), driven from
# outside with X pointer and key events, xrdb, xmodmap, setxkbmap, xrandr,
# openbox and the helpers x11_probe (another X client), sm_probe (a session
# manager) and randr_proxy.py (a server with an older RandR). A switch is
# read by behaviour: a pointer pushed onto its edge wraps or stays; before a
# key is said to change nothing, a key after it must change something.
#
# Usage: tests/e2e/linux_desktops.sh BUILD_DIR [GROUP...]
#   GROUP: scaling frame keymap partial signals old_servers server_gone
#   session two_screens (all of them, in this order, when none is named)
set -u
source "$(dirname "$0")/../../scripts/lib.sh"
source "$(dirname "$0")/../checks.sh"
source "$(dirname "$0")/linux_lib.sh"

linux_suite desktops "${1:-build/linux}"
SM_PROBE=$BUILD/tests/e2e/sm_probe
PROXY=$QUELLIN_ROOT/tests/e2e/randr_proxy.py
unset SESSION_MANAGER QT_SCALE_FACTOR QT_SCREEN_SCALE_FACTORS
unset QT_AUTO_SCREEN_SCALE_FACTOR QT_ENABLE_HIGHDPI_SCALING
XVFB_PID=""
OTHERS=()

# xvfb ARGS...: a private X server with those screens; exports DISPLAY
xvfb() {
    : >"$WORK/displayfd"
    Xvfb -displayfd 3 -nolisten tcp -noreset "$@" 3>"$WORK/displayfd" >/dev/null 2>&1 &
    XVFB_PID=$!
    for _ in $(seq 100); do [ -s "$WORK/displayfd" ] && break; sleep 0.05; done
    DISPLAY=":$(head -1 "$WORK/displayfd")"
    export DISPLAY
    for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && return 0; sleep 0.05; done
    echo "Xvfb did not start" >&2
    return 1
}
stop_xvfb() {
    [ -n "$XVFB_PID" ] && { kill "$XVFB_PID" 2>/dev/null; wait "$XVFB_PID" 2>/dev/null; }
    XVFB_PID=""
}
# other PID: a helper to end with the group it belongs to
other() { OTHERS+=("$1"); }
stop_others() {
    local p
    for p in "${OTHERS[@]}"; do kill "$p" 2>/dev/null; wait "$p" 2>/dev/null; done
    OTHERS=()
}
cleanup() {
    stop_others
    local f p
    for f in "$WORK"/pid.*; do [ -e "$f" ] && { p=$(cat "$f"); kill "$p" 2>/dev/null; }; done
    stop_xvfb
    rm -rf "$WORK"
}
trap cleanup EXIT

# pushed X Y: moves the pointer there as a pointing device does (a warp is no
# device motion) and answers where it is after ten poll periods
pushed() { "$PROBE" move "$1" "$2"; sleep 0.15; pointer; }
# switches: "h v" on a W x H primary monitor at the root's origin
switches() {
    local x y h=0 v=0
    read -r x y < <(pushed 0 $((H / 2)))
    [ "$x" = "$((W - 2))" ] && h=1
    read -r x y < <(pushed $((W / 2)) 0)
    [ "$y" = "$((H - 2))" ] && v=1
    echo "$h $v"
}
await_switches() {
    local s=""
    for _ in $(seq 5); do
        s=$(switches)
        [ "$s" = "$2" ] && break
        sleep 0.1
    done
    check "$1" "$2" "$s"
}
# all_off WINDOW: clicks the boxes of the switches that are on
all_off() {
    local h v
    read -r h v < <(switches)
    [ "$h" = 1 ] && xdotool mousemove --window "$1" 35 21 click 1
    [ "$v" = 1 ] && xdotool mousemove --window "$1" 35 45 click 1
    sleep 0.1
}
windows() { xdotool search --name '^Quellinv1\.1$' 2>/dev/null | sort; }
# start_copy LABEL [ENV...]: starts quellin (SIGINT not ignored, as from a
# terminal) with its stderr in WORK/err.LABEL, its pid in WORK/pid.LABEL and,
# once it ends, its exit code in WORK/exit.LABEL; prints its window.
start_copy() {
    local label=$1 before after new
    shift
    before=$(windows)
    rm -f "$WORK/exit.$label"
    (
        env --default-signal=INT "$@" "$APP" 2>"$WORK/err.$label" &
        echo $! >"$WORK/pid.$label"
        wait $!
        echo $? >"$WORK/exit.$label"
        rm -f "$WORK/pid.$label"
    ) >/dev/null </dev/null &
    for _ in $(seq 100); do
        after=$(windows)
        new=$(comm -13 <(echo "$before") <(echo "$after") | head -1)
        [ -n "$new" ] && { sleep 0.3; echo "$new"; return 0; }
        sleep 0.1
    done
    return 1
}
pid_of() { cat "$WORK/pid.$1" 2>/dev/null; }
err_of() { cat "$WORK/err.$1" 2>/dev/null; }
# geometry WINDOW: "x y width height" of its client area on the root
geometry() {
    xwininfo -id "$1" | awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF}
        /Width:/ {w=$NF} /Height:/ {h=$NF} END {print x, y, w, h}'
}
# centred "X Y W H" MX MY MW MH FL FR FT FB: whether the client area, with
# that frame, is centred on that monitor to within a pixel (the scaled
# logical grid), else where it is
centred() {
    awk -v g="$1" -v mx="$2" -v my="$3" -v mw="$4" -v mh="$5" -v fl="${6:-0}" -v fr="${7:-0}" -v ft="${8:-0}" \
        -v fb="${9:-0}" 'BEGIN {
        split(g, a, " ")
        ex = mx + int((mw - (a[3] + fl + fr)) / 2) + fl
        ey = my + int((mh - (a[4] + ft + fb)) / 2) + ft
        dx = a[1] - ex; dy = a[2] - ey
        if (dx >= -1 && dx <= 1 && dy >= -1 && dy <= 1) print "centred"
        else printf "at %d,%d, not at %d,%d\n", a[1], a[2], ex, ey }'
}
# inside "X Y W H" MX MY MW MH: whether it lies wholly on that monitor
inside() {
    awk -v g="$1" -v mx="$2" -v my="$3" -v mw="$4" -v mh="$5" 'BEGIN {
        split(g, a, " ")
        print (a[1] >= mx && a[2] >= my && a[1] + a[3] <= mx + mw && a[2] + a[4] <= my + mh) ? "inside" : "outside" }'
}
scaled() { awk -v f="$1" 'BEGIN {printf "%d %d\n", int(169 * f + 0.5), int(66 * f + 0.5)}'; }
# close LABEL WINDOW: asks the window to close, as a window manager does
close_copy() { "$PROBE" close "$2" >/dev/null; exit_code "$1" >/dev/null; }

# 1. Scaled screens: Xft.dpi (what desktops set for 125 %, 150 %, 200 %) and
# Qt's own factors. The window keeps its logical size, scaled; it lies
# wholly on the primary monitor, centred; the boxes are where Qt draws them.
scaling() {
    echo "== scaled screens"
    local label dpi factor env win g
    W=1024 H=768
    xvfb -screen 0 1024x768x24
    while read -r label dpi factor env; do
        echo "Xft.dpi: $dpi" | xrdb -override
        win=$(start_copy "$label" ${env:+"$env"}) || { fail "$label" "no window appeared"; continue; }
        g=$(geometry "$win")
        check "$label: client area $(scaled "$factor" | tr ' ' x)" "$(scaled "$factor")" "$(echo "$g" | cut -d' ' -f3-4)"
        check "$label: wholly on the monitor" "inside" "$(inside "$g" 0 0 1024 768)"
        check "$label: centred on it" "centred" "$(centred "$g" 0 0 1024 768 0 0 0 0)"
        # The second box's square, where Qt drew it: a click switches up-down.
        xdotool mousemove --window "$win" "$(awk -v f="$factor" 'BEGIN {print int(35 * f)}')" \
            "$(awk -v f="$factor" 'BEGIN {print int(45 * f)}')" click 1
        await_switches "$label: a click on the second box, scaled, switches up-down" "0 1"
        xdotool key ctrl+F2
        await_switches "$label: Ctrl+F2 switches it off" "0 0"
        close_copy "$label" "$win"
        check "$label: nothing on stderr, exit code 0" "0" "$(err_of "$label")$(cat "$WORK/exit.$label")"
    done <<'EOF'
dpi-96 96 1
dpi-120 120 1.25
dpi-144 144 1.5
dpi-192 192 2
QT_SCALE_FACTOR=1.5 96 1.5 QT_SCALE_FACTOR=1.5
QT_SCREEN_SCALE_FACTORS=2 96 2 QT_SCREEN_SCALE_FACTORS=2
EOF
    stop_xvfb

    # A primary monitor right of another, at 200 %: centred on it, placed
    # from its own origin (the other screen at another scale shows it).
    xvfb -screen 0 1600x900x24
    xrandr --setmonitor '*q0' 800/200x600/150+800+0 screen >/dev/null 2>&1
    xrandr --setmonitor q1 800/200x600/150+0+0 none >/dev/null 2>&1
    sleep 0.3
    while read -r label dpi env; do
        label="$label on a primary monitor at +800+0"
        echo "Xft.dpi: $dpi" | xrdb -override
        win=$(start_copy right ${env:+"$env"}) || { fail "$label" "no window appeared"; continue; }
        g=$(geometry "$win")
        check "$label: 338 x 132" "338 132" "$(echo "$g" | cut -d' ' -f3-4)"
        check "$label: wholly on it" "inside" "$(inside "$g" 800 0 800 600)"
        check "$label: centred on it" "centred" "$(centred "$g" 800 0 800 600 0 0 0 0)"
        close_copy right "$win"
    done <<'EOF'
dpi-192 192
200%-beside-100% 96 QT_SCREEN_SCALE_FACTORS=2;1
EOF
    stop_xvfb
}

# 2. The framed window centred, under a window manager that tells its frame
# before the window is mapped (openbox); without one, the client area.
frame() {
    echo "== the window manager's frame"
    local win g extents
    xvfb -screen 0 1024x768x24
    openbox --sm-disable >/dev/null 2>&1 &
    local wm=$!
    # Ready once it says what it supports, and has had a moment to start.
    for _ in $(seq 50); do xprop -root _NET_SUPPORTED 2>/dev/null | grep -q _NET_REQUEST_FRAME_EXTENTS && break; sleep 0.1; done
    sleep 0.5
    local dpi
    for dpi in 96 192; do
        echo "Xft.dpi: $dpi" | xrdb -override
        win=$(start_copy "framed$dpi") || { fail "under openbox at $dpi dpi" "no window appeared"; continue; }
        for _ in $(seq 20); do
            extents=$(xprop -id "$win" _NET_FRAME_EXTENTS | sed -E 's/.*= //; s/,//g')
            [ "$(echo "$extents" | wc -w)" = 4 ] && break
            sleep 0.1
        done
        g=$(geometry "$win")
        check "under openbox at $dpi dpi: it has a frame" "1" "$(echo "$extents" | awk '{print ($3 > 0)}')"
        # shellcheck disable=SC2086
        check "under openbox at $dpi dpi: the frame is centred" "centred" "$(centred "$g" 0 0 1024 768 $extents)"
        close_copy "framed$dpi" "$win"
    done
    kill "$wm"
    wait "$wm" 2>/dev/null
    # openbox's properties stay on the root; its check window is gone.
    echo "Xft.dpi: 96" | xrdb -override
    win=$(start_copy unframed) || { fail "after openbox" "no window appeared"; stop_xvfb; return; }
    check "openbox gone, its _NET_SUPPORTED left behind: the client area centred" "centred" \
        "$(centred "$(geometry "$win")" 0 0 1024 768 0 0 0 0)"
    close_copy unframed "$win"
    stop_xvfb
}

# 3. Keymap changes: the grabs follow the keys and the NumLock modifier; a
# hotkey that a change makes unavailable is named once.
keymap() {
    echo "== keymap changes"
    W=640 H=480
    xvfb -screen 0 640x480x24
    local win
    win=$(start_copy keymap) || { fail "keymap" "no window appeared"; stop_xvfb; return; }

    xmodmap -e 'keycode 67 = F13' -e 'keycode 191 = F1'
    sleep 0.3
    xdotool key ctrl+F1
    await_switches "F1 moved to another key: Ctrl+F1 switches left-right" "1 0"
    xdotool key ctrl+F13 ctrl+F2
    await_switches "the old key, now F13, switches nothing (Ctrl+F2 after it does)" "1 1"
    xdotool key ctrl+F1 ctrl+F2
    await_switches "both off by their keys" "0 0"

    xmodmap -e 'clear mod2' -e 'add mod3 = Num_Lock'
    sleep 0.3
    xdotool key Num_Lock
    check "NumLock on, now on mod3" "on" "$(xset q | awk '/Num Lock/ {print $8}')"
    xdotool key ctrl+F1
    await_switches "NumLock on mod3: Ctrl+F1 with NumLock on" "1 0"
    xdotool key ctrl+F2
    await_switches "NumLock on mod3: Ctrl+F2 with NumLock on" "1 1"
    xdotool key ctrl+F1 ctrl+F2 Num_Lock
    await_switches "NumLock off again, both off" "0 0"

    # A new keyboard (XKB) brings back the keys as they were: F1 on its own key.
    setxkbmap -layout us,ru -option grp:caps_toggle
    sleep 0.3
    check "the old key is F1 again" "67" "$(xmodmap -pke | awk '$4 == "F1" {print $2; exit}')"
    # xdotool puts the group back around each key; the probe's raw keys
    # (Caps Lock 66, Ctrl 37, F1 67, F2 68) leave it where the user put it.
    "$PROBE" key 66
    check "second layout: Caps Lock switched to group 2" "2" "$("$PROBE" group)"
    "$PROBE" key 37 67
    await_switches "second layout, group 2: Ctrl+F1" "1 0"
    "$PROBE" key 37 68
    await_switches "second layout, group 2: Ctrl+F2" "1 1"
    check "still group 2" "2" "$("$PROBE" group)"
    "$PROBE" key 37 67
    "$PROBE" key 37 68
    "$PROBE" key 66
    await_switches "both off, in group 1 again" "0 0"
    check "group 1 active" "1" "$("$PROBE" group)"
    check "no hotkey named unavailable so far" "" "$(err_of keymap)"

    # F1 moves onto a key whose Ctrl combination another client holds.
    coproc GRAB { exec "$PROBE" grab 191 20000; }
    other "$GRAB_PID"
    local got
    read -r got <&"${GRAB[0]}"
    check "another client holds Ctrl with keycode 191" "grabbed" "$got"
    xmodmap -e 'keycode 67 = F13' -e 'keycode 191 = F1'
    sleep 0.3
    check "F1 moved onto the held key: Ctrl+F1 named unavailable" "1" "$(err_of keymap | grep -c 'Ctrl+F1 is not available')"
    xdotool key ctrl+F1 ctrl+F2
    await_switches "and Ctrl+F1 switches nothing (Ctrl+F2 after it does)" "0 1"
    xmodmap -e 'keycode 191 = F1'
    sleep 0.3
    check "another keymap change: still one line, nothing else" \
        "quellin: Ctrl+F1 is not available (another program holds it); the box still works" "$(err_of keymap)"
    xdotool key ctrl+F2
    await_switches "Ctrl+F2 still works" "0 0"
    stop_others
    close_copy keymap "$win"
    check "keymap: exit code 0" "0" "$(cat "$WORK/exit.keymap")"
    stop_xvfb
}

# 4. A hotkey held in part: another client holds only Ctrl+NumLock+F1.
# Quellin holds all of a hotkey or none of it.
partial() {
    echo "== a hotkey held in part"
    W=640 H=480
    xvfb -screen 0 640x480x24
    coproc GRAB { exec "$PROBE" grab F1 20000 mod2; }
    other "$GRAB_PID"
    local got win
    read -r got <&"${GRAB[0]}"
    check "another client holds Ctrl+NumLock+F1" "grabbed" "$got"
    win=$(start_copy partial) || { fail "partial" "no window appeared"; stop_others; stop_xvfb; return; }
    check "Ctrl+F1 named unavailable, and nothing else" \
        "quellin: Ctrl+F1 is not available (another program holds it); the box still works" "$(err_of partial)"
    xdotool key ctrl+F1 ctrl+F2
    await_switches "Ctrl+F1 with NumLock off switches nothing (Ctrl+F2 after it does)" "0 1"
    all_off "$win"
    xdotool key Caps_Lock ctrl+F1 ctrl+F2 Caps_Lock
    await_switches "nor with CapsLock on (Ctrl+F2 after it does)" "0 1"
    stop_others
    close_copy partial "$win"
    stop_xvfb
}

# 5. Signals end it as a close does; one ignored at start stays ignored.
signals() {
    echo "== signals"
    W=640 H=480
    xvfb -screen 0 640x480x24
    local sig win got
    for sig in TERM INT HUP; do
        win=$(start_copy "sig$sig") || { fail "SIG$sig" "no window appeared"; continue; }
        xdotool key ctrl+F1
        await_switches "before SIG$sig: Ctrl+F1 switches left-right" "1 0"
        kill -"$sig" "$(pid_of "sig$sig")"
        check "SIG$sig: exit code 0" "0" "$(exit_code "sig$sig")"
        check "SIG$sig: nothing on stderr" "" "$(err_of "sig$sig")"
        got=$("$PROBE" grab F1 0)
        check "SIG$sig: Ctrl+F1 released" "grabbed" "$got"
        await_switches "SIG$sig: the pointer no longer wraps" "0 0"
    done
    # nohup: SIGHUP ignored when it started
    win=$(start_copy nohup nohup) || { fail "nohup" "no window appeared"; stop_xvfb; return; }
    kill -HUP "$(pid_of nohup)"
    sleep 0.3
    xdotool key ctrl+F1
    await_switches "started ignoring SIGHUP: after SIGHUP it still takes Ctrl+F1" "1 0"
    kill -TERM "$(pid_of nohup)"
    check "and SIGTERM then ends it: exit code 0" "0" "$(exit_code nohup)"
    stop_xvfb
}

# 6. Old servers: RandR 1.2 and 1.4 (through randr_proxy.py), and none at
# all. The monitor is the CRTC, 640 x 480 on a 1024 x 768 root; without
# RandR, the root.
old_servers() {
    echo "== old X servers"
    local version win real opcode n g
    xvfb -screen 0 1024x768x24
    xrandr --newmode 640x480_q 25.175 640 656 752 800 480 490 492 525 >/dev/null 2>&1
    xrandr --addmode screen 640x480_q >/dev/null 2>&1
    xrandr --fb 1024x768 --output screen --mode 640x480_q >/dev/null 2>&1
    check "a 640 x 480 CRTC on a 1024 x 768 root" "1024x768 640x480+0+0" \
        "$(xdpyinfo | awk '/dimensions/ {print $2}') $(xrandr | awk '/^screen connected/ {print $3}')"
    real=${DISPLAY#:}
    opcode=$(xdpyinfo -queryExtensions | awk '/RANDR/ {gsub(/[,)]/, ""); print $3}')
    for version in 1.2 1.4; do
        coproc PROXYJOB { exec python3 "$PROXY" "$real" "$opcode" "$version"; }
        other "$PROXYJOB_PID"
        read -r n <&"${PROXYJOB[0]}"
        check "RandR $version: the proxy says so" "Server reports RandR version $version" \
            "$(DISPLAY=:$n xrandr --version 2>&1 | grep 'Server reports')"
        win=$(start_copy "randr$version" DISPLAY=":$n") ||
            { fail "RandR $version" "no window appeared"; stop_others; continue; }
        g=$(geometry "$win")
        check "RandR $version: centred on the CRTC" "centred" "$(centred "$g" 0 0 640 480 0 0 0 0)"
        xdotool key ctrl+F1
        check "RandR $version: the CRTC's right edge wraps" "1 200" "$(pushed 639 200)"
        check "RandR $version: its left edge wraps to its W-2" "638 200" "$(pushed 0 200)"
        xdotool key ctrl+F1
        check "RandR $version: no line of Quellin's on stderr" "0" "$(err_of "randr$version" | grep -c '^quellin')"
        [ "$version" = 1.4 ] && check "RandR $version: nothing on stderr" "" "$(err_of "randr$version")"
        close_copy "randr$version" "$win"
        check "RandR $version: exit code 0" "0" "$(cat "$WORK/exit.randr$version")"
        stop_others
    done
    stop_xvfb

    W=800 H=600
    xvfb -screen 0 800x600x24 -extension RANDR
    check "no RandR at all" "0" "$(xdpyinfo -queryExtensions | grep -c RANDR)"
    win=$(start_copy norandr) || { fail "no RandR" "no window appeared"; stop_xvfb; return; }
    check "no RandR: centred on the root" "centred" "$(centred "$(geometry "$win")" 0 0 800 600 0 0 0 0)"
    xdotool key ctrl+F1 ctrl+F2
    check "no RandR: the root's left edge wraps" "798 300" "$(pushed 0 300)"
    check "no RandR: the root's bottom edge wraps" "400 1" "$(pushed 400 599)"
    xdotool key ctrl+F1 ctrl+F2
    close_copy norandr "$win"
    check "no RandR: no line of Quellin's on stderr, exit code 0" "0 0" \
        "$(err_of norandr | grep -c '^quellin') $(cat "$WORK/exit.norandr")"
    stop_xvfb
}

# 7. The X server going away, or Qt's own connection killed (xkill): one
# line of Quellin's and exit code 1, every time.
server_gone() {
    echo "== the X server going away"
    local i win line="quellin: the connection to the X server is gone"
    for i in 1 2 3 4 5; do
        xvfb -screen 0 640x480x24
        win=$(start_copy "gone$i") || { fail "server gone $i" "no window appeared"; stop_xvfb; continue; }
        [ $((i % 2)) = 0 ] && xdotool key ctrl+F1  # polling, the other times idle
        stop_xvfb
        check "X server gone ($i): exit code 1" "1" "$(exit_code "gone$i")"
        check "X server gone ($i): one line" "$line" "$(err_of "gone$i")"
    done
    xvfb -screen 0 640x480x24
    for i in 1 2 3; do
        win=$(start_copy "xkill$i") || { fail "xkill $i" "no window appeared"; continue; }
        xkill -id "$win" >/dev/null
        check "Qt's connection killed ($i): exit code 1" "1" "$(exit_code "xkill$i")"
        check "Qt's connection killed ($i): one line" "$line" "$(err_of "xkill$i")"
    done
    stop_xvfb
}

# 8. A session manager: Quellin asks never to be restarted, whichever save
# it is asked for, and its Die ends it as a close does.
session() {
    echo "== a session manager"
    W=640 H=480
    xvfb -screen 0 640x480x24
    local kind win
    for kind in local global; do
        rm -f "$WORK/sm.in" "$WORK/sm.out"
        mkfifo "$WORK/sm.in"
        "$SM_PROBE" "$kind" 20 <"$WORK/sm.in" >"$WORK/sm.out" &
        other $!
        exec {sm_in}>"$WORK/sm.in"
        for _ in $(seq 50); do grep -q SESSION_MANAGER "$WORK/sm.out" && break; sleep 0.1; done
        win=$(start_copy "sm$kind" "$(head -1 "$WORK/sm.out")") ||
            { fail "session manager ($kind)" "no window appeared"; exec {sm_in}>&-; stop_others; continue; }
        xdotool key ctrl+F1
        await_switches "session manager ($kind): Ctrl+F1 works" "1 0"
        echo save >&"$sm_in"
        for _ in $(seq 100); do grep -qx closed "$WORK/sm.out" && break; sleep 0.1; done
        check "session manager, $kind save: restart never (SmRestartNever)" "RestartStyleHint 3" \
            "$(grep RestartStyleHint "$WORK/sm.out")"
        check "session manager, $kind save, then Die: it ends" "closed" "$(grep -x closed "$WORK/sm.out")"
        check "session manager, Die: exit code 0" "0" "$(exit_code "sm$kind")"
        check "session manager, Die: nothing on stderr" "" "$(err_of "sm$kind")"
        await_switches "session manager, Die: the pointer no longer wraps" "0 0"
        exec {sm_in}>&-
        stop_others
    done
    stop_xvfb
}

# 9. A display with two X screens: the pointer on the other one is left
# alone; the hotkeys work while the focus is there.
two_screens() {
    echo "== two X screens"
    W=640 H=480
    xvfb -screen 0 640x480x24 -screen 1 800x600x24
    local win screen1=$DISPLAY.1 message
    win=$(start_copy two) || { fail "two screens" "no window appeared"; stop_xvfb; return; }
    DISPLAY=$screen1 xmessage -geometry 300x100+20+20 "on screen 1" >/dev/null 2>&1 &
    other $!
    for _ in $(seq 50); do
        message=$(DISPLAY=$screen1 xdotool search --name '^xmessage$' 2>/dev/null | head -1)
        [ -n "$message" ] && break
        sleep 0.1
    done
    DISPLAY=$screen1 xdotool windowfocus "$message"
    sleep 0.2
    check "the focus is on screen 1" "$message" "$(xdotool getwindowfocus)"
    xdotool key ctrl+F1
    await_switches "focus on screen 1: Ctrl+F1 switches left-right" "1 0"
    xdotool mousemove --screen 1 0 300
    sleep 0.2
    check "on screen 1 the pointer on its column 0 stays" "0 300 1" \
        "$(xdotool getmouselocation | sed -E 's/x:([0-9]+) y:([0-9]+) screen:([0-9]+).*/\1 \2 \3/')"
    xdotool mousemove --screen 0 0 300
    "$PROBE" nudge 0 1
    sleep 0.2
    check "back on screen 0, its column 0 wraps with the next device motion" "638 301 0" \
        "$(xdotool getmouselocation | sed -E 's/x:([0-9]+) y:([0-9]+) screen:([0-9]+).*/\1 \2 \3/')"
    DISPLAY=$screen1 xdotool windowfocus "$message"
    xdotool key ctrl+F1
    await_switches "focus on screen 1: Ctrl+F1 switches it off" "0 0"
    stop_others
    close_copy two "$win"
    check "two screens: nothing on stderr, exit code 0" "0" "$(err_of two)$(cat "$WORK/exit.two")"
    stop_xvfb
}

shift
groups=("$@")
[ ${#groups[@]} -eq 0 ] && groups=(scaling frame keymap partial signals old_servers server_gone session two_screens)
for group in "${groups[@]}"; do "$group"; done

summary "linux desktops"
