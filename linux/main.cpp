// Quellin for Linux desktops: lets the mouse pointer pass through the edges
// of the primary monitor. On X11 through Xlib; under GNOME on Wayland through
// Quellin's GNOME Shell extension, with the window on XWayland.
#include <QApplication>
#include <QCoreApplication>
#include <QIcon>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "linux/session.h"
#include "platform/gnome/gnome_logic.h"
#include "platform/gnome/gnome_shell.h"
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
    "It needs an X display; under GNOME on Wayland, also the GNOME Shell extension\n"
    "quellin@quellin.github.io (gnome-extensions enable quellin@quellin.github.io).\n"
    "It keeps no settings and takes no other options.\n";

bool Set(const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
}

// The window's application: always X11 (XWayland under Wayland, where Qt
// keeps a window above others and the shell gives it its own frame), and no
// command line reaches Qt.
struct Application {
    explicit Application(char* program) : argv{program, nullptr}, app(argc, argv) {
        QApplication::setApplicationName("Quellin");
        QIcon icon;
        for (int size : {16, 32, 48, 64, 128, 256}) icon.addFile(QString(":/icons/quellin-%1.png").arg(size));
        QApplication::setWindowIcon(icon);
    }
    int argc = 1;
    char* argv[2];
    QApplication app;
};

// Under Wayland: GNOME Shell with the extension, or one line and exit code 1.
int RunWayland(char* program) {
    using namespace quellin;
    if (!Set("DISPLAY")) {
        // Without a window to show, only the session is looked at.
        int argc = 1;
        char* argv[] = {program, nullptr};
        QCoreApplication core(argc, argv);
        const gnome::Session session = gnome::ChooseSession(gnome::GnomeShell::ReadSession(true));
        if (session != gnome::Session::Gnome && session != gnome::Session::GnomeNotEnabled) {
            std::fprintf(stderr, "quellin: %s\n", gnome::SessionMessage(session, 0).c_str());
            return 1;
        }
        std::fputs("quellin: no X display: under GNOME on Wayland, Quellin's window needs XWayland\n", stderr);
        return 1;
    }
    if (!x11::X11Platform().Open(nullptr)) {
        std::fprintf(stderr, "quellin: no X display: cannot open %s\n", std::getenv("DISPLAY"));
        return 1;
    }
    qputenv("QT_QPA_PLATFORM", "xcb");
    Application app(program);
    const gnome::SessionFacts facts = gnome::GnomeShell::ReadSession(true);
    const gnome::Session session = gnome::ChooseSession(facts);
    if (session != gnome::Session::Gnome && session != gnome::Session::GnomeNotEnabled) {
        std::fprintf(stderr, "quellin: %s\n", gnome::SessionMessage(session, facts.extensionState).c_str());
        return 1;
    }
    gnome::GnomeShell shell(QDBusConnection::sessionBus());
    if (!shell.Claim()) {
        std::fputs("quellin: another Quellin is already running in this session\n", stderr);
        return 1;
    }
    if (session == gnome::Session::GnomeNotEnabled)
        std::fprintf(stderr, "quellin: %s\n", gnome::SessionMessage(session, facts.extensionState).c_str());
    qt::GnomeSession running(shell);
    running.window.show();
    return app.app.exec();
}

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
            return 0;
        }
        std::fputs(USAGE, stderr);
        return 2;
    }
    if (gnome::IsWayland(std::getenv("WAYLAND_DISPLAY"), std::getenv("XDG_SESSION_TYPE"))) return RunWayland(argv[0]);
    // Without an X display Qt would abort; say so and end instead.
    if (!Set("DISPLAY")) {
        std::fputs("quellin: no X display: DISPLAY is not set\n", stderr);
        return 1;
    }
    x11::X11Platform x11;
    if (!x11.Open(nullptr)) {
        std::fprintf(stderr, "quellin: no X display: cannot open %s\n", std::getenv("DISPLAY"));
        return 1;
    }
    // On the display just opened.
    qputenv("QT_QPA_PLATFORM", "xcb");
    Application app(argv[0]);
    x11.InstallErrorHandlers();

    qt::Session session(x11);
    for (const Hotkey* hotkey : session.unavailable)
        std::fprintf(stderr, "quellin: %s is not available (another program holds it); the box still works\n",
                     hotkey->name);
    session.window.show();
    return app.app.exec();
}
