// The desktop as the engine sees it, with no system header: the pointer, the
// primary monitor and where the other monitors are. platform/win32/ answers it
// over Win32, platform/x11/ over Xlib and RandR, platform/gnome/ through
// Quellin's GNOME Shell extension under Wayland, platform/kde/ through KWin
// under KDE Plasma on Wayland; the host tests bring a recording fake.
#pragma once

#include <cstdint>

namespace quellin {

// Pixels, with (0, 0) at the top-left pixel of the primary monitor; other
// monitors may lie at negative coordinates or beyond its size.
struct Point {
    std::int32_t x = 0;
    std::int32_t y = 0;
};

class Desktop {
public:
    // False when the position could not be read.
    virtual bool ReadPointer(Point& position) noexcept = 0;
    virtual void MovePointer(Point to) noexcept = 0;

    // The primary monitor's size, asked afresh on every call, so that a
    // change of resolution applies at once.
    virtual int PrimaryWidth() noexcept = 0;
    virtual int PrimaryHeight() noexcept = 0;

    // Whether any monitor of the desktop shows that pixel. The engine asks it
    // only for the pixel just beyond an edge pixel that the pointer is on.
    virtual bool MonitorAt(Point pixel) noexcept = 0;

protected:
    ~Desktop() = default;
};

}  // namespace quellin
