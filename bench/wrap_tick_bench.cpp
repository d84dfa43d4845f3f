// Cost of one tick of the edge rule on the recording fake, with the platform
// calls and heap allocations it makes per tick.
#include <benchmark/benchmark.h>

#include "tests/host/alloc_counter.h"
#include "tests/host/fake_platform.h"
#include "wrap/wrap.h"

namespace quellin::testing {
namespace {

void Tick(benchmark::State& state, bool horizontal, bool vertical, Point pointer) {
    FakeDesktop desktop;
    FakeSwitches switches;
    switches.SetBoth(horizontal, vertical);
    const std::size_t allocationsBefore = AllocationCount();
    for (auto _ : state) {
        desktop.pointer = pointer;
        desktop.ClearCalls();
        WrapTick(desktop, switches);
        benchmark::ClobberMemory();
    }
    const std::size_t allocations = AllocationCount() - allocationsBefore;
    // One more tick, outside the timing, to count what a tick asks of the platform.
    desktop.pointer = pointer;
    desktop.ClearCalls();
    switches.asks = 0;
    WrapTick(desktop, switches);
    state.counters["platform_calls/tick"] = static_cast<double>(desktop.Calls().size() + switches.asks);
    state.counters["allocs/tick"] = static_cast<double>(allocations) / static_cast<double>(state.iterations());
}

void BM_TickInsideBothOn(benchmark::State& s) { Tick(s, true, true, {400, 300}); }
void BM_TickCornerBothOn(benchmark::State& s) { Tick(s, true, true, {0, 0}); }
void BM_TickLeftEdgeHorizontalOn(benchmark::State& s) { Tick(s, true, false, {0, 300}); }
void BM_TickBothOff(benchmark::State& s) { Tick(s, false, false, {0, 0}); }

BENCHMARK(BM_TickInsideBothOn);
BENCHMARK(BM_TickCornerBothOn);
BENCHMARK(BM_TickLeftEdgeHorizontalOn);
BENCHMARK(BM_TickBothOff);

}  // namespace
}  // namespace quellin::testing

BENCHMARK_MAIN();
