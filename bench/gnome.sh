#!/usr/bin/env bash
# Benchmarks of the GNOME edition in a private headless GNOME Shell (1024 x
# 768, software rendering): push→landing latency at each edge beside a floor
# that lands on the same row (the same kind of motion, no wrap); wake-ups and
# CPU of the program and of gnome-shell, thread by thread, with the pointer
# still: no program, both switches off, one on; and the shell's CPU with the
# pointer moving, a switch on against off.
# Prints tables; docs/benchmarks.md keeps the latest.
#   BUILD=DIR   the build folder whose quellin and gnome/ extension run
#               (build/linux, built here first; any other is taken as it is,
#               such as a Debian root's build of its own)
#   SAMPLES=N   pushes per row (100)
#   SECONDS_=N  length of each wake-up and CPU window (10)
#   RATE=N      motions a second while the pointer moves (25)
#   ROUNDS=N    alternating rounds, watched and not, of the moving pointer (3)
set -uo pipefail
source "$(dirname "$0")/../scripts/lib.sh"
# A folder given is taken from where the script was started.
[ -n "${BUILD:-}" ] && { BUILD=$(cd "$BUILD" && pwd) || exit 1; }
cd "$QUELLIN_ROOT"
SAMPLES=${SAMPLES:-100}
SPAN=${SECONDS_:-10}
RATE=${RATE:-25}
ROUNDS=${ROUNDS:-3}
UUID=quellin@quellin.github.io
W=1024 H=768

if [ -z "${BUILD:-}" ]; then
    BUILD=$QUELLIN_ROOT/build/linux
    quellin_deps
    cmake --preset linux >/dev/null && cmake --build --preset linux -j2 >/dev/null
fi
APP=$BUILD/quellin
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
# The variant the build joined for this shell (quellin_gnome_shell joins
# the probe's own for it).
version=$(gnome-shell --version | sed -E 's/[^0-9]*([0-9]+).*/\1/')
variant=legacy
[ "$version" -ge 45 ] && variant=module
quellin_gnome_install "$BUILD/gnome/$variant"
quellin_gnome_shell "${W}x$H" "$UUID" || exit 1
shell=$QUELLIN_SHELL_PID
echo "GNOME Shell $(gnome-shell --version | sed 's/[^0-9.]//g'), $variant extension, $APP"
coproc DRIVER { exec /usr/bin/python3 tests/e2e/gnome/driver.py 2>>"$WORK/driver.err"; }
drive() {
    local answer
    echo "$*" >&"${DRIVER[1]}"
    read -r -t 30 answer <&"${DRIVER[0]}" || answer="no answer"
    echo "$answer"
}
probe() {
    gdbus call --session --dest io.github.quellin.Probe --object-path /io/github/quellin/Probe \
        --method "io.github.quellin.Probe.$1" "${@:2}"
}
# Waits (at most 30 s) until nothing of the shell's own covers the desktop:
# the start's notification banner has gone.
uncovered() {
    for _ in $(seq 300); do
        [ "$(probe Covered)" = "(@as [],)" ] && return 0
        sleep 0.1
    done
    echo "still covering the desktop: $(probe Covered)"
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
# still LABEL NAME=PID...: wake-ups and CPU thread by thread over SPAN
# seconds, from when (s) after the program's start once it runs
started=""
still() {
    local since=""
    [ -n "$started" ] && since=" (from $(/usr/bin/python3 -c "import time; print(round(time.monotonic() - $started))") s after quellin's start)"
    echo "-- $1$since"
    /usr/bin/python3 bench/threads.py "$SPAN" "${@:2}" | sed 's/^/   /'
}
# wiggle: a second pair of hands moving the pointer for SPAN seconds
wiggle() { echo "wiggle $SPAN $RATE" | /usr/bin/python3 tests/e2e/gnome/driver.py >/dev/null 2>&1; }
row() { printf '%-52s %s\n' "$1" "$2"; }

# The pointer rests where nothing is: off the top bar and the window.
REST="100 600"
echo "== wake-ups (context switches) and ms on a CPU over $SPAN s, the pointer still"
drive goto $REST >/dev/null
uncovered
# The shell's start still settles (its JavaScript collects its garbage some
# seconds after work): two windows, the second the shell left alone.
sleep 5
still "no quellin, the first $SPAN s" "gnome-shell=$shell"
still "no quellin, the next $SPAN s" "gnome-shell=$shell"
started=$(/usr/bin/python3 -c "import time; print(time.monotonic())")
"$APP" 2>"$WORK/err" &
app_pid=$!
for _ in $(seq 50); do
    [ "$(probe AcceleratorFree '<Control>F1')" = "(false,)" ] && break
    sleep 0.1
done
# The shell takes on the new window, the program's start-up timers run out.
sleep 5
still "both off" "quellin=$app_pid" "gnome-shell=$shell"
drive key 29 59 >/dev/null
drive goto $REST >/dev/null
# The first window holds what the switch itself set going; the second is
# the switch left on.
still "left-right on, the first $SPAN s" "quellin=$app_pid" "gnome-shell=$shell"
still "left-right on, the next $SPAN s" "quellin=$app_pid" "gnome-shell=$shell"
drive key 29 59 >/dev/null

echo "== CPU over $SPAN s, the pointer moving ($RATE motions/s), in clock ticks of 10 ms"
printf '%-52s %s\n' "" "quellin       gnome-shell"
# Moving, the shell's cost swings from run to run: rounds alternate between
# watching (a switch on) and not, and the sums are compared.
on=0 off=0
for round in $(seq "$ROUNDS"); do
    for state in on off; do
        drive key 29 59 >/dev/null
        drive goto $REST >/dev/null
        sleep 0.5
        wiggle &
        read -r a _ b _ < <(cost "$app_pid" "$shell")
        wait $!
        row "round $round, left-right $state" "$(printf '%-14s%-14s' "$a ms" "$b ms")"
        [ "$state" = on ] && on=$((on + b)) || off=$((off + b))
    done
done
[ "$ROUNDS" -gt 0 ] &&
    echo "gnome-shell moving, watched against not: $on / $off ms = $(/usr/bin/python3 -c "print(round($on / max($off, 1), 2))") x"

echo "== push→landing: ms from sending the motion until the probe reads the pointer where it lands"
drive key 29 59 >/dev/null
drive key 29 60 >/dev/null
drive goto $REST >/dev/null
# The top and bottom are pushed at a column of the top bar where it shows
# nothing (at 1024 wide: Activities and the focused window's menu end near
# x = 230, the clock begins near 440): a pointer onto one of its buttons
# makes the shell restyle and repaint it, which the landing then waits for.
# Each edge is compared with the floor that lands on its row; the clock's
# rows keep that cost of the shell's in sight.
X=256 C=$((W / 2))
# name, from, motion, landing, its floor
ROWS=(
    "floor 300 300 -1 0 299 300 -"
    "left 1 300 -5 0 $((W - 2)) 300 floor"
    "right $((W - 2)) 300 5 0 1 300 floor"
    "floor-bar $((X + 1)) 1 -1 0 $X 1 -"
    "bottom $X $((H - 2)) 0 5 $X 1 floor-bar"
    "floor-low $((X + 1)) $((H - 2)) -1 0 $X $((H - 2)) -"
    "top $X 1 0 -5 $X $((H - 2)) floor-low"
)
# Onto the clock: a motion along the bar, and a bottom push there.
CLOCK=(
    "floor-clock $X 1 $((C - X)) 0 $C 1 floor-bar"
    "bottom-clock $C $((H - 2)) 0 5 $C 1 floor-clock"
)
# measure ROW...: SAMPLES rounds, each row once a round (all rows see the
# same load of a shared machine), samples to $WORK/NAME
measure() {
    local r name x y dx dy lx ly
    for r in "$@"; do : >"$WORK/${r%% *}"; done
    for _ in $(seq "$SAMPLES"); do
        for r in "$@"; do
            read -r name x y dx dy lx ly _ <<<"$r"
            drive goto "$x" "$y" >/dev/null
            drive time "$dx" "$dy" "$lx" "$ly" >>"$WORK/$name"
        done
    done
}
measure "${ROWS[@]}"
# Last: the clock's restyle and repaint outlast a sample.
measure "${CLOCK[@]}"
printf '%s\n' "${ROWS[@]}" "${CLOCK[@]}" | /usr/bin/python3 -c '
import os, sys
work, samples = sys.argv[1], int(sys.argv[2])
labels = {"floor": "floor, mid-screen", "floor-bar": "floor at the bar row",
          "floor-low": "floor at the bottom row", "top": "top", "bottom": "bottom",
          "left": "left", "right": "right", "floor-clock": "floor onto the clock (shell cost)",
          "bottom-clock": "bottom onto the clock (shell cost)"}
def q(v, p):
    return v[min(len(v) - 1, int(p * len(v)))]
rows, lost = {}, []
print("%-36s %4s %7s %7s %7s %7s %7s %4s   %-21s" % ("row", "n", "mean", "p50", "p90", "p99", "max", "lost", "over its floor p50/p90"))
for line in sys.stdin:
    name, *_, floor = line.split()
    words = open(os.path.join(work, name)).read().split()
    v = sorted(float(w) for w in words if not w.startswith("lost"))
    lost += [f"{name} {w[5:]}" for w in words if w.startswith("lost")]
    rows[name] = v
    over = ""
    if floor != "-":
        f = rows[floor]
        over = "%+.2f / %+.2f (%s)" % (q(v, .5) - q(f, .5), q(v, .9) - q(f, .9), floor)
    print("%-36s %4d %7.2f %7.2f %7.2f %7.2f %7.2f %4d   %s" % (labels[name], len(v), sum(v) / len(v),
          q(v, .5), q(v, .9), q(v, .99), v[-1], samples - len(v), over))
for what in lost:
    print("lost (the pointer 2 s after the push): " + what)
' "$WORK" "$SAMPLES"
[ -s "$WORK/err" ] && { echo "quellin said:"; cat "$WORK/err"; }
exit 0
