/*
 * Makes the X11 side's decisions without touching the server. It picks the RandR source for
 * monitors from the version and the primary monitor from RandR's list. EdgeBarriers finds the runs
 * of the primary's edges with no monitor beyond them and turns them into root-coordinate barriers.
 * The remaining functions give the modifier variants a key grab needs, recognise Xfce shortcut
 * properties that take a hotkey, and word where the user can clear a conflicting binding.
 */
#include "platform/x11/x11_logic.h"

#include <algorithm>
#include <cctype>

namespace quellin::x11 {

// Version 1.1 or none gives Root, 1.2 gives Crtcs, 1.3 and 1.4 give CrtcsAndPrimary, and 1.5 or
// any major above 1 gives Monitors.
MonitorSource ChooseMonitorSource(bool randr, int major, int minor) noexcept {
    if (!randr || major < 1 || (major == 1 && minor < 2)) return MonitorSource::Root;
    if (major == 1 && minor < 3) return MonitorSource::Crtcs;
    if (major == 1 && minor < 5) return MonitorSource::CrtcsAndPrimary;
    return MonitorSource::Monitors;
}

// A flagged primary comes first, then the first monitor, then the whole root.
Rect ChoosePrimaryMonitor(const std::vector<RandrMonitor>& monitors, int rootWidth, int rootHeight) noexcept {
    for (const RandrMonitor& m : monitors)
        if (m.primary) return m.rect;
    if (!monitors.empty()) return monitors.front().rect;
    return {0, 0, rootWidth, rootHeight};
}

namespace {

// Adds a barrier for each run of pixels 0 … length - 1 along an edge that has
// no monitor beyond it; beyond(i) is the root pixel just past pixel i.
template <class Beyond, class Make>
void AddRuns(int length, const std::vector<Rect>& monitors, Beyond beyond, Make make, std::vector<EdgeBarrier>& out) {
    int start = -1;
    // The step at i == length is forced closed so a run reaching the end is emitted. Ends are
    // inclusive: a run over pixels 0–599 gives make(0, 599).
    for (int i = 0; i <= length; ++i) {
        const bool open = i < length && !AnyMonitorAt(monitors, beyond(i));
        if (open && start < 0) start = i;
        if (!open && start >= 0) {
            out.push_back(make(start, i - 1));
            start = -1;
        }
    }
}

}  // namespace

std::vector<EdgeBarrier> EdgeBarriers(const Rect& p, const std::vector<Rect>& monitors, bool horizontal,
                                      bool vertical) {
    std::vector<EdgeBarrier> barriers;
    // right and bottom are one past the primary, so those barriers and probes sit just outside it.
    // For (0,0,1920,1080), right barriers lie on x 1920.
    const int right = p.x + p.width;
    const int bottom = p.y + p.height;
    if (horizontal) {
        AddRuns(
            p.height, monitors,
            [&](int i) {
                return Point{p.x - 1, p.y + i};
            },
            [&](int a, int b) {
                return EdgeBarrier{EdgeBarrier::Left, p.x, p.y + a, p.x, p.y + b};
            },
            barriers);
        AddRuns(
            p.height, monitors,
            [&](int i) {
                return Point{right, p.y + i};
            },
            [&](int a, int b) {
                return EdgeBarrier{EdgeBarrier::Right, right, p.y + a, right, p.y + b};
            },
            barriers);
    }
    if (vertical) {
        AddRuns(
            p.width, monitors,
            [&](int i) {
                return Point{p.x + i, p.y - 1};
            },
            [&](int a, int b) {
                return EdgeBarrier{EdgeBarrier::Top, p.x + a, p.y, p.x + b, p.y};
            },
            barriers);
        AddRuns(
            p.width, monitors,
            [&](int i) {
                return Point{p.x + i, bottom};
            },
            [&](int a, int b) {
                return EdgeBarrier{EdgeBarrier::Bottom, p.x + a, bottom, p.x + b, bottom};
            },
            barriers);
    }
    return barriers;
}

// Pairs the modifiers with each lock combination, dropping duplicates. A numLockMask of 0 leaves
// two variants: the modifiers alone and with LOCK_MASK.
std::vector<unsigned> GrabVariants(unsigned modifiers, unsigned numLockMask) {
    std::vector<unsigned> variants;
    for (unsigned locks : {0u, LOCK_MASK, numLockMask, LOCK_MASK | numLockMask}) {
        const unsigned state = modifiers | locks;
        if (std::find(variants.begin(), variants.end(), state) == variants.end()) variants.push_back(state);
    }
    return variants;
}

namespace {

// Property prefixes for window-manager and command shortcuts.
constexpr std::string_view XFWM4_BINDINGS = "/xfwm4/custom/";
constexpr std::string_view COMMAND_BINDINGS = "/commands/custom/";

// Compares byte by byte without regard to case; the lengths must match.
bool SameText(std::string_view a, std::string_view b) noexcept {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

}  // namespace

// A property under neither prefix leaves accelerator empty, which no Ctrl prefix fits, so the
// result is null. "/commands/custom/<primary>f2" matches the hotkey whose functionKey is 2.
const Hotkey* XfceBoundHotkey(std::string_view property) noexcept {
    std::string_view accelerator;
    for (std::string_view folder : {XFWM4_BINDINGS, COMMAND_BINDINGS})
        if (property.substr(0, folder.size()) == folder) accelerator = property.substr(folder.size());
    // GTK's accelerator names: Ctrl alone, as <Primary> or <Control>, then the key.
    for (std::string_view ctrl : {"<Primary>", "<Control>", "<Ctrl>"}) {
        if (accelerator.size() <= ctrl.size() || !SameText(accelerator.substr(0, ctrl.size()), ctrl)) continue;
        const std::string_view key = accelerator.substr(ctrl.size());
        for (const Hotkey& hotkey : WRAP_HOTKEYS)
            if (SameText(key, "F" + std::to_string(hotkey.functionKey))) return &hotkey;
    }
    return nullptr;
}

std::string XfceHolderText(std::string_view property, std::string_view value) {
    // Only the xfwm4 prefix is worded as the window manager's; anything else is worded as a
    // command shortcut.
    if (property.substr(0, XFWM4_BINDINGS.size()) == XFWM4_BINDINGS)
        return "xfwm4 for \"" + std::string(value) + "\"; clear it in Settings → Window Manager → Keyboard";
    return "the command \"" + std::string(value) +
           "\" of Xfce's shortcuts; remove it in Settings → Keyboard → Application Shortcuts";
}

std::string KdeHolderText(std::string_view component, std::string_view action) {
    // With no component there is nothing to name, so the text is empty; the action is added only
    // when given.
    if (component.empty()) return {};
    std::string text(component);
    if (!action.empty()) text += " for \"" + std::string(action) + "\"";
    return text + "; clear it in System Settings → Shortcuts → " + std::string(component);
}

}  // namespace quellin::x11
