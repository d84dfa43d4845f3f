// The program's absolute pointer in KWin: a libei sender on the socket that
// KWin's EIS interface hands out (org.kde.KWin /org/kde/KWin/EIS/RemoteDesktop
// connectToEIS), the one way a Wayland client may move the pointer there.
// Open only while a direction is on, so that with both off nothing of ours
// is in KWin.
#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QSocketNotifier>
#include <memory>

#include "platform/platform.h"

struct ei;
struct ei_device;

namespace quellin::kde {

class EisPointer final : public QObject {
    Q_OBJECT

public:
    explicit EisPointer(QDBusConnection bus);
    ~EisPointer() override;

    // Asks KWin for the socket (once, answered before it returns) and sets up
    // the sender; the device comes with KWin's next events. False when KWin
    // gives none.
    bool Open();
    void Close() noexcept;
    bool IsOpen() const noexcept { return ei_ != nullptr; }

    // A warp to that point of KWin's logical pixels; asked before KWin has
    // resumed the device (right after Open), made once it has.
    void MoveTo(Point to) noexcept;

private:
    void Dispatch() noexcept;

    QDBusConnection bus_;
    ei* ei_ = nullptr;
    ei_device* device_ = nullptr;
    bool emulating_ = false;
    unsigned sequence_ = 0;
    bool pending_ = false;
    Point pendingTo_;
    int cookie_ = -1;
    std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace quellin::kde
