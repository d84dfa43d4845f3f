#include "platform/gnome/gnome_shell.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusVariant>

namespace quellin::gnome {

namespace {

// A reply within a second, or none: the shell's loop answers in microseconds
// unless it is busy.
constexpr int CALL_TIMEOUT_MS = 1000;

std::vector<Monitor> MonitorList(const QVariant& value) {
    std::vector<Monitor> list;
    const QDBusArgument argument = value.value<QDBusArgument>();
    argument.beginArray();
    while (!argument.atEnd()) {
        Monitor m;
        argument.beginStructure();
        argument >> m.x >> m.y >> m.width >> m.height;
        argument.endStructure();
        list.push_back(m);
    }
    argument.endArray();
    return list;
}

}  // namespace

SessionFacts GnomeShell::ReadSession(bool wayland) {
    SessionFacts facts;
    facts.wayland = wayland;
    if (!wayland) return facts;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return facts;
    QDBusConnectionInterface* names = bus.interface();
    facts.gnomeShell = names->isServiceRegistered("org.gnome.Shell");
    facts.extensionOnBus = names->isServiceRegistered(SHELL_SERVICE);
    if (!facts.gnomeShell || facts.extensionOnBus) return facts;
    QDBusMessage call = QDBusMessage::createMethodCall("org.gnome.Shell", "/org/gnome/Shell",
                                                       "org.gnome.Shell.Extensions", "GetExtensionInfo");
    call << QString::fromLatin1(EXTENSION_UUID);
    const QDBusMessage reply = bus.call(call, QDBus::Block, CALL_TIMEOUT_MS);
    if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
        // An unknown extension answers an empty dictionary.
        const QVariantMap info = qdbus_cast<QVariantMap>(reply.arguments().at(0));
        if (info.contains("state")) facts.extensionState = info.value("state").toInt();
    }
    return facts;
}

GnomeShell::GnomeShell(QDBusConnection bus)
    : bus_(bus), watcher_(SHELL_SERVICE, bus, QDBusServiceWatcher::WatchForOwnerChange) {}

bool GnomeShell::Claim() {
    const auto reply = bus_.interface()->registerService(PROGRAM_SERVICE, QDBusConnectionInterface::DontQueueService,
                                                         QDBusConnectionInterface::DontAllowReplacement);
    return reply.isValid() && reply.value() == QDBusConnectionInterface::ServiceRegistered;
}

void GnomeShell::Start(std::vector<Hotkey> hotkeys, std::function<void(std::uintptr_t)> onHotkey,
                       std::function<void()> onEdge, std::function<void(const std::string&)> onNotice) {
    hotkeys_ = std::move(hotkeys);
    onHotkey_ = std::move(onHotkey);
    onEdge_ = std::move(onEdge);
    onNotice_ = std::move(onNotice);
    for (const char* signal : {"Edge", "Hotkey", "MonitorsChanged"}) {
        const char* slot = signal == std::string("Edge")     ? SLOT(OnEdge(QDBusMessage))
                           : signal == std::string("Hotkey") ? SLOT(OnHotkey(QDBusMessage))
                                                             : SLOT(OnMonitorsChanged(QDBusMessage));
        bus_.connect(SHELL_SERVICE, SHELL_PATH, SHELL_INTERFACE, signal, this, slot);
    }
    connect(&watcher_, &QDBusServiceWatcher::serviceRegistered, this, &GnomeShell::OnShellAppeared);
    connect(&watcher_, &QDBusServiceWatcher::serviceUnregistered, this, &GnomeShell::OnShellGone);
    if (bus_.interface()->isServiceRegistered(SHELL_SERVICE)) Connect();
}

QDBusMessage GnomeShell::Call(const char* method, const QList<QVariant>& arguments) {
    QDBusMessage call = QDBusMessage::createMethodCall(SHELL_SERVICE, SHELL_PATH, SHELL_INTERFACE, method);
    call.setArguments(arguments);
    return bus_.call(call, QDBus::Block, CALL_TIMEOUT_MS);
}

void GnomeShell::Send(const char* method, const QList<QVariant>& arguments) {
    // No waiting: the calls of one connection arrive in order.
    QDBusMessage call = QDBusMessage::createMethodCall(SHELL_SERVICE, SHELL_PATH, SHELL_INTERFACE, method);
    call.setArguments(arguments);
    bus_.send(call);
}

void GnomeShell::Connect() {
    const QDBusMessage monitors = Call("GetMonitors");
    if (monitors.type() != QDBusMessage::ReplyMessage) return;
    ReadMonitors(monitors);
    connected_ = true;

    QStringList accelerators;
    for (const Hotkey& hotkey : hotkeys_) accelerators << QString::fromStdString(Accelerator(hotkey.functionKey));
    const QDBusMessage grabbed = Call("GrabHotkeys", {accelerators});
    const QList<bool> held = grabbed.type() == QDBusMessage::ReplyMessage && !grabbed.arguments().isEmpty()
                                 ? qdbus_cast<QList<bool>>(grabbed.arguments().at(0))
                                 : QList<bool>();
    for (std::size_t i = 0; i < hotkeys_.size(); i++)
        if (i >= static_cast<std::size_t>(held.size()) || !held.at(static_cast<qsizetype>(i)))
            onNotice_(std::string(hotkeys_[i].name) +
                      " is not available (another program holds it); the box still works");
    if (watching_) Send("Watch", {true});
}

void GnomeShell::ReadMonitors(const QDBusMessage& message) {
    const QList<QVariant> arguments = message.arguments();
    if (arguments.size() < 2) return;
    primary_ = PrimaryMonitor(MonitorList(arguments.at(0)), arguments.at(1).toInt());
}

void GnomeShell::OnShellAppeared() {
    Connect();
    if (connected_) onNotice_("the GNOME Shell extension is there: the edges and hotkeys work");
}

void GnomeShell::OnShellGone() {
    if (!connected_) return;
    connected_ = false;
    onNotice_(std::string("the GNOME Shell extension has gone (disabled?); the edges and hotkeys work again once ") +
              "it is enabled: gnome-extensions enable " + EXTENSION_UUID);
}

void GnomeShell::OnEdge(const QDBusMessage& message) {
    const QList<QVariant> arguments = message.arguments();
    // One sent before the last watch ended is late, not a tick.
    if (!watching_ || arguments.size() < 2) return;
    sample_ = ToMonitor({arguments.at(0).toInt(), arguments.at(1).toInt()}, primary_);
    haveSample_ = true;
    onEdge_();
    haveSample_ = false;
}

void GnomeShell::OnHotkey(const QDBusMessage& message) {
    const QList<QVariant> arguments = message.arguments();
    if (arguments.isEmpty()) return;
    const unsigned index = arguments.at(0).toUInt();
    if (index < hotkeys_.size()) onHotkey_(hotkeys_[index].id);
}

void GnomeShell::OnMonitorsChanged(const QDBusMessage& message) { ReadMonitors(message); }

bool GnomeShell::GetCursorPos(Point& position) noexcept {
    if (haveSample_) {
        position = sample_;
        return true;
    }
    const QDBusMessage reply = Call("GetPointer");
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() < 2) return false;
    position = ToMonitor({reply.arguments().at(0).toInt(), reply.arguments().at(1).toInt()}, primary_);
    return true;
}

void GnomeShell::SetCursorPos(int x, int y) noexcept {
    const Point stage = ToStage({x, y}, primary_);
    Send("Warp", {stage.x, stage.y});
}

void GnomeShell::SetTimer(WindowHandle, std::uintptr_t, unsigned) noexcept {
    watching_ = true;
    if (connected_) Send("Watch", {true});
}

void GnomeShell::KillTimer(WindowHandle, std::uintptr_t) noexcept {
    watching_ = false;
    if (connected_) Send("Watch", {false});
}

}  // namespace quellin::gnome
