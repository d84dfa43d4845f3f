#!/usr/bin/env bash
# A device's push against the left edge after the pointer has rested, for
# each rest given: the Linux edition on Xvfb 1024 x 768 with left-right on,
# the pointer put at (3, y) and pushed 8 pixels left by XTest, timed until it
# leaves column 0 (bench/wrap_latency.cpp). A short rest finds the poll still
# running; after a long one only the barrier hit can wrap the push. Run by
# bench/run.sh, or alone after building the linux and bench presets.
#   SAMPLES=N   pushes per rest (100)    RESTS="ms ..."   (5 20 60 200)
set -euo pipefail
source "$(dirname "$0")/../scripts/lib.sh"
cd "$QUELLIN_ROOT"
SAMPLES=${SAMPLES:-100}
RESTS=${RESTS:-5 20 60 200}
LIN=$QUELLIN_ROOT/build/linux
WORK=$(mktemp -d /tmp/quellin-push-bench.XXXXXX)
pid=""
cleanup() { [ -n "$pid" ] && kill "$pid" 2>/dev/null; quellin_stop_xvfb; rm -rf "$WORK"; }
trap cleanup EXIT
export XDG_RUNTIME_DIR=$WORK/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"
unset WAYLAND_DISPLAY XDG_SESSION_TYPE

quellin_xvfb 1024x768
"$LIN/quellin" >/dev/null 2>&1 &
pid=$!
# Up once its window is mapped; then left-right on.
for _ in $(seq 100); do xdotool search --name '^Quellinv' >/dev/null 2>&1 && break; sleep 0.1; done
xdotool key ctrl+F1
printf '%-8s %5s %8s %8s %8s %8s %8s %4s\n' "rest ms" n mean p50 p90 p99 max lost
for rest in $RESTS; do
    read -r _ row < <(build/bench/bench/wrap_latency push "$SAMPLES" "$rest")
    printf '%-8s %s\n' "$rest" "$row"
done
