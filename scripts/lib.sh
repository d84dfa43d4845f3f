# Shared shell helpers: Debian packages, a private X display, a private Wine
# prefix and a private headless GNOME Shell. Sourced by the scripts beside it.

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
# Roots of other Debian releases (scripts/debian.sh): their cached tarballs,
# a loopback of their own, and CPack's look at the files it packs.
QUELLIN_PACKAGES+=(zstd iproute2 file)
# The end-to-end harness: pytest, and XTest and X queries from Python.
QUELLIN_PACKAGES+=(python3-pytest python3-xlib)
# The window managers of the X11 desktops people run, with stock settings:
# Xfce's (and its settings daemons, which hold its bindings of Ctrl+F1/F2), i3,
# Plasma's kwin_x11 (its stock decoration, Breeze, is only recommended), Cinnamon.
QUELLIN_PACKAGES+=(xfwm4 xfconf xfce4-settings i3-wm kwin-x11 kwin-style-breeze libkf5globalaccel-bin cinnamon)
# Wine shows several monitors through Xinerama, whose library it loads at run
# time and only recommends.
QUELLIN_PACKAGES+=(libxinerama1)
# The GNOME edition's suite: a headless GNOME Shell with XWayland, and gdbus
# and gsettings to talk to it.
QUELLIN_PACKAGES+=(gnome-shell mutter xwayland dbus dbus-user-session gir1.2-mutter-11 gnome-shell-common
                   gsettings-desktop-schemas libglib2.0-bin)

# Installs whatever of the packages is missing (needs root, as on CI).
quellin_deps() {
    local missing=()
    for p in "${QUELLIN_PACKAGES[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    # What it does goes to stderr: a script's stdout is its answer (package.sh
    # prints the archive's path).
    echo "installing: ${missing[*]}" >&2
    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo=sudo
    # Another apt at work (an unattended upgrade, a second script) is waited
    # for, as a user would, rather than failing at once on its lock.
    local wait=(-o DPkg::Lock::Timeout=900)
    $sudo apt-get "${wait[@]}" update -qq >&2
    DEBIAN_FRONTEND=noninteractive $sudo apt-get "${wait[@]}" install -y -qq --no-install-recommends \
        "${missing[@]}" >/dev/null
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

# quellin_gnome_shell WxH [WxH] [UUID...]: a headless GNOME Shell (Wayland,
# with XWayland), one virtual monitor per size, in a private home with a
# private session bus and system bus; the shell needs a system bus for logind,
# which this machine does not run. The extensions that quellin_gnome_install
# put in the home are there; the test probe, joined for this shell's version
# by tests/e2e/gnome/probe.py into $QUELLIN_GNOME/probe, and the UUIDs given
# are enabled; with QUELLIN_GNOME_LOGICAL set, monitors are laid
# out in logical pixels (mutter's fractional scaling), else in the monitors'
# own. Returns once the probe is on the bus, with the session's variables
# exported: HOME, XDG_*, DBUS_SESSION_BUS_ADDRESS, DBUS_SYSTEM_BUS_ADDRESS,
# WAYLAND_DISPLAY, DISPLAY and XAUTHORITY (XWayland).
QUELLIN_PROBE_UUID=quellin-probe@tests.quellin.github.io
quellin_gnome_shell() {
    local sizes=() uuids=("$QUELLIN_PROBE_UUID")
    while [[ "${1:-}" =~ ^[0-9]+x[0-9]+$ ]]; do sizes+=(--virtual-monitor "$1"); shift; done
    uuids+=("$@")
    [ -n "${QUELLIN_GNOME:-}" ] || quellin_gnome_home
    local g=$QUELLIN_GNOME
    /usr/bin/python3 "$QUELLIN_ROOT/tests/e2e/gnome/probe.py" "$g/probe" || return 1
    quellin_gnome_install "$g/probe"
    cat >"$g/system.conf" <<EOT
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-BUS Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <listen>unix:path=$g/system_bus</listen>
  <auth>EXTERNAL</auth>
  <policy context="default"><allow send_destination="*"/><allow receive_sender="*"/><allow own="*"/></policy>
</busconfig>
EOT
    rm -f "$g/system_bus" "$g/shell.pid" "$g/session.address" "$g/shell.log"
    dbus-daemon --config-file="$g/system.conf" --nofork --nopidfile >/dev/null 2>&1 &
    QUELLIN_SYSTEM_BUS_PID=$!
    for _ in $(seq 50); do [ -S "$g/system_bus" ] && break; sleep 0.1; done
    export DBUS_SYSTEM_BUS_ADDRESS=unix:path=$g/system_bus NO_AT_BRIDGE=1 XDG_SESSION_TYPE=wayland
    local list
    list=$(printf "'%s', " "${uuids[@]}")
    # The settings go to dconf, which needs the session bus: set them inside it.
    setsid env -u DISPLAY -u WAYLAND_DISPLAY dbus-run-session -- bash -c '
        echo "$DBUS_SESSION_BUS_ADDRESS" >"$1/session.address"
        gsettings set org.gnome.shell enabled-extensions "[$2]"
        # As in the end-to-end harness: no banners (the shell'"'"'s own at its
        # start lie over the top bar for seconds), no hot corner, no key
        # repeat (a tap'"'"'s release taken late under load repeats the key).
        gsettings set org.gnome.desktop.notifications show-banners false
        gsettings set org.gnome.desktop.interface enable-hot-corners false
        gsettings set org.gnome.desktop.peripherals.keyboard repeat false
        # Monitors laid out in logical pixels, as with fractional scaling.
        [ -n "${QUELLIN_GNOME_LOGICAL:-}" ] &&
            gsettings set org.gnome.mutter experimental-features "['"'"'scale-monitor-framebuffer'"'"']"
        echo $$ >"$1/shell.pid"
        shift 2
        exec gnome-shell --headless --wayland --wayland-display=wayland-quellin "$@"' \
        _ "$g" "${list%, }" "${sizes[@]}" >"$g/shell.log" 2>&1 </dev/null &
    QUELLIN_SESSION_PID=$!
    export WAYLAND_DISPLAY=wayland-quellin
    for _ in $(seq 300); do
        [ -s "$g/session.address" ] && grep -q 'Using public X11 display' "$g/shell.log" && break
        sleep 0.1
    done
    export DBUS_SESSION_BUS_ADDRESS
    DBUS_SESSION_BUS_ADDRESS=$(cat "$g/session.address" 2>/dev/null)
    export DISPLAY
    DISPLAY=$(sed -n 's/.*Using public X11 display \(:[0-9]*\).*/\1/p' "$g/shell.log" | head -1)
    QUELLIN_SHELL_PID=$(cat "$g/shell.pid" 2>/dev/null)
    if gdbus wait --session --timeout 30 io.github.quellin.Probe; then
        # XWayland lets in the clients that present mutter's cookie.
        export XAUTHORITY
        XAUTHORITY=$(ls -t "$XDG_RUNTIME_DIR"/.mutter-Xwaylandauth.* 2>/dev/null | head -1)
        return 0
    fi
    echo "GNOME Shell did not start; its log:" >&2
    tail -20 "$g/shell.log" >&2
    return 1
}

# quellin_gnome_home: a private home for the shell, in $QUELLIN_GNOME.
quellin_gnome_home() {
    export QUELLIN_GNOME
    QUELLIN_GNOME=$(mktemp -d /tmp/quellin-gnome.XXXXXX)
    export HOME=$QUELLIN_GNOME/home XDG_RUNTIME_DIR=$QUELLIN_GNOME/runtime
    export XDG_CONFIG_HOME=$HOME/.config XDG_DATA_HOME=$HOME/.local/share XDG_CACHE_HOME=$HOME/.cache
    mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME/gnome-shell/extensions" "$XDG_CACHE_HOME"
    mkdir -m 700 "$XDG_RUNTIME_DIR"
}

# quellin_gnome_install DIR: installs the extension in DIR for the user of the
# private home, under its uuid; the shell finds it at its next start.
quellin_gnome_install() {
    local uuid
    uuid=$(python3 -c 'import json, sys; print(json.load(open(sys.argv[1]))["uuid"])' "$1/metadata.json")
    rm -rf "$XDG_DATA_HOME/gnome-shell/extensions/$uuid"
    cp -r "$1" "$XDG_DATA_HOME/gnome-shell/extensions/$uuid"
}

# quellin_gnome_uninstall UUID
quellin_gnome_uninstall() { rm -rf "$XDG_DATA_HOME/gnome-shell/extensions/$1"; }

# Ends the shell (and its XWayland) and both buses; the home stays for the next start.
quellin_stop_gnome_shell() {
    if [ -n "${QUELLIN_SHELL_PID:-}" ]; then
        kill "$QUELLIN_SHELL_PID" 2>/dev/null
        for _ in $(seq 100); do kill -0 "$QUELLIN_SHELL_PID" 2>/dev/null || break; sleep 0.1; done
        kill -9 "$QUELLIN_SHELL_PID" 2>/dev/null
    fi
    [ -n "${QUELLIN_SESSION_PID:-}" ] && wait "$QUELLIN_SESSION_PID" 2>/dev/null
    if [ -n "${QUELLIN_SYSTEM_BUS_PID:-}" ]; then
        kill "$QUELLIN_SYSTEM_BUS_PID" 2>/dev/null
        wait "$QUELLIN_SYSTEM_BUS_PID" 2>/dev/null
    fi
    QUELLIN_SHELL_PID="" QUELLIN_SESSION_PID="" QUELLIN_SYSTEM_BUS_PID=""
    return 0
}
