#include "platform/gnome/gnome_logic.h"

#include <cstdint>
#include <cstring>

namespace quellin::gnome {

bool IsWayland(const char* waylandDisplay, const char* sessionType) noexcept {
    return (waylandDisplay && *waylandDisplay) || (sessionType && !std::strcmp(sessionType, "wayland"));
}

SessionKind ChooseSessionKind(const SessionFacts& facts) noexcept {
    if (!facts.wayland) return SessionKind::X11;
    if (!facts.gnomeShell) return SessionKind::OtherWayland;
    if (facts.extensionOnBus) return SessionKind::Gnome;
    switch (facts.extensionState) {
        case 0:
            return SessionKind::GnomeNoExtension;
        case EXTENSION_DISABLED:
        case EXTENSION_INITIALIZED:
            return SessionKind::GnomeNotEnabled;
        default:
            // Enabled but not on the bus is an extension that failed.
            return SessionKind::GnomeBroken;
    }
}

std::string SessionMessage(SessionKind kind, int extensionState) {
    const std::string uuid = EXTENSION_UUID;
    switch (kind) {
        case SessionKind::OtherWayland:
            return "this Wayland session is not GNOME's, and under Wayland only GNOME Shell (with Quellin's "
                   "extension) lets Quellin see and move the pointer";
        case SessionKind::GnomeNoExtension:
            return "GNOME Shell has no extension " + uuid +
                   ": install Quellin's package, log out and in again, then run gnome-extensions enable " + uuid;
        case SessionKind::GnomeNotEnabled:
            return "the GNOME Shell extension " + uuid + " is not enabled; enable it with: gnome-extensions enable " +
                   uuid;
        case SessionKind::GnomeBroken:
            return "the GNOME Shell extension " + uuid + " cannot run here (its state is " +
                   std::to_string(extensionState) + "; gnome-extensions info " + uuid + " says why)";
        case SessionKind::X11:
        case SessionKind::Gnome:
            break;
    }
    return {};
}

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

// In 64 bits: what the shell reports may lie anywhere in 32.
bool Shows(const Rect& m, Point stage) noexcept {
    const std::int64_t x = stage.x, y = stage.y;
    return x >= m.x && x < std::int64_t{m.x} + m.width && y >= m.y && y < std::int64_t{m.y} + m.height;
}

}  // namespace

bool AnyMonitorAt(const std::vector<Rect>& monitors, Point stage) noexcept {
    for (const Rect& m : monitors)
        if (Shows(m, stage)) return true;
    return false;
}

bool OnPrimary(Point stage, const Rect& primary, Point& onMonitor) noexcept {
    if (!Shows(primary, stage)) return false;
    onMonitor = ToMonitor(stage, primary);
    return true;
}

std::string Accelerator(int functionKey) { return "<Control>F" + std::to_string(functionKey); }

}  // namespace quellin::gnome
