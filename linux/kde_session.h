// The program under KDE Plasma on Wayland: the window, fed by KWin through
// the KDE platform (platform/kde/): KWin's global shortcuts, and a KWin
// script that reports each arrival of the pointer on an edge pixel while a
// direction is on.
#pragma once

#include <memory>

#include "linux/bus_session.h"
#include "linux/desktops.h"
#include "linux/session.h"
#include "platform/kde/kwin_client.h"
#include "platform/x11/x11_platform.h"

namespace quellin::qt {

class KdeSession final : public Session {
public:
    // Takes the program's bus name and starts the client; null when another
    // Quellin holds the name, said on stderr. x11 (XWayland) is asked for
    // the window's frame and not kept. Needs the QApplication.
    static std::unique_ptr<KdeSession> Start(x11::X11Platform* x11);

    KdeSession(std::unique_ptr<kde::KWinClient> client, x11::X11Platform* x11);

private:
    std::unique_ptr<kde::KWinClient> client_;
    CompositorEdgeWatch<kde::KWinClient> watch_;
};

// KDE Plasma on Wayland, in the table of desktops (linux/desktops.h): KWin
// on the session bus.
extern const WaylandDesktop KDE_DESKTOP;

}  // namespace quellin::qt
