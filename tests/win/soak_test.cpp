// Soak: many ticks with the pointer crossing edges and many toggles by click,
// Space and hotkey, through the real loop steps. Nothing may leak, get lost
// or stick.
#include <gtest/gtest.h>
#include <windows.h>
// after windows.h
#include <psapi.h>

#include <cstdlib>
#include <cstring>
#include <memory>

#include "app/startup.h"
#include "tests/win/support.h"
#include "ui/main_window.h"

namespace quellin::testing {
namespace {

// One snapshot of this process's USER and GDI object counts and private memory.
struct Usage {
    DWORD userObjects, gdiObjects;
    SIZE_T privateBytes;
};

// Wine answers 0 for the process's private bytes; there the Linux view of the
// same process, through Wine's Z: drive, says how much private data it holds.
SIZE_T PrivateBytesFromProc() {
    // The path opens only under Wine; elsewhere the open fails and 0 comes back.
    HANDLE file =
        ::CreateFileW(L"Z:\\proc\\self\\status", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return 0;
    // One byte stays free so the text remains zero terminated for strstr.
    char text[4096] = {};
    DWORD read = 0;
    ::ReadFile(file, text, sizeof text - 1, &read, nullptr);
    ::CloseHandle(file);
    const char* line = std::strstr(text, "VmData:");
    // strtoull skips the spaces after the 7-character label. The value is in kB, so 1000 becomes
    // 1024000 bytes, and a missing VmData line gives 0.
    return line ? static_cast<SIZE_T>(std::strtoull(line + 7, nullptr, 10)) * 1024 : 0;
}

// Only Wine's ntdll exports this function.
bool UnderWine() { return ::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr; }

Usage Measure() {
    PROCESS_MEMORY_COUNTERS_EX memory{};
    memory.cb = sizeof memory;
    ::GetProcessMemoryInfo(::GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&memory), sizeof memory);
    // The /proc figure is used only when Windows reports zero.
    const SIZE_T privateBytes = memory.PrivateUsage ? memory.PrivateUsage : PrivateBytesFromProc();
    return {::GetGuiResources(::GetCurrentProcess(), GR_USEROBJECTS),
            ::GetGuiResources(::GetCurrentProcess(), GR_GDIOBJECTS), privateBytes};
}

class Soak : public OpenWindowTest {
protected:
    // Takes what is queued now, as the loop would.
    void Settle() {
        MSG msg;
        // Quit messages are dropped rather than dispatched, so a stray quit cannot end anything in
        // the middle of the soak.
        while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
            if (msg.message != WM_QUIT) app.Dispatch(msg);
    }

    // One tick exactly as the platform timer delivers it.
    void Tick() {
        // Dispatching a made-up WM_TIMER runs the tick handler without waiting for the real 10 ms
        // timer, so 100000 ticks need no real timer time.
        MSG msg{window().wrapTimer.Handle(), WM_TIMER, WRAP_TIMER_ID, 0, ::GetTickCount(), {}};
        app.Dispatch(msg);
    }

    // Kind 0 clicks, kind 1 posts Space to the focused box, and any other kind posts the hotkey as
    // a thread message with no window.
    void Toggle(int kind, toolkit::CheckBox& box, WPARAM hotkey) {
        switch (kind) {
            case 0:
                ::SendMessageW(box.Handle(), BM_CLICK, 0, 0);
                break;
            case 1:
                ::SetFocus(box.Handle());
                ::PostMessageW(box.Handle(), WM_KEYDOWN, VK_SPACE, 0x00390001);
                ::PostMessageW(box.Handle(), WM_KEYUP, VK_SPACE, 0xC0390001);
                break;
            default:
                ::PostThreadMessageW(::GetCurrentThreadId(), WM_HOTKEY, hotkey, 0);
                break;
        }
        // Settling lets the posted keys or hotkey take effect before the caller checks state.
        Settle();
    }
};

TEST_F(Soak, TicksAndTogglesLeakNothingAndLoseNothing) {
    constexpr int TICKS = 100000;
    constexpr int TOGGLES = 10000;
    const int w = ::GetSystemMetrics(SM_CXSCREEN);
    const int h = ::GetSystemMetrics(SM_CYSCREEN);

    ::SendMessageW(window().horizontalWrapBox.Handle(), BM_CLICK, 0, 0);
    ::SendMessageW(window().verticalWrapBox.Handle(), BM_CLICK, 0, 0);
    for (int i = 0; i < 1000; ++i) Tick();  // warm up before the first measurement
    const Usage before = Measure();

    int wrongLandings = 0;
    // Each row pairs a start point on an edge with where the next tick must put the pointer: x 0
    // goes to w - 2, x w - 1 goes to 1, and y works the same way.
    const POINT pushes[][2] = {
        {{0, 200}, {w - 2, 200}}, {{w - 1, 210}, {1, 210}}, {{300, 0}, {300, h - 2}}, {{310, h - 1}, {310, 1}}};
    for (int i = 0; i < TICKS; ++i) {
        const auto& push = pushes[i % 4];
        ::SetCursorPos(push[0].x, push[0].y);
        Tick();
        POINT p;
        ::GetCursorPos(&p);
        wrongLandings += p.x != push[1].x || p.y != push[1].y;
    }
    EXPECT_EQ(wrongLandings, 0);

    bool horizontal = true, vertical = true;
    for (int i = 0; i < TOGGLES; ++i) {
        const bool onHorizontal = i % 2 == 0;
        // (i / 2) % 3 gives each pair of toggles, one per box, the same kind: i 0 and 1 click, 2
        // and 3 press Space, 4 and 5 send hotkeys, then the cycle repeats.
        Toggle((i / 2) % 3, onHorizontal ? window().horizontalWrapBox : window().verticalWrapBox,
               onHorizontal ? HOTKEY_HORIZONTAL_WRAP : HOTKEY_VERTICAL_WRAP);
        (onHorizontal ? horizontal : vertical) ^= true;
        ASSERT_EQ(Checked(window().horizontalWrapBox), horizontal) << "toggle " << i;
        ASSERT_EQ(Checked(window().verticalWrapBox), vertical) << "toggle " << i;
        // After toggle 1 both boxes are off, so polling stops and restarts many times during the
        // run.
        ASSERT_EQ(Polling(), horizontal || vertical) << "toggle " << i;
    }
    // 10^4 toggles, 5000 per box: each box ends where it began.
    EXPECT_TRUE(horizontal);
    EXPECT_TRUE(vertical);

    // More ticks and a settle come before the second measurement.
    for (int i = 0; i < 1000; ++i) Tick();
    Settle();
    const Usage after = Measure();
    if (UnderWine()) {
        std::printf("soak: USER and GDI objects not measured here (Wine answers 0)\n");
    } else {
        EXPECT_GT(before.userObjects, 0u);
        EXPECT_GT(before.gdiObjects, 0u);
        EXPECT_LE(after.userObjects, before.userObjects);
        EXPECT_LE(after.gdiObjects, before.gdiObjects);
        std::printf("soak: USER objects %lu -> %lu, GDI objects %lu -> %lu\n", before.userObjects, after.userObjects,
                    before.gdiObjects, after.gdiObjects);
    }
    ASSERT_GT(before.privateBytes, 0u) << "no measure of private bytes";
    // Private memory may grow by at most 256 KiB over the whole run.
    EXPECT_LE(after.privateBytes, before.privateBytes + 256 * 1024) << "private bytes grew";
    std::printf("soak: private bytes %zu -> %zu\n", static_cast<size_t>(before.privateBytes),
                static_cast<size_t>(after.privateBytes));
}

}  // namespace
}  // namespace quellin::testing
