// The timer component's set-interval steps and the switch rule, as platform
// call sequences on the recording fake.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/host/fake_platform.h"
#include "wrap/wrap.h"

namespace quellin::testing {
namespace {

using Step = std::function<void(FakeWrapWindow&)>;

// Each step is a closure over the fake window, so a case lists its actions as data and the test
// replays them in order; ms is captured by value so the step outlives Set.
Step Set(int ms) {
    return [ms](FakeWrapWindow& w) { w.timer.SetInterval(ms); };
}
// Create places the timer on the fake window. The cases show that a SetInterval made before this
// only stores its value.
const Step Create = [](FakeWrapWindow& w) { w.PlaceTimer(); };
// The cases expect a running timer to be stopped here, with its stored interval kept.
const Step Destroy = [](FakeWrapWindow& w) { w.timer.WindowDestroyed(); };

// One scenario: steps run in order on a fresh window, calls is the exact platform call sequence
// expected, and interval and running are the timer's state afterwards.
struct TimerCase {
    const char* name;
    std::vector<Step> steps;
    std::vector<Call> calls;
    int interval;
    bool running;
};

// Lets gtest print a failing parameter by its name.
void PrintTo(const TimerCase& c, std::ostream* out) { *out << c.name; }

constexpr long T = TIMER_WINDOW;

// Set(10) then Create gives one StartTimer(T, 10), so an early interval is applied at creation.
// Set(10) twice stops and starts again rather than doing nothing. Set(-5) stops the timer and
// stores 0. After Destroy, Set(10) only stores.
const std::vector<TimerCase>& TimerCases() {
    static const std::vector<TimerCase> cases = {
        {"constructed", {}, {}, 0, false},
        {"set_without_window_only_stores", {Set(10)}, {}, 10, false},
        {"stored_interval_starts_at_creation", {Set(10), Create}, {StartTimer(T, 10)}, 10, true},
        {"stored_zero_stays_stopped_at_creation", {Set(0), Create}, {}, 0, false},
        {"start", {Create, Set(10)}, {StartTimer(T, 10)}, 10, true},
        {"same_value_restarts",
         {Create, Set(10), Set(10)},
         {StartTimer(T, 10), StopTimer(T), StartTimer(T, 10)},
         10,
         true},
        {"stop", {Create, Set(10), Set(0)}, {StartTimer(T, 10), StopTimer(T)}, 0, false},
        {"zero_while_stopped_calls_nothing", {Create, Set(0), Set(0)}, {}, 0, false},
        {"negative_kills_and_stores_zero", {Create, Set(10), Set(-5)}, {StartTimer(T, 10), StopTimer(T)}, 0, false},
        {"negative_before_window", {Set(-5), Create}, {}, 0, false},
        {"destroy_kills_running", {Create, Set(10), Destroy}, {StartTimer(T, 10), StopTimer(T)}, 10, false},
        {"destroy_while_stopped", {Create, Destroy}, {}, 0, false},
        {"set_after_destroy_only_stores", {Create, Destroy, Set(10)}, {}, 10, false},
    };
    return cases;
}

class PollTimerTable : public ::testing::TestWithParam<TimerCase> {};

// A fresh FakeWrapWindow per case keeps recorded calls and timer state from leaking between cases.
TEST_P(PollTimerTable, MakesExactlyTheseTimerCalls) {
    const TimerCase& c = GetParam();
    FakeWrapWindow window;
    for (const Step& step : c.steps) step(window);

    EXPECT_EQ(window.platform.Calls(), c.calls);
    EXPECT_EQ(window.timer.Interval(), c.interval);
    EXPECT_EQ(window.timer.Running(), c.running);
    EXPECT_FALSE(window.platform.sawForeignTimerId);
}

// Each case's name becomes its test name, so names keep to letters, digits and underscores as
// gtest requires.
INSTANTIATE_TEST_SUITE_P(Steps, PollTimerTable, ::testing::ValuesIn(TimerCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// horizontal and vertical go into the fake's check map. wasPolling starts the timer before the
// rule runs. horizontalHasWindow, true unless given, lets one case take the horizontal box's
// window away.
struct SyncCase {
    const char* name;
    int horizontal;  // BM_GETCHECK answers
    int vertical;
    bool wasPolling;
    std::vector<Call> calls;
    bool horizontalHasWindow = true;
};

void PrintTo(const SyncCase& c, std::ostream* out) { *out << c.name; }

constexpr int ON = CHECK_STATE_CHECKED;
constexpr int OFF = CHECK_STATE_UNCHECKED;
constexpr long HB = HORIZONTAL_BOX;
constexpr long VB = VERTICAL_BOX;

// The horizontal box is asked first, and a checked answer ends the asking, so VB is not queried.
// An answer of 2 counts as off. A horizontal box with no window is not asked at all and counts as
// off.
const std::vector<SyncCase>& SyncCases() {
    static const std::vector<SyncCase> cases = {
        {"both_off_stopped", OFF, OFF, false, {AskCheck(HB), AskCheck(VB)}},
        {"horizontal_on_starts_without_asking_vertical", ON, OFF, false, {AskCheck(HB), StartTimer(T, 10)}},
        {"vertical_on_starts", OFF, ON, false, {AskCheck(HB), AskCheck(VB), StartTimer(T, 10)}},
        {"still_on_restarts", ON, ON, true, {AskCheck(HB), StopTimer(T), StartTimer(T, 10)}},
        {"one_left_on_restarts", OFF, ON, true, {AskCheck(HB), AskCheck(VB), StopTimer(T), StartTimer(T, 10)}},
        {"last_off_stops", OFF, OFF, true, {AskCheck(HB), AskCheck(VB), StopTimer(T)}},
        {"indeterminate_is_off", 2, OFF, true, {AskCheck(HB), AskCheck(VB), StopTimer(T)}},
        {"box_without_window_is_off", ON, ON, false, {AskCheck(VB), StartTimer(T, 10)}, false},
    };
    return cases;
}

class SyncWrapTimerTable : public ::testing::TestWithParam<SyncCase> {};

TEST_P(SyncWrapTimerTable, FollowsTheSwitches) {
    const SyncCase& c = GetParam();
    // The click handler applies the same rule; run both on the same case.
    for (const bool viaClick : {false, true}) {
        SCOPED_TRACE(viaClick ? "OnWrapOptionClicked" : "SyncWrapTimer");
        FakeWrapWindow window;
        window.horizontalHasWindow = c.horizontalHasWindow;
        window.PlaceTimer();
        if (c.wasPolling) window.timer.SetInterval(WRAP_POLL_INTERVAL_MS);
        window.platform.checks[HB] = c.horizontal;
        window.platform.checks[VB] = c.vertical;
        // Clearing drops the setup's own StartTimer, so the comparison sees only what the rule
        // did.
        window.platform.ClearCalls();

        if (viaClick)
            EXPECT_EQ(OnWrapOptionClicked(window), 0);
        else
            SyncWrapTimer(window);

        EXPECT_EQ(window.platform.Calls(), c.calls);
        // The interval must follow running: WRAP_POLL_INTERVAL_MS while running, 0 once stopped.
        const bool anyOn = window.timer.Running();
        EXPECT_EQ(window.timer.Interval(), anyOn ? WRAP_POLL_INTERVAL_MS : 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Switches, SyncWrapTimerTable, ::testing::ValuesIn(SyncCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SyncWrapTimer, RapidTogglingEndsInTheStateOfTheLastToggle) {
    FakeWrapWindow window;
    window.PlaceTimer();
    bool horizontal = false;
    bool vertical = false;
    for (int i = 0; i < 101; ++i) {
        (i % 3 == 0 ? vertical : horizontal) ^= true;
        window.SetSwitches(horizontal, vertical);
        OnWrapOptionClicked(window);
        ASSERT_EQ(window.timer.Running(), horizontal || vertical) << "after toggle " << i;
    }
    // Each application made at most two timer calls: never more than one platform timer.
    EXPECT_LE(window.platform.CountOf(Call::SetTimer) - window.platform.CountOf(Call::KillTimer), 1u);
}

}  // namespace
}  // namespace quellin::testing
