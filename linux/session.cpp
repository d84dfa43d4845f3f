#include "linux/session.h"

namespace quellin::qt {

Session::Session(x11::X11Platform& x11) : window(x11), connection_(x11.ConnectionFd(), QSocketNotifier::Read) {
    unavailable = x11.GrabHotkeys();
    // Where the user looks when a key does nothing: the box it would switch,
    // also while another window is active.
    window.setAttribute(Qt::WA_AlwaysShowToolTips);
    for (const Hotkey* hotkey : unavailable)
        window.Box(hotkey->direction)
            .setToolTip(QString("%1 is held by another program; this box still works.").arg(hotkey->name));
    QObject::connect(&connection_, &QSocketNotifier::activated,
                     [this, &x11] { x11.ProcessEvents(true, [this](Direction d) { window.OnHotkey(d); }); });
    // What placing the window and grabbing read into Xlib's queue would
    // otherwise wait for the next event to arrive.
    x11.ProcessEvents(false, [this](Direction d) { window.OnHotkey(d); });
}

}  // namespace quellin::qt
