// The X11 platform's own decisions, with no X header so that the host tests
// check them: where the monitors are read from, which monitor is the engine's
// screen, where its barriers go, and which modifier states a hotkey grab
// covers. The root window's pixels are the desktop's of platform/monitors.h. Where the window opens is every desktop's
// (platform/placement.h).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/monitors.h"
#include "platform/platform.h"
#include "product/product.h"

namespace quellin::x11 {

// A monitor as RandR lists it, in the root window's pixels.
struct RandrMonitor {
    Rect rect;
    bool primary = false;
};

// Where the monitors are read from, by the RandR version the server speaks:
// its list of monitors (1.5), its CRTCs and primary output (1.3), its CRTCs
// alone (1.2); without RandR 1.2, the root window is the one monitor.
enum class MonitorSource { Root, Crtcs, CrtcsAndPrimary, Monitors };
MonitorSource ChooseMonitorSource(bool randr, int major, int minor) noexcept;

// The primary monitor; else the first; else the whole root window.
Rect ChoosePrimaryMonitor(const std::vector<RandrMonitor>& monitors, int rootWidth, int rootHeight) noexcept;

// A pointer barrier along an edge of the primary monitor, in root
// coordinates, ends included: a vertical line (x1 == x2) on the left and
// right, a horizontal one at the top and bottom, on the line a push out of
// the primary crosses. It stops device motion out of the primary, and the
// server reports each push against it with the pointer's position.
struct EdgeBarrier {
    enum Side { Left, Right, Top, Bottom };
    Side side;
    int x1, y1, x2, y2;
    friend bool operator==(const EdgeBarrier&, const EdgeBarrier&) = default;
};

// The barriers for the edges of the directions that are on: every stretch of
// an edge with no monitor just beyond it, and nothing where the pointer must
// pass onto another monitor.
std::vector<EdgeBarrier> EdgeBarriers(const Rect& primary, const std::vector<Rect>& monitors, bool horizontal,
                                      bool vertical);

// Whether the server can report pushes and device motion: pointer barriers
// (XFixes 5) and their events (XInput 2.3). Otherwise the pointer is polled.
constexpr bool CanWatchMotion(bool hasXInput, int xiMajor, int xiMinor, bool hasXFixes, int fixesMajor) noexcept {
    return hasXInput && (xiMajor > 2 || (xiMajor == 2 && xiMinor >= 3)) && hasXFixes && fixesMajor >= 5;
}

// X modifier bits, as in <X11/X.h>.
inline constexpr unsigned SHIFT_MASK = 1u << 0;
inline constexpr unsigned LOCK_MASK = 1u << 1;
inline constexpr unsigned CONTROL_MASK = 1u << 2;

// A grab matches one exact modifier state, so a hotkey is grabbed once for
// each state of CapsLock and NumLock: modifiers alone, with either lock, and
// with both. numLockMask is 0 when no modifier carries NumLock.
std::vector<unsigned> GrabVariants(unsigned modifiers, unsigned numLockMask);

// Xfce's keyboard shortcuts (xfconf's channel xfce4-keyboard-shortcuts): the
// hotkey that a property binds, as xfwm4 ("/xfwm4/custom/<Primary>F1") or
// xfsettingsd for a command ("/commands/custom/<Control>F2") grabs it;
// null for any other property.
const Hotkey* XfceBoundHotkey(std::string_view property) noexcept;
// Who holds it and the one step that frees it, for the user, from that
// property and its value (the action's or the command's name).
std::string XfceHolderText(std::string_view property, std::string_view value);
// The same for an action of KDE's shortcut service on Plasma's X11 session,
// by the names it gives ("KWin", "Switch to Desktop 1"); empty without a
// component's name.
std::string KdeHolderText(std::string_view component, std::string_view action);

}  // namespace quellin::x11
