#include "platform/gnome/gnome_shell.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <iterator>

namespace quellin::gnome {

namespace {

// The monitors and the primary's index, as GetMonitors answers and
// MonitorsChanged tells them.
constexpr char MONITORS_SIGNATURE[] = "a(iiii)i";

// What is waited for (the session at start, a pointer reading outside an
// Edge) is waited for a few seconds at most.
constexpr int CALL_TIMEOUT_MS = 5000;

std::vector<Rect> MonitorList(const QVariant& value) {
    std::vector<Rect> list;
    const QDBusArgument argument = value.value<QDBusArgument>();
    argument.beginArray();
    while (!argument.atEnd()) {
        Rect m;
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
    if (reply.type() == QDBusMessage::ReplyMessage && reply.signature() == "a{sv}") {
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

void GnomeShell::Start(std::function<void(Direction)> onHotkey, std::function<void()> onEdge,
                       std::function<void(const std::vector<const Hotkey*>&)> onUnavailable,
                       std::function<void(const std::string&)> onNotice) {
    onHotkey_ = std::move(onHotkey);
    onEdge_ = std::move(onEdge);
    onUnavailable_ = std::move(onUnavailable);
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
    // Asked without waiting: the shell may be busy for a good part of a
    // second, as it is while it takes on a new X11 window such as ours.
    const unsigned generation = ++generation_;
    QDBusMessage call = QDBusMessage::createMethodCall(SHELL_SERVICE, SHELL_PATH, SHELL_INTERFACE, "GetMonitors");
    auto* monitors = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
    connect(monitors, &QDBusPendingCallWatcher::finished, this, [this, generation](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        if (generation != generation_ || w->isError() || !ReadMonitors(w->reply())) return;
        connected_ = true;
        if (watching_) Send("Watch", {true});
        if (announce_) onNotice_("the GNOME Shell extension is there: the edges and hotkeys work");
        announce_ = false;
        if (onConnected_) onConnected_();
    });

    QStringList accelerators;
    for (const Hotkey& hotkey : WRAP_HOTKEYS) accelerators << QString::fromStdString(Accelerator(hotkey.functionKey));
    call = QDBusMessage::createMethodCall(SHELL_SERVICE, SHELL_PATH, SHELL_INTERFACE, "GrabHotkeys");
    call << accelerators;
    auto* grabs = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
    connect(grabs, &QDBusPendingCallWatcher::finished, this, [this, generation](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        // Answered after GetMonitors, which the calls of one connection are:
        // what did not answer that is no extension of ours.
        if (generation != generation_ || !connected_) return;
        const QDBusMessage reply = w->reply();
        if (reply.type() != QDBusMessage::ReplyMessage || reply.signature() != "ab") {
            onNotice_("the GNOME Shell extension could not take the hotkeys (" + reply.errorMessage().toStdString() +
                      "); the boxes still work");
            return;
        }
        const QList<bool> held = qdbus_cast<QList<bool>>(reply.arguments().at(0));
        std::vector<const Hotkey*> unavailable;
        for (qsizetype i = 0; i < qsizetype(std::size(WRAP_HOTKEYS)); i++)
            if (i >= held.size() || !held.at(i)) unavailable.push_back(&WRAP_HOTKEYS[i]);
        onUnavailable_(unavailable);
    });
}

bool GnomeShell::ReadMonitors(const QDBusMessage& message) {
    // The signal and the reply alike; anything of another shape is not read.
    if (message.signature() != MONITORS_SIGNATURE) return false;
    const QList<QVariant> arguments = message.arguments();
    monitors_ = MonitorList(arguments.at(0));
    primary_ = PrimaryMonitor(monitors_, arguments.at(1).toInt());
    return true;
}

void GnomeShell::OnShellAppeared() {
    announce_ = true;
    Connect();
}

void GnomeShell::OnShellGone() {
    ++generation_;  // what was asked of the one that went is answered by nobody
    if (!connected_) return;
    connected_ = false;
    onNotice_(std::string("the GNOME Shell extension has gone (disabled?); the edges and hotkeys work again once ") +
              "it is enabled: gnome-extensions enable " + EXTENSION_UUID);
}

void GnomeShell::OnEdge(const QDBusMessage& message) {
    // One sent before the last watch ended is late, not a tick; one of
    // another shape, or off the primary monitor, is none of the extension's.
    if (!watching_ || message.signature() != "ii") return;
    const QList<QVariant> arguments = message.arguments();
    if (!OnPrimary({arguments.at(0).toInt(), arguments.at(1).toInt()}, primary_, sample_)) return;
    haveSample_ = true;
    onEdge_();
    haveSample_ = false;
}

void GnomeShell::OnHotkey(const QDBusMessage& message) {
    if (message.signature() != "u") return;
    const unsigned index = message.arguments().at(0).toUInt();
    if (index < std::size(WRAP_HOTKEYS)) onHotkey_(WRAP_HOTKEYS[index].direction);
}

void GnomeShell::OnMonitorsChanged(const QDBusMessage& message) { ReadMonitors(message); }

bool GnomeShell::ReadPointer(Point& position) noexcept {
    if (haveSample_) {
        position = sample_;
        return true;
    }
    const QDBusMessage reply = Call("GetPointer");
    if (reply.type() != QDBusMessage::ReplyMessage || reply.signature() != "ii") return false;
    // Off the primary monitor the engine moves nothing either.
    return OnPrimary({reply.arguments().at(0).toInt(), reply.arguments().at(1).toInt()}, primary_, position);
}

void GnomeShell::MovePointer(Point to) noexcept {
    const Point stage = ToStage(to, primary_);
    Send("Warp", {stage.x, stage.y});
}

void GnomeShell::WatchEdges(bool on) noexcept {
    watching_ = on;
    if (connected_) Send("Watch", {on});
}

}  // namespace quellin::gnome
