// The X11 platform's own decisions, with no X header so that the host tests
// check them: which monitor is the engine's screen, how its coordinates map
// to the root window's, and which modifier states a hotkey grab covers.
#pragma once

#include <vector>

#include "platform/platform.h"

namespace quellin::x11 {

struct MonitorRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool primary = false;
};

// The primary monitor; else the first; else the whole root window.
MonitorRect ChoosePrimaryMonitor(const std::vector<MonitorRect>& monitors, int rootWidth, int rootHeight) noexcept;

// The engine sees the primary monitor's pixels as (0, 0) … (W - 1, H - 1).
constexpr Point ToMonitor(Point root, const MonitorRect& monitor) noexcept {
    return {root.x - monitor.x, root.y - monitor.y};
}
constexpr Point ToRoot(Point onMonitor, const MonitorRect& monitor) noexcept {
    return {onMonitor.x + monitor.x, onMonitor.y + monitor.y};
}

// Whether any of the monitors shows that pixel of the root window.
bool AnyMonitorAt(const std::vector<MonitorRect>& monitors, Point root) noexcept;

// X modifier bits, as in <X11/X.h>.
inline constexpr unsigned SHIFT_MASK = 1u << 0;
inline constexpr unsigned LOCK_MASK = 1u << 1;
inline constexpr unsigned CONTROL_MASK = 1u << 2;

// A grab matches one exact modifier state, so a hotkey is grabbed once for
// each state of CapsLock and NumLock: modifiers alone, with either lock, and
// with both. numLockMask is 0 when no modifier carries NumLock.
std::vector<unsigned> GrabVariants(unsigned modifiers, unsigned numLockMask);

}  // namespace quellin::x11
