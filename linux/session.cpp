#include "linux/session.h"

#include <QGuiApplication>
#include <QScreen>
#include <cstdio>

namespace quellin::qt {

Session::Session(x11::X11Platform& x11) : window(x11), connection_(x11.ConnectionFd(), QSocketNotifier::Read) {
    unavailable = x11.GrabHotkeys();
    QObject::connect(&connection_, &QSocketNotifier::activated,
                     [this, &x11] { x11.ProcessEvents(true, [this](Direction d) { window.OnHotkey(d); }); });
}

namespace {

// The primary monitor as the extension reports it; before it is there, as
// XWayland's screen says, which is the same in a session without scaling.
Rect PrimaryArea(const gnome::GnomeShell& shell) {
    if (shell.Connected()) return shell.Primary();
    const QRect r = QGuiApplication::primaryScreen()->geometry();
    return {r.x(), r.y(), r.width(), r.height()};
}

}  // namespace

GnomeSession::GnomeSession(gnome::GnomeShell& shell) : ticker_(shell), window(shell, ticker_, PrimaryArea(shell)) {
    // Centred again on the monitor the extension names once it answers.
    shell.OnConnected([this, &shell] { window.CentreOn(PrimaryArea(shell)); });
    shell.Start([this](Direction d) { window.OnHotkey(d); }, [this, &shell] { WrapTick(shell, window); },
                [](const std::string& line) { std::fprintf(stderr, "quellin: %s\n", line.c_str()); });
}

}  // namespace quellin::qt
