// The program under GNOME on Wayland: the window, fed by Quellin's GNOME
// Shell extension through its client, which grabs the hotkeys and sends an
// Edge whenever the pointer is on or pushed against an edge pixel.
#pragma once

#include <memory>
#include <string>

#include "linux/bus_session.h"
#include "linux/desktops.h"
#include "linux/session.h"
#include "platform/gnome/extension_client.h"
#include "platform/x11/x11_platform.h"

namespace quellin::qt {

class GnomeSession final : public Session, gnome::ExtensionEvents {
public:
    // Takes the program's bus name and starts the client; null when another
    // Quellin holds the name, said on stderr. x11 (XWayland), when there, is
    // asked for the window's frame and not kept. notEnabled: the extension is
    // installed but not enabled, which is said (message) on stderr and in a
    // notification (notice). Needs the QApplication.
    static std::unique_ptr<GnomeSession> Start(x11::X11Platform* x11, bool notEnabled, const std::string& message,
                                               const gnome::SessionNotice& notice);

    GnomeSession(std::unique_ptr<gnome::ExtensionClient> client, x11::X11Platform* x11);

private:
    void OnHotkey(Direction direction) noexcept override { window.OnHotkey(direction); }
    void OnHotkeysHeld(const std::vector<const Hotkey*>& held, const std::vector<std::string>&) noexcept override {
        Refuse(held);
    }
    // The Edge's own sample, as an X11 barrier hit's: no second look at the pointer.
    void OnEdge(Point at) noexcept override { WrapAt(at, *client_, window); }
    void OnTrouble(const std::string& line) noexcept override;
    void OnConnected() noexcept override;
    void OnGone(bool locked) noexcept override;

    std::unique_ptr<gnome::ExtensionClient> client_;
    CompositorEdgeWatch<gnome::ExtensionClient> watch_;
    bool recentre_ = false;
};

// GNOME Shell on Wayland, in the table of desktops (linux/desktops.h): the
// shell on the session bus; the program once the extension runs or is
// installed but not enabled; else what is wrong, and exit code 1.
extern const WaylandDesktop GNOME_DESKTOP;

}  // namespace quellin::qt
