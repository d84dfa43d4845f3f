#!/usr/bin/env bash
# Benchmarks: per-tick cost on the host, executable size, idle cost and wrap
# latency of the real Quellin.exe under Wine against a least-design baseline.
# Prints tables; docs/benchmarks.md keeps the latest with its date and machine.
set -euo pipefail
source "$(dirname "$0")/../scripts/lib.sh"
cd "$QUELLIN_ROOT"
SAMPLES=${SAMPLES:-300}

quellin_deps
cmake --preset bench >/dev/null && cmake --build --preset bench -j2 >/dev/null
cmake --preset windows >/dev/null && cmake --build --preset windows -j2 >/dev/null
BIN=$QUELLIN_ROOT/build/windows
PROBE=$BIN/tests/e2e/e2e_probe.exe
probe() { wine "$PROBE" "$@" 2>/dev/null | tr -d '\r'; }

echo "## Per tick (host, recording fake, Release)"
build/bench/bench/wrap_tick_bench --benchmark_min_time=0.5 2>/dev/null | grep -E "^BM_|^Benchmark"

echo
echo "## Size"
exe=$BIN/Quellin.exe
total=$(stat -c %s "$exe")
rsrc=$(x86_64-w64-mingw32-objdump -h "$exe" | awk '$2 == ".rsrc" {print $3}')
rsrc=$((16#$rsrc))
echo "Quellin.exe (stripped): $total bytes; resources $rsrc; the rest $((total - rsrc))"
echo "imports: $(x86_64-w64-mingw32-objdump -p "$exe" | awk '/DLL Name/ {print $3}' | tr '\n' ' ')"

size=801x601
prefix=$(mktemp -d /tmp/quellin-bench.XXXXXX)
cleanup() { quellin_stop_wine; quellin_stop_xvfb; rm -rf "$prefix"; }
trap cleanup EXIT
quellin_xvfb "$size"
quellin_wine_prefix "$prefix"
quellin_desktop "$size"
sleep 1
quellin_focus_desktop

# cpu_ticks PATTERN: user + system clock ticks of the newest matching process
cpu_ticks() { awk '{print $14 + $15}' "/proc/$(pgrep -n -f "$1")/stat"; }
# ticks_over_10s PATTERN...: the CPU ticks each process used in 10 s
ticks_over_10s() {
    local before=() i=0
    for p in "$@"; do before+=("$(cpu_ticks "$p")"); done
    sleep 10
    for p in "$@"; do echo -n "$(($(cpu_ticks "$p") - before[i])) "; i=$((i + 1)); done
    echo
}

# Quellin with Wine's message trace, to count the timer messages it takes.
WINEDEBUG=trace+msg setsid wine "$exe" >/dev/null 2>"$prefix/msg.log" </dev/null &
for _ in $(seq 100); do [ -n "$(probe list)" ] && break; sleep 0.1; done
pid=$(probe list | awk '{print $1}')
# Rest the pointer on the bare desktop: over a check box, Wine's own mouse
# tracking for the box's hot state polls with a system timer.
xdotool mousemove 780 580
sleep 2
echo
echo "## Idle cost (CPU clock ticks of $(getconf CLK_TCK)/s, over 10 s)"
mark=$(wc -l <"$prefix/msg.log")
read -r idle idleServer < <(ticks_over_10s 'Quellin.exe' 'wineserver')
timers=$(tail -n +"$((mark + 1))" "$prefix/msg.log" | grep -c 'WM_TIMER' || true)
echo "both switches off: Quellin $idle, wineserver $idleServer; WM_TIMER messages taken: $timers"
probe close "$pid"
sleep 1

# The rest without the trace, which would cost time of its own.
setsid wine "$exe" >/dev/null 2>&1 </dev/null &
for _ in $(seq 100); do [ -n "$(probe list)" ] && break; sleep 0.1; done
pid=$(probe list | awk '{print $1}')
sleep 1
xdotool key ctrl+F1
sleep 1
read -r one oneServer < <(ticks_over_10s 'Quellin.exe' 'wineserver')
echo "left-right on:     Quellin $one, wineserver $oneServer"
xdotool key ctrl+F2
sleep 0.5
echo "switches now: $(probe list)"

latency() {
    printf '%-6s %5s %8s %8s %8s %8s %8s %4s\n' edge n mean p50 p90 p99 max lost
    for edge in left right top bottom; do build/bench/bench/wrap_latency "$edge" "$SAMPLES"; done
}
echo
echo "## Wrap latency, ms from the pointer reaching an edge to its move ($SAMPLES samples per edge)"
echo "### Quellin.exe"
latency | tee "$prefix/quellin.txt"
probe close "$pid"
sleep 1

setsid wine "$BIN/bench/baseline.exe" >/dev/null 2>&1 </dev/null &
sleep 2
echo "### baseline.exe (10 ms SetTimer, GetCursorPos, SetCursorPos)"
latency | tee "$prefix/baseline.txt"
read -r base baseServer < <(ticks_over_10s 'baseline.exe' 'wineserver')
echo "baseline CPU over 10 s: $base, wineserver $baseServer"

echo
echo "### Quellin minus baseline (ms)"
paste "$prefix/quellin.txt" "$prefix/baseline.txt" | awk 'NR > 1 {
    printf "%-6s mean %+6.2f  p90 %+6.2f\n", $1, $3 - $11, $5 - $13; m += $3 - $11; p += $5 - $13; n++ }
    END { printf "all    mean %+6.2f  p90 %+6.2f   (targets: within 0.3 and 0.5)\n", m / n, p / n }'
