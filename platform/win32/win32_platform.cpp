/*
 * Answers the engine's desktop questions with Win32 cursor and system-metrics calls, in the
 * primary monitor's pixels. SystemDesktop hands out one function-local static instance, made on
 * its first call.
 */
#include "platform/win32/win32_platform.h"

#include <windows.h>

namespace quellin {

bool Win32Desktop::ReadPointer(Point& position) noexcept {
    POINT p{};
    // When the cursor cannot be read, position keeps its old value and the call returns false.
    if (!::GetCursorPos(&p)) return false;
    position = {p.x, p.y};
    return true;
}

void Win32Desktop::MovePointer(Point to) noexcept { ::SetCursorPos(to.x, to.y); }

int Win32Desktop::PrimaryWidth() noexcept { return ::GetSystemMetrics(SM_CXSCREEN); }

int Win32Desktop::PrimaryHeight() noexcept { return ::GetSystemMetrics(SM_CYSCREEN); }

Desktop& SystemDesktop() noexcept {
    static Win32Desktop desktop;
    return desktop;
}

}  // namespace quellin
