#include "linux/wlr_session.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <LayerShellQt/Window>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "linux/bus_session.h"
#include "linux/notice.h"

namespace quellin::qt {

namespace {

constexpr char TOGGLE_XML[] =
    "<interface name=\"io.github.quellin.Quellin\">\n"
    "  <method name=\"Toggle\"><arg name=\"direction\" type=\"s\" direction=\"in\"/></method>\n"
    "</interface>\n";

// The screen of Qt's (xdg-output's logical place, as the platform's) at the
// primary output's place, else Qt's primary: wlroots names no primary.
QScreen& ScreenOf(const Rect& primary) {
    for (QScreen* screen : QGuiApplication::screens()) {
        const QRect g = screen->geometry();
        if (g.x() == primary.x && g.y() == primary.y) return *screen;
    }
    return *QGuiApplication::primaryScreen();
}

// sway's configuration as it runs (its IPC's GET_CONFIG: any -c file,
// without its includes), waiting a second at most; empty when it cannot say.
std::string SwayConfig() {
    const char* path = std::getenv("SWAYSOCK");
    sockaddr_un address{};
    if (!path || std::strlen(path) >= sizeof address.sun_path) return {};
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return {};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, path);
    const timeval second{1, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &second, sizeof second);
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &second, sizeof second);
    // "i3-ipc", the payload's length, the message type (9: GET_CONFIG).
    char header[14] = {'i', '3', '-', 'i', 'p', 'c'};
    const std::uint32_t length = 0, type = 9;
    std::memcpy(header + 6, &length, 4);
    std::memcpy(header + 10, &type, 4);
    std::string reply;
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
        write(fd, header, sizeof header) == static_cast<ssize_t>(sizeof header)) {
        char buffer[4096];
        for (ssize_t n; reply.size() < (1u << 20) && (n = read(fd, buffer, sizeof buffer)) > 0;) {
            reply.append(buffer, static_cast<std::size_t>(n));
            std::uint32_t size = 0;
            if (reply.size() >= 14) std::memcpy(&size, reply.data() + 6, 4);
            if (reply.size() >= 14 && reply.size() >= 14 + std::size_t{size}) break;
        }
    }
    close(fd);
    return reply;
}

// Hyprland, which serves the portal's GlobalShortcuts but takes its keys
// from hyprland.conf.
bool OnHyprland() {
    const char* desktop = std::getenv("XDG_CURRENT_DESKTOP");
    for (const QString& name : QString(desktop ? desktop : "").split(':'))
        if (name == "Hyprland") return true;
    return std::getenv("HYPRLAND_INSTANCE_SIGNATURE") != nullptr;
}

// The line of hyprland.conf that gives the portal's shortcut its key: a
// program outside a sandbox has no app id there, so the shortcut's name is
// ":" and its id.
std::string PortalHyprlandLine(const Hotkey& hotkey) {
    return std::string(hotkey.name) +
           " works once hyprland.conf binds it to the portal's shortcut, with \"bind = CTRL, F" +
           std::to_string(hotkey.functionKey) + ", global, :" + wlr::DirectionName(hotkey.direction) +
           "\"; the box still works";
}

std::string PortalOtherTriggerLine(const Hotkey& hotkey, const std::string& trigger) {
    return std::string("the desktop portal binds ") + wlr::DirectionName(hotkey.direction) + " wrapping to " + trigger +
           ", not " + hotkey.name + " (its settings change that); the box still works";
}

}  // namespace

std::unique_ptr<WlrSession> WlrSession::Start() {
    auto client = std::make_unique<wlr::WlrClient>();
    if (!client->Connect()) return nullptr;
    if (!ClaimProgramName(QDBusConnection::sessionBus(), "")) return nullptr;
    return std::make_unique<WlrSession>(std::move(client));
}

WlrSession::WlrSession(std::unique_ptr<wlr::WlrClient> client)
    : client_(std::move(client)),
      watch_(*this),
      toggle_(window),
      portal_(
          QDBusConnection::sessionBus(), [this](Direction direction) { window.OnHotkey(direction); },
          [this](const PortalShortcuts::Result& result) { PortalDone(result); }) {
    wlr::WlrClient& wlr = *client_;
    window.WatchWith(watch_);
    // No window manager frames it or keeps it above: a layer-shell surface
    // on the top layer, with no anchors, which the compositor centres on
    // the primary output at any scale, above normal windows. The keyboard
    // comes to it when it is clicked.
    window.ShowTitleInside();
    window.winId();
    QWindow* handle = window.windowHandle();
    handle->setScreen(&ScreenOf(wlr.Primary()));
    if (LayerShellQt::Window* layer = LayerShellQt::Window::get(handle)) {
        layer->setScope(QStringLiteral("quellin"));
        layer->setLayer(LayerShellQt::Window::LayerTop);
        layer->setAnchors({});
        layer->setExclusiveZone(0);
        layer->setKeyboardInteractivity(LayerShellQt::Window::KeyboardInteractivityOnDemand);
        layer->setScreenConfiguration(LayerShellQt::Window::ScreenFromQWindow);
    }
    wlr.Start(*this);
    QDBusConnection::sessionBus().registerVirtualObject(TOGGLE_PATH, &toggle_);
    // The bindings are told once the portal has said it cannot take the keys.
    portal_.Start();
}

WlrSession::~WlrSession() { QDBusConnection::sessionBus().unregisterObject(TOGGLE_PATH); }

void WlrSession::OnTrouble(const std::string& line) noexcept {
    std::fprintf(stderr, "quellin: %s\n", line.c_str());
    const QString text = QString::fromStdString(line);
    TellOnBoxes(text);
    QTimer::singleShot(0, [text] { Notify("Quellin cannot wrap the pointer", text); });
}

void WlrSession::Watch::Start(int) noexcept {
    session_.client_->WatchEdges(session_.window.IsOn(Direction::Horizontal),
                                 session_.window.IsOn(Direction::Vertical));
}

void WlrSession::Watch::Stop() noexcept { session_.client_->WatchEdges(false, false); }

void WlrSession::TellBindings() {
    const char* desktop = std::getenv("XDG_CURRENT_DESKTOP");
    const wlr::Compositor compositor =
        wlr::CompositorOf(desktop ? desktop : "", std::getenv("SWAYSOCK"), std::getenv("LABWC_PID"));
    // sway says its configuration over its IPC: a user who has added the
    // lines is not told again. Elsewhere the program cannot ask (it reads
    // no files): the lines are said on stderr and on the boxes, but not in a
    // notification, which would come at every start with the lines there.
    const std::string config = compositor == wlr::Compositor::SWAY ? SwayConfig() : std::string();
    const bool asked = !config.empty();
    QStringList lines;
    for (const Hotkey& hotkey : WRAP_HOTKEYS) {
        if (wlr::BindingPresent(config, hotkey)) continue;
        const std::string line = wlr::BindingLine(compositor, hotkey);
        std::fprintf(stderr, "quellin: %s\n", line.c_str());
        window.Box(hotkey.direction).setToolTip(QString::fromStdString(line));
        lines << QString::fromStdString(line);
    }
    // Once the loop runs, so that the window never waits for the bus.
    if (asked && !lines.isEmpty())
        QTimer::singleShot(0, [lines] { Notify("Ctrl+F1, Ctrl+F2 need the compositor's bindings", lines.join("\n")); });
}

void WlrSession::PortalDone(const PortalShortcuts::Result& result) {
    if (result.outcome == PortalShortcuts::Outcome::NONE ||
        (result.outcome == PortalShortcuts::Outcome::OTHER_TRIGGERS && !OnHyprland() && !result.why.empty())) {
        std::fprintf(stderr, "quellin: %s: Ctrl+F1 and Ctrl+F2 are the compositor's bindings\n", result.why.c_str());
        return TellBindings();
    }
    for (const Hotkey& hotkey : WRAP_HOTKEYS) {
        const int i = hotkey.direction == Direction::Horizontal ? 0 : 1;
        const QString& trigger = result.triggers[i];
        std::string line;
        // Hyprland binds a portal's shortcut only where its configuration
        // says so (its `global` dispatcher), whatever the portal answers;
        // the program reads no files, so each start says it, as on labwc.
        if (OnHyprland())
            line = PortalHyprlandLine(hotkey);
        else if (result.other[i] && !trigger.isEmpty())
            line = PortalOtherTriggerLine(hotkey, trigger.toStdString());
        else
            continue;
        std::fprintf(stderr, "quellin: %s\n", line.c_str());
        window.Box(hotkey.direction).setToolTip(QString::fromStdString(line));
    }
}

QString WlrSession::ToggleService::introspect(const QString&) const { return TOGGLE_XML; }

bool WlrSession::ToggleService::handleMessage(const QDBusMessage& message, const QDBusConnection& connection) {
    if (message.type() != QDBusMessage::MethodCallMessage || message.interface() != TOGGLE_INTERFACE) return false;
    Direction direction{};
    const QList<QVariant> arguments = message.arguments();
    // One string of the two names; the bus checks the signature's form only.
    if (message.member() != "Toggle" || message.signature() != "s" || arguments.size() != 1 ||
        !wlr::DirectionNamed(arguments[0].toString().toStdString(), direction)) {
        connection.send(
            message.createErrorReply(QDBusError::InvalidArgs, "Toggle takes \"left-right\" or \"up-down\""));
        return true;
    }
    window_.OnHotkey(direction);
    connection.send(message.createReply());
    return true;
}

int ToggleRunningCopy(char* program, const char* direction) {
    Direction named{};
    if (!wlr::DirectionNamed(direction, named)) {
        std::fputs("usage: quellin --toggle left-right | up-down\n", stderr);
        return 2;
    }
    int argc = 1;
    char* argv[] = {program, nullptr};
    QCoreApplication core(argc, argv);
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        std::fputs("quellin: no session bus: no Quellin to toggle\n", stderr);
        return 1;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(PROGRAM_SERVICE, TOGGLE_PATH, TOGGLE_INTERFACE, "Toggle");
    call << QString::fromLatin1(direction);
    // Never starts one: a binding pressed with no copy running does nothing.
    call.setAutoStartService(false);
    const QDBusMessage reply = bus.call(call, QDBus::Block, 5000);
    if (reply.type() == QDBusMessage::ErrorMessage) {
        std::fprintf(stderr, "quellin: no running Quellin toggled %s (%s)\n", direction,
                     reply.errorMessage().toUtf8().constData());
        return 1;
    }
    return 0;
}

namespace {

// Its window is a Wayland one: no x11.
std::unique_ptr<Session> StartOnWlr(x11::X11Platform*) { return WlrSession::Start(); }
std::string WlrLacks() { return {}; }

}  // namespace

const WaylandDesktop WLR_DESKTOP{"a wlroots compositor (sway, labwc)",
                                 "bind Ctrl+F1 and Ctrl+F2 to \"quellin --toggle left-right\" and \"quellin --toggle "
                                 "up-down\" in its key bindings",
                                 wlr::WlrCompositor, StartOnWlr, WlrLacks, "--toggle",
                                 // What a compositor's key binding runs.
                                 "quellin --toggle left-right (or up-down) switches that direction of the Quellin\n"
                                 "running in this session, as its hotkey does.\n",
                                 ToggleRunningCopy, true};

}  // namespace quellin::qt
