#include "platform/win32/win32_platform.h"

#include <windows.h>

namespace quellin {

namespace {
HWND Hwnd(WindowHandle window) noexcept { return static_cast<HWND>(window); }
}  // namespace

bool Win32Platform::GetCursorPos(Point& position) noexcept {
    POINT p{};
    if (!::GetCursorPos(&p)) return false;
    position = {p.x, p.y};
    return true;
}

void Win32Platform::SetCursorPos(int x, int y) noexcept { ::SetCursorPos(x, y); }

int Win32Platform::ScreenWidth() noexcept { return ::GetSystemMetrics(SM_CXSCREEN); }

int Win32Platform::ScreenHeight() noexcept { return ::GetSystemMetrics(SM_CYSCREEN); }

int Win32Platform::GetCheck(WindowHandle box) noexcept {
    return static_cast<int>(::SendMessageW(Hwnd(box), BM_GETCHECK, 0, 0));
}

void Win32Platform::SetCheck(WindowHandle box, int state) noexcept {
    ::SendMessageW(Hwnd(box), BM_SETCHECK, static_cast<WPARAM>(state), 0);
}

void Win32Platform::SetTimer(WindowHandle window, std::uintptr_t id, unsigned intervalMs) noexcept {
    ::SetTimer(Hwnd(window), id, intervalMs, nullptr);
}

void Win32Platform::KillTimer(WindowHandle window, std::uintptr_t id) noexcept { ::KillTimer(Hwnd(window), id); }

Platform& SystemPlatform() noexcept {
    static Win32Platform platform;
    return platform;
}

}  // namespace quellin
