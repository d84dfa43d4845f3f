#include "linux/session.h"

namespace quellin::qt {

Session::Session(x11::X11Platform& x11) : window(x11), connection_(x11.ConnectionFd(), QSocketNotifier::Read) {
    static const std::vector<x11::Hotkey> hotkeys = WrapHotkeys();
    unavailable = x11.GrabHotkeys(hotkeys);
    QObject::connect(&connection_, &QSocketNotifier::activated,
                     [this, &x11] { x11.ProcessEvents(true, [this](std::uintptr_t id) { window.OnHotkey(id); }); });
}

}  // namespace quellin::qt
