// The program under KDE Plasma on Wayland: the window, fed by KWin through
// the KDE platform (platform/kde/): KWin's global shortcuts, and a KWin
// script that reports each arrival of the pointer on an edge pixel while a
// direction is on.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "linux/bus_session.h"
#include "linux/desktops.h"
#include "linux/session.h"
#include "platform/kde/kwin_client.h"
#include "platform/x11/x11_platform.h"

namespace quellin::qt {

class KdeSession final : public Session, DesktopEvents {
public:
    // Takes the program's bus name and starts the client; null when another
    // Quellin holds the name, said on stderr. x11 (XWayland) is asked for
    // the window's frame and not kept. Needs the QApplication.
    static std::unique_ptr<KdeSession> Start(x11::X11Platform* x11);

    KdeSession(std::unique_ptr<kde::KWinClient> client, x11::X11Platform* x11);

private:
    void OnHotkey(Direction direction) noexcept override { window.OnHotkey(direction); }
    void OnHotkeysHeld(const std::vector<const Hotkey*>& held,
                       const std::vector<std::string>& holders) noexcept override {
        Refuse(held, holders);
    }
    // The report's own sample: no second look at the pointer.
    void OnEdge(Point at) noexcept override { WrapAt(at, *client_, window); }
    void OnTrouble(const std::string& line) noexcept override;

    std::unique_ptr<kde::KWinClient> client_;
    CompositorEdgeWatch<kde::KWinClient> watch_;
};

// KDE Plasma on Wayland, in the table of desktops (linux/desktops.h): KWin
// on the session bus.
extern const WaylandDesktop KDE_DESKTOP;

}  // namespace quellin::qt
