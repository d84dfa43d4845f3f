// Quellin for Linux desktops: lets the mouse pointer pass through the edges
// of the primary monitor. On X11 through Xlib; under Wayland through the
// desktop's compositor (linux/desktops.h), with the window on XWayland, or on
// Wayland itself where the desktop's row says so. The entry reads the command
// line, opens the X display (unless the window is a Wayland one), sets up Qt
// and starts the session the desktop calls for (linux/session.h).
#include <QApplication>
#include <QIcon>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "linux/desktops.h"
#include "linux/lifetime.h"
#include "linux/notice.h"
#include "linux/session.h"
#include "platform/session_type.h"
#include "platform/x11/x11_platform.h"

namespace {

constexpr char USAGE[] = "usage: quellin [--help | --version]\n";
constexpr char HELP[] =
    "Lets the mouse pointer pass through the edges of the primary monitor. With\n"
    "left-right wrapping on, a pointer pushed against the left edge reappears just\n"
    "inside the right edge, and back; up-down wrapping does the same between top\n"
    "and bottom. A small window switches each direction on and off, and so do\n"
    "two hotkeys, from anywhere:\n"
    "  Ctrl+F1   left-right wrapping\n"
    "  Ctrl+F2   up-down wrapping\n"
    "It needs an X display, or under Wayland one of these desktops (with XWayland,\n"
    "but for wlroots compositors):\n";
constexpr char HELP_END[] = "It keeps no settings and takes no other options.\n";

}  // namespace

int main(int argc, char** argv) {
    using namespace quellin;
    if (argc > 1) {
        if (argc == 2 && !std::strcmp(argv[1], "--version")) {
            std::puts("Quellin " QUELLIN_VERSION);
            return 0;
        }
        if (argc == 2 && !std::strcmp(argv[1], "--help")) {
            std::fputs(USAGE, stdout);
            std::fputs(HELP, stdout);
            for (const qt::WaylandDesktop* desktop : qt::WaylandDesktops())
                std::printf(*desktop->setup ? "  %s: %s\n" : "  %s\n", desktop->name, desktop->setup);
            for (const qt::WaylandDesktop* desktop : qt::WaylandDesktops())
                if (desktop->option) std::fputs(desktop->optionHelp, stdout);
            std::fputs(HELP_END, stdout);
            return 0;
        }
        for (const qt::WaylandDesktop* desktop : qt::WaylandDesktops())
            if (desktop->option && argc == 3 && !std::strcmp(argv[1], desktop->option))
                return desktop->runOption(argv[0], argv[2]);
        std::fputs(USAGE, stderr);
        return 2;
    }
    qt::EndOnSignals endOnSignals;
    bool wayland = IsWayland(std::getenv("WAYLAND_DISPLAY"), std::getenv("XDG_SESSION_TYPE"));
    const qt::WaylandDesktop* own = wayland ? qt::WaylandWindowDesktop() : nullptr;
    std::unique_ptr<x11::X11Platform> x11 = own ? nullptr : qt::OpenDisplay(argv[0], wayland);
    if (!own && !x11) return 1;

    // Without a session bus, libdbus would start one for this display at Qt's
    // first use of it, and that bus would outlive the program; an address of
    // no transport keeps Qt (accessibility, the theme) and the notice off it.
    if (qt::SessionBusAddress().isEmpty()) qputenv("DBUS_SESSION_BUS_ADDRESS", "disabled:");
    // X11, on the display just opened (XWayland under Wayland, where Qt
    // keeps a window above others and the shell gives it its own frame),
    // unless the desktop's window is a Wayland one; and no command line
    // reaches Qt.
    qputenv("QT_QPA_PLATFORM", own ? "wayland" : "xcb");
    if (!own) qt::EndWhenQtLosesX();
    int qtArgc = 1;
    char* qtArgv[] = {argv[0], nullptr};
    QApplication app(qtArgc, qtArgv);
    QApplication::setApplicationName("Quellin");
    QIcon icon;
    for (int size : {16, 32, 48, 64, 128, 256}) icon.addFile(QString(":/icons/quellin-%1.png").arg(size));
    QApplication::setWindowIcon(icon);
    if (x11) x11->InstallErrorHandlers();
    qt::NeverRestart();
    endOnSignals.Watch();

    const std::unique_ptr<qt::Session> session = own ? own->start(nullptr) : qt::StartSession(*x11, wayland);
    if (!session) return 1;
    // On XWayland the connection served the window's frame; nobody would
    // read its events.
    if (wayland) x11.reset();
    session->Show();
    return app.exec();
}
