// The monitor maths every Linux desktop shares, with no system header so
// that the host tests check it: a desktop gives a list of rectangles in its
// own pixels (X11's root window, GNOME Shell's stage, KWin's logical
// layout) and which one is primary; the engine sees the primary's pixels as
// (0, 0) … (W - 1, H - 1) and asks whether a monitor lies beyond an edge.
#pragma once

#include <vector>

#include "platform/platform.h"
#include "product/product.h"

namespace quellin {

// Monitors as a desktop lays them out: each at least a pixel in size, and
// all within a billion pixels of the origin, so that no sum of a position
// and a distance on them leaves 32 bits. A list that is not is not read.
bool PlausibleMonitors(const std::vector<Rect>& monitors) noexcept;

// The monitor at that index; with no such monitor, an empty one at the
// origin (a screen of size 0, where no pointer lies on an edge).
Rect PrimaryMonitor(const std::vector<Rect>& monitors, int primary) noexcept;

// Whether any of the monitors shows that pixel of the desktop; in 64 bits,
// since what a desktop reports may lie anywhere in 32.
bool AnyMonitorAt(const std::vector<Rect>& monitors, Point desktop) noexcept;

// The desktop pixel in the primary monitor's own pixels, when it lies on
// that monitor; false for any other, however far off (the engine moves no
// pointer there).
bool OnPrimary(Point desktop, const Rect& primary, Point& onMonitor) noexcept;

constexpr Point ToMonitor(Point desktop, const Rect& m) noexcept { return {desktop.x - m.x, desktop.y - m.y}; }
constexpr Point ToDesktop(Point onMonitor, const Rect& m) noexcept { return {onMonitor.x + m.x, onMonitor.y + m.y}; }

}  // namespace quellin
