#!/usr/bin/env bash
# Runs every test: host tests (sanitizers), the Linux edition's end-to-end
# tests on X11 and in a headless GNOME Shell 43 on Wayland (the pytest
# harness in tests/e2e/), the same in a Debian 13 root on X11 and GNOME
# Shell 48 with KDE Plasma's KWin beside them, the GNOME and KDE ones in a
# Debian unstable root on GNOME Shell 51 and KWin 6.7, the Linux soak and window
# test, the packages, Windows tests under Wine at two screen sizes, and the
# end-to-end suites against the real Quellin.exe, on one monitor and on two.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/debian.sh"
cd "$QUELLIN_ROOT"

# Each step says how long it took once the next begins (or the run ends),
# and the end lists them all: where a run's time goes.
step_name="" step_start=$SECONDS steps=()
step() {
    step_end
    step_name=$1 step_start=$SECONDS
    echo "== $1"
}
step_end() {
    [ -n "$step_name" ] || return 0
    local took=$((SECONDS - step_start))
    echo "   (took $took s)"
    steps+=("$(printf '%5d s  %s' "$took" "${step_name%%:*}")")
    step_name=""
}

step "this machine's packages"
quellin_deps

# Whatever ends the run, nothing it started keeps running.
# A run beside the step in the foreground: the command (a function too) in
# a subshell, its lines kept in build/LOG.log and shown once it has ended.
beside_jobs=() beside_logs=() beside_names=()
beside() {
    local name=$1 log=$QUELLIN_ROOT/build/$2.log
    shift 2
    mkdir -p "$QUELLIN_ROOT/build"
    # A program is the job itself (exec), so that a kill ends it.
    (if declare -F "$1" >/dev/null; then "$@"; else exec "$@"; fi) >"$log" 2>&1 </dev/null &
    beside_jobs+=("$!") beside_logs+=("$log") beside_names+=("$name")
}
# Waits for every run beside, shows its lines, and fails if one failed.
await_beside() {
    local i status failed=0
    for i in "${!beside_jobs[@]}"; do
        status=0
        wait "${beside_jobs[$i]}" || status=$?
        echo "   beside it, ${beside_names[$i]}:"
        sed 's/^/   | /' "${beside_logs[$i]}"
        if [ "$status" -ne 0 ]; then
            echo "${beside_names[$i]} failed (exit $status)" >&2
            failed=$status
        fi
    done
    beside_jobs=() beside_logs=() beside_names=()
    [ "$failed" -eq 0 ] || exit "$failed"
}

prefix=""
cleanup() {
    status=$?
    # Runs still going beside a step that failed: ended with it.
    local i
    for i in "${!beside_jobs[@]}"; do
        kill "${beside_jobs[$i]}" 2>/dev/null || true
        wait "${beside_jobs[$i]}" 2>/dev/null || true
        sed 's/^/   | /' "${beside_logs[$i]}"
    done
    step_end
    if [ ${#steps[@]} -gt 0 ]; then
        echo "== time by step: $SECONDS s in all$([ "$status" -eq 0 ] || echo ", ended by a failure")"
        printf '%s\n' "${steps[@]}"
    fi
    quellin_stop_wine
    quellin_stop_xvfb
    if [ -n "$prefix" ]; then rm -rf "$prefix"; fi
}
trap cleanup EXIT
# GoogleTest's reports, read for the tests that skipped.
reports=$QUELLIN_ROOT/build/gtest-reports
rm -rf "$reports"

step "host tests"
cmake --preset host >/dev/null
cmake --build --preset host -j2
GTEST_OUTPUT=xml:$reports/host/ ctest --preset host
quellin_gtest_skips "$reports/host"

step "Linux edition build"
cmake --preset linux >/dev/null
cmake --build --preset linux -j2

# The end-to-end suites mostly wait (for a compositor, a bus, a pointer to
# land), so four run side by side: this machine's, the unstable root's, and
# the Debian 13 root's in two halves (its X11 tests, and the rest), each
# with its displays, /tmp and kept logs of its own. The runs beside the
# last half show their lines once all have ended; a failure of any fails
# the step.
step "end-to-end, side by side: in the pytest harness the Linux edition on X11 (one screen, several"
echo "   monitors, device motion, old servers, desktops as they are, a session's end, what a user is"
echo "   told) and in a headless GNOME Shell 43 on Wayland (the extension alone and with the program);"
echo "   the same built in a Debian 13 root, on X11, GNOME Shell 48, KWin, sway and labwc; and in a"
echo "   Debian unstable root, GNOME Shell 51 and KWin 6.7 (the X11 tests run in the Debian 13 root only)"
beside "this machine's run" host-e2e \
    env PYTHONDONTWRITEBYTECODE=1 /usr/bin/python3 -m pytest tests/e2e -m "x11 or gnome" --linux-build build/linux
# The next releases users move to, Debian unstable's GNOME Shell 51 and
# KWin 6.7, on the edition built there (Qt 6.11).
sid_run() {
    local sid
    sid=$(quellin_debian_root sid e2e-sid $(quellin_debian_packages sid build kde-build x11 gnome kde))
    quellin_debian_build_and_run "$sid" build/sid-e2e "" \
        env PYTHONDONTWRITEBYTECODE=1 QUELLIN_E2E_KEPT=build/sid-e2e/kept \
        /usr/bin/python3 -m pytest tests/e2e -m "gnome or kde" --linux-build build/sid-e2e
}
beside "the Debian unstable root's run" sid-e2e sid_run
# Debian 13: the Linux edition built there (Qt 6.8, t64 libraries, libei
# and KF6GlobalAccel for the KDE platform, the wlr protocols), and the
# harness run there with its X servers, its GNOME Shell 48, its KWins and
# its sway and labwc.
trixie=$(quellin_debian_root trixie e2e-trixie $(quellin_debian_packages trixie build kde-build wlr-build x11 gnome kde wlr))
# Built once; then both halves run on that build.
quellin_debian_build_and_run "$trixie" build/trixie-e2e "" true
trixie_run() {
    local marks=$1 kept=$2
    QUELLIN_DEBIAN_TMP=private QUELLIN_DEBIAN_NET=private quellin_debian_run "$trixie" \
        env PYTHONDONTWRITEBYTECODE=1 QUELLIN_E2E_KEPT="$kept" \
        /usr/bin/python3 -m pytest tests/e2e -m "$marks" --linux-build build/trixie-e2e </dev/null
}
beside "the Debian 13 root's X11 run" trixie-x11-e2e trixie_run x11 build/trixie-e2e/kept-x11
trixie_run "gnome or kde or wlr" build/trixie-e2e/kept
await_beside

step "Linux edition soak"
quellin_xvfb 801x601
XDG_RUNTIME_DIR=$(mktemp -d /tmp/quellin-runtime.XXXXXX) build/linux/tests/linux/linux_soak
quellin_stop_xvfb

step "Linux edition window: the fonts of its texts, the tooltips of refused hotkeys"
quellin_xvfb 640x480
XDG_RUNTIME_DIR=$(mktemp -d /tmp/quellin-runtime.XXXXXX) build/linux/tests/linux/linux_window_test
quellin_stop_xvfb


step "packages"
tests/packages/run.sh

# About two and a half minutes with the cached root (apt installs some 190
# packages), three and a half when the root is built and the packages downloaded.
step "the .deb on a clean Debian system"
tests/packages/clean_system.sh

step "Windows build"
cmake --preset windows >/dev/null
cmake --build --preset windows -j2

prefix=$(mktemp -d /tmp/quellin-wine.XXXXXX)

# The soak runs once, in full view: its lines say what it measured and which
# checks Wine cannot answer. Everything else runs at both sizes (one odd).
soak=1
for screen in 801x601 1024x768; do
    step "Windows tests under Wine, screen $screen"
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

step "end-to-end under Wine: one monitor at both sizes, two monitors"
PYTHONDONTWRITEBYTECODE=1 /usr/bin/python3 -m pytest tests/e2e -m wine --windows-build build/windows
