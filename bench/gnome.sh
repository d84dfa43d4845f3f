#!/usr/bin/env bash
# Benchmarks of the GNOME edition in a private headless GNOME Shell 43
# (1024 x 768, software rendering): the wrap latency of a push against each
# edge beside the floor of the measurement (the same motion, no wrap), and
# the CPU of the program and of gnome-shell with both switches off, with one
# on and the pointer still, and with one on while the pointer moves.
# Prints tables; docs/benchmarks.md keeps the latest.
#   SAMPLES=N   latency samples per edge (100)
#   SECONDS_=N  length of each CPU measurement (10)
#   RATE=N      motions a second while the pointer moves (25)
#   ROUNDS=N    alternating rounds, watched and not, of the moving pointer (3)
set -uo pipefail
source "$(dirname "$0")/../scripts/lib.sh"
cd "$QUELLIN_ROOT"
SAMPLES=${SAMPLES:-100}
SPAN=${SECONDS_:-10}
RATE=${RATE:-25}
ROUNDS=${ROUNDS:-3}
UUID=quellin@quellin.github.io
W=1024 H=768

quellin_deps
cmake --preset linux >/dev/null && cmake --build --preset linux -j2 >/dev/null
APP=$QUELLIN_ROOT/build/linux/quellin
WORK=$(mktemp -d /tmp/quellin-bench-gnome.XXXXXX)
app_pid=""
cleanup() {
    [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null
    [ -n "${DRIVER_PID:-}" ] && { eval "exec ${DRIVER[1]}>&-"; wait "$DRIVER_PID" 2>/dev/null; }
    quellin_stop_gnome_shell
    rm -rf "$WORK" "${QUELLIN_GNOME:-/nonexistent}"
}
trap cleanup EXIT

quellin_gnome_home
# The variant the build joined for this machine's GNOME Shell.
variant=legacy
[ "$(gnome-shell --version | sed -E 's/[^0-9]*([0-9]+).*/\1/')" -ge 45 ] && variant=module
quellin_gnome_install "$QUELLIN_ROOT/build/linux/gnome/$variant"
quellin_gnome_shell "${W}x$H" "$UUID" || exit 1
shell=$QUELLIN_SHELL_PID
coproc DRIVER { exec /usr/bin/python3 tests/e2e/gnome/driver.py 2>>"$WORK/driver.err"; }
drive() {
    local answer
    echo "$*" >&"${DRIVER[1]}"
    read -r -t 30 answer <&"${DRIVER[0]}" || answer="no answer"
    echo "$answer"
}

# ticks PID: user + system clock ticks of the whole process, threads that
# have ended included (gnome-shell's come and go)
ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
# cost PID...: for each, the ms on a CPU over SPAN seconds (in clock ticks of 10 ms)
cost() {
    local t=() p out=""
    for p in "$@"; do t+=("$(ticks "$p")"); done
    sleep "$SPAN"
    local i=0
    for p in "$@"; do
        out+="$(printf '%-14s' "$((($(ticks "$p") - t[i]) * 10)) ms")"
        i=$((i + 1))
    done
    echo "$out"
}
# wiggle: a second pair of hands moving the pointer for SPAN seconds
wiggle() { echo "wiggle $SPAN $RATE" | /usr/bin/python3 tests/e2e/gnome/driver.py >/dev/null 2>&1; }
row() { printf '%-52s %s\n' "$1" "$2"; }
stats() {
    /usr/bin/python3 -c '
import statistics, sys
v = [float(x) for x in sys.stdin.read().split() if x != "lost"]
lost = int(sys.argv[2]) - len(v)
v.sort()
q = lambda p: v[min(len(v) - 1, int(p * len(v)))]
print("%-8s %5d %7.2f %7.2f %7.2f %7.2f %7.2f %5d" % (sys.argv[1], len(v), statistics.mean(v), q(.5), q(.9), q(.99), v[-1], lost))
' "$1" "$2"
}

echo "== CPU over $SPAN s, in clock ticks of 10 ms"
drive goto 100 600 >/dev/null
# The shell's start-up notifications and animations settle first.
sleep 5
printf '%-52s %s\n' "" "quellin       gnome-shell"
row "no quellin, pointer still" "$(printf '%-14s' -)$(cost "$shell")"
wiggle &
row "no quellin, pointer moving ($RATE motions/s)" "$(printf '%-14s' -)$(cost "$shell")"
wait $!
"$APP" 2>"$WORK/err" &
app_pid=$!
for _ in $(seq 50); do
    [ "$(gdbus call --session --dest io.github.quellin.Probe --object-path /io/github/quellin/Probe \
        --method io.github.quellin.Probe.AcceleratorFree '<Control>F1')" = "(false,)" ] && break
    sleep 0.1
done
# The shell takes on the new window first.
sleep 5
row "both off, pointer still" "$(cost "$app_pid" "$shell")"
drive key 29 59 >/dev/null
drive goto 100 600 >/dev/null
sleep 0.5
row "left-right on, pointer still" "$(cost "$app_pid" "$shell")"
drive key 29 59 >/dev/null
# Moving, the shell's cost swings from run to run: rounds alternate between
# watching (a switch on) and not, and the sums are compared.
on=0 off=0
for round in $(seq "$ROUNDS"); do
    for state in on off; do
        drive key 29 59 >/dev/null
        drive goto 100 600 >/dev/null
        sleep 0.5
        wiggle &
        read -r a _ b _ < <(cost "$app_pid" "$shell")
        wait $!
        row "round $round, left-right $state, pointer moving ($RATE motions/s)" "$(printf '%-14s%-14s' "$a ms" "$b ms")"
        [ "$state" = on ] && on=$((on + b)) || off=$((off + b))
    done
done
echo "gnome-shell moving, watched against not: $on / $off ms = $(/usr/bin/python3 -c "print(round($on / max($off, 1), 2))") x"

echo "== wrap latency: ms from sending the push until the probe reads the wrapped pointer"
drive key 29 59 >/dev/null
drive key 29 60 >/dev/null
sleep 0.5
printf '%-8s %5s %7s %7s %7s %7s %7s %5s\n' edge n mean p50 p90 p99 max lost
for edge in floor left right top bottom; do
    : >"$WORK/samples"
    for _ in $(seq "$SAMPLES"); do
        case $edge in
            # The same measurement with no wrap: the motion reaching the probe.
            floor) drive goto 300 300 >/dev/null; drive time -1 0 299 300 ;;
            left) drive goto 1 300 >/dev/null; drive time -5 0 $((W - 2)) 300 ;;
            right) drive goto $((W - 2)) 300 >/dev/null; drive time 5 0 1 300 ;;
            top) drive goto 500 1 >/dev/null; drive time 0 -5 500 $((H - 2)) ;;
            bottom) drive goto 500 $((H - 2)) >/dev/null; drive time 0 5 500 1 ;;
        esac >>"$WORK/samples"
    done
    stats "$edge" "$SAMPLES" <"$WORK/samples"
done
[ -s "$WORK/err" ] && { echo "quellin said:"; cat "$WORK/err"; }
exit 0
