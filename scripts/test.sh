#!/usr/bin/env bash
# Runs every test: host tests (sanitizers), the Linux edition's end-to-end
# tests on X11 (the pytest harness in tests/e2e/), GNOME on Wayland in a
# headless GNOME Shell, the Linux soak and window test, the packages, Windows
# tests under Wine at two screen sizes, and the end-to-end suites against the
# real Quellin.exe, on one monitor and on two.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
cd "$QUELLIN_ROOT"

quellin_deps

# Whatever ends the run, nothing it started keeps running.
prefix=""
cleanup() {
    quellin_stop_wine
    quellin_stop_xvfb
    if [ -n "$prefix" ]; then rm -rf "$prefix"; fi
}
trap cleanup EXIT
# GoogleTest's reports, read for the tests that skipped.
reports=$QUELLIN_ROOT/build/gtest-reports
rm -rf "$reports"

echo "== host tests"
cmake --preset host >/dev/null
cmake --build --preset host -j2
GTEST_OUTPUT=xml:$reports/host/ ctest --preset host
quellin_gtest_skips "$reports/host"

echo "== Linux edition build"
cmake --preset linux >/dev/null
cmake --build --preset linux -j2

echo "== end-to-end, in the pytest harness: the Linux edition on X11 (one screen, several monitors,"
echo "   device motion, old servers, desktops as they are, a session's end, what a user is told)"
PYTHONDONTWRITEBYTECODE=1 /usr/bin/python3 -m pytest tests/e2e -m x11 --linux-build build/linux

echo "== GNOME edition end-to-end"
tests/e2e/gnome.sh build/linux

echo "== KDE edition end-to-end, in the pytest harness: a headless KWin 6.3 in a Debian 13 root"
tests/e2e/kde.sh build/trixie

echo "== Linux edition soak"
quellin_xvfb 801x601
XDG_RUNTIME_DIR=$(mktemp -d /tmp/quellin-runtime.XXXXXX) build/linux/tests/linux/linux_soak
quellin_stop_xvfb

echo "== Linux edition window: the fonts of its texts, the tooltips of refused hotkeys"
quellin_xvfb 640x480
XDG_RUNTIME_DIR=$(mktemp -d /tmp/quellin-runtime.XXXXXX) build/linux/tests/linux/linux_window_test
quellin_stop_xvfb


echo "== packages"
tests/packages/run.sh

# About two and a half minutes with the cached root (apt installs some 190
# packages), three and a half when the root is built and the packages downloaded.
echo "== the .deb on a clean Debian system"
tests/packages/clean_system.sh

echo "== Windows build"
cmake --preset windows >/dev/null
cmake --build --preset windows -j2

prefix=$(mktemp -d /tmp/quellin-wine.XXXXXX)

# The soak runs once, in full view: its lines say what it measured and which
# checks Wine cannot answer. Everything else runs at both sizes (one odd).
soak=1
for screen in 801x601 1024x768; do
    echo "== Windows tests under Wine, screen $screen"
    quellin_xvfb "$screen"
    if [ -n "$soak" ]; then quellin_wine_prefix "$prefix"; fi
    # Wine's drive Z: is the Unix root; a path without a drive would be taken
    # as relative to the test's folder.
    export GTEST_OUTPUT=xml:Z:$reports/windows-$screen/ QUELLIN_SCREEN=$screen
    ctest --preset windows -LE soak
    if [ -n "$soak" ]; then ctest --preset windows -L soak --verbose; fi
    unset GTEST_OUTPUT QUELLIN_SCREEN
    quellin_gtest_skips "$reports/windows-$screen"
    quellin_stop_wine
    quellin_stop_xvfb
    soak=""
done

echo "== end-to-end"
tests/e2e/run.sh build/windows "$prefix"

echo "== end-to-end on two monitors"
tests/e2e/win_monitors.sh build/windows "$prefix"
