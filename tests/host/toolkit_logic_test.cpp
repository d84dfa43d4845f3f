// The platform-neutral parts of the window layer: event ownership, the
// centring arithmetic and the hotkey toggle.
#include <gtest/gtest.h>

#include <vector>

#include "tests/host/fake_platform.h"
#include "toolkit/event.h"
#include "toolkit/geometry.h"
#include "wrap/hotkey_toggle.h"

namespace quellin::testing {
namespace {

struct Counter {
    int calls = 0;
};
int Count(Counter& c) {
    ++c.calls;
    return 0;
}

TEST(Event, HandlerRunsWithTheOwnersObjectUntilThePointerIsEmptied) {
    Counter counter;
    auto owner = toolkit::MakeSelfReference(&counter);
    toolkit::Event click, tick;
    click.Bind(&Count, owner);
    tick.Bind(&Count, owner);
    EXPECT_EQ(owner.use_count(), 3) << "each binding holds the owner";

    click.Fire();
    tick.Fire();
    EXPECT_EQ(counter.calls, 2);

    owner->object = nullptr;  // destruction has begun
    click.Fire();
    tick.Fire();
    EXPECT_EQ(counter.calls, 2);

    toolkit::Event unbound;
    unbound.Fire();  // nothing bound: nothing happens
    EXPECT_FALSE(unbound.Bound());
}

struct CentreCase {
    int screenW, screenH, left, top, right, bottom;
    toolkit::FormGeometry expected;
};

TEST(CentredGeometry, CentresOnTheWholeScreenTruncatingTowardZero) {
    const CentreCase cases[] = {
        {801, 601, -3, -26, 172, 69, {313, 253, 175, 95}},
        {1024, 768, -3, -26, 172, 69, {424, 336, 175, 95}},
        {170, 90, 0, 0, 175, 95, {-2, -2, 175, 95}},  // a difference of -5 halves to -2
        {174, 94, 0, 0, 175, 95, {0, 0, 175, 95}},    // -1 halves to 0
        {0, 0, 0, 0, 0, 0, {0, 0, 0, 0}},             // AdjustWindowRectEx failed: 0 x 0
    };
    for (const CentreCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.screenW << "x" << c.screenH);
        const auto g = toolkit::CentredGeometry(c.screenW, c.screenH, c.left, c.top, c.right, c.bottom);
        EXPECT_EQ(g.x, c.expected.x);
        EXPECT_EQ(g.y, c.expected.y);
        EXPECT_EQ(g.width, c.expected.width);
        EXPECT_EQ(g.height, c.expected.height);
    }
}

constexpr long HB = HORIZONTAL_BOX;
constexpr long VB = VERTICAL_BOX;
constexpr long T = TIMER_WINDOW;

struct ToggleCase {
    const char* name;
    unsigned message;
    std::uintptr_t wParam;
    bool horizontalBefore, verticalBefore;
    std::vector<Call> calls;
};

TEST(HotkeyToggle, FlipsTheSelectedBoxAndReappliesTheTimerRule) {
    const Call checkH{Call::SetCheck, HB, CHECK_STATE_CHECKED};
    const Call uncheckH{Call::SetCheck, HB, CHECK_STATE_UNCHECKED};
    const Call checkV{Call::SetCheck, VB, CHECK_STATE_CHECKED};
    const ToggleCase cases[] = {
        {"ctrl_f1_starts",
         MESSAGE_HOTKEY,
         HOTKEY_HORIZONTAL_WRAP,
         false,
         false,
         {AskCheck(HB), checkH, AskCheck(HB), StartTimer(T, 10)}},
        {"ctrl_f1_last_box_stops",
         MESSAGE_HOTKEY,
         HOTKEY_HORIZONTAL_WRAP,
         true,
         false,
         {AskCheck(HB), uncheckH, AskCheck(HB), AskCheck(VB), StopTimer(T)}},
        {"ctrl_f2_with_horizontal_on_restarts",
         MESSAGE_HOTKEY,
         HOTKEY_VERTICAL_WRAP,
         true,
         false,
         {AskCheck(VB), checkV, AskCheck(HB), StopTimer(T), StartTimer(T, 10)}},
        {"timer_id_is_no_hotkey", MESSAGE_HOTKEY, WRAP_TIMER_ID, true, false, {}},
        {"unknown_id", MESSAGE_HOTKEY, 135101, false, false, {}},
        {"timer_message_with_hotkey_value", 0x0113, HOTKEY_HORIZONTAL_WRAP, false, false, {}},
        {"user_message_with_hotkey_value", 0x0401, HOTKEY_VERTICAL_WRAP, false, false, {}},
    };
    for (const ToggleCase& c : cases) {
        SCOPED_TRACE(c.name);
        FakeWrapWindow window;
        window.PlaceTimer();
        window.SetSwitches(c.horizontalBefore, c.verticalBefore);
        SyncWrapTimer(window);
        window.platform.ClearCalls();

        EXPECT_EQ(ToggleWrapOnHotkey(window, c.message, c.wParam), 1) << "never consumes";
        EXPECT_EQ(window.platform.Calls(), c.calls);
    }
}

TEST(HotkeyToggle, BoxWithoutWindowIsLeftAloneButTheRuleStillApplies) {
    FakeWrapWindow window;
    window.PlaceTimer();
    window.horizontalHasWindow = false;
    EXPECT_EQ(ToggleWrapOnHotkey(window, MESSAGE_HOTKEY, HOTKEY_HORIZONTAL_WRAP), 1);
    EXPECT_EQ(window.platform.Calls(), std::vector<Call>{AskCheck(VB)});
}

TEST(HotkeyToggle, AutoRepeatEndsInTheStateOfTheLastRepeat) {
    FakeWrapWindow window;
    window.PlaceTimer();
    for (int repeats = 1; repeats <= 6; ++repeats) {
        ToggleWrapOnHotkey(window, MESSAGE_HOTKEY, HOTKEY_HORIZONTAL_WRAP);
        const bool on = repeats % 2 == 1;
        EXPECT_EQ(window.platform.checks[HB], on ? CHECK_STATE_CHECKED : CHECK_STATE_UNCHECKED);
        EXPECT_EQ(window.timer.Running(), on);
        EXPECT_EQ(window.platform.checks[VB], CHECK_STATE_UNCHECKED) << "the other box never changes";
    }
}

}  // namespace
}  // namespace quellin::testing
