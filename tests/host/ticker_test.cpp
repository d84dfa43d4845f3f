// The rule that runs the ticker while a switch is on, and the Windows timer
// component's set-interval steps beneath it, on fakes.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/host/fake_platform.h"
#include "toolkit/interval_timer.h"
#include "wrap/wrap.h"

namespace quellin::testing {
namespace {

// The platform timer of the component's window, as a list of what was asked.
struct FakeClock final : toolkit::IntervalTimer::Clock {
    // Each request the timer makes is recorded in order as text, such as "Set(10)" or "Kill".
    std::vector<std::string> calls;
    void Set(unsigned ms) noexcept override { calls.push_back("Set(" + std::to_string(ms) + ")"); }
    void Kill() noexcept override { calls.push_back("Kill"); }
};

// clock is declared before timer, so it is constructed first and already exists when timer{clock}
// binds to it.
struct Component {
    FakeClock clock;
    toolkit::IntervalTimer timer{clock};
};

using Step = std::function<void(Component&)>;

Step Set(int ms) {
    return [ms](Component& c) { c.timer.SetInterval(ms); };
}
// The cases show that a SetInterval made before WindowCreated only stores its value, and
// WindowCreated then applies a nonzero one.
const Step Create = [](Component& c) { c.timer.WindowCreated(); };
const Step Destroy = [](Component& c) { c.timer.WindowDestroyed(); };

// The same scenarios as a table of clock requests. Here calls is the exact list of strings the
// FakeClock must hold afterwards.
struct TimerCase {
    const char* name;
    std::vector<Step> steps;
    std::vector<std::string> calls;
    int interval;
    bool running;
};

void PrintTo(const TimerCase& c, std::ostream* out) { *out << c.name; }

// With Set(10) then Create, the only request is "Set(10)". With Create, Set(10), Set(10), the list
// is "Set(10)", "Kill", "Set(10)", because an equal interval still restarts the countdown.
const std::vector<TimerCase>& TimerCases() {
    static const std::vector<TimerCase> cases = {
        {"constructed", {}, {}, 0, false},
        {"set_without_window_only_stores", {Set(10)}, {}, 10, false},
        {"stored_interval_starts_at_creation", {Set(10), Create}, {"Set(10)"}, 10, true},
        {"stored_zero_stays_stopped_at_creation", {Set(0), Create}, {}, 0, false},
        {"start", {Create, Set(10)}, {"Set(10)"}, 10, true},
        {"same_value_restarts", {Create, Set(10), Set(10)}, {"Set(10)", "Kill", "Set(10)"}, 10, true},
        {"stop", {Create, Set(10), Set(0)}, {"Set(10)", "Kill"}, 0, false},
        {"zero_while_stopped_calls_nothing", {Create, Set(0), Set(0)}, {}, 0, false},
        {"negative_kills_and_stores_zero", {Create, Set(10), Set(-5)}, {"Set(10)", "Kill"}, 0, false},
        {"negative_before_window", {Set(-5), Create}, {}, 0, false},
        {"destroy_kills_running", {Create, Set(10), Destroy}, {"Set(10)", "Kill"}, 10, false},
        {"destroy_while_stopped", {Create, Destroy}, {}, 0, false},
        {"set_after_destroy_only_stores", {Create, Destroy, Set(10)}, {}, 10, false},
    };
    return cases;
}

class IntervalTimerTable : public ::testing::TestWithParam<TimerCase> {};

TEST_P(IntervalTimerTable, MakesExactlyTheseTimerCalls) {
    const TimerCase& c = GetParam();
    Component component;
    for (const Step& step : c.steps) step(component);

    EXPECT_EQ(component.clock.calls, c.calls);
    EXPECT_EQ(component.timer.Interval(), c.interval);
    EXPECT_EQ(component.timer.Running(), c.running);
}

INSTANTIATE_TEST_SUITE_P(Steps, IntervalTimerTable, ::testing::ValuesIn(TimerCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// runs and restarts describe the ticker after one SyncWrapTimer. restarts means its start count
// grew by exactly one.
struct SyncCase {
    const char* name;
    bool horizontal;
    bool vertical;
    bool wasRunning;
    bool runs;      // afterwards
    bool restarts;  // the countdown begins again
};

void PrintTo(const SyncCase& c, std::ostream* out) { *out << c.name; }

// still_on_restarts expects a start even though the ticker was already running. last_off_stops
// expects no start and a stopped ticker with interval 0.
const std::vector<SyncCase>& SyncCases() {
    static const std::vector<SyncCase> cases = {
        {"both_off_stays_stopped", false, false, false, false, false},
        {"horizontal_on_starts", true, false, false, true, true},
        {"vertical_on_starts", false, true, false, true, true},
        {"still_on_restarts", true, true, true, true, true},
        {"one_left_on_restarts", false, true, true, true, true},
        {"last_off_stops", false, false, true, false, false},
    };
    return cases;
}

class SyncWrapTimerTable : public ::testing::TestWithParam<SyncCase> {};

TEST_P(SyncWrapTimerTable, RunsTheTickerExactlyWhileASwitchIsOn) {
    const SyncCase& c = GetParam();
    FakeSwitches switches;
    FakeTicker ticker;
    // The setup start happens before startsBefore is read, so it is not counted as the rule's
    // start.
    if (c.wasRunning) ticker.Start(WRAP_POLL_INTERVAL_MS);
    const int startsBefore = ticker.starts;
    switches.SetBoth(c.horizontal, c.vertical);

    SyncWrapTimer(switches, ticker);

    EXPECT_EQ(ticker.running, c.runs);
    EXPECT_EQ(ticker.interval, c.runs ? WRAP_POLL_INTERVAL_MS : 0);
    EXPECT_EQ(ticker.starts - startsBefore, c.restarts ? 1 : 0);
    // The switches must be left exactly as set: SyncWrapTimer may read them but not change them.
    EXPECT_EQ(switches.horizontal, c.horizontal) << "the rule only reads the switches";
    EXPECT_EQ(switches.vertical, c.vertical);
}

INSTANTIATE_TEST_SUITE_P(Switches, SyncWrapTimerTable, ::testing::ValuesIn(SyncCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SyncWrapTimer, RapidTogglingEndsInTheStateOfTheLastToggle) {
    FakeSwitches switches;
    FakeTicker ticker;
    for (int i = 0; i < 101; ++i) {
        if (i % 3 == 0)
            switches.vertical = !switches.vertical;
        else
            switches.horizontal = !switches.horizontal;
        SyncWrapTimer(switches, ticker);
        ASSERT_EQ(ticker.running, switches.horizontal || switches.vertical) << "after toggle " << i;
    }
    // After both switches are off, the next toggle always turns one on, so every sync either
    // starts the ticker or stops it. That makes exactly 101 actions for 101 toggles.
    EXPECT_EQ(ticker.starts + ticker.stops, 101) << "each application acts on the ticker once";
}

// What a hotkey does: flip its own direction's switch, and the ticker follows.
TEST(ToggleWrap, FlipsThatDirectionOnlyAndTheTickerFollows) {
    struct Case {
        const char* name;
        Direction direction;
        bool horizontalBefore, verticalBefore;
        bool horizontalAfter, verticalAfter;
        bool runs;
    };
    // In ctrl_f2_off_leaves_horizontal_running, vertical goes from on to off while horizontal
    // stays on. The ticker must therefore keep running.
    const Case cases[] = {
        {"ctrl_f1_starts", Direction::Horizontal, false, false, true, false, true},
        {"ctrl_f1_last_box_stops", Direction::Horizontal, true, false, false, false, false},
        {"ctrl_f2_with_horizontal_on_goes_on", Direction::Vertical, true, false, true, true, true},
        {"ctrl_f2_off_leaves_horizontal_running", Direction::Vertical, true, true, true, false, true},
        {"ctrl_f2_starts", Direction::Vertical, false, false, false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeSwitches switches;
        FakeTicker ticker;
        switches.SetBoth(c.horizontalBefore, c.verticalBefore);
        // Syncing first puts the ticker in the state the before-switches call for. startsBefore
        // then counts only the start made by ToggleWrap.
        SyncWrapTimer(switches, ticker);
        const int startsBefore = ticker.starts;

        ToggleWrap(c.direction, switches, ticker);

        EXPECT_EQ(switches.horizontal, c.horizontalAfter);
        EXPECT_EQ(switches.vertical, c.verticalAfter);
        EXPECT_EQ(ticker.running, c.runs);
        // Only running cases expect a start. When the last switch goes off, the start count is not
        // checked.
        if (c.runs) {
            EXPECT_EQ(ticker.starts, startsBefore + 1) << "started or restarted, as after a click";
        }
    }
}

TEST(ToggleWrap, AutoRepeatEndsInTheStateOfTheLastRepeat) {
    FakeSwitches switches;
    FakeTicker ticker;
    for (int repeats = 1; repeats <= 6; ++repeats) {
        ToggleWrap(Direction::Horizontal, switches, ticker);
        // Each call flips the horizontal switch from off, so odd repeats leave it on and even ones
        // off.
        const bool on = repeats % 2 == 1;
        EXPECT_EQ(switches.horizontal, on);
        EXPECT_EQ(ticker.running, on);
        EXPECT_FALSE(switches.vertical) << "the other switch never changes";
    }
}

}  // namespace
}  // namespace quellin::testing
