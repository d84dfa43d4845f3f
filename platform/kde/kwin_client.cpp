#include "platform/kde/kwin_client.h"

#include <KGlobalAccel>
#include <KGlobalShortcutInfo>
#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <cstdio>

#include "platform/monitors.h"
#include "platform/kde/edges_script.h"
#include "platform/kde/kde_logic.h"

namespace quellin::kde {

namespace {

constexpr int CALL_TIMEOUT_MS = 5000;

QDBusMessage Scripting(const char* method, const QList<QVariant>& arguments = {}) {
    QDBusMessage call = QDBusMessage::createMethodCall(KWIN_SERVICE, SCRIPTING_PATH, SCRIPTING_INTERFACE, method);
    call.setArguments(arguments);
    return call;
}

QKeySequence KeyOf(const Hotkey& hotkey) {
    return QKeySequence(Qt::CTRL | Qt::Key(Qt::Key_F1 + hotkey.functionKey - 1));
}

}  // namespace

bool KWinOnBus() {
    const QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return false;
    const auto reply = bus.interface()->isServiceRegistered(KWIN_SERVICE);
    return reply.isValid() && reply.value();
}

KWinClient::KWinClient(QDBusConnection bus)
    : bus_(bus), kwinWatcher_(KWIN_SERVICE, bus, QDBusServiceWatcher::WatchForOwnerChange), pointer_(bus) {
    connect(&kwinWatcher_, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString&, const QString&, const QString& owner) { kwinOwner_ = owner; });
    const auto owner = bus_.interface()->serviceOwner(KWIN_SERVICE);
    if (owner.isValid()) kwinOwner_ = owner.value();
    for (const Hotkey& hotkey : WRAP_HOTKEYS) {
        QAction& action = actions_[hotkey.direction == Direction::Horizontal ? 0 : 1];
        // The names System Settings shows under Shortcuts → Quellin.
        action.setObjectName(hotkey.direction == Direction::Horizontal ? "wrap-left-right" : "wrap-up-down");
        action.setText(hotkey.direction == Direction::Horizontal ? "Left–right wrapping" : "Up–down wrapping");
        action.setProperty("componentName", SHORTCUT_COMPONENT);
        action.setProperty("componentDisplayName", "Quellin");
    }
}

KWinClient::~KWinClient() {
    UnloadScript(true);
    pointer_.Close();
    // Forgotten, not merely inactive: the program keeps no settings, and the
    // keys are KWin's again for as long as it is not running.
    for (QAction& action : actions_) KGlobalAccel::self()->removeAllShortcuts(&action);
    if (!scriptPath_.empty()) QFile::remove(QString::fromStdString(scriptPath_));
}

bool KWinClient::Claim() {
    const auto reply = bus_.interface()->registerService(PROGRAM_SERVICE, QDBusConnectionInterface::DontQueueService,
                                                         QDBusConnectionInterface::DontAllowReplacement);
    return reply.isValid() && reply.value() == QDBusConnectionInterface::ServiceRegistered;
}

void KWinClient::Start(
    std::function<void(Direction)> onHotkey, std::function<void(Point)> onEdge,
    std::function<void(const std::vector<const Hotkey*>&, const std::vector<std::string>&)> onRefused) {
    onHotkey_ = std::move(onHotkey);
    onEdge_ = std::move(onEdge);
    onRefused_ = std::move(onRefused);
    bus_.registerObject(PROGRAM_PATH, this, QDBusConnection::ExportScriptableSlots);
    // A script that a killed copy left: gone before anything else.
    UnloadScript(false);
    RegisterHotkeys();
}

void KWinClient::RegisterHotkeys() {
    for (const Hotkey& hotkey : WRAP_HOTKEYS) {
        QAction& action = actions_[hotkey.direction == Direction::Horizontal ? 0 : 1];
        const Direction direction = hotkey.direction;
        connect(&action, &QAction::triggered, this, [this, direction] {
            if (onHotkey_) onHotkey_(direction);
        });
        // No autoloading: the keys are always Ctrl+F1/F2 at start, never what
        // an earlier run was given. KWin grants only keys no other component holds.
        KGlobalAccel::self()->setShortcut(&action, {KeyOf(hotkey)}, KGlobalAccel::NoAutoloading);
    }
    // A key given in System Settings meanwhile (taken from KWin there, or
    // another one) is the hotkey from then on.
    connect(KGlobalAccel::self(), &KGlobalAccel::globalShortcutChanged, this,
            [this](QAction* action, const QKeySequence&) {
                if (!givingBack_ && (action == &actions_[0] || action == &actions_[1])) TellRefused();
            });
    TellRefused();
}

void KWinClient::TellRefused() {
    std::vector<const Hotkey*> refused;
    std::vector<std::string> holders;
    for (const Hotkey& hotkey : WRAP_HOTKEYS) {
        QAction& action = actions_[hotkey.direction == Direction::Horizontal ? 0 : 1];
        std::vector<std::string> granted;
        for (const QKeySequence& key : KGlobalAccel::self()->shortcut(&action))
            granted.push_back(key.toString().toStdString());
        std::vector<KeyHolder> held;
        for (const KGlobalShortcutInfo& info : KGlobalAccel::globalShortcutsByKey(KeyOf(hotkey)))
            held.push_back({info.componentUniqueName().toStdString(), info.componentFriendlyName().toStdString(),
                            info.friendlyName().toStdString()});
        const std::string holder = HolderOf(held);
        if (Granted(granted)) {
            if (holder.empty()) continue;
            // KWin 6.7 grants a key that another component holds too: never
            // taken from another, so ours goes back.
            givingBack_ = true;
            KGlobalAccel::self()->setShortcut(&action, {}, KGlobalAccel::NoAutoloading);
            givingBack_ = false;
        }
        refused.push_back(&hotkey);
        holders.push_back(holder);
    }
    if (onRefused_) onRefused_(refused, holders);
}

void KWinClient::WatchEdges(bool on) noexcept {
    if (on == watching_) return;
    watching_ = on;
    if (on) {
        pointer_.Open();
        LoadScript();
    } else {
        UnloadScript(false);
        pointer_.Close();
    }
}

void KWinClient::LoadScript() {
    if (scriptPath_.empty()) {
        QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
        if (folder.isEmpty()) folder = QDir::tempPath();
        scriptPath_ = (folder + QString("/quellin-edges-%1.js").arg(QCoreApplication::applicationPid())).toStdString();
    }
    QFile file(QString::fromStdString(scriptPath_));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        std::fprintf(stderr, "quellin: cannot write KWin's script to %s\n", scriptPath_.c_str());
        return;
    }
    const std::string text = ScriptFor(EDGES_SCRIPT, bus_.baseService().toStdString());
    file.write(text.data(), static_cast<qint64>(text.size()));
    file.close();
    // In order on one connection: the load, then the start that runs it.
    bus_.send(Scripting("loadScript", {QString::fromStdString(scriptPath_), QString(SCRIPT_PLUGIN)}));
    bus_.send(Scripting("start"));
}

void KWinClient::UnloadScript(bool wait) {
    const QDBusMessage call = Scripting("unloadScript", {QString(SCRIPT_PLUGIN)});
    if (wait)
        bus_.call(call, QDBus::Block, CALL_TIMEOUT_MS);
    else
        bus_.send(call);
}

bool KWinClient::FromKWin() { return calledFromDBus() && !kwinOwner_.isEmpty() && message().service() == kwinOwner_; }

void KWinClient::Edge(const QString& point) {
    Point at;
    if (!FromKWin() || !watching_ || !ParsePoint(point.toStdString(), at)) return;
    Point onPrimary;
    if (!OnPrimary(at, primary_, onPrimary)) return;
    if (onEdge_) onEdge_(onPrimary);
}

void KWinClient::Outputs(const QString& layout) {
    std::vector<Rect> outputs;
    if (!FromKWin() || !ParseOutputs(layout.toStdString(), outputs)) return;
    outputs_ = std::move(outputs);
    primary_ = outputs_.front();
}

bool KWinClient::ReadPointer(Point&) noexcept { return false; }

void KWinClient::MovePointer(Point to) noexcept { pointer_.MoveTo(ToDesktop(to, primary_)); }

bool KWinClient::MonitorAt(Point pixel) noexcept {
    return AnyMonitorAt(outputs_, ToDesktop(pixel, primary_));
}

}  // namespace quellin::kde
