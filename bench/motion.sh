#!/usr/bin/env bash
# The Linux edition without a poll, beside the least 10 ms poller
# (bench/x11_baseline.cpp), on Xvfb 1024 x 768 with both switches on:
# wake-ups with the pointer still, the latency of a device's push against an
# edge, and CPU with a 1000 Hz mouse moving far from the edges, with the cost
# per mouse report in the process. Run by bench/run.sh, or alone after
# building the linux and bench presets.
#   SAMPLES=N   push samples (300)
set -euo pipefail
source "$(dirname "$0")/../scripts/lib.sh"
cd "$QUELLIN_ROOT"
SAMPLES=${SAMPLES:-300}
LIN=$QUELLIN_ROOT/build/linux
WORK=$(mktemp -d /tmp/quellin-motion-bench.XXXXXX)
pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; quellin_stop_xvfb; rm -rf "$WORK"; }
trap cleanup EXIT
export XDG_RUNTIME_DIR=$WORK/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"
unset WAYLAND_DISPLAY XDG_SESSION_TYPE

ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
ns() { cat /proc/"$1"/task/*/schedstat | awk '{s += $1} END {printf "%d\n", s}'; }
wakeups() { cat /proc/"$1"/task/*/status | awk '/ctxt_switches/ {s += $2} END {print s}'; }
start() {
    "$1" >/dev/null 2>&1 &
    local pid=$!
    pids+=("$pid")
    sleep 1.5
    [ "$(basename "$1")" = quellin ] && { xdotool key ctrl+F1 ctrl+F2; sleep 0.5; }
    echo "$pid"
}
stop() { kill "$1"; wait "$1" 2>/dev/null || true; }

quellin_xvfb 1024x768
xserver=$QUELLIN_XVFB_PID
printf '%-14s %14s %12s %12s %22s %16s\n' program "wake-ups/10 s" "push mean" "push p90" "1000 Hz mouse: ticks" "µs per report"
for prog in "$LIN/quellin" "$LIN/bench/x11_baseline"; do
    pid=$(start "$prog")
    xdotool mousemove 512 384
    sleep 0.5
    w0=$(wakeups "$pid")
    sleep 10
    wake=$(($(wakeups "$pid") - w0))
    read -r _ _ mean _ p90 _ _ _ < <(build/bench/bench/wrap_latency push "$SAMPLES")
    sleep 0.5
    t0=$(ticks "$pid") s0=$(ticks "$xserver") n0=$(ns "$pid")
    reports=$(build/bench/bench/fake_mouse 10)
    cpu=$(($(ticks "$pid") - t0 + $(ticks "$xserver") - s0))
    per=$(awk -v n="$(($(ns "$pid") - n0))" -v r="$reports" 'BEGIN { printf "%.2f", n / 1000 / r }')
    printf '%-14s %14s %12s %12s %22s %16s\n' "$(basename "$prog")" "$wake" "$mean" "$p90" "$cpu" "$per"
    stop "$pid"
done
