#include "linux/notice.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QGlyphRun>
#include <QRawFont>
#include <QTextLayout>
#include <QVariantMap>

namespace quellin::qt {

QString SessionBusAddress() {
    const QByteArray address = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    if (!address.isEmpty()) return QString::fromLocal8Bit(address);
    // The per-user bus of a systemd or dbus-user-session login.
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (runtime.isEmpty()) return {};
    const QByteArray path = runtime + "/bus";
    struct stat info {};
    if (stat(path.constData(), &info) != 0 || !S_ISSOCK(info.st_mode) || info.st_uid != getuid()) return {};
    return "unix:path=" + QString::fromLocal8Bit(path);
}

QString UnavailableSummary(const QStringList& names) {
    // GNOME Shell's banner shows some 25 characters of a summary.
    return names.size() == 1 ? names[0] + " is taken" : names.join(", ") + " taken";
}

QString UnavailableBody(const QStringList& names) {
    return names.size() == 1 ? names[0] +
                                   " is held by another program. Quellin cannot use this hotkey; its box in the "
                                   "Quellin window still works."
                             : names.join(" and ") +
                                   " are held by another program. Quellin cannot use these hotkeys; their boxes in "
                                   "the Quellin window still work.";
}

namespace {

constexpr int NOTIFY_WAIT_MS = 2000;

bool SendNotify(const QString& summary, const QString& body, bool wait) {
    const QString address = SessionBusAddress();
    if (address.isEmpty()) return false;
    QDBusConnection bus = QDBusConnection::connectToBus(address, "quellin-notice");
    if (!bus.isConnected()) return false;
    QDBusMessage notify = QDBusMessage::createMethodCall(
        "org.freedesktop.Notifications", "/org/freedesktop/Notifications", "org.freedesktop.Notifications", "Notify");
    // Resident: Cinnamon removes an application's other notifications as its
    // window takes the focus, which this window does as it opens.
    const QVariantMap hints{
        {"desktop-entry", QString("quellin")}, {"urgency", QVariant::fromValue<uchar>(1)}, {"resident", true}};
    // No replaced notification, the theme icon, no actions, the server's own time-out.
    notify << QString("Quellin") << 0u << QString("quellin") << summary << body << QStringList() << hints << -1;
    if (wait) return bus.call(notify, QDBus::Block, NOTIFY_WAIT_MS).type() == QDBusMessage::ReplyMessage;
    // The answer, or the bus's word that no service is there, is of no use:
    // the line on stderr has been written either way.
    return bus.send(notify);
}

}  // namespace

bool Notify(const QString& summary, const QString& body) { return SendNotify(summary, body, false); }

bool NotifyAndWait(const QString& summary, const QString& body) { return SendNotify(summary, body, true); }

QString MissingGlyphs(const QString& text, const QFont& font) {
    QString missing;
    for (const char32_t c : text.toUcs4()) {
        const QString one = QString::fromUcs4(&c, 1);
        QTextLayout layout(one, font);
        layout.beginLayout();
        layout.createLine();
        layout.endLayout();
        // The run's font is the one that draws it; with no font that has the
        // character it is the primary font and the glyph its "missing" box.
        const QList<QGlyphRun> runs = layout.glyphRuns();
        bool drawn = !runs.isEmpty();
        for (const QGlyphRun& run : runs)
            drawn = drawn && run.rawFont().supportsCharacter(c) && !run.glyphIndexes().contains(0u);
        if (!drawn && !missing.contains(one)) missing += one;
    }
    return missing;
}

}  // namespace quellin::qt
