// Whether a Linux session is a Wayland one, from its variables, with no
// system header so that the host tests check it; which desktop it is comes
// from linux/desktops.h, and every session that is not Wayland is X11's.
#pragma once

#include <string_view>

namespace quellin {

// WAYLAND_DISPLAY is set, or XDG_SESSION_TYPE is "wayland".
constexpr bool IsWayland(const char* waylandDisplay, const char* sessionType) noexcept {
    return (waylandDisplay && *waylandDisplay) || (sessionType && std::string_view(sessionType) == "wayland");
}

}  // namespace quellin
