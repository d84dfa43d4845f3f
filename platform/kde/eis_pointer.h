// The program's absolute pointer in KWin: a libei sender on the socket that
// KWin's EIS interface hands out (org.kde.KWin /org/kde/KWin/EIS/RemoteDesktop
// connectToEIS), the one way a Wayland client may move the pointer there.
// One connection for the program's run, made when a direction is first
// switched on: KWin 6.3 keeps a socket and an eventpoll of every connection
// for good, so switching must never connect again. Made again only when
// KWin cuts it.
#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QSocketNotifier>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/platform.h"

struct ei;
struct ei_device;

namespace quellin::kde {

class EisPointer final : public QObject {
    Q_OBJECT

public:
    explicit EisPointer(QDBusConnection bus);
    // Ends the connection, once its handshake is through (libei dereferences
    // a connection that is not there yet otherwise).
    ~EisPointer() override;

    // Asks KWin for the socket (once, answered before it returns) and sets up
    // the sender; the device comes with KWin's next events. True when there
    // is a connection already. False when KWin gives none, or after
    // connections that KWin cut before they ever worked, until Retry.
    bool Open();
    bool IsOpen() const noexcept { return ei_ != nullptr; }
    // Allows Open again after it gave up.
    void Retry() noexcept { failures_ = 0; }

    // A warp to that point of KWin's logical pixels; asked before KWin has
    // resumed the device (right after Open), made once it has. Connects
    // again first if KWin cut the connection.
    void MoveTo(Point to) noexcept;

    // What the user is told when the pointer cannot be had (once each time
    // Open gives up).
    std::function<void(const std::string&)> onTrouble;

private:
    void Dispatch() noexcept;
    void Cut() noexcept;
    void Abandon() noexcept;
    bool GiveUp() noexcept;

    QDBusConnection bus_;
    ei* ei_ = nullptr;
    ei_device* device_ = nullptr;
    bool connected_ = false;  // the handshake is through
    bool worked_ = false;     // KWin resumed a device on this connection
    bool emulating_ = false;
    unsigned sequence_ = 0;
    bool pending_ = false;
    Point pendingTo_;
    int cookie_ = -1;
    int failures_ = 0;  // connections in a row that never worked
    std::unique_ptr<QSocketNotifier> notifier_;
    QTimer starting_;             // a connection that does not start in time is given up
    std::vector<ei*> abandoned_;  // before their handshake: never torn down
};

}  // namespace quellin::kde
