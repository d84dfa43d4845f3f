#include "tests/win/support.h"

#include <cstdio>
#include <cstdlib>

namespace quellin::testing {

void Pump(toolkit::Application& app, DWORD ms, const std::function<void(const MSG&)>& observe) {
    const DWORD start = ::GetTickCount();
    MSG msg;
    while (::GetTickCount() - start < ms) {
        if (!::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
            continue;
        }
        if (observe) observe(msg);
        if (msg.message == WM_QUIT) continue;
        app.Dispatch(msg);
    }
}

void DrainQueue() {
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    }
}

bool ExpectedScreen(int& width, int& height) {
    const char* value = std::getenv("QUELLIN_SCREEN");
    return value && std::sscanf(value, "%dx%d", &width, &height) == 2;
}

std::wstring WindowText(HWND hwnd) {
    wchar_t text[256] = {};
    ::GetWindowTextW(hwnd, text, 256);
    return text;
}

std::wstring ClassName(HWND hwnd) {
    wchar_t name[256] = {};
    ::GetClassNameW(hwnd, name, 256);
    return name;
}

}  // namespace quellin::testing
