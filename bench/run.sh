#!/usr/bin/env bash
# Benchmarks of both editions, each beside the least program of its design,
# run in one go on this machine: per-tick cost on the host, the Windows
# program under Wine (size, idle, CPU while polling, where a tick's time
# goes, wrap latency) and the Linux edition natively on Xvfb (CPU while
# polling, idle, wrap latency, start-up, memory, the poll timer's choice).
# Prints tables; docs/benchmarks.md keeps the latest with its date and machine.
#   SAMPLES=N   latency samples per edge (300)
#   ROUNDS=N    alternating rounds of the CPU comparisons (3)
set -euo pipefail
source "$(dirname "$0")/../scripts/lib.sh"
cd "$QUELLIN_ROOT"
SAMPLES=${SAMPLES:-300}
ROUNDS=${ROUNDS:-3}

quellin_deps
for preset in bench windows linux; do
    cmake --preset "$preset" >/dev/null && cmake --build --preset "$preset" -j2 >/dev/null
done
WIN=$QUELLIN_ROOT/build/windows
LIN=$QUELLIN_ROOT/build/linux
WORK=$(mktemp -d /tmp/quellin-bench.XXXXXX)
cleanup() { quellin_stop_wine; quellin_stop_xvfb; pkill -f "$LIN/" 2>/dev/null || true; rm -rf "$WORK"; }
trap cleanup EXIT
export XDG_RUNTIME_DIR=$WORK/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"

# ticks PID: user + system clock ticks; ns PID: time on a CPU, all threads
ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
ns() { cat /proc/"$1"/task/*/schedstat | awk '{s += $1} END {printf "%d\n", s}'; }
switches() { cat /proc/"$1"/task/*/status | awk '/ctxt_switches/ {s += $2} END {print s}'; }
# cost SECONDS PID SERVER: "program-ticks server-ticks program-ms server-ms" over that time
cost() {
    local t0 s0 n0 m0
    t0=$(ticks "$2") s0=$(ticks "$3") n0=$(ns "$2") m0=$(ns "$3")
    sleep "$1"
    echo "$(($(ticks "$2") - t0)) $(($(ticks "$3") - s0)) $((($(ns "$2") - n0) / 1000000)) $((($(ns "$3") - m0) / 1000000))"
}
latency() {
    printf '%-6s %5s %8s %8s %8s %8s %8s %4s\n' edge n mean p50 p90 p99 max lost
    for edge in left right top bottom; do build/bench/bench/wrap_latency "$edge" "$SAMPLES"; done
}
# together SECONDS PID1 PID2: the ms on a CPU of each over the same time
together() {
    local a0 b0
    a0=$(ns "$2") b0=$(ns "$3")
    sleep "$1"
    echo "$((($(ns "$2") - a0) / 1000000)) $((($(ns "$3") - b0) / 1000000))"
}
# twins START PROGRAM: two copies of PROGRAM side by side the same way; how far apart this machine
# puts two equal programs, to read the side-by-side figure against
twins() {
    local a b at bt
    a=$($1 "$2")
    b=$($1 "$2")
    read -r at bt < <(together 30 "$a" "$b")
    echo "two copies of the baseline the same way: $at and $bt ms: $(ratio "$at" "$bt") x"
    kill "$a" "$b"
    wait "$a" "$b" 2>/dev/null || true
}
# versus A B: A minus B per edge and over all edges, from two latency tables
versus() {
    paste "$1" "$2" | awk 'NR > 1 {
        printf "%-6s mean %+6.2f  p90 %+6.2f\n", $1, $3 - $11, $5 - $13; m += $3 - $11; p += $5 - $13; n++ }
        END { printf "all    mean %+6.2f  p90 %+6.2f   (targets: within +0.3 and +0.5)\n", m / n, p / n }'
}
# ratio A B: A / B with two decimals
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", b ? a / b : 0 }'; }

echo "## Per tick on the host (recording fake, Release)"
build/bench/bench/wrap_tick_bench --benchmark_min_time=0.5 2>/dev/null | grep -E "^BM_|^Benchmark"

echo
echo "# The Windows program, Quellin.exe, under Wine"
echo
echo "## Size"
exe=$WIN/Quellin.exe
total=$(stat -c %s "$exe")
rsrc=$((16#$(x86_64-w64-mingw32-objdump -h "$exe" | awk '$2 == ".rsrc" {print $3}')))
echo "Quellin.exe (stripped): $total bytes; resources $rsrc; the rest $((total - rsrc))"
echo "imports: $(x86_64-w64-mingw32-objdump -p "$exe" | awk '/DLL Name/ {print $3}' | tr '\n' ' ')"

size=801x601
W=801 H=601
quellin_xvfb "$size"
quellin_wine_prefix "$WORK/prefix"
quellin_desktop "$size"
sleep 1
quellin_focus_desktop
PROBE=$WIN/tests/e2e/e2e_probe.exe
probe() { wine "$PROBE" "$@" 2>/dev/null | tr -d '\r'; }
wineserver=$(pgrep -n wineserver)
# The pointer rests on the bare desktop: over a check box, Wine's own hover
# tracking for the themed box polls with a system timer.
xdotool mousemove $((W - 20)) $((H - 20))

# start_win EXE: starts it in the desktop and prints its Linux pid
start_win() {
    setsid wine "$1" >/dev/null 2>&1 </dev/null &
    sleep 2.5
    pgrep -n -f "$(basename "$1")"
}

echo
echo "## Idle and polling (CPU clock ticks at $(getconf CLK_TCK)/s)"
pid=$(start_win "$exe")
read -r it is im _ < <(cost 10 "$pid" "$wineserver")
echo "both switches off, 10 s: Quellin $it ticks ($im ms)"
kill "$pid"
sleep 1
echo "one switch on, pointer still, 20 s windows, alternating ($ROUNDS rounds), program + wineserver ticks:"
printf '%-6s %16s %16s %8s\n' round Quellin baseline ratio
qs=0 bs=0
for round in $(seq "$ROUNDS"); do
    pid=$(start_win "$exe")
    xdotool key ctrl+F1
    sleep 0.5
    read -r qt qst _ < <(cost 20 "$pid" "$wineserver")
    kill "$pid"
    sleep 1
    pid=$(start_win "$WIN/bench/baseline.exe")
    read -r bt bst _ < <(cost 20 "$pid" "$wineserver")
    kill "$pid"
    sleep 1
    printf '%-6s %16s %16s %8s\n' "$round" "$qt + $qst" "$bt + $bst" "$(ratio $((qt + qst)) $((bt + bst)))"
    qs=$((qs + qt + qst)) bs=$((bs + bt + bst))
done
echo "all rounds: Quellin $qs, baseline $bs ticks: $(ratio "$qs" "$bs") x (target: within 1.1)"
# Side by side, the machine's own swings hit both alike; the server is shared.
pid=$(start_win "$exe")
xdotool key ctrl+F1
sleep 0.5
other=$(start_win "$WIN/bench/baseline.exe")
read -r qt bt < <(together 30 "$pid" "$other")
echo "side by side, both polling for the same 30 s, program alone: Quellin $qt ms, baseline $bt ms: $(ratio "$qt" "$bt") x"
kill "$pid" "$other"
sleep 1
twins start_win "$WIN/bench/baseline.exe"
sleep 1

echo
echo "## Where a tick's time goes, in process (bench/win_tick_cost.cpp)"
wine "$WIN/bench/win_tick_cost.exe" 2>/dev/null | tr -d '\r'

echo
echo "## Wrap latency, ms from the pointer reaching an edge to its move ($SAMPLES samples per edge)"
pid=$(start_win "$exe")
xdotool key ctrl+F1 ctrl+F2
sleep 0.5
echo "switches now: $(probe list)"
echo "### Quellin.exe"
latency | tee "$WORK/win-quellin.txt"
kill "$pid"
sleep 1
pid=$(start_win "$WIN/bench/baseline.exe")
echo "### baseline.exe (10 ms SetTimer, GetCursorPos, SetCursorPos)"
latency | tee "$WORK/win-baseline.txt"
kill "$pid"
echo "### Quellin.exe minus baseline (ms)"
versus "$WORK/win-quellin.txt" "$WORK/win-baseline.txt"
quellin_stop_wine
quellin_stop_xvfb

echo
echo "# The Linux edition, build/linux/quellin, on Xvfb"
quellin_xvfb "$size"
xserver=$QUELLIN_XVFB_PID
xdotool mousemove $((W - 20)) $((H - 20))
# start_linux PROGRAM: starts it and prints its pid once its window is up
start_linux() {
    "$1" >/dev/null 2>&1 &
    local pid=$!
    sleep 1.5
    echo "$pid"
}

echo
echo "## Idle"
pid=$(start_linux "$LIN/quellin")
c0=$(switches "$pid")
read -r it _ im _ < <(cost 10 "$pid" "$xserver")
echo "both switches off, 10 s: $it CPU ticks ($im ms), $(($(switches "$pid") - c0)) context switches (all threads)"
kill "$pid"
wait "$pid" 2>/dev/null || true

echo
echo "## Both switches on, pointer still (Quellin does not poll then), 30 s windows, alternating ($ROUNDS rounds)"
printf '%-6s %24s %24s %8s\n' round "Quellin + Xvfb: ticks (ms)" "baseline + Xvfb: ticks (ms)" ratio
qs=0 bs=0
for round in $(seq "$ROUNDS"); do
    pid=$(start_linux "$LIN/quellin")
    xdotool key ctrl+F1 ctrl+F2
    sleep 0.5
    read -r qt qst qm qsm < <(cost 30 "$pid" "$xserver")
    kill "$pid"
    wait "$pid" 2>/dev/null || true
    pid=$(start_linux "$LIN/bench/x11_baseline")
    read -r bt bst bm bsm < <(cost 30 "$pid" "$xserver")
    kill "$pid"
    wait "$pid" 2>/dev/null || true
    printf '%-6s %10s (%5d + %4d) %10s (%5d + %4d) %8s\n' "$round" "$qt + $qst" "$qm" "$qsm" "$bt + $bst" "$bm" "$bsm" \
        "$(ratio $((qt + qst)) $((bt + bst)))"
    qs=$((qs + qt + qst)) bs=$((bs + bt + bst))
done
echo "all rounds: Quellin $qs, baseline $bs ticks: $(ratio "$qs" "$bs") x (target: within 1.2)"
pid=$(start_linux "$LIN/quellin")
xdotool key ctrl+F1 ctrl+F2
sleep 0.5
other=$(start_linux "$LIN/bench/x11_baseline")
read -r qt bt < <(together 30 "$pid" "$other")
echo "side by side, both polling for the same 30 s, program alone: Quellin $qt ms, baseline $bt ms: $(ratio "$qt" "$bt") x"
kill "$pid" "$other"
wait "$pid" "$other" 2>/dev/null || true
twins start_linux "$LIN/bench/x11_baseline"

echo
echo "## Counted per tick, both switches on, pointer still: system calls (strace, 5 s) and instructions in"
echo "## the process (callgrind, 10 s), each divided by the ticks (XQueryPointer requests) in that time"
printf '%-14s %18s %22s\n' program "system calls/tick" "instructions/tick"
for prog in "$LIN/quellin" "$LIN/bench/x11_baseline"; do
    calls=- instructions=-
    if command -v strace >/dev/null; then
        pid=$(start_linux "$prog")
        [ "$prog" = "$LIN/quellin" ] && { xdotool key ctrl+F1 ctrl+F2; sleep 0.5; }
        timeout -s INT 5 strace -f -c -p "$pid" -o "$WORK/strace.txt" >/dev/null 2>&1 || true
        kill "$pid"
        wait "$pid" 2>/dev/null || true
        calls=$(awk '$NF == "writev" {w = $4} $NF == "total" {t = $4} END {printf "%.1f", w ? t / w : 0}' "$WORK/strace.txt")
    fi
    if command -v valgrind >/dev/null; then
        valgrind --tool=callgrind --callgrind-out-file="$WORK/cg.out" "$prog" >/dev/null 2>&1 &
        pid=$!
        sleep 8
        [ "$prog" = "$LIN/quellin" ] && { xdotool key ctrl+F1 ctrl+F2; sleep 2; }
        callgrind_control -z "$pid" >/dev/null 2>&1
        sleep 10
        callgrind_control -d "$pid" >/dev/null 2>&1
        sleep 1
        kill "$pid"
        wait "$pid" 2>/dev/null || true
        instructions=$(awk '/^totals:/ {t = $2} /^cfn=.*XQueryPointer/ {getline; if ($1 ~ /^calls=/) {split($1, a, "="); n += a[2]}}
            END {printf "%d", n ? t / n : 0}' "$WORK"/cg.out.*)
        rm -f "$WORK"/cg.out*
    fi
    printf '%-14s %18s %22s\n' "$(basename "$prog")" "$calls" "$instructions"
done

echo
echo "## The poll timer's choice (bench/linux_timers.cpp, 10 s each, run side by side)"
for _ in 1 2; do
    "$LIN/bench/linux_timers" qtimer 10 &
    side=$!
    "$LIN/bench/linux_timers" timerfd 10
    wait "$side"
done

echo
echo "## Wrap latency of a device's push ($SAMPLES samples; XTest relative motion 8 px left from x = 3)"
echo "## (a warp is no device motion: the Linux edition wraps a warped pointer with the next one)"
for prog in "$LIN/quellin" "$LIN/bench/x11_baseline"; do
    pid=$(start_linux "$prog")
    [ "$prog" = "$LIN/quellin" ] && { xdotool key ctrl+F1 ctrl+F2; sleep 0.5; }
    echo "### $(basename "$prog")"
    printf '%-6s %5s %8s %8s %8s %8s %8s %4s\n' edge n mean p50 p90 p99 max lost
    build/bench/bench/wrap_latency push "$SAMPLES"
    kill "$pid"
    wait "$pid" 2>/dev/null || true
done

echo
echo "## Without a poll: device-like input on Xvfb 1024 x 768, both switches on (bench/motion.sh)"
quellin_stop_xvfb
SAMPLES=$SAMPLES bench/motion.sh
quellin_xvfb 801x601

echo
echo "## Start-up (exec to mapped window) and resident memory a second later, median of 10"
printf '%-16s %10s %14s\n' program "start (ms)" "resident (KiB)"
printf '%-16s %10s %14s\n' quellin $("$LIN/bench/startup_time" 10 "$LIN/quellin")
printf '%-16s %10s %14s\n' "bare Qt window" $("$LIN/bench/startup_time" 10 "$LIN/bench/bare_qt_window")
echo "binary: $(stat -c %s "$LIN/quellin") bytes, unstripped (RelWithDebInfo)"

echo
echo "## The GNOME edition (bench/gnome.sh, in a headless GNOME Shell)"
quellin_stop_xvfb
bench/gnome.sh
