// The X11 platform's own decisions, with no X header so that the host tests
// check them: where the monitors are read from, which monitor is the engine's
// screen, how its coordinates map to the root window's, where the window
// opens, and which modifier states a hotkey grab covers.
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

// Where the monitors are read from, by the RandR version the server speaks:
// its list of monitors (1.5), its CRTCs and primary output (1.3), its CRTCs
// alone (1.2); without RandR 1.2, the root window is the one monitor.
enum class MonitorSource { Root, Crtcs, CrtcsAndPrimary, Monitors };
MonitorSource ChooseMonitorSource(bool randr, int major, int minor) noexcept;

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

// The window manager's frame around a client area, in device pixels.
struct FrameExtents {
    int left = 0;
    int right = 0;
    int top = 0;
    int bottom = 0;
};

// One of the toolkit's screens: its native rectangle and how many device
// pixels one of its logical pixels covers. The toolkit keeps a screen's
// origin in both units and scales positions on it from there.
struct ToolkitScreen {
    MonitorRect native;
    double scale = 1.0;
};

// The toolkit's screen that shows the middle of the monitor; else the first
// (the toolkit's primary comes first); else none (-1).
int ScreenOfMonitor(const std::vector<ToolkitScreen>& screens, const MonitorRect& monitor) noexcept;

// Where the client area's top-left goes, in the logical pixels of that
// screen, so that the window (a client area of that logical size, scaled, in
// the frame) is centred on the monitor as CentredGeometry centres the
// Windows program's window. A frame with a negative side counts as none.
Point CentredClient(const MonitorRect& monitor, const ToolkitScreen& screen, int clientWidth, int clientHeight,
                    FrameExtents frame) noexcept;

// X modifier bits, as in <X11/X.h>.
inline constexpr unsigned SHIFT_MASK = 1u << 0;
inline constexpr unsigned LOCK_MASK = 1u << 1;
inline constexpr unsigned CONTROL_MASK = 1u << 2;

// A grab matches one exact modifier state, so a hotkey is grabbed once for
// each state of CapsLock and NumLock: modifiers alone, with either lock, and
// with both. numLockMask is 0 when no modifier carries NumLock.
std::vector<unsigned> GrabVariants(unsigned modifiers, unsigned numLockMask);

}  // namespace quellin::x11
