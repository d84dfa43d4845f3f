#!/usr/bin/env bash
# Builds Quellin and starts it.
#   scripts/run.sh          the Windows program, Quellin.exe, under Wine
#   scripts/run.sh linux    the Linux edition, build/linux/quellin
#  - With $DISPLAY set: on that display (for Wine, in your usual prefix).
#  - Without: on a private Xvfb (for Wine, inside a virtual desktop), with a
#    screenshot in build/screenshot.png; it keeps running until stopped.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
cd "$QUELLIN_ROOT"

quellin_deps

if [ "${1:-}" = linux ]; then
    cmake --preset linux >/dev/null
    cmake --build --preset linux --target quellin -j2
    app=$QUELLIN_ROOT/build/linux/quellin
    [ -n "${DISPLAY:-}" ] && exec "$app"
    size=1024x768
    quellin_xvfb "$size"
    setsid "$app" >/dev/null 2>&1 </dev/null &
    app_pid=$!
    for _ in $(seq 100); do xdotool search --name '^Quellinv1\.1$' >/dev/null 2>&1 && break; sleep 0.1; done
    sleep 0.5
    import -window root build/screen.png
    convert build/screen.png -crop 240x130+392+319 +repage build/screenshot.png
    rm -f build/screen.png
    cat <<EOT
Quellin for Linux is running on the private display $DISPLAY (Xvfb pid $QUELLIN_XVFB_PID).
Screenshot: build/screenshot.png
Drive it:   DISPLAY=$DISPLAY xdotool ...
Stop it:    kill $app_pid $QUELLIN_XVFB_PID
EOT
    exit 0
fi
cmake --preset windows >/dev/null
cmake --build --preset windows --target Quellin -j2
exe=$QUELLIN_ROOT/build/windows/Quellin.exe

if [ -n "${DISPLAY:-}" ]; then
    export WINEDEBUG=-all
    exec wine "$exe"
fi

size=1024x768
quellin_xvfb "$size"
prefix=$QUELLIN_ROOT/build/wine-prefix
if [ -d "$prefix" ]; then
    export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
else
    mkdir -p "$prefix"
    quellin_wine_prefix "$prefix"
fi
quellin_desktop "$size"
setsid wine "$exe" >/dev/null 2>&1 < /dev/null &
for _ in $(seq 100); do xdotool search --name 'Quellinv1.1' >/dev/null 2>&1 && break; sleep 0.1; done
sleep 1
import -window root build/screen.png
convert build/screen.png -crop 240x130+392+319 +repage build/screenshot.png
rm -f build/screen.png
cat <<EOT
Quellin is running on the private display $DISPLAY (Xvfb pid $QUELLIN_XVFB_PID).
Screenshot: build/screenshot.png
Drive it:   DISPLAY=$DISPLAY xdotool ...
Stop it:    WINEPREFIX=$prefix wineserver -k; kill $QUELLIN_XVFB_PID
EOT
