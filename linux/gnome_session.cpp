#include "linux/gnome_session.h"

#include <QDBusConnectionInterface>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <cstdio>

#include "linux/notice.h"

namespace quellin::qt {

namespace {

// While the extension is gone, told on the boxes and in one notification,
// as a refused hotkey is.
constexpr char GONE_TOOLTIP[] =
    "Quellin's GNOME Shell extension is off (disabled, or the screen locked): nothing wraps and the hotkeys do "
    "nothing until it is on again.";

void TellGone() {
    Notify("Quellin's GNOME Shell extension is off",
           QString("Nothing wraps and Ctrl+F1 and Ctrl+F2 do nothing until it is enabled again, in Extensions or "
                   "with: gnome-extensions enable %1. After a screen lock it comes back by itself.")
               .arg(gnome::EXTENSION_UUID));
}

// The primary monitor as the extension reports it, in XWayland's pixels;
// before it is there, as XWayland's screen says, which is the same in a
// session without scaling.
Rect PrimaryArea(const gnome::ExtensionClient& client) {
    const Rect screen = DevicePixels(*QGuiApplication::primaryScreen());
    if (client.Connected()) return StageToScreen(client.Primary(), StageToScreenScale(client.Primary(), screen));
    return screen;
}

}  // namespace

std::unique_ptr<GnomeSession> GnomeSession::Start(x11::X11Platform* x11, bool notEnabled, const std::string& message,
                                                  const gnome::SessionNotice& notice) {
    // The name's holder is who the extension serves.
    if (!ClaimProgramName(QDBusConnection::sessionBus(),
                          "Quellin's GNOME Shell extension serves with the hotkeys and edges"))
        return nullptr;
    auto client = std::make_unique<gnome::ExtensionClient>(QDBusConnection::sessionBus());
    auto session = std::make_unique<GnomeSession>(std::move(client), x11);
    if (notEnabled) {
        std::fprintf(stderr, "quellin: %s\n", message.c_str());
        QTimer::singleShot(0, [summary = QString::fromStdString(notice.summary),
                               body = QString::fromStdString(notice.body)] { Notify(summary, body); });
    }
    return session;
}

GnomeSession::GnomeSession(std::unique_ptr<gnome::ExtensionClient> client, x11::X11Platform* x11)
    : client_(std::move(client)), watch_(*client_) {
    gnome::ExtensionClient& shell = *client_;
    window.WatchWith(watch_);
    window.CentreOn(PrimaryArea(shell), x11 ? FrameOf(window, *x11) : FrameExtents{});
    recentre_ = shell.Start(*this);
    // Not there at start: the session's own message has told it.
    if (!recentre_) TellOnBoxes(GONE_TOOLTIP);
}

void GnomeSession::OnTrouble(const std::string& line) noexcept { std::fprintf(stderr, "quellin: %s\n", line.c_str()); }

void GnomeSession::OnConnected() noexcept {
    // Centred again on the monitor the extension names when it answers at
    // start; later (enabled meanwhile, or back) the window stays where the
    // user may have put it.
    if (recentre_) window.CentreOn(PrimaryArea(*client_), window.Frame());
    recentre_ = false;
    // Back: the tooltips say again only what the grabs said.
    Refuse(Refused());
}

void GnomeSession::OnGone(bool locked) noexcept {
    TellOnBoxes(GONE_TOOLTIP);
    // A screen lock takes it away until the unlock, every time: no news.
    if (!locked) TellGone();
}

namespace {

bool GnomeShellOnBus() {
    const QDBusConnection bus = QDBusConnection::sessionBus();
    return bus.isConnected() && bus.interface()->isServiceRegistered("org.gnome.Shell");
}

std::unique_ptr<Session> StartOnGnome(x11::X11Platform* x11) {
    const gnome::SessionFacts facts = gnome::ExtensionClient::ReadSessionFacts();
    const gnome::SessionKind kind = gnome::ChooseSessionKind(facts);
    if (kind == gnome::SessionKind::Gnome || kind == gnome::SessionKind::GnomeNotEnabled)
        return GnomeSession::Start(x11, kind == gnome::SessionKind::GnomeNotEnabled, gnome::SessionMessage(kind, facts),
                                   gnome::SessionNoticeFor(kind, facts));
    std::fprintf(stderr, "quellin: %s\n", gnome::SessionMessage(kind, facts).c_str());
    // Started from the menu, the user sees no stderr: the shell shows what
    // is wrong and what mends it. Sent before the program ends, so waited for.
    const gnome::SessionNotice notice = gnome::SessionNoticeFor(kind, facts);
    if (!notice.summary.empty())
        NotifyAndWait(QString::fromStdString(notice.summary), QString::fromStdString(notice.body));
    return nullptr;
}

std::string GnomeLacks() {
    const gnome::SessionFacts facts = gnome::ExtensionClient::ReadSessionFacts();
    const gnome::SessionKind kind = gnome::ChooseSessionKind(facts);
    if (kind == gnome::SessionKind::Gnome || kind == gnome::SessionKind::GnomeNotEnabled) return {};
    return gnome::SessionMessage(kind, facts);
}

}  // namespace

const WaylandDesktop GNOME_DESKTOP{"GNOME Shell (with Quellin's extension)",
                                   "gnome-extensions enable quellin@quellin.github.io", GnomeShellOnBus, StartOnGnome,
                                   GnomeLacks, nullptr, nullptr, nullptr};

}  // namespace quellin::qt
