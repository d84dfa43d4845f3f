// The operating-system services the engine rests on, with no system header:
// the pointer and the screen, the boxes' check states and the poll timer.
// platform/win32/ provides all three over Win32; platform/x11/ the pointer
// and the screen over Xlib, beside the Linux window's boxes and timer. Host
// tests bring a recording fake.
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

// The pointer and the size of the screen whose edges it wraps at.
class PointerScreen {
public:
    // Pointer position in screen pixels; false when it could not be read.
    virtual bool GetCursorPos(Point& position) noexcept = 0;
    virtual void SetCursorPos(int x, int y) noexcept = 0;

    // Screen size, asked afresh on every call.
    virtual int ScreenWidth() noexcept = 0;
    virtual int ScreenHeight() noexcept = 0;

protected:
    ~PointerScreen() = default;
};

// The check state of a box: BM_GETCHECK / BM_SETCHECK on a box's window.
class CheckStates {
public:
    virtual int GetCheck(WindowHandle box) noexcept = 0;
    virtual void SetCheck(WindowHandle box, int state) noexcept = 0;

protected:
    ~CheckStates() = default;
};

// A platform timer on a window, delivering timer messages to it.
class PlatformTimers {
public:
    virtual void SetTimer(WindowHandle window, std::uintptr_t id, unsigned intervalMs) noexcept = 0;
    virtual void KillTimer(WindowHandle window, std::uintptr_t id) noexcept = 0;

protected:
    ~PlatformTimers() = default;
};

// All three from one place, as on Windows, where pointer, screen, boxes and
// timers are all the window system's.
class Platform : public PointerScreen, public CheckStates, public PlatformTimers {
public:
    virtual ~Platform() = default;
};

}  // namespace quellin
