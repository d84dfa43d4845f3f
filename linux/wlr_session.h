// The program under a wlroots compositor (sway, labwc) on Wayland: the
// window, fed by the wlroots platform (platform/wlr/): layer-shell strips
// along the primary's free edges while a direction is on, and a virtual
// pointer. No client can grab a key there: where the desktop portal has
// GlobalShortcuts (Hyprland's) the hotkeys are its shortcuts; elsewhere the
// compositor's own bindings run `quellin --toggle left-right` (or up-down),
// which reaches the running copy on its bus name, and the program says at
// start which lines to add.
#pragma once

#include <QDBusVirtualObject>
#include <memory>
#include <string>
#include <vector>

#include "linux/desktops.h"
#include "linux/portal_shortcuts.h"
#include "linux/session.h"
#include "platform/wlr/wlr_client.h"
#include "platform/x11/x11_platform.h"

namespace quellin::qt {

// The running copy's one method on its bus name: Toggle("left-right" or
// "up-down"), what a hotkey press does; anything else is refused and
// changes nothing.
inline constexpr char TOGGLE_PATH[] = "/io/github/quellin/Quellin";
inline constexpr char TOGGLE_INTERFACE[] = "io.github.quellin.Quellin";

class WlrSession final : public Session, DesktopEvents {
public:
    // Takes the program's bus name and connects to the compositor; null
    // when another Quellin holds the name or the compositor cannot serve,
    // said on stderr. Needs the QApplication, on Qt's Wayland platform: the
    // window is a layer-shell surface.
    static std::unique_ptr<WlrSession> Start();

    explicit WlrSession(std::unique_ptr<wlr::WlrClient> client);
    ~WlrSession() override;

private:
    // A binding's toggle comes through the bus, not the platform; no key is
    // held by another program, since none is grabbed.
    void OnHotkey(Direction direction) noexcept override { window.OnHotkey(direction); }
    void OnHotkeysHeld(const std::vector<const Hotkey*>&, const std::vector<std::string>&) noexcept override {}
    // The strip's own point: no second look at the pointer.
    void OnEdge(Point at) noexcept override { WrapAt(at, *client_, window); }
    void OnTrouble(const std::string& line) noexcept override;

    // The ticker: the strips of the directions on.
    class Watch final : public Ticker {
    public:
        explicit Watch(WlrSession& session) noexcept : session_(session) {}
        void Start(int) noexcept override;
        void Stop() noexcept override;

    private:
        WlrSession& session_;
    };
    class ToggleService final : public QDBusVirtualObject {
    public:
        explicit ToggleService(rg_wdzhchk& window) : window_(window) {}
        QString introspect(const QString& path) const override;
        bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;

    private:
        rg_wdzhchk& window_;
    };
    void TellBindings();
    void PortalDone(const PortalShortcuts::Result& result);

    std::unique_ptr<wlr::WlrClient> client_;
    Watch watch_;
    ToggleService toggle_;
    PortalShortcuts portal_;
};

// `quellin --toggle DIRECTION`: what the compositor's binding runs; the
// exit status (0: the running copy toggled it).
int ToggleRunningCopy(char* program, const char* direction);

// wlroots compositors, in the table of desktops (linux/desktops.h): layer
// shell and virtual pointers on the Wayland display.
extern const WaylandDesktop WLR_DESKTOP;

}  // namespace quellin::qt
