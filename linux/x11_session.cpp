#include "linux/x11_session.h"

#include <QAbstractEventDispatcher>

namespace quellin::qt {

X11Session::X11Session(x11::X11Platform& x11)
    : watch(x11, window), x11_(x11), connection_(x11.ConnectionFd(), QSocketNotifier::Read) {
    window.WatchWith(watch);
    const Rect& m = x11.Monitor();
    window.CentreOn(m, FrameOf(window, x11));
    Refuse(x11.GrabHotkeys());
    x11.SetListener(this);
    QObject::connect(&connection_, &QSocketNotifier::activated, [&x11] { x11.Pump(); });
    // A pointer query or a flush of ours may read events off the socket into
    // Xlib's queue, where the notifier never sees them: a barrier hit read so
    // would wait for the next poll tick, or for ever. Before the loop waits,
    // they are handled.
    QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, &connection_,
                     [&x11] { x11.Pump(); });
    // What placing the window and grabbing read into Xlib's queue.
    x11.Pump();
}

X11Session::~X11Session() { x11_.SetListener(nullptr); }

}  // namespace quellin::qt
