// Ctrl+F1 and Ctrl+F2 through the desktop portal's GlobalShortcuts, where a
// compositor's portal has it (Hyprland's; sway's and labwc's have not): a
// session, the two shortcuts bound in it, and each press of one told by its
// direction. The portal's answers and presses are taken only from the name
// that owns org.freedesktop.portal.Desktop, on this run's own request and
// session paths.
#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QObject>
#include <QString>
#include <QVariantMap>
#include <functional>
#include <string>

#include "product/product.h"

namespace quellin::qt {

class PortalShortcuts final : public QObject {
    Q_OBJECT

public:
    // How the binding ended: BOUND to Ctrl+F1/F2; bound, but the portal
    // names OTHER_TRIGGERS (or none) for them; NONE: no portal with
    // GlobalShortcuts, or it refused, so that the compositor's bindings are
    // the way.
    enum class Outcome { BOUND, OTHER_TRIGGERS, NONE };
    // For OTHER_TRIGGERS, the triggers the portal gave (empty: none) and
    // which differ from the hotkeys; why, for the user, where it gave none
    // or for NONE.
    struct Result {
        Outcome outcome;
        std::string why;
        QString triggers[2];  // left-right, up-down
        bool other[2];        // not the hotkey's
    };

    PortalShortcuts(QDBusConnection bus, std::function<void(Direction)> onPress,
                    std::function<void(const Result&)> onResult);

    // Asks the portal (started by the bus where it is not running yet);
    // onResult comes once, from the event loop, and the window never waits.
    void Start();

private slots:
    void OnResponse(uint code, const QVariantMap& results, const QDBusMessage& message);
    void OnActivated(const QDBusObjectPath& session, const QString& id, qulonglong timestamp,
                     const QVariantMap& options, const QDBusMessage& message);

private:
    void CreateSession();
    void BindShortcuts();
    bool AwaitResponse(const QString& path);
    void Done(Result result);

    QDBusConnection bus_;
    std::function<void(Direction)> onPress_;
    std::function<void(const Result&)> onResult_;
    QString portal_;   // the unique name of the portal's owner
    QString request_;  // the Request whose Response is awaited; empty: none
    QString session_;  // ours once created
    bool bound_ = false;
};

}  // namespace quellin::qt
