// Messages that another program can send or post to our windows: handles
// that are not ours, ids we never set, forged creation messages, and a long
// stream of them from another process.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/startup.h"
#include "tests/win/support.h"
#include "ui/main_window.h"

namespace quellin::testing {
namespace {

// Walks the sibling chain from the first child and counts each window. The tests expect 3 for the
// main window, so a control created by a forged message would raise the count.
int ChildCount(HWND parent) {
    int n = 0;
    for (HWND c = ::GetWindow(parent, GW_CHILD); c; c = ::GetWindow(c, GW_HWNDNEXT)) ++n;
    return n;
}

// The real window with both boxes' click events counted, a window of this
// process whose user data holds garbage, and the handle of a box of ours
// whose window has been destroyed while its object lives on.
class ForeignHandleTest : public OpenWindowTest {
protected:
    void SetUp() override {
        OpenWindowTest::SetUp();
        // The owner reference is made before both bindings that take it, and it stays a member so
        // the bindings never outlive it.
        owner = toolkit::MakeSelfReference(&counter);
        window().horizontalWrapBox.click.Bind(&CountEvent, owner);
        window().verticalWrapBox.click.Bind(&CountEvent, owner);

        // A popup window of this process whose user data holds a garbage value, so code that read
        // a window's user data as an object pointer would call through it.
        decoy = ::CreateWindowExW(0, L"STATIC", L"decoy", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                  ::GetModuleHandleW(nullptr), nullptr);
        ::SetWindowLongPtrW(decoy, GWLP_USERDATA, static_cast<LONG_PTR>(0x4141414141414141ll));

        // The stale box is placed under the main window and bound to the same counter, then its
        // window is destroyed. The object and its binding live on, but destroyed holds a handle
        // that names no window, and the child count is back to 3.
        stale.Place(main, 104, 0, 0, 10, 10);
        stale.click.Bind(&CountEvent, owner);
        destroyed = stale.Handle();
        ::DestroyWindow(destroyed);
    }
    void TearDown() override {
        ::DestroyWindow(decoy);
        OpenWindowTest::TearDown();
    }

    struct Named {
        const char* name;
        HWND hwnd;
    };
    // Six handles that must never be taken for a box. Two of them name no window at all, and the
    // timer is a child of ours but no box.
    std::vector<Named> NotOurBoxes() {
        return {{"another window whose user data holds garbage", decoy},
                {"the main window itself", main},
                {"a destroyed box of ours", destroyed},
                {"our timer window, which is no box", window().wrapTimer.Handle()},
                {"no window", nullptr},
                {"a made-up handle", reinterpret_cast<HWND>(static_cast<INT_PTR>(0x7FFF1234))}};
    }
    // The state that every rejected message must leave: no click event, both boxes unchecked, no
    // polling and still exactly three children.
    void ExpectNothingChanged() {
        EXPECT_EQ(counter.fired, 0);
        EXPECT_FALSE(Checked(window().horizontalWrapBox));
        EXPECT_FALSE(Checked(window().verticalWrapBox));
        EXPECT_FALSE(Polling());
        EXPECT_EQ(ChildCount(main), 3);
    }

    EventCounter counter;
    toolkit::OwnerReference<EventCounter> owner;
    toolkit::CheckBox stale;
    HWND decoy = nullptr;
    HWND destroyed = nullptr;
};

// First fixes the brush our own box gets, so that each foreign handle can be shown not to get it.
// A notification must match a box by handle as well as by id.
TEST_F(ForeignHandleTest, NotificationsNamingAWindowThatIsNotOurBoxReachNoBox) {
    HDC dc = ::GetDC(main);
    const auto ownBrush = ::SendMessageW(main, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
                                         reinterpret_cast<LPARAM>(window().horizontalWrapBox.Handle()));
    ASSERT_NE(ownBrush, 0) << "our own box paints with its brush";

    for (const Named& other : NotOurBoxes()) {
        SCOPED_TRACE(other.name);
        const auto lParam = reinterpret_cast<LPARAM>(other.hwnd);
        // Ids 102 and 103 are the two boxes, matching the GetDlgItem checks below, and 104 is the
        // id given to the stale box.
        for (WORD id : {102, 103, 104}) ::SendMessageW(main, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), lParam);
        ::PostMessageW(main, WM_COMMAND, MAKEWPARAM(102, BN_CLICKED), lParam);
        // Lets the posted WM_COMMAND reach the window before anything is checked.
        Pump(app, 20);
        for (UINT message : {WM_CTLCOLORSTATIC, WM_CTLCOLORBTN})
            EXPECT_NE(::SendMessageW(main, message, reinterpret_cast<WPARAM>(dc), lParam), ownBrush);
        ExpectNothingChanged();
    }
    ::ReleaseDC(main, dc);

    // The same notification naming our own box is the box's click.
    ::SendMessageW(main, WM_COMMAND, MAKEWPARAM(102, BN_CLICKED),
                   reinterpret_cast<LPARAM>(window().horizontalWrapBox.Handle()));
    // Exactly one event: the only notification that counts is the one whose id and handle both
    // name the box.
    EXPECT_EQ(counter.fired, 1);
}

// With lParam TRUE, WM_NEXTDLGCTL takes wParam as the window to focus. For each foreign handle
// focus must stay on the first box, and for our own vertical box it must move.
TEST_F(ForeignHandleTest, FocusGoesOnlyToOurOwnChildren) {
    HWND first = window().horizontalWrapBox.Handle();
    ::SetFocus(first);
    for (const Named& other : NotOurBoxes()) {
        if (other.hwnd == window().wrapTimer.Handle()) continue;  // ours, though hidden and disabled
        SCOPED_TRACE(other.name);
        ::SendMessageW(main, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(other.hwnd), TRUE);
        EXPECT_EQ(::GetFocus(), first);
    }
    ::SendMessageW(main, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(window().verticalWrapBox.Handle()), TRUE);
    EXPECT_EQ(::GetFocus(), window().verticalWrapBox.Handle());
    ExpectNothingChanged();
}

TEST_F(ForeignHandleTest, OnlyOurOwnTimerIdTicks) {
    // Switched on without a click: no platform timer runs, so only the
    // messages sent here can tick.
    ::SendMessageW(window().horizontalWrapBox.Handle(), BM_SETCHECK, BST_CHECKED, 0);
    HWND timer = window().wrapTimer.Handle();
    // The ids are zero, an arbitrary 7, a hotkey id and all bits set. None of them is the timer's
    // own id.
    for (WPARAM id : {WPARAM(0), WPARAM(7), WPARAM(HOTKEY_HORIZONTAL_WRAP), ~WPARAM(0)}) {
        SCOPED_TRACE(id);
        ::SetCursorPos(0, 100);
        ::SendMessageW(timer, WM_TIMER, id, 0);
        // A tick that wrapped would move the cursor from x = 0 to the screen width minus 2, as the
        // last check shows.
        POINT p;
        ::GetCursorPos(&p);
        EXPECT_EQ(p.x, 0);
    }
    ::SendMessageW(timer, WM_TIMER, WRAP_TIMER_ID, 0);
    POINT p;
    ::GetCursorPos(&p);
    EXPECT_EQ(p.x, ::GetSystemMetrics(SM_CXSCREEN) - 2) << "our own id ticks";
}

// Two clicks prove the counting path works before anything is forged. BM_CLICK toggles the box on
// and counts 1, and the bare BN_CLICKED counts 2 but leaves the box checked.
TEST_F(ForeignHandleTest, ForgedCreationMessagesNeitherCreateNorResetAnything) {
    HWND box = window().horizontalWrapBox.Handle();
    ::SendMessageW(box, BM_CLICK, 0, 0);
    ASSERT_EQ(counter.fired, 1);
    ::SendMessageW(main, WM_COMMAND, MAKEWPARAM(102, BN_CLICKED), reinterpret_cast<LPARAM>(box));
    ASSERT_EQ(counter.fired, 2);

    // As another program would make them: no parent, and a creation
    // parameter that points nowhere.
    CREATESTRUCTW create{};
    create.lpCreateParams = reinterpret_cast<void*>(0x4242424242424242ll);
    create.lpszName = L"Quellinv1.1";
    // The forged creation messages go to every window of ours: the main window and its three
    // children.
    for (HWND target : {main, window().wrapTimer.Handle(), box, window().verticalWrapBox.Handle()}) {
        ::SendMessageW(target, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&create));
        ::SendMessageW(target, WM_CREATE, 0, reinterpret_cast<LPARAM>(&create));
    }
    EXPECT_EQ(ChildCount(main), 3) << "no second set of controls";
    // Looking each id up again must return the handle the object already holds, so no control was
    // recreated or swapped.
    EXPECT_EQ(window().horizontalWrapBox.Handle(), ::GetDlgItem(main, 102));
    EXPECT_EQ(window().verticalWrapBox.Handle(), ::GetDlgItem(main, 103));
    EXPECT_EQ(window().wrapTimer.Handle(), ::GetDlgItem(main, 101));
    EXPECT_TRUE(Checked(window().horizontalWrapBox)) << "the box kept its state";

    // The box still tells its form of a click, and the form its handler.
    ::SendMessageW(box, BM_CLICK, 0, 0);
    // The third click runs the full path, from the box to its form to the handler, and it unchecks
    // the box that the forged messages left checked.
    EXPECT_EQ(counter.fired, 3);
    EXPECT_FALSE(Checked(window().horizontalWrapBox));
}

// Another process sends and posts a few thousand hostile messages to the main
// window and its children; afterwards the window answers, the timer follows
// the boxes, wrapping follows the boxes and closing ends normally.
class MessagesFromAnotherProgram : public OpenWindowTest {
protected:
    // Counts the WM_TIMER messages addressed to the timer window that pass through the loop in ms
    // milliseconds.
    int TicksDuring(DWORD ms) {
        int ticks = 0;
        HWND timer = window().wrapTimer.Handle();
        Pump(app, ms, [&](const MSG& msg) { ticks += msg.message == WM_TIMER && msg.hwnd == timer; });
        return ticks;
    }
    // Puts the cursor at an edge, lets 60 ms of ticks run, and returns where the cursor ended up.
    // When wrapping is on for that axis, the cursor has moved to the far side.
    POINT Pushed(int x, int y) {
        ::SetCursorPos(x, y);
        Pump(app, 60);
        POINT p;
        ::GetCursorPos(&p);
        return p;
    }
    void SetBox(toolkit::CheckBox& box, bool on) {
        // Clicks only when the state differs, so each box reaches the wanted state through its
        // normal click path without toggling twice.
        if (Checked(box) != on) ::SendMessageW(box.Handle(), BM_CLICK, 0, 0);
    }
};

// Polling is started first so the timer is live while WM_DESTROY and WM_NCDESTROY are sent and
// posted to all four windows. Afterwards every object must keep its handle, ticks must still
// arrive and no WM_QUIT may be queued. Only the real WM_CLOSE then tears down.
TEST_F(MessagesFromAnotherProgram, ForgedDestructionMessagesDestroyNothing) {
    ::SendMessageW(window().horizontalWrapBox.Handle(), BM_CLICK, 0, 0);
    ASSERT_TRUE(Polling());
    const HWND windows[] = {main, window().wrapTimer.Handle(), window().horizontalWrapBox.Handle(),
                            window().verticalWrapBox.Handle()};
    for (HWND target : windows) {
        for (UINT message : {WM_DESTROY, WM_NCDESTROY}) {
            ::SendMessageW(target, message, 0, 0);
            ::PostMessageW(target, message, 0, 0);
        }
    }
    Pump(app, 50);
    EXPECT_EQ(app.mainWindow, &window());
    EXPECT_EQ(window().Handle(), main);
    EXPECT_EQ(window().wrapTimer.Handle(), windows[1]);
    EXPECT_EQ(window().horizontalWrapBox.Handle(), windows[2]);
    EXPECT_EQ(window().verticalWrapBox.Handle(), windows[3]);
    EXPECT_TRUE(Checked(window().horizontalWrapBox));
    EXPECT_TRUE(Polling());
    EXPECT_GE(TicksDuring(150), 3) << "the platform timer still runs";
    MSG quit;
    EXPECT_FALSE(::PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) << "nothing asked the loop to end";

    // The real close still tears everything down.
    ::SendMessageW(main, WM_CLOSE, 0, 0);
    EXPECT_FALSE(::IsWindow(main));
    EXPECT_FALSE(Polling());
    EXPECT_EQ(window().horizontalWrapBox.Handle(), nullptr);
    // The real close must have queued WM_QUIT, and its wParam is the loop's exit code.
    ASSERT_TRUE(::PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(quit.wParam, 0u);
}

TEST_F(MessagesFromAnotherProgram, NeitherCrashNorHangNorTheTimerOutOfStep) {
    constexpr unsigned SEED = 20261216;
    constexpr int COUNT = 4000;
    // The seed and count are printed so that a failing run can be repeated with the same message
    // stream.
    std::printf("fuzz seed %u, %d messages\n", SEED, COUNT);
    std::fflush(stdout);

    PROCESS_INFORMATION pi;
    const std::wstring arguments =
        std::to_wstring(reinterpret_cast<INT_PTR>(main)) + L" " + std::to_wstring(SEED) + L" " + std::to_wstring(COUNT);
    ASSERT_TRUE(StartHelper(L"fuzz_sender.exe", arguments, 0, pi));
    const DWORD start = ::GetTickCount();
    while (::WaitForSingleObject(pi.hProcess, 0) == WAIT_TIMEOUT && ::GetTickCount() - start < 120000) Pump(app, 20);
    if (::WaitForSingleObject(pi.hProcess, 0) == WAIT_TIMEOUT) ::TerminateProcess(pi.hProcess, 0xDEAD);
    DWORD code = 0xDEAD;
    ::GetExitCodeProcess(pi.hProcess, &code);
    ::CloseHandle(pi.hThread);
    ::CloseHandle(pi.hProcess);
    EXPECT_EQ(code, 0u) << "1: WM_NULL unanswered, 2: a sent message timed out, 0xDEAD: the sender hung";
    Pump(app, 200);  // what was posted last

    ASSERT_TRUE(::IsWindow(main));
    ASSERT_EQ(app.mainWindow, &window());
    // Whatever the messages did, polling must be on exactly when at least one box is checked.
    EXPECT_EQ(Polling(), Checked(window().horizontalWrapBox) || Checked(window().verticalWrapBox));

    const int w = ::GetSystemMetrics(SM_CXSCREEN);
    const int h = ::GetSystemMetrics(SM_CYSCREEN);
    // The combinations go from off, to each box alone, to both, and back to off, so every change
    // of the timer rule is exercised.
    const bool combinations[][2] = {{false, false}, {true, false}, {false, true}, {true, true}, {false, false}};
    for (const auto& c : combinations) {
        SCOPED_TRACE(::testing::Message() << "left-right " << c[0] << ", up-down " << c[1]);
        SetBox(window().horizontalWrapBox, c[0]);
        SetBox(window().verticalWrapBox, c[1]);
        EXPECT_EQ(Polling(), c[0] || c[1]);
        // Drains ticks queued before the change, so the 150 ms count that follows reflects only
        // the new state.
        TicksDuring(30);
        if (c[0] || c[1])
            EXPECT_GE(TicksDuring(150), 3);
        else
            EXPECT_EQ(TicksDuring(150), 0);
        // Starting at x = 0, left-right wrapping moves the cursor to w - 2, and without it the
        // cursor stays at 0. The y check works the same way at the top edge.
        EXPECT_EQ(Pushed(0, 200).x, c[0] ? w - 2 : 0);
        EXPECT_EQ(Pushed(300, 0).y, c[1] ? h - 2 : 0);
    }

    ::PostThreadMessageW(::GetCurrentThreadId(), WM_HOTKEY, HOTKEY_VERTICAL_WRAP, 0);
    Pump(app, 30);
    EXPECT_TRUE(Checked(window().verticalWrapBox)) << "the hotkeys still work";
    EXPECT_TRUE(Polling());

    ::SendMessageW(main, WM_CLOSE, 0, 0);
    EXPECT_FALSE(::IsWindow(main));
    MSG quit;
    ASSERT_TRUE(::PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(quit.wParam, 0u) << "the exit code";
}

}  // namespace
}  // namespace quellin::testing
