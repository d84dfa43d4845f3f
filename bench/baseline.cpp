// The least Win32 program of Quellin's design, for comparison: one window, a
// 10 ms SetTimer, and on each tick GetCursorPos and SetCursorPos across all
// four edges of the primary screen. No toolkit, no switches.
#include <windows.h>

#include "bench/baseline_tick.h"

namespace {

LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_TIMER) {
        BaselineTick();
        return 0;
    }
    if (message == WM_DESTROY) PostQuitMessage(0);
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = Proc;
    wc.hInstance = instance;
    wc.lpszClassName = L"QuellinBaseline";
    RegisterClassW(&wc);
    HWND hwnd = CreateWindowExW(0, L"QuellinBaseline", L"baseline", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 160, 80,
                                nullptr, nullptr, instance, nullptr);
    SetTimer(hwnd, 1000, 10, nullptr);
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
    return 0;
}
