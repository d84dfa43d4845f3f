#include "linux/x11_session.h"

#include <QAbstractEventDispatcher>
#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QVariantMap>
#include <algorithm>
#include <cstdio>
#include <iterator>

#include "linux/notice.h"

namespace quellin::qt {

namespace {

// The holder of a key reads the same change and lets the key go only then:
// asked at once, and again a little later while still refused, then not
// until the next word.
constexpr int ASK_AFTER_MS[] = {0, 100, 400, 1500};
constexpr int BUS_WAIT_MS = 1000;
constexpr char XFCONF[] = "org.xfce.Xfconf";
constexpr char SHORTCUTS_CHANNEL[] = "xfce4-keyboard-shortcuts";
constexpr char KGLOBALACCEL[] = "org.kde.kglobalaccel";

// The action of KDE's shortcut service that holds that key (Qt's code of
// it), as "KWin for ..."; empty when none does, or the service answers in
// another form than KDE Frameworks 5's (ssssssaiai).
std::string KdeHolder(QDBusConnection& bus, int key) {
    QDBusMessage call = QDBusMessage::createMethodCall(KGLOBALACCEL, "/kglobalaccel", "org.kde.KGlobalAccel",
                                                       "getGlobalShortcutsByKey");
    call << key;
    const QDBusMessage reply = bus.call(call, QDBus::Block, BUS_WAIT_MS);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.signature() != "a(ssssssaiai)") return {};
    const QDBusArgument holders = reply.arguments().first().value<QDBusArgument>();
    std::string holder;
    holders.beginArray();
    if (!holders.atEnd()) {
        QString action, actionName, component, componentName, context, contextName;
        QList<int> keys, defaults;
        holders.beginStructure();
        holders >> action >> actionName >> component >> componentName >> context >> contextName >> keys >> defaults;
        holders.endStructure();
        holder = x11::KdeHolderText(componentName.toStdString(), actionName.toStdString());
    }
    return holder;
}

}  // namespace

X11Session::X11Session(x11::X11Platform& x11)
    : watch(x11, window), x11_(x11), connection_(x11.ConnectionFd(), QSocketNotifier::Read), bus_(QString()) {
    window.WatchWith(watch);
    const Rect& m = x11.Monitor();
    window.CentreOn(m, FrameOf(window, x11));
    ListenForShortcutChanges();
    ReadDesktopBindings();
    Tell(x11.GrabHotkeys());
    x11.SetListener(this);
    QObject::connect(&connection_, &QSocketNotifier::activated, [&x11] { x11.Pump(); });
    // A pointer query or a flush of ours may read events off the socket into
    // Xlib's queue, where the notifier never sees them: a barrier hit read so
    // would wait for the next poll tick, or for ever. Before the loop waits,
    // they are handled.
    QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, &connection_,
                     [&x11] { x11.Pump(); });

    x11.WatchFocus(window.winId());
    for (QCheckBox* box : {&window.horizontalWrapBox, &window.verticalWrapBox})
        QObject::connect(box, &QCheckBox::clicked, &connection_, [this] { x11_.GrabRefusedHotkeys(Bound()); });
    shortcutsChanged_.setSingleShot(true);
    shortcutsChanged_.setInterval(0);
    QObject::connect(&shortcutsChanged_, &QTimer::timeout, [this] {
        asked_ = 0;
        GrabAfterShortcutChange();
    });
    askAgain_.setSingleShot(true);
    QObject::connect(&askAgain_, &QTimer::timeout, [this] { GrabAfterShortcutChange(); });
    // What placing the window and grabbing read into Xlib's queue.
    x11.Pump();
}

X11Session::~X11Session() { x11_.SetListener(nullptr); }

void X11Session::OnTrouble(const std::string& line) noexcept { std::fprintf(stderr, "quellin: %s\n", line.c_str()); }

void X11Session::ListenForShortcutChanges() {
    const QString address = SessionBusAddress();
    if (address.isEmpty()) return;
    bus_ = QDBusConnection::connectToBus(address, "quellin-shortcuts");
    if (!bus_.isConnected()) return;
    // xfwm4 binds its keys from this channel of Xfce's settings.
    for (const char* signal : {"PropertyChanged", "PropertyRemoved"})
        bus_.connect(XFCONF, "/org/xfce/Xfconf", XFCONF, signal, QStringList{SHORTCUTS_CHANNEL}, QString(),
                     &shortcutsChanged_, SLOT(start()));
    // Plasma's X11 session: KDE's shortcut service, which holds KWin's keys.
    bus_.connect(KGLOBALACCEL, "/kglobalaccel", "org.kde.KGlobalAccel", "yourShortcutsChanged", &shortcutsChanged_,
                 SLOT(start()));
}

void X11Session::GrabAfterShortcutChange() {
    if (asked_ == 0) ReadDesktopBindings();
    x11_.GrabRefusedHotkeys(Bound());
    if (x11_.HotkeysRefused() && ++asked_ < std::size(ASK_AFTER_MS)) askAgain_.start(ASK_AFTER_MS[asked_]);
}

void X11Session::ReadDesktopBindings() {
    bindings_.clear();
    if (!bus_.isConnected()) return;
    // Asked only of a running service: a call would start an installed one
    // on a desktop that is not its own.
    if (bus_.interface()->isServiceRegistered(KGLOBALACCEL))
        for (const Hotkey& hotkey : WRAP_HOTKEYS) {
            const QKeyCombination key(Qt::ControlModifier, Qt::Key(Qt::Key_F1 + hotkey.functionKey - 1));
            std::string holder = KdeHolder(bus_, key.toCombined());
            if (!holder.empty()) bindings_.push_back({&hotkey, std::move(holder)});
        }
    if (!bus_.interface()->isServiceRegistered(XFCONF)) return;
    QDBusMessage call = QDBusMessage::createMethodCall(XFCONF, "/org/xfce/Xfconf", XFCONF, "GetAllProperties");
    call << QString(SHORTCUTS_CHANNEL) << QString("/");
    const QDBusMessage reply = bus_.call(call, QDBus::Block, BUS_WAIT_MS);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return;
    const QVariantMap properties = qdbus_cast<QVariantMap>(reply.arguments().first());
    for (auto p = properties.begin(); p != properties.end(); ++p) {
        const std::string property = p.key().toStdString();
        if (const Hotkey* hotkey = x11::XfceBoundHotkey(property))
            bindings_.push_back({hotkey, x11::XfceHolderText(property, p.value().toString().toStdString())});
    }
}

std::vector<const Hotkey*> X11Session::Bound() const {
    std::vector<const Hotkey*> bound;
    for (const Binding& b : bindings_) bound.push_back(b.hotkey);
    return bound;
}

void X11Session::Tell(const std::vector<const Hotkey*>& refused) {
    std::vector<std::string> holders;
    for (const Hotkey* hotkey : refused) {
        const auto b = std::find_if(bindings_.begin(), bindings_.end(),
                                    [hotkey](const Binding& binding) { return binding.hotkey == hotkey; });
        holders.push_back(b != bindings_.end() ? b->holder : std::string());
    }
    Refuse(refused, holders);
}

}  // namespace quellin::qt
