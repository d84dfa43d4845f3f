#include "linux/desktops.h"

#include "linux/gnome_session.h"
#ifdef QUELLIN_KDE
#include "linux/kde_session.h"
#endif
#ifdef QUELLIN_WLR
#include "linux/wlr_session.h"
#endif

namespace quellin::qt {

namespace {

// The desktops this build has: KDE's where its libraries were found.
const WaylandDesktop* const DESKTOPS[] = {
    &GNOME_DESKTOP,
#ifdef QUELLIN_KDE
    &KDE_DESKTOP,
#endif
// After GNOME's and KDE's: KWin offers a layer shell too.
#ifdef QUELLIN_WLR
    &WLR_DESKTOP,
#endif
};

}  // namespace

std::span<const WaylandDesktop* const> WaylandDesktops() noexcept { return DESKTOPS; }

const WaylandDesktop* WaylandWindowDesktop() {
    for (const WaylandDesktop* row : WaylandDesktops())
        if (row->waylandWindow && row->recognise()) return row;
    return nullptr;
}

std::string NoDesktopMessage() {
    std::string names;
    const auto rows = WaylandDesktops();
    for (std::size_t i = 0; i < rows.size(); ++i)
        names += (i == 0 ? "" : i + 1 == rows.size() ? " or " : ", ") + std::string(rows[i]->name);
    return "this Wayland session is none that Quellin serves: under Wayland only the compositor sees and moves the "
           "pointer, and Quellin works with " +
           names;
}

}  // namespace quellin::qt
