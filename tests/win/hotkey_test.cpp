// The global hotkeys: registration and the toggle, through the real loop steps.
#include <gtest/gtest.h>

#include <memory>

#include "app/startup.h"
#include "tests/win/support.h"
#include "ui/main_window.h"

namespace quellin::testing {
namespace {

class HotkeyTest : public OpenWindowTest {
protected:
    // Posts to the thread queue with no window, the way the system delivers a hotkey. The lParam
    // always carries Ctrl with F1, whatever the id, and the 30 ms pump lets the loop handle the
    // message before the checks.
    void PostToThread(UINT message, WPARAM wParam) {
        ::PostThreadMessageW(::GetCurrentThreadId(), message, wParam, MAKELPARAM(MOD_CONTROL, VK_F1));
        Pump(app, 30);
    }
};

// With a null window, RegisterHotKey works per thread, so failing on Ctrl+F1 and Ctrl+F2 shows
// they are already held. Ctrl+Shift+F1 is released again so later tests start clean.
TEST_F(HotkeyTest, BothCombinationsAreRegisteredForThisThread) {
    // A second registration of a taken combination fails.
    EXPECT_FALSE(::RegisterHotKey(nullptr, 1, MOD_CONTROL, VK_F1));
    EXPECT_FALSE(::RegisterHotKey(nullptr, 2, MOD_CONTROL, VK_F2));
    EXPECT_TRUE(::RegisterHotKey(nullptr, 3, MOD_CONTROL | MOD_SHIFT, VK_F1)) << "another combination is free";
    ::UnregisterHotKey(nullptr, 3);
}

TEST_F(HotkeyTest, AnotherProcessCannotTakeTheCombinationsWhileThisOneHoldsThem) {
    // The probe's exit code 3 reads as both of its registrations failing. Afterwards the hotkey
    // still toggles here.
    EXPECT_EQ(RunProbe(L"hotkeys"), 3u) << "both registrations of the second process fail";
    EXPECT_FALSE(::RegisterHotKey(nullptr, 4, MOD_CONTROL, VK_F1)) << "still held here";
    PostToThread(WM_HOTKEY, HOTKEY_HORIZONTAL_WRAP);
    EXPECT_TRUE(Checked(window().horizontalWrapBox));
}

// One hotkey press, with the box and polling states expected after it.
struct Press {
    WPARAM id;
    bool horizontal, vertical, polling;
};

// The last two steps turn the vertical box alone on and off, starting from all off.
TEST_F(HotkeyTest, EachPressFlipsItsBoxAndPollingFollows) {
    const Press sequence[] = {
        {HOTKEY_HORIZONTAL_WRAP, true, false, true},  // start
        {HOTKEY_VERTICAL_WRAP, true, true, true},     // restart, both on
        {HOTKEY_HORIZONTAL_WRAP, false, true, true},  // one left on
        {HOTKEY_VERTICAL_WRAP, false, false, false},  // stop
        {HOTKEY_VERTICAL_WRAP, false, true, true},   {HOTKEY_VERTICAL_WRAP, false, false, false},
    };
    int step = 0;
    for (const Press& press : sequence) {
        SCOPED_TRACE(step++);
        PostToThread(WM_HOTKEY, press.id);
        EXPECT_EQ(Checked(window().horizontalWrapBox), press.horizontal);
        EXPECT_EQ(Checked(window().verticalWrapBox), press.vertical);
        EXPECT_EQ(Polling(), press.polling);
    }
}

TEST_F(HotkeyTest, OtherMessagesWithAHotkeyValueToggleNothing) {
    // Each message carries a hotkey id as its wParam but is not WM_HOTKEY, so none of them may
    // toggle a box.
    for (UINT message : {UINT(WM_USER + 1), UINT(WM_TIMER), UINT(WM_COMMAND), UINT(WM_KEYDOWN)}) {
        SCOPED_TRACE(message);
        PostToThread(message, HOTKEY_HORIZONTAL_WRAP);
        PostToThread(message, HOTKEY_VERTICAL_WRAP);
        EXPECT_FALSE(Checked(window().horizontalWrapBox));
        EXPECT_FALSE(Checked(window().verticalWrapBox));
        EXPECT_FALSE(Polling());
    }
    PostToThread(WM_HOTKEY, 135101);  // between the two ids
    EXPECT_FALSE(Checked(window().horizontalWrapBox));
    EXPECT_FALSE(Checked(window().verticalWrapBox));
}

TEST_F(HotkeyTest, TimerTicksNeverToggle) {
    PostToThread(WM_HOTKEY, HOTKEY_HORIZONTAL_WRAP);
    int ticks = 0;
    // At least 5 timer ticks in 200 ms, yet the boxes stay as the single press left them.
    Pump(app, 200, [&](const MSG& msg) { ticks += msg.message == WM_TIMER && msg.wParam == WRAP_TIMER_ID; });
    EXPECT_GE(ticks, 5);
    EXPECT_TRUE(Checked(window().horizontalWrapBox));
    EXPECT_FALSE(Checked(window().verticalWrapBox));
}

TEST_F(HotkeyTest, HotkeyFiresNoClickEvent) {
    EventCounter counter;
    auto owner = toolkit::MakeSelfReference(&counter);
    window().horizontalWrapBox.click.Bind(&CountEvent, owner);
    window().verticalWrapBox.click.Bind(&CountEvent, owner);

    PostToThread(WM_HOTKEY, HOTKEY_VERTICAL_WRAP);
    PostToThread(WM_HOTKEY, HOTKEY_HORIZONTAL_WRAP);
    EXPECT_TRUE(Checked(window().verticalWrapBox));
    EXPECT_TRUE(Checked(window().horizontalWrapBox));
    EXPECT_EQ(counter.fired, 0);
    // No click event fired, so polling was started by the toggle and not by a click handler.
    EXPECT_TRUE(Polling()) << "the toggle applied the timer rule itself";

    ::SendMessageW(window().verticalWrapBox.Handle(), BM_CLICK, 0, 0);
    EXPECT_EQ(counter.fired, 1) << "a click, by contrast, fires the event";
}

TEST_F(HotkeyTest, AfterTheWindowIsClosedAPressChangesNothing) {
    HWND box = window().horizontalWrapBox.Handle();
    ::SendMessageW(window().Handle(), WM_CLOSE, 0, 0);
    // The box's window is already gone, and a press after closing must not start polling again.
    PostToThread(WM_HOTKEY, HOTKEY_HORIZONTAL_WRAP);
    EXPECT_FALSE(::IsWindow(box));
    EXPECT_FALSE(Polling());
}

}  // namespace
}  // namespace quellin::testing
