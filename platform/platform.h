// The operating-system services the program rests on, with no Windows header.
// platform/win32/ provides the real ones; host tests bring a recording fake.
#pragma once

#include <cstdint>

namespace quellin {

// An opaque window handle (an HWND on Windows); null means "no window".
using WindowHandle = void*;

struct Point {
    std::int32_t x = 0;
    std::int32_t y = 0;
};

// What BM_GETCHECK answers for a checked box.
inline constexpr int CHECK_STATE_CHECKED = 1;
inline constexpr int CHECK_STATE_UNCHECKED = 0;

class Platform {
public:
    virtual ~Platform() = default;

    // Pointer position in screen pixels; false when it could not be read.
    virtual bool GetCursorPos(Point& position) noexcept = 0;
    virtual void SetCursorPos(int x, int y) noexcept = 0;

    // Primary screen size, asked afresh on every call.
    virtual int ScreenWidth() noexcept = 0;
    virtual int ScreenHeight() noexcept = 0;

    // BM_GETCHECK / BM_SETCHECK on a check box's window.
    virtual int GetCheck(WindowHandle box) noexcept = 0;
    virtual void SetCheck(WindowHandle box, int state) noexcept = 0;

    // A platform timer on a window, delivering timer messages to it.
    virtual void SetTimer(WindowHandle window, std::uintptr_t id, unsigned intervalMs) noexcept = 0;
    virtual void KillTimer(WindowHandle window, std::uintptr_t id) noexcept = 0;
};

}  // namespace quellin
