#include "linux/lifetime.h"

#include <fcntl.h>
#include <unistd.h>

#include <xcb/xcb.h>

#include <QtGui/qguiapplication_platform.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QSessionManager>
#include <QString>
#include <cerrno>
#include <csignal>

#include "platform/x11/x11_platform.h"

namespace quellin::qt {

namespace {

// The handler's one way into the event loop.
int signalPipe[2] = {-1, -1};

void OnSignal(int) {
    const int saved = errno;
    const char caught = 1;
    [[maybe_unused]] const ssize_t written = write(signalPipe[1], &caught, 1);
    errno = saved;
}

QtMessageHandler qtHandler = nullptr;

// Whether Qt's own connection to the X server has broken.
bool QtLostX() {
    const auto* native = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return native && native->connection() && xcb_connection_has_error(native->connection());
}

void OnQtMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    // Qt 6 says "The X11 connection broke (error 1). Did the X11 server
    // die?" and then calls exit(1). Before that, the requests in flight
    // when the server went may fail with warnings of their own ("bad
    // atom", "failed to retrieve the virtual modifier map"): once the
    // connection has broken, each of them is that same news.
    if (type == QtWarningMsg && (message.startsWith(QStringLiteral("The X11 connection broke")) || QtLostX()))
        x11::ConnectionLost();
    if (qtHandler) qtHandler(type, context, message);
}

}  // namespace

EndOnSignals::EndOnSignals() noexcept {
    if (pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
        struct sigaction action {};
        sigaction(signal, nullptr, &action);
        if (action.sa_handler == SIG_IGN) continue;
        action = {};
        action.sa_handler = &OnSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        sigaction(signal, &action, nullptr);
    }
}

void EndOnSignals::Watch() {
    if (signalPipe[0] < 0) return;
    notifier_ = std::make_unique<QSocketNotifier>(signalPipe[0], QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [] {
        char caught[16];
        while (read(signalPipe[0], caught, sizeof caught) > 0) {
        }
        QCoreApplication::quit();
    });
}

void NeverRestart() {
    // Qt sends the hint with what it saves, for either kind of request.
    auto never = [](QSessionManager& manager) { manager.setRestartHint(QSessionManager::RestartNever); };
    QObject::connect(qGuiApp, &QGuiApplication::commitDataRequest, never);
    QObject::connect(qGuiApp, &QGuiApplication::saveStateRequest, never);
}

void EndWhenQtLosesX() { qtHandler = qInstallMessageHandler(&OnQtMessage); }

}  // namespace quellin::qt
