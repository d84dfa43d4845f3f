#include "linux/session.h"

#include <QGuiApplication>
#include <QScreen>
#include <cstdio>

#include "wrap/hotkey_toggle.h"

namespace quellin::qt {

Session::Session(x11::X11Platform& x11) : window(x11), connection_(x11.ConnectionFd(), QSocketNotifier::Read) {
    static const std::vector<x11::Hotkey> hotkeys = WrapHotkeys();
    unavailable = x11.GrabHotkeys(hotkeys);
    QObject::connect(&connection_, &QSocketNotifier::activated,
                     [this, &x11] { x11.ProcessEvents(true, [this](std::uintptr_t id) { window.OnHotkey(id); }); });
}

namespace {

// The primary monitor as the extension reports it; before it is there, as
// XWayland's screen says, which is the same in a session without scaling.
Area PrimaryArea(const gnome::GnomeShell& shell) {
    if (shell.Connected()) return {shell.Primary().x, shell.Primary().y, shell.Primary().width, shell.Primary().height};
    const QRect r = QGuiApplication::primaryScreen()->geometry();
    return {r.x(), r.y(), r.width(), r.height()};
}

}  // namespace

GnomeSession::GnomeSession(gnome::GnomeShell& shell) : window(shell, shell, PrimaryArea(shell)) {
    shell.Start(
        GnomeHotkeys(), [this](std::uintptr_t id) { window.OnHotkey(id); }, [this] { WrapTick(window); },
        [](const std::string& line) { std::fprintf(stderr, "quellin: %s\n", line.c_str()); });
    if (shell.Connected()) window.CentreOn(PrimaryArea(shell));
}

std::vector<gnome::Hotkey> GnomeHotkeys() {
    return {{HOTKEY_HORIZONTAL_WRAP, 1, "Ctrl+F1"}, {HOTKEY_VERTICAL_WRAP, 2, "Ctrl+F2"}};
}

}  // namespace quellin::qt
