/*
 * Decides where the wlroots side puts its edge strips and what it tells the user, using only
 * geometry and text. PrimaryOutput picks the output that FreeEdgeStrips measures. AddFreeRuns
 * walks that output's edges with EdgePixel and Beyond. StripPoint reuses EdgePixel, so a strip's
 * offsets and the pixel it yields share the primary's frame. The remaining functions turn pixels
 * into absolute pointer fractions and name directions, compositors and hotkey bindings.
 */
#include "platform/wlr/wlr_logic.h"

#include <algorithm>
#include <cstddef>

#include "platform/monitors.h"

namespace quellin::wlr {

// The first output at the layout origin wins: for outputs at (1920,0) and (0,0) the result is 1.
int PrimaryOutput(const std::vector<Rect>& outputs) noexcept {
    for (std::size_t i = 0; i < outputs.size(); ++i)
        if (outputs[i].x == 0 && outputs[i].y == 0) return static_cast<int>(i);
    // With no output at the origin, index 0 is used.
    return outputs.empty() ? -1 : 0;
}

namespace {

// The primary's edge pixel at along, in the primary's own pixels.
Point EdgePixel(Edge edge, int along, const Rect& m) noexcept {
    // The near edges use coordinate 0 and the far edges the last pixel: a width of 1920 gives x
    // 1919 for RIGHT.
    switch (edge) {
        case Edge::LEFT:
            return {0, along};
        case Edge::RIGHT:
            return {m.width - 1, along};
        case Edge::TOP:
            return {along, 0};
        case Edge::BOTTOM:
            return {along, m.height - 1};
    }
    // Reached only for a value outside the four enumerators.
    return {};
}

// Steps one pixel out across the edge in the primary's frame: RIGHT from (1919,5) gives (1920,5).
Point Beyond(Edge edge, Point p) noexcept {
    switch (edge) {
        case Edge::LEFT:
            return {p.x - 1, p.y};
        case Edge::RIGHT:
            return {p.x + 1, p.y};
        case Edge::TOP:
            return {p.x, p.y - 1};
        case Edge::BOTTOM:
            return {p.x, p.y + 1};
    }
    return p;
}

// The extra step at along == length is forced not free, so a run that reaches the edge's end is
// still closed. With height 1080 and another output covering the pixels beyond rows 0–599, the run
// starts at 600 and closes at 1080, giving {edge, 600, 480}.
void AddFreeRuns(const std::vector<Rect>& outputs, const Rect& m, Edge edge, std::vector<Strip>& strips) {
    const int length = edge == Edge::LEFT || edge == Edge::RIGHT ? m.height : m.width;
    int start = -1;
    for (int along = 0; along <= length; ++along) {
        const bool free =
            along < length && !AnyMonitorAt(outputs, ToDesktop(Beyond(edge, EdgePixel(edge, along, m)), m));
        if (free && start < 0) start = along;
        if (!free && start >= 0) {
            strips.push_back({edge, start, along - start});
            start = -1;
        }
    }
}

}  // namespace

std::vector<Strip> FreeEdgeStrips(const std::vector<Rect>& outputs, int primary, bool horizontal, bool vertical) {
    std::vector<Strip> strips;
    // Implausible output sets and primaries with no pixels both give no strips.
    if (!PlausibleMonitors(outputs)) return strips;
    const Rect m = PrimaryMonitor(outputs, primary);
    if (m.width < 1 || m.height < 1) return strips;
    // Strips come out in the order left, right, top, bottom, each edge's runs in rising offset.
    if (horizontal) {
        AddFreeRuns(outputs, m, Edge::LEFT, strips);
        AddFreeRuns(outputs, m, Edge::RIGHT, strips);
    }
    if (vertical) {
        AddFreeRuns(outputs, m, Edge::TOP, strips);
        AddFreeRuns(outputs, m, Edge::BOTTOM, strips);
    }
    return strips;
}

// along is truncated toward zero and clamped into the strip, then the sum is clamped into the
// edge. For strip {RIGHT, 600, 480}, 12.7 gives row 612 and 500 gives row 1079. The max(…, 0)
// keeps std::clamp's bounds ordered when a length or size is 0.
Point StripPoint(const Strip& strip, double along, const Rect& primary) noexcept {
    const int size = strip.edge == Edge::LEFT || strip.edge == Edge::RIGHT ? primary.height : primary.width;
    // A strip's own pixel, whatever fraction the compositor reports.
    const int within = std::clamp(static_cast<int>(along), 0, std::max(strip.length - 1, 0));
    return EdgePixel(strip.edge, std::clamp(strip.offset + within, 0, std::max(size - 1, 0)), primary);
}

// Gives the fraction (2p+1)/(2e), a pixel's centre: pixel 3 of 1920 gives 7/3840. An empty extent
// gives 0/1, and an out-of-range pixel is clamped first.
Absolute PixelCentre(std::int64_t pixel, std::int64_t extent) noexcept {
    if (extent < 1) return {0, 1};
    pixel = std::clamp<std::int64_t>(pixel, 0, extent - 1);
    return {static_cast<std::uint32_t>(2 * pixel + 1), static_cast<std::uint32_t>(2 * extent)};
}

// The bounds are kept in 64 bits so that x + width cannot overflow int. (0,0,1920,1080) with
// (1920,-200,1280,1024) gives (0,-200,3200,1280).
Rect LayoutBox(const std::vector<Rect>& outputs) noexcept {
    if (outputs.empty()) return {};
    std::int64_t left = outputs[0].x, top = outputs[0].y;
    std::int64_t right = left + outputs[0].width, bottom = top + outputs[0].height;
    for (const Rect& m : outputs) {
        left = std::min<std::int64_t>(left, m.x);
        top = std::min<std::int64_t>(top, m.y);
        right = std::max<std::int64_t>(right, std::int64_t{m.x} + m.width);
        bottom = std::max<std::int64_t>(bottom, std::int64_t{m.y} + m.height);
    }
    return {static_cast<int>(left), static_cast<int>(top), static_cast<int>(right - left),
            static_cast<int>(bottom - top)};
}

// On false, direction is left as it was.
bool DirectionNamed(std::string_view name, Direction& direction) noexcept {
    if (name == "left-right") {
        direction = Direction::Horizontal;
        return true;
    }
    if (name == "up-down") {
        direction = Direction::Vertical;
        return true;
    }
    return false;
}

const char* DirectionName(Direction direction) noexcept {
    // Any value other than Horizontal is named "up-down".
    return direction == Direction::Horizontal ? "left-right" : "up-down";
}

// Entries are colon-separated, and the first recognised one wins; empty entries are skipped. If no
// entry matches, the sway flag is checked before the labwc one.
Compositor CompositorOf(std::string_view currentDesktop, bool swaySocket, bool labwcPid) noexcept {
    while (!currentDesktop.empty()) {
        const auto colon = currentDesktop.find(':');
        const std::string_view name = currentDesktop.substr(0, colon);
        if (name == "sway") return Compositor::SWAY;
        if (name == "labwc") return Compositor::LABWC;
        if (colon == std::string_view::npos) break;
        currentDesktop.remove_prefix(colon + 1);
    }
    if (swaySocket) return Compositor::SWAY;
    if (labwcPid) return Compositor::LABWC;
    return Compositor::OTHER;
}

bool BindingPresent(std::string_view config, const Hotkey& hotkey) {
    const std::string command = std::string("quellin --toggle ") + DirectionName(hotkey.direction);
    // Each occurrence is tried, so a rejected "up-downs" does not hide a later exact match.
    for (auto at = config.find(command); at != std::string_view::npos; at = config.find(command, at + 1)) {
        // Not a longer name's tail ("up-downs"); a backslash: the JSON of
        // sway's reply.
        const std::size_t end = at + command.size();
        if (end == config.size() || config[end] == '"' || config[end] == '\'' || config[end] == ' ' ||
            config[end] == '\n' || config[end] == '\t' || config[end] == '\\')
            return true;
    }
    return false;
}

// The key comes from functionKey, so functionKey 2 gives "Ctrl+F2".
std::string BindingLine(Compositor compositor, const Hotkey& hotkey) {
    const std::string command = std::string("quellin --toggle ") + DirectionName(hotkey.direction);
    const std::string key = std::to_string(hotkey.functionKey);
    const std::string head = std::string(hotkey.name) + " is no key a program can take here; ";
    switch (compositor) {
        case Compositor::SWAY:
            return head + "add \"bindsym Ctrl+F" + key + " exec " + command +
                   "\" to sway's config (~/.config/sway/config) and reload it; the box still works";
        // Said whether or not the lines are there: the program cannot ask.
        case Compositor::LABWC:
            return head + "it works where labwc's rc.xml (~/.config/labwc/rc.xml) binds it, with <keybind key=\"C-F" +
                   key + "\"><action name=\"Execute\" command=\"" + command +
                   "\"/></keybind> in <keyboard>; the box still works";
        // OTHER leaves the switch for the generic line below.
        case Compositor::OTHER:
            break;
    }
    return head + "it works where the compositor's key bindings run \"" + command + "\"; the box still works";
}

}  // namespace quellin::wlr
