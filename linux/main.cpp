// Quellin for Linux desktops: lets the mouse pointer pass through the edges
// of the primary monitor. On X11 through Xlib; under GNOME on Wayland through
// Quellin's GNOME Shell extension, with the window on XWayland.
#include <QApplication>
#include <QCoreApplication>
#include <QIcon>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "linux/lifetime.h"
#include "linux/notice.h"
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

// The font comes with the package only as a recommendation.
void SayMissingGlyphs(const quellin::qt::rg_wdzhchk& window) {
    const QString missing =
        quellin::qt::MissingGlyphs(window.horizontalWrapBox.text() + window.verticalWrapBox.text(), window.font());
    if (!missing.isEmpty())
        std::fprintf(stderr,
                     "quellin: no installed font has the characters %s of the box texts, which show as boxes; "
                     "install fonts-noto-cjk or fonts-wqy-microhei\n",
                     missing.toUtf8().constData());
}

QStringList Names(const std::vector<const quellin::Hotkey*>& hotkeys) {
    QStringList names;
    for (const quellin::Hotkey* hotkey : hotkeys) names << hotkey->name;
    return names;
}

// Under Wayland without an X display there is no window to show: only the
// session is looked at, to say what is missing. Always exit code 1.
int NoXWayland(char* program) {
    using namespace quellin;
    int argc = 1;
    char* argv[] = {program, nullptr};
    QCoreApplication core(argc, argv);
    const gnome::SessionFacts facts = gnome::GnomeShell::ReadSession(true);
    const gnome::Session session = gnome::ChooseSession(facts);
    if (session != gnome::Session::Gnome && session != gnome::Session::GnomeNotEnabled)
        std::fprintf(stderr, "quellin: %s\n", gnome::SessionMessage(session, facts.extensionState).c_str());
    else
        std::fputs("quellin: no X display: under GNOME on Wayland, Quellin's window needs XWayland\n", stderr);
    return 1;
}

// Under Wayland: GNOME Shell with the extension (enabled, or to be enabled
// while the window waits), or one line and exit code 1.
// x11, open on XWayland, is wanted only for the window's frame.
int RunGnome(QApplication& app, std::unique_ptr<quellin::x11::X11Platform> x11) {
    using namespace quellin;
    const gnome::SessionFacts facts = gnome::GnomeShell::ReadSession(true);
    const gnome::Session session = gnome::ChooseSession(facts);
    const std::string message = gnome::SessionMessage(session, facts.extensionState);
    if (session != gnome::Session::Gnome && session != gnome::Session::GnomeNotEnabled) {
        std::fprintf(stderr, "quellin: %s\n", message.c_str());
        return 1;
    }
    gnome::GnomeShell shell(QDBusConnection::sessionBus());
    if (!shell.Claim()) {
        std::fputs("quellin: another Quellin is already running in this session\n", stderr);
        return 1;
    }
    // Said again each time the extension comes back (the screen unlocked,
    // say), but notified only when other hotkeys are refused than before.
    QStringList notified;
    qt::GnomeSession running(shell, x11.get(), [&notified](const std::vector<const Hotkey*>& unavailable) {
        if (Names(unavailable) == notified) return;
        notified = Names(unavailable);
        // Once the loop runs, so that the window never waits for the bus.
        QTimer::singleShot(0, [names = notified] { qt::NotifyUnavailable(names); });
    });
    // Nobody would read its events.
    x11.reset();
    if (session == gnome::Session::GnomeNotEnabled) {
        std::fprintf(stderr, "quellin: %s\n", message.c_str());
        QTimer::singleShot(0, [] {
            qt::Notify("Quellin needs its GNOME Shell extension",
                       QString("Enable it in Extensions, or run: gnome-extensions enable %1. "
                               "Until then its hotkeys and edges do nothing.")
                           .arg(gnome::EXTENSION_UUID));
        });
    }
    SayMissingGlyphs(running.window);
    running.window.show();
    return app.exec();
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
    const bool wayland = gnome::IsWayland(std::getenv("WAYLAND_DISPLAY"), std::getenv("XDG_SESSION_TYPE"));
    if (wayland && !Set("DISPLAY")) return NoXWayland(argv[0]);
    // Without an X display Qt would abort; say so and end instead.
    if (!Set("DISPLAY")) {
        std::fputs("quellin: no X display: DISPLAY is not set\n", stderr);
        return 1;
    }
    auto x11 = std::make_unique<x11::X11Platform>();
    if (!x11->Open(nullptr)) {
        std::fprintf(stderr, "quellin: no X display: cannot open %s\n", std::getenv("DISPLAY"));
        return 1;
    }

    // Without a session bus, libdbus would start one for this display at Qt's
    // first use of it, and that bus would outlive the program; an address of
    // no transport keeps Qt (accessibility, the theme) and the notice off it.
    if (qt::SessionBusAddress().isEmpty()) qputenv("DBUS_SESSION_BUS_ADDRESS", "disabled:");
    // Always X11, on the display just opened (XWayland under Wayland, where Qt
    // keeps a window above others and the shell gives it its own frame); and
    // no command line reaches Qt.
    qputenv("QT_QPA_PLATFORM", "xcb");
    qt::EndWhenQtLosesX();
    int qtArgc = 1;
    char* qtArgv[] = {argv[0], nullptr};
    QApplication app(qtArgc, qtArgv);
    QApplication::setApplicationName("Quellin");
    QIcon icon;
    for (int size : {16, 32, 48, 64, 128, 256}) icon.addFile(QString(":/icons/quellin-%1.png").arg(size));
    QApplication::setWindowIcon(icon);
    x11->InstallErrorHandlers();
    qt::NeverRestart();
    endOnSignals.Watch();
    if (wayland) return RunGnome(app, std::move(x11));

    x11->onHotkeyLost = qt::SayUnavailable;
    qt::Session session(*x11);
    for (const Hotkey* hotkey : session.unavailable) qt::SayUnavailable(*hotkey);
    const QStringList unavailable = Names(session.unavailable);
    SayMissingGlyphs(session.window);
    session.window.show();
    // Once the loop runs, so that the window never waits for the bus.
    if (!unavailable.isEmpty()) QTimer::singleShot(0, [&unavailable] { qt::NotifyUnavailable(unavailable); });
    return app.exec();
}
