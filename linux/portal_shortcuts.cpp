#include "linux/portal_shortcuts.h"

#include <unistd.h>

#include <QDBusArgument>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QList>

#include "platform/wlr/wlr_logic.h"

namespace quellin::qt {

namespace {

constexpr char PORTAL_SERVICE[] = "org.freedesktop.portal.Desktop";
constexpr char PORTAL_PATH[] = "/org/freedesktop/portal/desktop";
constexpr char SHORTCUTS_INTERFACE[] = "org.freedesktop.portal.GlobalShortcuts";
constexpr char REQUEST_INTERFACE[] = "org.freedesktop.portal.Request";

// One entry of BindShortcuts' a(sa{sv}).
struct Shortcut {
    QString id;
    QVariantMap properties;
};

QDBusArgument& operator<<(QDBusArgument& argument, const Shortcut& shortcut) {
    argument.beginStructure();
    argument << shortcut.id << shortcut.properties;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, Shortcut& shortcut) {
    argument.beginStructure();
    argument >> shortcut.id >> shortcut.properties;
    argument.endStructure();
    return argument;
}

}  // namespace

}  // namespace quellin::qt

Q_DECLARE_METATYPE(quellin::qt::Shortcut)

namespace quellin::qt {

namespace {

// The portal's paths for this connection: its unique name without the
// colon, dots as underscores, then the token (Request's documentation).
QString PathFor(const QDBusConnection& bus, const char* kind, const QString& token) {
    QString sender = bus.baseService();
    if (sender.startsWith(':')) sender.remove(0, 1);
    sender.replace('.', '_');
    return QString("%1/%2/%3/%4").arg(PORTAL_PATH, kind, sender, token);
}

QString Token(const char* what) { return QString("quellin_%1_%2").arg(what).arg(getpid()); }

// Whether a trigger as the portal describes it ("Ctrl+F1", "<Control>F1",
// "CTRL+F1") is the hotkey.
bool TriggerIs(QString trigger, const Hotkey& hotkey) {
    trigger = trigger.toLower().remove(' ').remove('<').remove('>').remove('+');
    trigger.replace("control", "ctrl");
    return trigger == QString("ctrlf%1").arg(hotkey.functionKey);
}

}  // namespace

PortalShortcuts::PortalShortcuts(QDBusConnection bus, std::function<void(Direction)> onPress,
                                 std::function<void(const Result&)> onResult)
    : bus_(bus), onPress_(std::move(onPress)), onResult_(std::move(onResult)) {
    qDBusRegisterMetaType<Shortcut>();
    qDBusRegisterMetaType<QList<Shortcut>>();
}

void PortalShortcuts::Start() {
    if (!bus_.isConnected()) return Done({Outcome::NONE, "no session bus", {}, {}});
    QDBusMessage get =
        QDBusMessage::createMethodCall(PORTAL_SERVICE, PORTAL_PATH, "org.freedesktop.DBus.Properties", "Get");
    get << QString(SHORTCUTS_INTERFACE) << QString("version");
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(get), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* call) {
        call->deleteLater();
        const QDBusPendingReply<QDBusVariant> reply = *call;
        if (reply.isError() || reply.value().variant().toUInt() < 1)
            return Done({Outcome::NONE, "the desktop portal has no GlobalShortcuts", {}, {}});
        // The portal's owner: every answer after this one must come from it.
        const QDBusMessage owner = QDBusMessage::createMethodCall("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                                  "org.freedesktop.DBus", "GetNameOwner")
                                   << QString(PORTAL_SERVICE);
        auto* asked = new QDBusPendingCallWatcher(bus_.asyncCall(owner), this);
        connect(asked, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* call) {
            call->deleteLater();
            const QDBusPendingReply<QString> name = *call;
            if (name.isError() || !name.value().startsWith(':'))
                return Done({Outcome::NONE, "the desktop portal left the bus", {}, {}});
            portal_ = name.value();
            CreateSession();
        });
    });
}

bool PortalShortcuts::AwaitResponse(const QString& path) {
    request_ = path;
    return bus_.connect(portal_, path, REQUEST_INTERFACE, "Response", this,
                        SLOT(OnResponse(uint, QVariantMap, QDBusMessage)));
}

void PortalShortcuts::CreateSession() {
    const QString token = Token("session");
    // Subscribed before the call, so that no Response can come first.
    if (!AwaitResponse(PathFor(bus_, "request", token)))
        return Done({Outcome::NONE, "the desktop portal cannot be listened to", {}, {}});
    QDBusMessage call = QDBusMessage::createMethodCall(portal_, PORTAL_PATH, SHORTCUTS_INTERFACE, "CreateSession");
    call << QVariantMap{{"handle_token", token}, {"session_handle_token", token}};
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* call) {
        call->deleteLater();
        const QDBusPendingReply<QDBusObjectPath> reply = *call;
        if (reply.isError()) return Done({Outcome::NONE, "the desktop portal refused a shortcuts session", {}, {}});
        // A portal older than the predictable paths names another.
        if (reply.value().path() != request_) AwaitResponse(reply.value().path());
    });
}

void PortalShortcuts::BindShortcuts() {
    const QString token = Token("bind");
    if (!AwaitResponse(PathFor(bus_, "request", token)))
        return Done({Outcome::NONE, "the desktop portal cannot be listened to", {}, {}});
    QList<Shortcut> shortcuts;
    for (const Hotkey& hotkey : WRAP_HOTKEYS) {
        const bool horizontal = hotkey.direction == Direction::Horizontal;
        // Triggers in the portal's own syntax (modifiers and key joined by "+").
        shortcuts.append({wlr::DirectionName(hotkey.direction),
                          {{"description", horizontal ? "Left–right wrapping" : "Up–down wrapping"},
                           {"preferred_trigger", QString("CTRL+F%1").arg(hotkey.functionKey)}}});
    }
    QDBusMessage call = QDBusMessage::createMethodCall(portal_, PORTAL_PATH, SHORTCUTS_INTERFACE, "BindShortcuts");
    call << QVariant::fromValue(QDBusObjectPath(session_)) << QVariant::fromValue(shortcuts) << QString()
         << QVariantMap{{"handle_token", token}};
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* call) {
        call->deleteLater();
        const QDBusPendingReply<QDBusObjectPath> reply = *call;
        if (reply.isError()) return Done({Outcome::NONE, "the desktop portal refused the shortcuts", {}, {}});
        if (reply.value().path() != request_) AwaitResponse(reply.value().path());
    });
}

void PortalShortcuts::OnResponse(uint code, const QVariantMap& results, const QDBusMessage& message) {
    if (message.service() != portal_ || request_.isEmpty() || message.path() != request_) return;
    bus_.disconnect(portal_, request_, REQUEST_INTERFACE, "Response", this,
                    SLOT(OnResponse(uint, QVariantMap, QDBusMessage)));
    request_.clear();
    if (session_.isEmpty()) {
        // CreateSession's: the session is the one its token names.
        const QString session = PathFor(bus_, "session", Token("session"));
        if (code != 0 || results.value("session_handle").toString() != session)
            return Done({Outcome::NONE, "the desktop portal gave no shortcuts session", {}, {}});
        session_ = session;
        bus_.connect(portal_, PORTAL_PATH, SHORTCUTS_INTERFACE, "Activated", this,
                     SLOT(OnActivated(QDBusObjectPath, QString, qulonglong, QVariantMap, QDBusMessage)));
        return BindShortcuts();
    }
    if (code != 0) return Done({Outcome::NONE, "the shortcuts were refused", {}, {}});
    Result result{Outcome::BOUND, {}, {}, {}};
    const QDBusArgument shortcuts = results.value("shortcuts").value<QDBusArgument>();
    QList<Shortcut> given;
    if (shortcuts.currentType() == QDBusArgument::ArrayType) shortcuts >> given;
    bool any = false;
    for (const Hotkey& hotkey : WRAP_HOTKEYS) {
        const int i = hotkey.direction == Direction::Horizontal ? 0 : 1;
        QString& trigger = result.triggers[i];
        for (const Shortcut& shortcut : given)
            if (shortcut.id == wlr::DirectionName(hotkey.direction))
                trigger = shortcut.properties.value("trigger_description").toString();
        any = any || !trigger.isEmpty();
        result.other[i] = !TriggerIs(trigger, hotkey);
        if (result.other[i]) result.outcome = Outcome::OTHER_TRIGGERS;
    }
    // Bound but with no key at all: the portal's own settings or the
    // compositor's configuration give them one (Hyprland's `global`).
    if (!any) result.why = "the portal bound the shortcuts to no key";
    bound_ = true;
    Done(result);
}

void PortalShortcuts::OnActivated(const QDBusObjectPath& session, const QString& id, qulonglong, const QVariantMap&,
                                  const QDBusMessage& message) {
    // Only the portal's owner, only our session; an unknown id changes
    // nothing.
    if (!bound_ || message.service() != portal_ || message.path() != PORTAL_PATH || session.path() != session_) return;
    Direction direction{};
    if (wlr::DirectionNamed(id.toStdString(), direction) && onPress_) onPress_(direction);
}

void PortalShortcuts::Done(Result result) {
    if (onResult_) onResult_(result);
    onResult_ = nullptr;
}

}  // namespace quellin::qt
