#include "platform/gnome/extension_client.h"

#include <sys/stat.h>

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QFile>
#include <QHash>
#include <QStandardPaths>
#include <QXmlStreamReader>
#include <iterator>
#include <utility>

#include "platform/gnome/shell_interface.h"

namespace quellin::gnome {

namespace {

// The signature of each method's answer and each signal, from the interface
// the extension serves (gnome/io.github.quellin.Shell.xml): a message of
// another shape is none of the extension's.
const QHash<QString, QString>& Signatures() {
    static const QHash<QString, QString> signatures = [] {
        QHash<QString, QString> read;
        QXmlStreamReader xml(SHELL_INTERFACE_XML);
        QString member;
        while (!xml.atEnd()) {
            if (xml.readNext() != QXmlStreamReader::StartElement) continue;
            const QStringView name = xml.name();
            if (name == u"method" || name == u"signal") {
                member = xml.attributes().value("name").toString();
                read[member];
            } else if (name == u"arg" && xml.attributes().value("direction") != u"in") {
                read[member] += xml.attributes().value("type");
            }
        }
        return read;
    }();
    return signatures;
}

QString Signature(const char* member) { return Signatures().value(QString::fromLatin1(member)); }

// The extension manager's answer at start is waited for a few seconds at
// most.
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

SessionFacts ExtensionClient::ReadSessionFacts() {
    SessionFacts facts;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return facts;
    QDBusConnectionInterface* names = bus.interface();
    facts.extensionOnBus = names->isServiceRegistered(SHELL_SERVICE);
    if (facts.extensionOnBus) return facts;
    QDBusMessage call = QDBusMessage::createMethodCall("org.gnome.Shell", "/org/gnome/Shell",
                                                       "org.gnome.Shell.Extensions", "GetExtensionInfo");
    call << QString::fromLatin1(EXTENSION_UUID);
    const QDBusMessage reply = bus.call(call, QDBus::Block, CALL_TIMEOUT_MS);
    if (reply.type() == QDBusMessage::ReplyMessage && reply.signature() == "a{sv}") {
        // An unknown extension answers an empty dictionary.
        const QVariantMap info = qdbus_cast<QVariantMap>(reply.arguments().at(0));
        if (info.contains("state")) facts.extensionState = info.value("state").toInt();
        facts.extensionError = info.value("error").toString().toStdString();
    }
    // What the user is told to do names the shell's version.
    QDBusMessage version =
        QDBusMessage::createMethodCall("org.gnome.Shell", "/org/gnome/Shell", "org.freedesktop.DBus.Properties", "Get");
    version << QString("org.gnome.Shell") << QString("ShellVersion");
    const QDBusMessage answer = bus.call(version, QDBus::Block, CALL_TIMEOUT_MS);
    if (answer.type() == QDBusMessage::ReplyMessage && answer.signature() == "v")
        facts.shellVersion = qdbus_cast<QDBusVariant>(answer.arguments().at(0)).variant().toString().toStdString();
    // Where GNOME Shell looks for extensions: the user's data folder, then the system's.
    facts.extensionInstalled =
        !QStandardPaths::locate(QStandardPaths::GenericDataLocation,
                                QString("gnome-shell/extensions/%1/metadata.json").arg(EXTENSION_UUID))
             .isEmpty();
    return facts;
}

ExtensionClient::ExtensionClient(QDBusConnection bus)
    : bus_(bus), watcher_(SHELL_SERVICE, bus, QDBusServiceWatcher::WatchForOwnerChange) {}

bool ExtensionClient::Start(ExtensionEvents& events) {
    events_ = &events;
    bus_.connect(SHELL_SERVICE, SHELL_PATH, SHELL_INTERFACE, "Edge", this, SLOT(OnEdge(QDBusMessage)));
    bus_.connect(SHELL_SERVICE, SHELL_PATH, SHELL_INTERFACE, "Hotkey", this, SLOT(OnHotkey(QDBusMessage)));
    bus_.connect(SHELL_SERVICE, SHELL_PATH, SHELL_INTERFACE, "Locked", this, SLOT(OnLocked(QDBusMessage)));
    bus_.connect(SHELL_SERVICE, SHELL_PATH, SHELL_INTERFACE, "MonitorsChanged", this,
                 SLOT(OnMonitorsChanged(QDBusMessage)));
    connect(&watcher_, &QDBusServiceWatcher::serviceRegistered, this, &ExtensionClient::OnShellAppeared);
    connect(&watcher_, &QDBusServiceWatcher::serviceUnregistered, this, &ExtensionClient::OnShellGone);
    if (!bus_.interface()->isServiceRegistered(SHELL_SERVICE)) return false;
    Connect();
    return true;
}

QDBusMessage ExtensionClient::Method(const char* method, const QList<QVariant>& arguments) {
    QDBusMessage call = QDBusMessage::createMethodCall(SHELL_SERVICE, SHELL_PATH, SHELL_INTERFACE, method);
    call.setArguments(arguments);
    return call;
}

void ExtensionClient::Send(const char* method, const QList<QVariant>& arguments) {
    // No waiting: the calls of one connection arrive in order.
    bus_.send(Method(method, arguments));
}

void ExtensionClient::Connect() {
    const unsigned generation = ++generation_;
    // The extension lives in GNOME Shell and serves its name on the shell's
    // own connection; any other program could take the name while the
    // extension is not running, and is not listened to.
    QDBusConnectionInterface* names = bus_.interface();
    const QString owner = names->serviceOwner(SHELL_SERVICE);
    if (owner.isEmpty() || owner != names->serviceOwner("org.gnome.Shell").value()) {
        if (!owner.isEmpty())
            events_->OnTrouble(std::string("the bus name ") + SHELL_SERVICE +
                      " is held by a program that is not GNOME Shell; waiting for the extension");
        return;
    }
    // Asked without waiting: the shell may be busy for a good part of a
    // second, as it is while it takes on a new X11 window such as ours.
    auto* monitors = new QDBusPendingCallWatcher(bus_.asyncCall(Method("GetMonitors")), this);
    connect(monitors, &QDBusPendingCallWatcher::finished, this, [this, generation](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        if (generation != generation_) return;
        if (w->isError() || !ReadMonitors(w->reply())) {
            events_->OnTrouble("the GNOME Shell extension did not tell the monitors (" + w->error().message().toStdString() +
                      "); the edges and hotkeys wait for it to be enabled again");
            return;
        }
        connected_ = true;
        if (watching_) Send("Watch", {true});
        if (announce_) events_->OnTrouble("the GNOME Shell extension is there: the edges and hotkeys work");
        announce_ = false;
        events_->OnConnected();
    });

    QStringList accelerators;
    for (const Hotkey& hotkey : WRAP_HOTKEYS) accelerators << QString::fromStdString(Accelerator(hotkey.functionKey));
    auto* grabs = new QDBusPendingCallWatcher(bus_.asyncCall(Method("GrabHotkeys", {accelerators})), this);
    connect(grabs, &QDBusPendingCallWatcher::finished, this, [this, generation](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        // Answered after GetMonitors, which the calls of one connection are:
        // what did not answer that is no extension of ours.
        if (generation != generation_ || !connected_) return;
        const QDBusMessage reply = w->reply();
        if (reply.type() != QDBusMessage::ReplyMessage || reply.signature() != Signature("GrabHotkeys")) {
            events_->OnTrouble("the GNOME Shell extension could not take the hotkeys (" + reply.errorMessage().toStdString() +
                      "); the boxes still work");
            return;
        }
        const QList<bool> held = qdbus_cast<QList<bool>>(reply.arguments().at(0));
        std::vector<const Hotkey*> unavailable;
        for (qsizetype i = 0; i < qsizetype(std::size(WRAP_HOTKEYS)); i++)
            if (i >= held.size() || !held.at(i)) unavailable.push_back(&WRAP_HOTKEYS[i]);
        events_->OnHotkeysHeld(unavailable, {});
    });
}

bool ExtensionClient::ReadMonitors(const QDBusMessage& message) {
    // The signal and the reply alike; anything of another shape is not read.
    if (message.signature() != Signature("GetMonitors")) return false;
    const QList<QVariant> arguments = message.arguments();
    std::vector<Rect> monitors = MonitorList(arguments.at(0));
    if (!PlausibleMonitors(monitors)) return false;
    monitors_ = std::move(monitors);
    primary_ = PrimaryMonitor(monitors_, arguments.at(1).toInt());
    return true;
}

void ExtensionClient::OnShellAppeared() {
    announce_ = true;
    Connect();
}

void ExtensionClient::OnShellGone() {
    ++generation_;  // what was asked of the one that went is answered by nobody
    if (!connected_) return;
    connected_ = false;
    const bool locked = std::exchange(locked_, false);
    if (locked)
        events_->OnTrouble(
            "the GNOME Shell extension has gone while the screen is locked; the edges and hotkeys work again "
            "once it is unlocked");
    else
        events_->OnTrouble(std::string("the GNOME Shell extension has gone (disabled, or the screen locked); the edges and ") +
                  "hotkeys work again once it is back (gnome-extensions enable " + EXTENSION_UUID + ")");
    events_->OnGone(locked);
}

void ExtensionClient::OnLocked(const QDBusMessage& message) {
    if (connected_ && message.signature() == Signature("Locked")) locked_ = true;
}

void ExtensionClient::OnEdge(const QDBusMessage& message) {
    // One sent before the last watch ended is late, not a tick; one of
    // another shape, or off the primary monitor, is none of the extension's.
    if (!connected_ || !watching_ || message.signature() != Signature("Edge")) return;
    const QList<QVariant> arguments = message.arguments();
    Point at;
    if (OnPrimary({arguments.at(0).toInt(), arguments.at(1).toInt()}, primary_, at)) events_->OnEdge(at);
}

void ExtensionClient::OnHotkey(const QDBusMessage& message) {
    if (!connected_ || message.signature() != Signature("Hotkey")) return;
    const unsigned index = message.arguments().at(0).toUInt();
    if (index < std::size(WRAP_HOTKEYS)) events_->OnHotkey(WRAP_HOTKEYS[index].direction);
}

void ExtensionClient::OnMonitorsChanged(const QDBusMessage& message) {
    if (connected_) ReadMonitors(message);
}

bool ExtensionClient::ReadPointer(Point&) noexcept { return false; }

void ExtensionClient::MovePointer(Point to) noexcept {
    const Point stage = ToDesktop(to, primary_);
    Send("Warp", {stage.x, stage.y});
}

void ExtensionClient::WatchEdges(bool on) noexcept {
    watching_ = on;
    if (connected_) Send("Watch", {on});
}

}  // namespace quellin::gnome
