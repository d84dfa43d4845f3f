// The program on an X11 desktop: the window, the hotkeys grabbed on the X
// connection, and the edge watch. The connection's events flow one way: the
// event loop wakes Pump (when the socket has data, and before it waits, for
// what our own requests read into Xlib's queue), Pump tells this session, and
// the session hands each to the window or the watch.
#pragma once

#include <QDBusConnection>
#include <QSocketNotifier>
#include <QTimer>

#include "linux/edge_watch.h"
#include "linux/session.h"
#include "platform/x11/x11_platform.h"

namespace quellin::qt {

class X11Session final : public Session, x11::X11Events {
public:
    // Needs the QApplication to exist, and x11 to be open, with its error
    // handlers installed after Qt's.
    explicit X11Session(x11::X11Platform& x11);
    ~X11Session() override;

    EdgeWatch watch;

private:
    void OnHotkey(Direction direction) noexcept override { window.OnHotkey(direction); }
    // Refused at a keymap change: the server does not name holders.
    void OnHotkeysHeld(const std::vector<const Hotkey*>& held, const std::vector<std::string>&) noexcept override {
        Tell(held);
    }
    void OnEdge(Point at) noexcept override { watch.OnEdgePush(at); }
    void OnTrouble(const std::string& line) noexcept override;
    void OnDeviceMotion() noexcept override { watch.OnDeviceMotion(); }
    // The server tells no client that another has let a key go. A user who
    // has freed one turns to the window, or clicks a box, to try it.
    void OnFocused() noexcept override { x11_.GrabRefusedHotkeys(Bound()); }
    // Hears the desktop's word that its shortcuts changed, where it gives one
    // on the session bus (Xfce's settings, KDE's shortcut service); a refused
    // hotkey may be free then.
    void ListenForShortcutChanges();
    // One of the few asks that follow such a word.
    void GrabAfterShortcutChange();
    // What the desktop's shortcuts bind of the hotkeys now, with the holder
    // of each, read again: Xfce's settings, KDE's shortcut service (Plasma's
    // X11 session); none elsewhere.
    void ReadDesktopBindings();
    // The hotkeys the desktop binds to something else: left to it.
    std::vector<const Hotkey*> Bound() const;
    // Refuse, with the holder of each hotkey that the desktop binds.
    void Tell(const std::vector<const Hotkey*>& refused);

    struct Binding {
        const Hotkey* hotkey;
        std::string holder;
    };
    std::vector<Binding> bindings_;

    x11::X11Platform& x11_;
    QSocketNotifier connection_;
    QDBusConnection bus_;
    QTimer shortcutsChanged_;  // started by the desktop's word
    QTimer askAgain_;
    std::size_t asked_ = 0;
};

}  // namespace quellin::qt
