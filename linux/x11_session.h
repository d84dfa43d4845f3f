// The program on an X11 desktop: the window, the hotkeys grabbed on the X
// connection, and the edge watch. The connection's events flow one way: the
// event loop wakes Pump (when the socket has data, and before it waits, for
// what our own requests read into Xlib's queue), Pump tells this session, and
// the session hands each to the window or the watch.
#pragma once

#include <QSocketNotifier>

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
    void OnHotkeysRefused(const std::vector<const Hotkey*>& refused) noexcept override { Refuse(refused); }
    void OnEdgePush(Point at) noexcept override { watch.OnEdgePush(at); }
    void OnDeviceMotion() noexcept override { watch.OnDeviceMotion(); }

    x11::X11Platform& x11_;
    QSocketNotifier connection_;
};

}  // namespace quellin::qt
