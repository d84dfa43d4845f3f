#include "platform/x11/x11_logic.h"

#include <algorithm>
#include <cmath>

#include "product/product.h"

namespace quellin::x11 {

MonitorSource ChooseMonitorSource(bool randr, int major, int minor) noexcept {
    if (!randr || major < 1 || (major == 1 && minor < 2)) return MonitorSource::Root;
    if (major == 1 && minor < 3) return MonitorSource::Crtcs;
    if (major == 1 && minor < 5) return MonitorSource::CrtcsAndPrimary;
    return MonitorSource::Monitors;
}

MonitorRect ChoosePrimaryMonitor(const std::vector<MonitorRect>& monitors, int rootWidth, int rootHeight) noexcept {
    for (const MonitorRect& m : monitors)
        if (m.primary) return m;
    if (!monitors.empty()) return monitors.front();
    return {0, 0, rootWidth, rootHeight, false};
}

bool AnyMonitorAt(const std::vector<MonitorRect>& monitors, Point root) noexcept {
    return std::any_of(monitors.begin(), monitors.end(), [root](const MonitorRect& m) {
        return root.x >= m.x && root.x < m.x + m.width && root.y >= m.y && root.y < m.y + m.height;
    });
}

int ScreenOfMonitor(const std::vector<ToolkitScreen>& screens, const MonitorRect& monitor) noexcept {
    const Point middle{monitor.x + monitor.width / 2, monitor.y + monitor.height / 2};
    for (std::size_t i = 0; i < screens.size(); ++i)
        if (AnyMonitorAt({screens[i].native}, middle)) return static_cast<int>(i);
    return screens.empty() ? -1 : 0;
}

Point CentredClient(const MonitorRect& monitor, const ToolkitScreen& screen, int clientWidth, int clientHeight,
                    FrameExtents frame) noexcept {
    if (frame.left < 0 || frame.right < 0 || frame.top < 0 || frame.bottom < 0) frame = {};
    const double scale = screen.scale > 0 ? screen.scale : 1.0;
    const int width = static_cast<int>(std::lround(clientWidth * scale));
    const int height = static_cast<int>(std::lround(clientHeight * scale));
    const Rect outer = CentredGeometry(monitor.width, monitor.height, -frame.left, -frame.top, width + frame.right,
                                       height + frame.bottom);
    // In device pixels, then in the screen's logical pixels.
    const int x = monitor.x + outer.x + frame.left;
    const int y = monitor.y + outer.y + frame.top;
    return {screen.native.x + static_cast<int>(std::lround((x - screen.native.x) / scale)),
            screen.native.y + static_cast<int>(std::lround((y - screen.native.y) / scale))};
}

std::vector<unsigned> GrabVariants(unsigned modifiers, unsigned numLockMask) {
    std::vector<unsigned> variants;
    for (unsigned locks : {0u, LOCK_MASK, numLockMask, LOCK_MASK | numLockMask}) {
        const unsigned state = modifiers | locks;
        if (std::find(variants.begin(), variants.end(), state) == variants.end()) variants.push_back(state);
    }
    return variants;
}

}  // namespace quellin::x11
