#include "platform/x11/x11_logic.h"

#include <algorithm>

namespace quellin::x11 {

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

std::vector<unsigned> GrabVariants(unsigned modifiers, unsigned numLockMask) {
    std::vector<unsigned> variants;
    for (unsigned locks : {0u, LOCK_MASK, numLockMask, LOCK_MASK | numLockMask}) {
        const unsigned state = modifiers | locks;
        if (std::find(variants.begin(), variants.end(), state) == variants.end()) variants.push_back(state);
    }
    return variants;
}

}  // namespace quellin::x11
