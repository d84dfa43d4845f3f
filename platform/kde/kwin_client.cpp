#include "platform/kde/kwin_client.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <KGlobalAccel>
#include <KGlobalShortcutInfo>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDateTime>
#include <QRandomGenerator>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "platform/kde/edges_script.h"
#include "platform/kde/kde_logic.h"
#include "platform/monitors.h"

namespace quellin::kde {

namespace {

constexpr int CALL_TIMEOUT_MS = 5000;
// How often, while a direction is on, the client looks that its script is
// still loaded: KWin tells nobody when a script goes.
constexpr int CHECK_MS = 2000;
// Loads in a row that KWin refuses (another script has the name) before
// the user is told.
constexpr int MAX_LOAD_TRIES = 5;

QDBusMessage Scripting(const char* method, const QList<QVariant>& arguments = {}) {
    QDBusMessage call = QDBusMessage::createMethodCall(KWIN_SERVICE, SCRIPTING_PATH, SCRIPTING_INTERFACE, method);
    call.setArguments(arguments);
    return call;
}

QKeySequence KeyOf(const Hotkey& hotkey) {
    return QKeySequence(Qt::CTRL | Qt::Key(Qt::Key_F1 + hotkey.functionKey - 1));
}

std::string MakeSecret() {
    quint32 words[4];
    QRandomGenerator::system()->fillRange(words);
    char text[33];
    std::snprintf(text, sizeof text, "%08x%08x%08x%08x", words[0], words[1], words[2], words[3]);
    return text;
}

// The folder, open, when it is the user's alone; else -1.
int OpenOwnFolder(const std::string& path) {
    if (path.empty() || path[0] != '/') return -1;
    const int dir = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dir < 0) return -1;
    struct stat info {};
    if (::fstat(dir, &info) != 0 || !OwnFolder(S_ISDIR(info.st_mode), info.st_uid, info.st_mode, ::geteuid())) {
        ::close(dir);
        return -1;
    }
    return dir;
}

bool WriteAll(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

bool KWinOnBus() {
    const QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return false;
    const auto reply = bus.interface()->isServiceRegistered(KWIN_SERVICE);
    return reply.isValid() && reply.value();
}

KWinClient::KWinClient(QDBusConnection bus)
    : bus_(bus),
      kwinWatcher_(KWIN_SERVICE, bus, QDBusServiceWatcher::WatchForOwnerChange),
      pointer_(bus),
      secret_(MakeSecret()) {
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR")) folder_ = runtime;
    check_.setInterval(CHECK_MS);
    connect(&check_, &QTimer::timeout, this, [this] { CheckScript(); });
    pointer_.onTrouble = [this](const std::string& line) { Trouble(line); };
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
    // Nothing is told while the session that listens goes.
    events_ = nullptr;
    UnloadScript(true);
    // Forgotten, not merely inactive: the program keeps no settings, and the
    // keys are KWin's again for as long as it is not running.
    for (QAction& action : actions_) KGlobalAccel::self()->removeAllShortcuts(&action);
    if (scriptWritten_) ::unlink(scriptPath_.c_str());
}

void KWinClient::Start(DesktopEvents& events) {
    events_ = &events;
    bus_.registerObject(PROGRAM_PATH, this, QDBusConnection::ExportScriptableSlots);
    // A script that a killed copy left: gone before anything else.
    UnloadScript(false);
    RemoveDeadCopiesFiles();
    RegisterHotkeys();
}

void KWinClient::Trouble(const std::string& line) {
    // Each once a run: a switch that fails again says nothing new.
    if (std::find(told_.begin(), told_.end(), line) != told_.end()) return;
    told_.push_back(line);
    if (events_) events_->OnTrouble(line);
}

void KWinClient::RemoveDeadCopiesFiles() {
    const int dir = OpenOwnFolder(folder_);
    if (dir < 0) return;
    DIR* entries = ::fdopendir(dir);
    if (!entries) {
        ::close(dir);
        return;
    }
    // A copy killed before KWin read its file; another session's copy of the
    // same user, alive, keeps its own.
    while (const dirent* entry = ::readdir(entries)) {
        int pid = 0;
        if (ScriptFilePid(entry->d_name, pid) && pid != ::getpid() && ::kill(pid, 0) != 0 && errno == ESRCH)
            ::unlinkat(dir, entry->d_name, 0);
    }
    ::closedir(entries);
}

void KWinClient::RegisterHotkeys() {
    for (const Hotkey& hotkey : WRAP_HOTKEYS) {
        QAction& action = actions_[hotkey.direction == Direction::Horizontal ? 0 : 1];
        const Direction direction = hotkey.direction;
        connect(&action, &QAction::triggered, this, [this, direction] {
            if (events_) events_->OnHotkey(direction);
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
    if (events_) events_->OnHotkeysHeld(refused, holders);
}

void KWinClient::WatchEdges(bool on) noexcept {
    if (on == watching_) return;
    watching_ = on;
    if (on) {
        // The run's one connection, made at the first switch-on; a switch
        // after KWin refused lets it ask again.
        pointer_.Retry();
        pointer_.Open();
        loadTries_ = 0;
        LoadScript();
        check_.start();
    } else {
        check_.stop();
        UnloadScript(false);
    }
}

bool KWinClient::WriteScript() {
    const int dir = OpenOwnFolder(folder_);
    if (dir < 0) {
        Trouble(folder_.empty() ? "cannot write KWin's edge script: XDG_RUNTIME_DIR is not set; nothing wraps"
                                : "cannot write KWin's edge script: XDG_RUNTIME_DIR (" + folder_ +
                                      ") is not a folder of this user's alone; nothing wraps");
        return false;
    }
    // The last load's file, if its script never reported: that script is
    // unloaded or gone.
    if (scriptWritten_) ::unlink(scriptPath_.c_str());
    scriptWritten_ = false;
    const std::string name = ScriptFileName(::getpid(), load_);
    // A file of that name left by an earlier run under the same pid.
    ::unlinkat(dir, name.c_str(), 0);
    const int fd = ::openat(dir, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    ::close(dir);
    scriptPath_ = folder_ + "/" + name;
    scriptWritten_ = fd >= 0;
    const std::string text =
        ScriptFor(EDGES_SCRIPT, bus_.baseService().toStdString(), secret_ + "." + std::to_string(load_));
    const bool written = fd >= 0 && WriteAll(fd, text);
    if (fd >= 0) ::close(fd);
    if (!written) {
        Trouble("cannot write KWin's edge script to " + scriptPath_ + "; nothing wraps");
        if (scriptWritten_) ::unlink(scriptPath_.c_str());
        scriptWritten_ = false;
    }
    return written;
}

void KWinClient::LoadScript() {
    ++load_;
    loadAnswered_ = false;
    if (!WriteScript()) return;
    const int load = load_;
    auto* watcher = new QDBusPendingCallWatcher(
        bus_.asyncCall(Scripting("loadScript", {QString::fromStdString(scriptPath_), QString(SCRIPT_PLUGIN)})), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, load](QDBusPendingCallWatcher* call) {
        const QDBusPendingReply<int> reply = *call;
        call->deleteLater();
        if (reply.isValid()) Loaded(load, reply.value());
    });
    // In order on one connection: the load, then the start that runs it.
    bus_.send(Scripting("start"));
}

void KWinClient::Loaded(int load, int id) {
    if (load != load_ || !watching_) return;
    loadAnswered_ = true;
    if (id >= 0) return;
    // Another script has the name: one loaded before ours by anyone, or our
    // own that KWin is still removing after a quick switch off and on.
    if (++loadTries_ >= MAX_LOAD_TRIES) {
        Trouble(std::string("another KWin script is loaded as \"") + SCRIPT_PLUGIN +
                "\" and stays; nothing wraps; switch both directions off and on to try again");
        return;
    }
    UnloadScript(false);
    LoadScript();
}

void KWinClient::CheckScript() {
    if (!loadAnswered_) return;
    const int load = load_;
    auto* watcher =
        new QDBusPendingCallWatcher(bus_.asyncCall(Scripting("isScriptLoaded", {QString(SCRIPT_PLUGIN)})), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, load](QDBusPendingCallWatcher* call) {
        const QDBusPendingReply<bool> reply = *call;
        call->deleteLater();
        if (load != load_ || !watching_ || !reply.isValid() || reply.value()) return;
        std::fputs("quellin: Quellin's KWin script is no longer loaded; loading it again\n", stderr);
        loadTries_ = 0;
        LoadScript();
    });
}

void KWinClient::UnloadScript(bool wait) {
    const QDBusMessage call = Scripting("unloadScript", {QString(SCRIPT_PLUGIN)});
    if (wait)
        bus_.call(call, QDBus::Block, CALL_TIMEOUT_MS);
    else
        bus_.send(call);
}

bool KWinClient::FromOurScript(const QString& secret) {
    if (!calledFromDBus() || kwinOwner_.isEmpty() || message().service() != kwinOwner_) return false;
    // "secret.load": any load of this run's script; once the last load's own
    // report is here, KWin has read its file.
    const std::string text = secret.toStdString();
    const std::string prefix = secret_ + ".";
    if (text.size() <= prefix.size() || text.compare(0, prefix.size(), prefix) != 0) return false;
    if (scriptWritten_ && text.substr(prefix.size()) == std::to_string(load_)) {
        ::unlink(scriptPath_.c_str());
        scriptWritten_ = false;
    }
    return true;
}

void KWinClient::Edge(const QString& secret, const QString& point, const QString& sentMs) {
    Point at;
    if (!FromOurScript(secret) || !watching_ || !ParsePoint(point.toStdString(), at)) return;
    if (!FreshReport(sentMs.toStdString(), QDateTime::currentMSecsSinceEpoch())) return;
    Point onPrimary;
    if (!OnPrimary(at, primary_, onPrimary)) return;
    if (events_) events_->OnEdge(onPrimary);
}

void KWinClient::Outputs(const QString& secret, const QString& layout) {
    std::vector<Rect> outputs;
    if (!FromOurScript(secret) || !ParseOutputs(layout.toStdString(), outputs)) return;
    outputs_ = std::move(outputs);
    primary_ = outputs_.front();
}

bool KWinClient::ReadPointer(Point&) noexcept { return false; }

void KWinClient::MovePointer(Point to) noexcept { pointer_.MoveTo(ToDesktop(to, primary_)); }

bool KWinClient::MonitorAt(Point pixel) noexcept { return AnyMonitorAt(outputs_, ToDesktop(pixel, primary_)); }

}  // namespace quellin::kde
