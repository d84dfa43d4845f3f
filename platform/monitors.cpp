#include "platform/monitors.h"

#include <cstddef>
#include <cstdint>

namespace quellin {

bool PlausibleMonitors(const std::vector<Rect>& monitors) noexcept {
    constexpr std::int64_t FAR = 1 << 30;
    const auto within = [](std::int64_t v) { return v >= -FAR && v <= FAR; };
    for (const Rect& m : monitors)
        if (m.width < 1 || m.height < 1 || !within(m.x) || !within(m.y) || !within(std::int64_t{m.x} + m.width) ||
            !within(std::int64_t{m.y} + m.height))
            return false;
    return true;
}

Rect PrimaryMonitor(const std::vector<Rect>& monitors, int primary) noexcept {
    if (primary < 0 || static_cast<std::size_t>(primary) >= monitors.size()) return {};
    return monitors[static_cast<std::size_t>(primary)];
}

namespace {

bool Shows(const Rect& m, Point p) noexcept {
    const std::int64_t x = p.x, y = p.y;
    return x >= m.x && x < std::int64_t{m.x} + m.width && y >= m.y && y < std::int64_t{m.y} + m.height;
}

}  // namespace

bool AnyMonitorAt(const std::vector<Rect>& monitors, Point desktop) noexcept {
    for (const Rect& m : monitors)
        if (Shows(m, desktop)) return true;
    return false;
}

bool OnPrimary(Point desktop, const Rect& primary, Point& onMonitor) noexcept {
    if (!Shows(primary, desktop)) return false;
    onMonitor = ToMonitor(desktop, primary);
    return true;
}

}  // namespace quellin
