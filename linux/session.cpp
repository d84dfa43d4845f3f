#include "linux/session.h"

#include "wrap/hotkey_toggle.h"

namespace quellin::qt {

Session::Session(x11::X11Platform& x11) : window(x11), connection_(x11.ConnectionFd(), QSocketNotifier::Read) {
    static const std::vector<x11::Hotkey> hotkeys = WrapHotkeys();
    unavailable = x11.GrabHotkeys(hotkeys);
    // Where the user looks when a key does nothing: the box it would switch,
    // also while another window is active.
    window.setAttribute(Qt::WA_AlwaysShowToolTips);
    for (const x11::Hotkey* hotkey : unavailable) {
        QCheckBox& box = hotkey->id == HOTKEY_HORIZONTAL_WRAP ? window.horizontalWrapBox : window.verticalWrapBox;
        box.setToolTip(QString("%1 is held by another program; this box still works.").arg(hotkey->name));
    }
    QObject::connect(&connection_, &QSocketNotifier::activated,
                     [this, &x11] { x11.ProcessEvents(true, [this](std::uintptr_t id) { window.OnHotkey(id); }); });
}

}  // namespace quellin::qt
