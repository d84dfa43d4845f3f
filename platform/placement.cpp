/*
 * Finds the toolkit screen that shows a monitor, where a client area must go so that its framed
 * window is centred on that monitor, and the whole-number factor between a GNOME stage rectangle
 * and an XWayland screen rectangle. CentredClient does the centring in device pixels and only then
 * turns the result into the chosen screen's logical pixels, measured from that screen's origin.
 * StageToScreenScale reports a factor above 1 only when both sides match it exactly.
 */
#include "platform/placement.h"

#include <cmath>
#include <cstddef>

namespace quellin {

int ScreenOfMonitor(const std::vector<ToolkitScreen>& screens, const Rect& monitor) noexcept {
    // The monitor's middle picks the screen; e.g. {1920, 0, 2560, 1440} gives (3200, 720). The
    // test is half-open, so a middle on a shared border falls in the screen to its right or below.
    const Point middle{monitor.x + monitor.width / 2, monitor.y + monitor.height / 2};
    for (std::size_t i = 0; i < screens.size(); ++i) {
        const Rect& s = screens[i].native;
        if (middle.x >= s.x && middle.x < s.x + s.width && middle.y >= s.y && middle.y < s.y + s.height)
            return static_cast<int>(i);
    }
    // A middle that no screen holds falls back to index 0, the primary; -1 only for an empty list.
    return screens.empty() ? -1 : 0;
}

Point CentredClient(const Rect& monitor, const ToolkitScreen& screen, int clientWidth, int clientHeight,
                    FrameExtents frame) noexcept {
    // One negative side drops the whole frame, not only that side.
    if (frame.left < 0 || frame.right < 0 || frame.top < 0 || frame.bottom < 0) frame = {};
    // A zero or negative scale counts as 1, so the divisions below never divide by zero.
    const double scale = screen.scale > 0 ? screen.scale : 1.0;
    const int width = static_cast<int>(std::lround(clientWidth * scale));
    const int height = static_cast<int>(std::lround(clientHeight * scale));
    // The frame's left and top go in as negative offsets and its right and bottom widen the size,
    // so the framed window is centred; adding frame.left and frame.top back gives the client's
    // corner.
    const Rect outer = CentredGeometry(monitor.width, monitor.height, -frame.left, -frame.top, width + frame.right,
                                       height + frame.bottom);
    // In device pixels, then in the screen's logical pixels.
    const int x = monitor.x + outer.x + frame.left;
    const int y = monitor.y + outer.y + frame.top;
    // Only the offset from the screen's native origin is scaled; e.g. native.x 1920, scale 2, x
    // 2920 gives 1920 + 500 = 2420.
    return {screen.native.x + static_cast<int>(std::lround((x - screen.native.x) / scale)),
            screen.native.y + static_cast<int>(std::lround((y - screen.native.y) / scale))};
}

int StageToScreenScale(const Rect& stage, const Rect& screen) noexcept {
    if (stage.width <= 0 || stage.height <= 0) return 1;
    // E.g. stage 1280x720, screen 2560x1440: 2560 / 1280 rounds to 2, and both sides match, so 2;
    // a 2560x1600 screen fails the height check and gives 1.
    const int scale = static_cast<int>(std::lround(static_cast<double>(screen.width) / stage.width));
    return scale > 1 && screen.width == stage.width * scale && screen.height == stage.height * scale ? scale : 1;
}

Rect StageToScreen(const Rect& stage, int scale) noexcept {
    // A factor below 1 is treated as 1, so the stage comes back unchanged.
    if (scale < 1) scale = 1;
    return {stage.x * scale, stage.y * scale, stage.width * scale, stage.height * scale};
}

}  // namespace quellin
