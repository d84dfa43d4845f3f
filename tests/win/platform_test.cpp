// The Win32 desktop, the check box as the program's switch, and the timer
// component against real Win32.
#include <gtest/gtest.h>

#include <vector>

#include "platform/win32/win32_platform.h"
#include "tests/win/support.h"
#include "toolkit/check_box.h"
#include "toolkit/timer_component.h"

namespace quellin::testing {
namespace {

// Each target, from corners and points one pixel inside the edges to the centre, must read back
// unchanged, so positions at and next to the edges are neither clamped nor shifted.
TEST(Win32Platform, PointerMovesAreReadBackExactly) {
    Desktop& desktop = SystemDesktop();
    const int w = desktop.PrimaryWidth();
    const int h = desktop.PrimaryHeight();
    const Point targets[] = {{0, 0}, {w - 1, h - 1}, {w - 2, 7}, {1, h - 2}, {w / 2, h / 2}};
    for (const Point& target : targets) {
        desktop.MovePointer(target);
        Point read;
        ASSERT_TRUE(desktop.ReadPointer(read));
        EXPECT_EQ(read.x, target.x);
        EXPECT_EQ(read.y, target.y);
    }
}

TEST(Win32Platform, ScreenSizeIsThePrimaryScreen) {
    Desktop& desktop = SystemDesktop();
    int width = 0, height = 0;
    // Without QUELLIN_SCREEN this test is skipped, whereas the main window test fails on it.
    if (!ExpectedScreen(width, height)) GTEST_SKIP() << "QUELLIN_SCREEN not set";
    EXPECT_EQ(desktop.PrimaryWidth(), width);
    EXPECT_EQ(desktop.PrimaryHeight(), height);
}

// A parent window that counts the notifications its children send.
struct CommandCounter {
    // The static counter counts BN_CLICKED from any child of any window of this class; every
    // message then goes to default handling.
    static LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
        if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) ++clicks;
        return ::DefWindowProcW(hwnd, message, wParam, lParam);
    }
    static inline int clicks = 0;
};

HWND MakeParent() {
    // The lambda runs only on the first call, so the class is registered once for all tests.
    static const ATOM atom = [] {
        WNDCLASSW wc{};
        wc.lpfnWndProc = &CommandCounter::Proc;
        wc.hInstance = ::GetModuleHandleW(nullptr);
        wc.lpszClassName = L"PlatformTestParent";
        return ::RegisterClassW(&wc);
    }();
    (void)atom;
    // The window has no WS_VISIBLE, so the parent stays hidden; the caller destroys it.
    return ::CreateWindowExW(0, L"PlatformTestParent", L"parent", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr, nullptr,
                             ::GetModuleHandleW(nullptr), nullptr);
}

TEST(Win32Platform, CheckStateOfARealAutoCheckBoxWithoutClickNotification) {
    HWND parent = MakeParent();
    toolkit::CheckBox box;
    box.Place(parent, 7, 0, 0, 80, 16);
    ASSERT_NE(box.Handle(), nullptr);
    // Counting starts after placing, so only the calls below are measured.
    CommandCounter::clicks = 0;

    EXPECT_FALSE(box.Checked());
    box.SetChecked(true);
    EXPECT_TRUE(box.Checked());
    EXPECT_EQ(::SendMessageW(box.Handle(), BM_GETCHECK, 0, 0), BST_CHECKED);
    box.SetChecked(false);
    EXPECT_FALSE(box.Checked());
    EXPECT_EQ(CommandCounter::clicks, 0) << "BM_SETCHECK must not notify";

    // A click, by contrast, flips the state first and then notifies.
    ::SendMessageW(box.Handle(), BM_CLICK, 0, 0);
    EXPECT_TRUE(box.Checked());
    EXPECT_EQ(CommandCounter::clicks, 1);
    ::DestroyWindow(parent);
}

// With no window, Checked reports false and SetChecked has nothing to change.
TEST(Win32Platform, ABoxWithoutAWindowIsUncheckedAndLeftAlone) {
    toolkit::CheckBox box;
    EXPECT_FALSE(box.Checked());
    box.SetChecked(true);
    EXPECT_FALSE(box.Checked());
    EXPECT_EQ(box.Handle(), nullptr);
}

class TimerComponentTest : public ::testing::Test {
protected:
    void SetUp() override {
        parent = MakeParent();
        // owner points at counter, and each test binds its tick event through it.
        owner = toolkit::MakeSelfReference(&counter);
    }
    void TearDown() override {
        // One test destroys the parent itself, hence the check; draining drops timer messages
        // still queued.
        if (::IsWindow(parent)) ::DestroyWindow(parent);
        DrainQueue();
    }
    // Pumps and records the ids of the timer messages addressed to the component.
    std::vector<WPARAM> PumpTimerIds(toolkit::TimerComponent& timer, DWORD ms) {
        std::vector<WPARAM> ids;
        Pump(app, ms, [&](const MSG& msg) {
            // Ids are recorded before dispatch, whether or not the tick reaches a handler.
            if (msg.message == WM_TIMER && msg.hwnd == timer.Handle()) ids.push_back(msg.wParam);
        });
        return ids;
    }

    TestApplication app;
    HWND parent = nullptr;
    EventCounter counter;
    toolkit::OwnerReference<EventCounter> owner;
};

TEST_F(TimerComponentTest, TicksWithId1000WhileRunningAndStopsAtZero) {
    toolkit::TimerComponent timer;
    timer.timerId = WRAP_TIMER_ID;
    timer.SetInterval(10);  // no window yet: only stored
    EXPECT_FALSE(timer.Running());
    timer.Place(parent, 101, 53, 46, 32, 32);
    ASSERT_NE(timer.Handle(), nullptr);
    // Placing creates the window and starts the 10 ms interval stored earlier.
    EXPECT_TRUE(timer.Running()) << "placing applies the stored interval";
    EXPECT_FALSE(::IsWindowVisible(timer.Handle()));
    timer.tick.Bind(&CountEvent, owner);

    const auto ids = PumpTimerIds(timer, 300);
    // At least 5 ticks in 300 ms is a loose lower bound for a 10 ms interval.
    EXPECT_GE(ids.size(), 5u);
    for (WPARAM id : ids) EXPECT_EQ(id, WRAP_TIMER_ID);
    EXPECT_EQ(counter.fired, static_cast<int>(ids.size())) << "each timer message is one tick";

    timer.SetInterval(0);
    EXPECT_FALSE(timer.Running());
    PumpTimerIds(timer, 30);  // a tick already queued may still arrive
    const int settled = counter.fired;
    // settled is read after the drain, so any later tick would change the count.
    EXPECT_TRUE(PumpTimerIds(timer, 200).empty());
    EXPECT_EQ(counter.fired, settled);
}

TEST_F(TimerComponentTest, DestroyingTheWindowKillsTheTimer) {
    toolkit::TimerComponent timer;
    timer.timerId = WRAP_TIMER_ID;
    timer.Place(parent, 101, 53, 46, 32, 32);
    timer.tick.Bind(&CountEvent, owner);
    timer.SetInterval(10);
    HWND timerWindow = timer.Handle();
    PumpTimerIds(timer, 50);

    ::DestroyWindow(parent);
    EXPECT_FALSE(timer.Running());
    EXPECT_EQ(timer.Handle(), nullptr);
    EXPECT_FALSE(::IsWindow(timerWindow));

    // Setting an interval now only stores it.
    timer.SetInterval(10);
    EXPECT_FALSE(timer.Running());
    const int before = counter.fired;
    // No timer exists any more, so nothing can be counted.
    Pump(app, 100);
    EXPECT_EQ(counter.fired, before);
}

TEST_F(TimerComponentTest, NoTickReachesAHandlerOnceTheOwnerIsEmptied) {
    toolkit::TimerComponent timer;
    timer.timerId = WRAP_TIMER_ID;
    timer.Place(parent, 101, 53, 46, 32, 32);
    timer.tick.Bind(&CountEvent, owner);
    timer.SetInterval(10);
    Pump(app, 60);
    ASSERT_GT(counter.fired, 0);

    // Emptying the owner leaves the timer running and its messages arriving; only the handler call
    // stops.
    owner->object = nullptr;
    const int before = counter.fired;
    Pump(app, 100);
    EXPECT_EQ(counter.fired, before);
}

}  // namespace
}  // namespace quellin::testing
