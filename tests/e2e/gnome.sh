#!/usr/bin/env bash
# End-to-end suite of the GNOME edition: a private headless GNOME Shell 43,
# the user's hands a RemoteDesktop session of mutter (tests/e2e/gnome/driver.py:
# unaccelerated relative motion and key codes), the eyes a probe extension
# inside the shell (tests/e2e/gnome/probe: the pointer, free key combinations,
# windows).
#
# Usage: tests/e2e/gnome.sh BUILD_DIR
set -u
source "$(dirname "$0")/../../scripts/lib.sh"
source "$(dirname "$0")/../checks.sh"

BUILD=${1:-build/linux}
DRIVER_PY=$QUELLIN_ROOT/tests/e2e/gnome/driver.py
WORK=$(mktemp -d /tmp/quellin-gnome-e2e.XXXXXX)
CTRL=29 F1=59 F2=60

# start_driver / stop_driver: the driver as a coprocess; drive CMD... sends it
# one command and prints its answer.
start_driver() { coproc DRIVER { exec /usr/bin/python3 "$DRIVER_PY" 2>>"$WORK/driver.err"; }; }
stop_driver() {
    [ -n "${DRIVER_PID:-}" ] || return 0
    local pid=$DRIVER_PID
    eval "exec ${DRIVER[1]}>&-"
    wait "$pid" 2>/dev/null
}
drive() {
    local answer
    echo "$*" >&"${DRIVER[1]}"
    read -r -t 10 answer <&"${DRIVER[0]}" || answer="no answer"
    echo "$answer"
}

# The harness itself: relative motion lands exactly, and stops at the screen's edges.
harness() {
    echo "== the harness: a headless GNOME Shell, the driver and the probe"
    quellin_gnome_shell 1024x768 || { fail "GNOME Shell starts" "it did not"; return; }
    start_driver
    drive goto 500 400 >/dev/null
    check "goto lands on the pixel" "500 400" "$(drive pointer)"
    drive move -7 3 >/dev/null
    check "relative motion is not accelerated" "493 403" "$(drive pointer)"
    drive move -2000 -2000 >/dev/null
    check "the screen's top-left corner holds the pointer" "0 0" "$(drive pointer)"
    drive move 2000 0 >/dev/null
    drive move 0 2000 >/dev/null
    check "and its bottom-right corner" "1023 767" "$(drive pointer)"
    check "Ctrl+F1 is free in a bare shell" "(true,)" \
        "$(gdbus call --session --dest io.github.quellin.Probe --object-path /io/github/quellin/Probe \
            --method io.github.quellin.Probe.AcceleratorFree '<Control>F1')"
    stop_driver
    quellin_stop_gnome_shell
}

cleanup() { stop_driver; quellin_stop_gnome_shell; rm -rf "$WORK" "${QUELLIN_GNOME:-/nonexistent}"; }
trap cleanup EXIT

harness

summary "gnome e2e"
