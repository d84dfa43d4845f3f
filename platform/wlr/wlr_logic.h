// The wlroots platform's own decisions, with no Wayland or Qt header so that
// the host tests check them: which output is the primary, where the edge
// strips go, and what a pixel is in the virtual pointer's absolute units.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"
#include "product/product.h"

namespace quellin::wlr {

// wlroots names no primary output: the one whose top-left is the layout's
// origin, else the first the compositor listed; -1 with no output.
int PrimaryOutput(const std::vector<Rect>& outputs) noexcept;

enum class Edge { LEFT, RIGHT, TOP, BOTTOM };

// A strip along one edge of the primary: from offset, length pixels along
// it, in the primary's own pixels.
struct Strip {
    Edge edge;
    int offset;
    int length;
};

// The strips for the directions on: along each edge of the primary, only
// where no output shows the pixel just beyond (a shared border gets none, a
// partly shared edge a strip for each free run).
std::vector<Strip> FreeEdgeStrips(const std::vector<Rect>& outputs, int primary, bool horizontal, bool vertical);

// The edge pixel of the primary that a pointer entering a strip at along
// (surface-local, along the edge) is on.
Point StripPoint(const Strip& strip, double along, const Rect& primary) noexcept;

// The virtual pointer's absolute position of a pixel's centre within a
// layout box of extent pixels: 2·p + 1 of 2·extent. Whole pixels (p of
// extent) land 1/256 px short on some columns, a pixel off.
struct Absolute {
    std::uint32_t value;
    std::uint32_t extent;
};
Absolute PixelCentre(std::int64_t pixel, std::int64_t extent) noexcept;

// The box that all the outputs span (the virtual pointer's absolute range).
Rect LayoutBox(const std::vector<Rect>& outputs) noexcept;

// The command-line names of the directions ("left-right", "up-down"); false
// for anything else.
bool DirectionNamed(std::string_view name, Direction& direction) noexcept;

// The command-line name of a direction.
const char* DirectionName(Direction direction) noexcept;

// The compositors whose bindings the program can name.
enum class Compositor { SWAY, LABWC, OTHER };
// From XDG_CURRENT_DESKTOP ("sway", "labwc:wlroots"), else from the
// variables each sets for its clients (SWAYSOCK, LABWC_PID).
Compositor CompositorOf(std::string_view currentDesktop, bool swaySocket, bool labwcPid) noexcept;

// Whether a compositor's configuration text binds a key to the hotkey's
// `quellin --toggle …` (by any path to the program).
bool BindingPresent(std::string_view config, const Hotkey& hotkey);

// What a user adds to that compositor's configuration so that the hotkey
// runs `quellin --toggle …`, and where: the whole line for stderr, without
// the program's name.
std::string BindingLine(Compositor compositor, const Hotkey& hotkey);

}  // namespace quellin::wlr
