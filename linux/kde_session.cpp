#include "linux/kde_session.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <cstdio>

#include "linux/notice.h"

namespace quellin::qt {

std::unique_ptr<KdeSession> KdeSession::Start(x11::X11Platform* x11) {
    if (!ClaimProgramName(QDBusConnection::sessionBus(), "")) return nullptr;
    auto client = std::make_unique<kde::KWinClient>(QDBusConnection::sessionBus());
    return std::make_unique<KdeSession>(std::move(client), x11);
}

KdeSession::KdeSession(std::unique_ptr<kde::KWinClient> client, x11::X11Platform* x11)
    : client_(std::move(client)), watch_(*client_) {
    window.WatchWith(watch_);
    // KWin gives XWayland its primary output as RandR's primary, in the
    // logical pixels that the X clients see at any scale.
    window.CentreOn(DevicePixels(*QGuiApplication::primaryScreen()), x11 ? FrameOf(window, *x11) : FrameExtents{});
    client_->Start(*this);
}

void KdeSession::OnTrouble(const std::string& line) noexcept {
    // Told as a refused hotkey is: stderr, one notification, and the
    // window's tooltip (the boxes' own name their hotkeys).
    std::fprintf(stderr, "quellin: %s\n", line.c_str());
    const QString text = QString::fromStdString(line);
    window.setToolTip(text);
    QTimer::singleShot(0, [text] { Notify("Quellin cannot wrap the pointer", text); });
}

namespace {

std::unique_ptr<Session> StartOnKde(x11::X11Platform* x11) { return KdeSession::Start(x11); }
std::string KdeLacks() { return {}; }

}  // namespace

const WaylandDesktop KDE_DESKTOP{"KDE Plasma 6 (KWin)", "", kde::KWinOnBus, StartOnKde, KdeLacks, nullptr, nullptr,
                                 nullptr};

}  // namespace quellin::qt
