# Shared shell helpers: Debian packages, a private X display and a private
# Wine prefix. Sourced by the scripts beside it.

QUELLIN_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
QUELLIN_PACKAGES=(cmake g++ googletest libgtest-dev libbenchmark-dev g++-mingw-w64-x86-64-posix
                  wine wine64 fonts-wine xvfb xdotool x11-utils x11-xserver-utils fonts-wqy-microhei imagemagick
                  qt6-base-dev libx11-dev libxrandr-dev libxi-dev libxfixes-dev libxtst-dev libxres-dev libsm-dev libice-dev
                  x11-xkb-utils openbox
                  dpkg-dev lintian desktop-file-utils python3)
# The desktop the Linux edition meets: a private session bus and a notification
# service (Debian's python3 with its D-Bus and GLib bindings), fonts' lists;
# and for the packages, AppStream's validator and a clean Debian root.
QUELLIN_PACKAGES+=(dbus-daemon python3-dbus python3-gi fontconfig appstream mmdebstrap)
# Wine shows several monitors through Xinerama, whose library it loads at run
# time and only recommends.
QUELLIN_PACKAGES+=(libxinerama1)

# Installs whatever of the packages is missing (needs root, as on CI).
quellin_deps() {
    local missing=()
    for p in "${QUELLIN_PACKAGES[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "installing: ${missing[*]}"
    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo=sudo
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

# quellin_xvfb WxH: starts a private Xvfb and exports DISPLAY. Xvfb picks a
# free display number itself (-displayfd), so two runs never race for one;
# one started here before is stopped first.
quellin_xvfb() {
    quellin_stop_xvfb
    local numbers n=""
    numbers=$(mktemp /tmp/quellin-xvfb.XXXXXX)
    # -noreset: without it Xvfb forgets RandR settings whenever its last client leaves.
    Xvfb -displayfd 3 -screen 0 "${1}x24" -nolisten tcp -noreset 3>"$numbers" >/dev/null 2>&1 &
    QUELLIN_XVFB_PID=$!
    # It writes the number, a whole line, once it takes connections.
    for _ in $(seq 100); do
        read -r n <"$numbers" && break
        n=""
        kill -0 "$QUELLIN_XVFB_PID" 2>/dev/null || break
        sleep 0.1
    done
    rm -f "$numbers"
    if [ -n "$n" ]; then
        export DISPLAY=":$n"
        xdpyinfo >/dev/null 2>&1 && return 0
    fi
    echo "Xvfb did not start" >&2
    quellin_stop_xvfb
    return 1
}

# quellin_monitors MONITOR...: makes the desktop of the private X server the
# given RandR monitors, each WxH+X+Y on its screen, the first one primary.
quellin_monitors() {
    local m i=0
    for m in $(xrandr --listmonitors | awk 'NR > 1 {print $2}' | tr -d '*+'); do
        xrandr --delmonitor "$m" 2>/dev/null
    done
    # The primary takes the screen's one output, which retires the monitor
    # that X made for it; the others are monitors of no output.
    for m in "$@"; do
        local size=${m%%+*} place=${m#*+}
        local name="quellin$i" output=none
        [ "$i" -eq 0 ] && name="*$name" output=screen
        xrandr --setmonitor "$name" "${size%x*}/0x${size#*x}/0+$place" "$output" >/dev/null || return 1
        i=$((i + 1))
    done
}

# quellin_xvfb_monitors WxH MONITOR...: a private Xvfb (quellin_xvfb) whose
# desktop is those monitors (quellin_monitors); quellin_stop_xvfb stops it.
quellin_xvfb_monitors() {
    quellin_xvfb "$1" || return 1
    shift
    quellin_monitors "$@" || { quellin_stop_xvfb; return 1; }
}

quellin_stop_xvfb() {
    if [ -n "${QUELLIN_XVFB_PID:-}" ]; then
        kill "$QUELLIN_XVFB_PID" 2>/dev/null
        wait "$QUELLIN_XVFB_PID" 2>/dev/null
    fi
    QUELLIN_XVFB_PID=""
    return 0
}

# quellin_wine_prefix [DIR]: a fresh private Wine prefix (about 10 s), with
# CJK font fallback for the dialog fonts and windows that need no window
# manager (Xvfb runs none). Fails, saying why, when wineboot fails; callers
# check, since `set -e` does not reach into a function called in a condition.
quellin_wine_prefix() {
    export WINEPREFIX=${1:-$(mktemp -d /tmp/quellin-wine.XXXXXX)}
    export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
    local log
    log=$(mktemp /tmp/quellin-wineboot.XXXXXX)
    if ! wineboot -i >"$log" 2>&1 || [ ! -d "$WINEPREFIX/drive_c/windows/system32" ]; then
        echo "wineboot could not make the Wine prefix $WINEPREFIX:" >&2
        tail -n 20 "$log" >&2
        rm -f "$log"
        return 1
    fi
    rm -f "$log"
    # Debian's wine leaves its own fonts (Marlett for the caption buttons,
    # Tahoma) outside the prefix's font folder.
    cp /usr/share/wine/fonts/*.ttf "$WINEPREFIX/drive_c/windows/Fonts/" 2>/dev/null || true
    local link='HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontLink\SystemLink'
    for face in "Tahoma" "MS Shell Dlg" "MS Shell Dlg 2" "Microsoft Sans Serif"; do
        wine reg add "$link" /v "$face" /t REG_MULTI_SZ /d "wqy-microhei.ttc,WenQuanYi Micro Hei" /f >/dev/null 2>&1
    done
    wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
    # A crash ends the process with a backtrace on stderr instead of waiting
    # for someone to close Wine's crash dialog.
    wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1
    # The prefix is written out once its server has gone.
    timeout 60 wineserver -w || { echo "the Wine server of $WINEPREFIX did not end within 60 s" >&2; return 1; }
}

# Ends every Wine process of the prefix and waits until the server has saved
# the registry and gone, so that the next start sees what was written.
quellin_stop_wine() {
    [ -n "${WINEPREFIX:-}" ] || return 0
    wineserver -k 2>/dev/null || true
    timeout 30 wineserver -w 2>/dev/null || true
    true
}

# quellin_desktop WxH: opens a Wine virtual desktop covering the screen, which
# every later program of the prefix joins. Inside it Wine sees each X pointer
# motion at once and keys reach it once the desktop has the X focus. A name
# per size, since Wine keeps a desktop's last display mode; one desktop at a
# time, and it holds no caller's stdout.
quellin_desktop() {
    wine reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d "quellin$1" /f >/dev/null 2>&1
    setsid wine explorer /desktop="quellin$1,$1" >/dev/null 2>&1 </dev/null &
    for _ in $(seq 100); do xdotool search --name 'Wine desktop' >/dev/null 2>&1 && return 0; sleep 0.1; done
    echo "the Wine desktop did not open" >&2
    return 1
}

# quellin_wine_monitors on|off: whether programs of the prefix see the X
# server's monitors as their own. Wine 8 takes its monitors from RandR 1.4 when
# the server has it, and there from the outputs and their CRTCs: Xvfb has one,
# whatever its monitor list says. Without RandR Wine asks Xinerama, which the X
# server answers with its monitor list (libxinerama1, loaded at run time, is
# only recommended by Wine). Off again, Wine can change display modes. A
# virtual desktop would be one monitor, so "on" leaves it.
quellin_wine_monitors() {
    local key='HKCU\Software\Wine\X11 Driver'
    if [ "$1" = on ]; then
        wine reg delete 'HKCU\Software\Wine\Explorer' /v Desktop /f >/dev/null 2>&1
        wine reg add "$key" /v UseXRandR /d N /f >/dev/null 2>&1
    else
        wine reg delete "$key" /v UseXRandR /f >/dev/null 2>&1
    fi
    true
}

quellin_focus_desktop() {
    xdotool windowfocus "$(xdotool search --name 'Wine desktop' | head -1)" 2>/dev/null || true
}

# quellin_gtest_skips DIR: names each GoogleTest test that skipped, and why,
# from the XML reports in DIR (GTEST_OUTPUT=xml:DIR/), since ctest counts a
# skip as a pass; fails when DIR holds no report.
quellin_gtest_skips() {
    python3 - "$1" <<'EOF'
import glob, sys, xml.etree.ElementTree as ET
reports = sorted(glob.glob(sys.argv[1] + "/*.xml"))
if not reports:
    sys.exit(f"no GoogleTest report in {sys.argv[1]}")
skipped = 0
for report in reports:
    for case in ET.parse(report).iter("testcase"):
        if case.get("result") != "skipped":
            continue
        skipped += 1
        reason = case.find("skipped")
        why = " ".join((reason.get("message", "") if reason is not None else "").split())
        print(f"SKIPPED {case.get('classname')}.{case.get('name')}: {why}")
print(f"GoogleTest: {skipped} skipped in {len(reports)} report(s)")
EOF
}
