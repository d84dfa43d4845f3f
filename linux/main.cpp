// Quellin for Linux desktops (X11): lets the mouse pointer pass through the
// edges of the primary monitor.
#include <QApplication>
#include <QIcon>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "linux/lifetime.h"
#include "linux/notice.h"
#include "linux/session.h"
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
    "It needs an X display, keeps no settings and takes no other options.\n";

bool Set(const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
}

void SayUnavailable(const quellin::Hotkey& hotkey) {
    std::fprintf(stderr, "quellin: %s is not available (another program holds it); the box still works\n", hotkey.name);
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
    qt::EndOnSignals endOnSignals;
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
    const char* sessionType = std::getenv("XDG_SESSION_TYPE");
    if (Set("WAYLAND_DISPLAY") || (sessionType && !std::strcmp(sessionType, "wayland")))
        std::fputs("quellin: in a Wayland session the pointer is seen and moved only over X11 windows\n", stderr);

    // Without a session bus, libdbus would start one for this display at Qt's
    // first use of it, and that bus would outlive the program; an address of
    // no transport keeps Qt (accessibility, the theme) and the notice off it.
    if (qt::SessionBusAddress().isEmpty()) qputenv("DBUS_SESSION_BUS_ADDRESS", "disabled:");
    // Always X11, on the display just opened; and no command line reaches Qt.
    qputenv("QT_QPA_PLATFORM", "xcb");
    qt::EndWhenQtLosesX();
    int qtArgc = 1;
    char* qtArgv[] = {argv[0], nullptr};
    QApplication app(qtArgc, qtArgv);
    QApplication::setApplicationName("Quellin");
    QIcon icon;
    for (int size : {16, 32, 48, 64, 128, 256}) icon.addFile(QString(":/icons/quellin-%1.png").arg(size));
    QApplication::setWindowIcon(icon);
    x11.InstallErrorHandlers();
    qt::NeverRestart();
    endOnSignals.Watch();

    x11.onHotkeyLost = SayUnavailable;
    qt::Session session(x11);
    QStringList unavailable;
    for (const Hotkey* hotkey : session.unavailable) {
        SayUnavailable(*hotkey);
        unavailable << hotkey->name;
    }
    // The font comes with the package only as a recommendation.
    const QString missing = qt::MissingGlyphs(
        session.window.horizontalWrapBox.text() + session.window.verticalWrapBox.text(), session.window.font());
    if (!missing.isEmpty())
        std::fprintf(stderr,
                     "quellin: no installed font has the characters %s of the box texts, which show as boxes; "
                     "install fonts-noto-cjk or fonts-wqy-microhei\n",
                     missing.toUtf8().constData());
    session.window.show();
    // Once the loop runs, so that the window never waits for the bus.
    if (!unavailable.isEmpty()) QTimer::singleShot(0, [&unavailable] { qt::NotifyUnavailable(unavailable); });
    return app.exec();
}
