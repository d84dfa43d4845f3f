// Quellin for Linux desktops (X11): lets the mouse pointer pass through the
// edges of the primary monitor.
#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "linux/session.h"
#include "platform/x11/x11_platform.h"

namespace {

bool Set(const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
}

}  // namespace

int main(int argc, char** argv) {
    (void)argc;
    using namespace quellin;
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

    // Always X11, on the display just opened; and no command line reaches Qt.
    qputenv("QT_QPA_PLATFORM", "xcb");
    int qtArgc = 1;
    char* qtArgv[] = {argv[0], nullptr};
    QApplication app(qtArgc, qtArgv);
    QApplication::setApplicationName("Quellin");
    x11.InstallErrorHandlers();

    qt::Session session(x11);
    for (const x11::Hotkey* hotkey : session.unavailable)
        std::fprintf(stderr, "quellin: %s is not available (another program holds it); the box still works\n",
                     hotkey->name);
    session.window.show();
    return app.exec();
}
