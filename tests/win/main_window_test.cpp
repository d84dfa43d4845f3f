// The real main window, created by the real startup object, in this process.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "app/startup.h"
#include "tests/win/support.h"

namespace quellin::testing {
namespace {

// Fixture that adds id-based lookups of the main window's children, plus helpers that drive the
// real dispatch path while counting timer messages or delivering one keystroke.
class MainWindowTest : public OpenWindowTest {
protected:
    using OpenWindowTest::Checked;
    // Ids 102 and 103 are the two check boxes and 101 is the timer window, as the child table test
    // below asserts.
    HWND box(int id) { return ::GetDlgItem(main, id); }
    // Overload taking a control id; the using declaration keeps the base version, which takes a
    // CheckBox, visible beside it.
    bool Checked(int id) { return ::SendMessageW(box(id), BM_GETCHECK, 0, 0) == BST_CHECKED; }

    // Counts the timer messages that reach the timer component while pumping.
    int TicksDuring(DWORD ms) {
        int ticks = 0;
        // Matching on the timer component's own window keeps its WM_TIMER messages apart from any
        // other timer in the thread.
        HWND timer = window().wrapTimer.Handle();
        // The bool adds as 0 or 1, so each matching message counts once.
        Pump(app, ms, [&](const MSG& msg) { ticks += msg.message == WM_TIMER && msg.hwnd == timer; });
        return ticks;
    }

    // Posting a down and up pair sends the key through the application's dispatch and
    // pre-translation, not straight to the window procedure. The up lParam has repeat count 1 with
    // the previous-state and transition bits of a release.
    void Key(HWND target, UINT vk) {
        ::PostMessageW(target, WM_KEYDOWN, vk, 1);
        ::PostMessageW(target, WM_KEYUP, vk, 0xC0000001);
        // 30 ms lets both posted messages be taken, since they wait on no timer.
        Pump(app, 30);
    }
};

TEST_F(MainWindowTest, WindowAsCreated) {
    EXPECT_EQ(WindowText(main), L"Quellinv1.1");
    // Exact style match, so any added thick frame or maximize box fails the test.
    EXPECT_EQ(
        static_cast<DWORD>(::GetWindowLongW(main, GWL_STYLE)),
        static_cast<DWORD>(WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX));
    const DWORD ex = ::GetWindowLongW(main, GWL_EXSTYLE);
    EXPECT_TRUE(ex & WS_EX_CONTROLPARENT);
    EXPECT_TRUE(ex & WS_EX_TOPMOST);
    EXPECT_TRUE(::IsWindowVisible(main));
    EXPECT_FALSE(::IsIconic(main));
    EXPECT_FALSE(::IsZoomed(main));

    RECT client;
    ::GetClientRect(main, &client);
    // A 169 x 66 client area inside the 175 x 91 outer rectangle checked below.
    EXPECT_EQ(client.right, 169);
    EXPECT_EQ(client.bottom, 66);

    // Centred on the whole primary screen, halves truncated toward zero: the
    // 175 x 91 outer rectangle of this Wine setup on each screen of the run.
    struct Centred {
        int screenWidth, screenHeight;
        RECT outer;
    };
    // For 801 x 601, left = (801 - 175) / 2 = 313 and top = (601 - 91) / 2 = 255. For 1024 x 768,
    // 849 / 2 becomes 424 and 677 / 2 becomes 338.
    const Centred expected[] = {{801, 601, {313, 255, 488, 346}}, {1024, 768, {424, 338, 599, 429}}};
    int w = 0, h = 0;
    ASSERT_TRUE(ExpectedScreen(w, h)) << "QUELLIN_SCREEN not set";
    RECT outer;
    ::GetWindowRect(main, &outer);
    // Only the row for the screen the run reports is compared; a size with no row fails through
    // known rather than passing unchecked.
    bool known = false;
    for (const Centred& c : expected) {
        if (c.screenWidth != w || c.screenHeight != h) continue;
        known = true;
        EXPECT_EQ(outer.left, c.outer.left);
        EXPECT_EQ(outer.top, c.outer.top);
        EXPECT_EQ(outer.right, c.outer.right);
        EXPECT_EQ(outer.bottom, c.outer.bottom);
    }
    EXPECT_TRUE(known) << "no expected position for a " << w << "x" << h << " screen";

    EXPECT_EQ(::GetClassLongPtrW(main, GCLP_HBRBACKGROUND), 0);
    EXPECT_EQ(reinterpret_cast<HCURSOR>(::GetClassLongPtrW(main, GCLP_HCURSOR)), ::LoadCursorW(nullptr, IDC_ARROW));
    // Icon resource 100 of this executable must be the very handle the window reports for both
    // sizes, since LoadIconW hands back a shared handle for a resource.
    HICON icon = ::LoadIconW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(100));
    ASSERT_NE(icon, nullptr) << "group icon resource 100";
    EXPECT_EQ(reinterpret_cast<HICON>(::SendMessageW(main, WM_GETICON, ICON_SMALL, 0)), icon);
    EXPECT_EQ(reinterpret_cast<HICON>(::SendMessageW(main, WM_GETICON, ICON_BIG, 0)), icon);

    // The system menu keeps Move; maximising is not offered.
    HMENU menu = ::GetSystemMenu(main, FALSE);
    // GetMenuState answers -1 when the item is absent.
    EXPECT_NE(::GetMenuState(menu, SC_MOVE, MF_BYCOMMAND), static_cast<UINT>(-1));
    // Both boxes start unchecked, so nothing polls yet.
    EXPECT_FALSE(window().wrapTimer.Running());
}

// One expected child window, listed in the order GetWindow walks the children.
struct ChildRow {
    int id;
    const wchar_t* className;
    DWORD style;
    RECT place;  // client coordinates
    const wchar_t* text;
};

TEST_F(MainWindowTest, ChildrenInTabOrderWithTheirClassesStylesAndPlaces) {
    // Both boxes share this style: auto check boxes that are Tab stops.
    constexpr DWORD boxStyle = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_TABSTOP | BS_MULTILINE | BS_AUTOCHECKBOX;
    // The timer window is a disabled, hidden child, so it comes first in the walk yet never takes
    // focus.
    const ChildRow expected[] = {
        {101, L"QuellinTimer", WS_CHILD | WS_DISABLED, {53, 46, 85, 78}, L""},
        {102, L"Button", boxStyle, {28, 13, 152, 29}, L"左右穿屏(CTRL+F1)"},
        {103, L"Button", boxStyle, {28, 37, 152, 53}, L"上下穿屏(CTRL+F2)"},
    };
    std::vector<HWND> children;
    // GW_CHILD and then GW_HWNDNEXT walk the z-order from the top, which is also the order Tab
    // navigation follows.
    for (HWND c = ::GetWindow(main, GW_CHILD); c; c = ::GetWindow(c, GW_HWNDNEXT)) children.push_back(c);
    // A size mismatch ends the test before the indexed loop could read past expected.
    ASSERT_EQ(children.size(), std::size(expected));

    for (size_t i = 0; i < children.size(); ++i) {
        const ChildRow& row = expected[i];
        SCOPED_TRACE(row.id);
        HWND c = children[i];
        EXPECT_EQ(::GetDlgCtrlID(c), row.id);
        EXPECT_EQ(ClassName(c), row.className);
        EXPECT_EQ(static_cast<DWORD>(::GetWindowLongW(c, GWL_STYLE)), row.style);
        // Any extended style other than WS_EX_NOPARENTNOTIFY fails the check.
        EXPECT_EQ(::GetWindowLongW(c, GWL_EXSTYLE) & ~WS_EX_NOPARENTNOTIFY, 0);
        EXPECT_EQ(WindowText(c), row.text);
        RECT r;
        ::GetWindowRect(c, &r);
        ::MapWindowPoints(nullptr, main, reinterpret_cast<POINT*>(&r), 2);
        EXPECT_EQ(r.left, row.place.left);
        EXPECT_EQ(r.top, row.place.top);
        EXPECT_EQ(r.right, row.place.right);
        EXPECT_EQ(r.bottom, row.place.bottom);
    }
    EXPECT_EQ(window().horizontalWrapBox.Handle(), box(102));
    EXPECT_EQ(window().verticalWrapBox.Handle(), box(103));
    EXPECT_FALSE(Checked(102));
    EXPECT_FALSE(Checked(103));
    EXPECT_EQ(reinterpret_cast<HFONT>(::SendMessageW(box(102), WM_GETFONT, 0, 0)), ::GetStockObject(DEFAULT_GUI_FONT));
}

TEST_F(MainWindowTest, ClickingABoxStartsPollingAndTheLastUncheckStopsIt) {
    // A zero count over 100 ms shows that no timer exists at start, not only that Running reports
    // false.
    EXPECT_EQ(TicksDuring(100), 0) << "no timer at start";

    ::SendMessageW(box(102), BM_CLICK, 0, 0);
    EXPECT_TRUE(Checked(102));
    EXPECT_TRUE(window().wrapTimer.Running());
    EXPECT_EQ(window().wrapTimer.Interval(), 10);
    // At 10 ms the ideal is 20 ticks in 200 ms; the bound of 5 leaves room for coarse system timer
    // resolution and a busy machine.
    EXPECT_GE(TicksDuring(200), 5);

    ::SendMessageW(box(103), BM_CLICK, 0, 0);  // both on: polling goes on
    ::SendMessageW(box(102), BM_CLICK, 0, 0);  // one left on
    EXPECT_TRUE(window().wrapTimer.Running());
    // The same loose bound: 3 ticks where 10 would be ideal.
    EXPECT_GE(TicksDuring(100), 3);

    ::SendMessageW(box(103), BM_CLICK, 0, 0);  // last one off
    EXPECT_FALSE(Checked(102));
    EXPECT_FALSE(Checked(103));
    EXPECT_FALSE(window().wrapTimer.Running());
    // Drops a tick already queued when the timer stopped, before the silent interval is measured.
    TicksDuring(30);
    EXPECT_EQ(TicksDuring(150), 0);
}

TEST_F(MainWindowTest, PollingMovesThePointerAcrossTheEdge) {
    // The pointer starts on the left edge at x = 0; after one tick it must sit at w - 2, not at
    // the right edge w - 1, with y unchanged.
    const int w = ::GetSystemMetrics(SM_CXSCREEN);
    ::SendMessageW(box(102), BM_CLICK, 0, 0);
    ::SetCursorPos(0, 123);
    // Until a tick has been handled: a busy machine may hold the first one back.
    int ticks = 0;
    // Unsigned subtraction keeps the elapsed time right across a GetTickCount wrap; the loop gives
    // up after 2 s.
    for (const DWORD start = ::GetTickCount(); !ticks && ::GetTickCount() - start < 2000;)
        Pump(app, 20,
             [&](const MSG& msg) { ticks += msg.message == WM_TIMER && msg.hwnd == window().wrapTimer.Handle(); });
    ASSERT_GT(ticks, 0);
    POINT p;
    ::GetCursorPos(&p);
    EXPECT_EQ(p.x, w - 2);
    EXPECT_EQ(p.y, 123);
}

TEST_F(MainWindowTest, EnterAndEscapeLeaveBoxesAndWindowAlone) {
    // Each key goes to each box in turn. Both boxes must stay unchecked and the window open, so
    // neither key may act as a default or cancel button.
    for (int id : {102, 103}) {
        ::SetFocus(box(id));
        ASSERT_EQ(::GetFocus(), box(id));
        for (UINT vk : {VK_RETURN, VK_ESCAPE}) {
            SCOPED_TRACE(vk);
            Key(box(id), vk);
            EXPECT_TRUE(::IsWindow(main));
            EXPECT_FALSE(Checked(102));
            EXPECT_FALSE(Checked(103));
            EXPECT_FALSE(window().wrapTimer.Running()) << "no click event";
        }
    }
}

TEST_F(MainWindowTest, TabMovesFocusBetweenTheBoxesAndSpaceClicks) {
    ::SetFocus(box(102));
    Key(box(102), VK_TAB);
    EXPECT_EQ(::GetFocus(), box(103));

    // SetKeyboardState makes Shift read as held while the posted Tab is handled, turning it into a
    // backward move. Shift is cleared right after, and TearDown clears it again.
    BYTE keys[256] = {};
    keys[VK_SHIFT] = 0x80;
    ::SetKeyboardState(keys);
    Key(box(103), VK_TAB);
    keys[VK_SHIFT] = 0;
    ::SetKeyboardState(keys);
    EXPECT_EQ(::GetFocus(), box(102));

    // Space on the focused box toggles it through the same click notification a mouse click sends.
    Key(box(102), VK_SPACE);
    EXPECT_TRUE(Checked(102));
    EXPECT_TRUE(window().wrapTimer.Running()) << "Space fires the click event";
}

TEST_F(MainWindowTest, FocusGivenToTheWindowGoesToTheFirstBox) {
    ::SetFocus(box(103));
    ::SetFocus(main);
    // Focus given to the main window passes to the first tab stop, 102, not to the box that last
    // held it.
    EXPECT_EQ(::GetFocus(), box(102));
}

TEST_F(MainWindowTest, PressOnTheBodyDragsAndPressOnABoxClicks) {
    // The press at client point (5, 5) hits no box; it goes straight to PreTranslateMessage
    // instead of being posted.
    MSG body{main, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5), ::GetTickCount(), {}};
    EXPECT_TRUE(app.PreTranslateMessage(body)) << "the press is consumed";
    MSG posted;
    // Consuming the press posts a caption press, which lets the system's move loop drag the
    // window; its lParam is 0.
    ASSERT_TRUE(::PeekMessageW(&posted, main, WM_NCLBUTTONDOWN, WM_NCLBUTTONDOWN, PM_REMOVE));
    EXPECT_EQ(posted.wParam, static_cast<WPARAM>(HTCAPTION));
    EXPECT_EQ(posted.lParam, 0);

    EXPECT_FALSE(::SendMessageW(box(102), WM_GETDLGCODE, 0, 0) & DLGC_STATIC);
    ::PostMessageW(box(102), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 3));
    ::PostMessageW(box(102), WM_LBUTTONUP, 0, MAKELPARAM(3, 3));
    // This press passes through Pump and so through the same pre-translation, yet no caption press
    // may follow it.
    Pump(app, 50);
    EXPECT_FALSE(::PeekMessageW(&posted, main, WM_NCLBUTTONDOWN, WM_NCLBUTTONDOWN, PM_REMOVE));
    EXPECT_TRUE(Checked(102));
    EXPECT_TRUE(window().wrapTimer.Running());
}

TEST_F(MainWindowTest, ClosingDestroysChildrenStopsPollingAndPostsQuit) {
    ::SendMessageW(box(102), BM_CLICK, 0, 0);
    ASSERT_TRUE(window().wrapTimer.Running());

    ::SendMessageW(main, WM_CLOSE, 0, 0);
    EXPECT_FALSE(::IsWindow(main));
    EXPECT_EQ(app.mainWindow, nullptr);
    EXPECT_EQ(window().Handle(), nullptr);
    EXPECT_FALSE(window().wrapTimer.Running());
    EXPECT_EQ(window().horizontalWrapBox.Handle(), nullptr) << "a box without a window counts as off";
    MSG quit;
    ASSERT_TRUE(::PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    // The quit message carries exit code 0.
    EXPECT_EQ(quit.wParam, 0u);
}

TEST_F(MainWindowTest, DestroyingTheObjectEmptiesTheOwnerFirst) {
    ::SendMessageW(box(102), BM_CLICK, 0, 0);
    // A copy of the window's self reference outlives the window object, so its object field can
    // still be read after the reset.
    toolkit::OwnerReference<rg_wdzhchk> owner = window().selfReference;
    ASSERT_EQ(owner->object, &window());
    // Saved before the reset, because the object that holds it is gone afterwards.
    HWND timer = window().wrapTimer.Handle();

    startup.reset();  // window still open: the object goes first
    EXPECT_EQ(owner->object, nullptr);
    EXPECT_FALSE(::IsWindow(main));
    EXPECT_EQ(app.mainWindow, nullptr);
    int ticks = 0;
    // After the reset, pumping must see no timer message addressed to the saved handle.
    Pump(app, 100, [&](const MSG& msg) { ticks += msg.message == WM_TIMER && msg.hwnd == timer; });
    EXPECT_EQ(ticks, 0) << "the poll timer went with the object";
}

TEST_F(MainWindowTest, CreatingAgainWhileOpenDoesNothing) {
    // A second Create on an open window fails and keeps the existing handle.
    EXPECT_FALSE(window().Create());
    EXPECT_EQ(window().Handle(), main);
}

}  // namespace
}  // namespace quellin::testing
