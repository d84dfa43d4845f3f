# Shared shell helpers: Debian packages, a private X display and a private
# Wine prefix. Sourced by the scripts beside it.

QUELLIN_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
QUELLIN_PACKAGES=(cmake g++ googletest libgtest-dev libbenchmark-dev g++-mingw-w64-x86-64-posix
                  wine wine64 fonts-wine xvfb xdotool x11-utils x11-xserver-utils fonts-wqy-microhei imagemagick
                  qt6-base-dev libx11-dev libxrandr-dev libxtst-dev libxres-dev libsm-dev libice-dev
                  x11-xkb-utils openbox
                  dpkg-dev lintian desktop-file-utils python3)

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

# quellin_xvfb WxH: starts a private Xvfb and exports DISPLAY.
quellin_xvfb() {
    local n=90
    while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done
    # -noreset: without it Xvfb forgets RandR settings whenever its last client leaves.
    Xvfb ":$n" -screen 0 "${1}x24" -nolisten tcp -noreset >/dev/null 2>&1 &
    QUELLIN_XVFB_PID=$!
    export DISPLAY=":$n"
    for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && return 0; sleep 0.1; done
    echo "Xvfb did not start" >&2
    return 1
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
# manager (Xvfb runs none).
quellin_wine_prefix() {
    export WINEPREFIX=${1:-$(mktemp -d /tmp/quellin-wine.XXXXXX)}
    export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
    wineboot -i >/dev/null 2>&1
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
    timeout 60 wineserver -w || true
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

quellin_focus_desktop() {
    xdotool windowfocus "$(xdotool search --name 'Wine desktop' | head -1)" 2>/dev/null || true
}
