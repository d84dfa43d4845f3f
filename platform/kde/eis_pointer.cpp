#include "platform/kde/eis_pointer.h"

#include <libei.h>
#include <poll.h>
#include <unistd.h>

#include <QDBusMessage>
#include <QDBusUnixFileDescriptor>
#include <QTimer>
#include <cstdio>

#include "platform/kde/kde_logic.h"

namespace quellin::kde {

namespace {

constexpr int CALL_TIMEOUT_MS = 5000;
// Connections in a row that KWin refuses or cuts before a device works:
// then the program stops asking (each one costs KWin a socket for good).
constexpr int MAX_FAILURES = 3;
// How long the end waits for a handshake still under way.
constexpr int HANDSHAKE_WAIT_MS = 1000;
// How long a new connection may take to give a device that works: KWin may
// keep one that it was told to disconnect during its handshake, silent.
constexpr int START_MS = 2000;

}  // namespace

EisPointer::EisPointer(QDBusConnection bus) : bus_(std::move(bus)) {
    starting_.setSingleShot(true);
    starting_.setInterval(START_MS);
    connect(&starting_, &QTimer::timeout, this, [this] {
        if (ei_ && !worked_) Abandon();
    });
}

EisPointer::~EisPointer() {
    onTrouble = nullptr;  // nobody left to tell
    if (!ei_) return;
    notifier_.reset();
    for (int waited = 0; ei_ && !connected_ && waited < HANDSHAKE_WAIT_MS; waited += 50) {
        pollfd ready{ei_get_fd(ei_), POLLIN, 0};
        if (::poll(&ready, 1, 50) > 0) Dispatch();
    }
    if (!ei_) return;
    if (connected_) {
        if (device_) {
            if (emulating_) ei_device_stop_emulating(device_);
            ei_device_close(device_);
            device_ = ei_device_unref(device_);
        }
        ei_disconnect(ei_);
        ei_ = ei_unref(ei_);
    }
    // Else the context is left as it is: the socket closes with the program.
    // KWin forgets the connection once its socket closes; the cookie says so too.
    QDBusMessage call = QDBusMessage::createMethodCall(KWIN_SERVICE, EIS_PATH, EIS_INTERFACE, "disconnect");
    call << cookie_;
    bus_.send(call);
}

bool EisPointer::GiveUp() noexcept {
    if (++failures_ == MAX_FAILURES && onTrouble)
        onTrouble(
            "KWin gives Quellin no connection to move the pointer (connectToEIS); nothing wraps; "
            "switch both directions off and on to try again");
    return false;
}

bool EisPointer::Open() {
    if (ei_) return true;
    if (failures_ >= MAX_FAILURES) return false;
    QDBusMessage call = QDBusMessage::createMethodCall(KWIN_SERVICE, EIS_PATH, EIS_INTERFACE, "connectToEIS");
    call << EIS_POINTER;
    const QDBusMessage reply = bus_.call(call, QDBus::Block, CALL_TIMEOUT_MS);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 2 ||
        !reply.arguments()[0].canConvert<QDBusUnixFileDescriptor>())
        return GiveUp();
    const QDBusUnixFileDescriptor socket = reply.arguments()[0].value<QDBusUnixFileDescriptor>();
    cookie_ = reply.arguments()[1].toInt();
    // libei owns the socket from here; Qt's copy closes with socket.
    const int fd = ::dup(socket.fileDescriptor());
    if (fd < 0) return GiveUp();
    ei_ = ei_new_sender(nullptr);
    // A cut connection is the program's own line below; libei's warnings of
    // it (newer libei says "failed to send message: Broken pipe" when a
    // motion meets the cut) would only repeat it. Its errors still show.
    ei_log_set_priority(ei_, EI_LOG_PRIORITY_ERROR);
    ei_configure_name(ei_, "quellin");
    if (ei_setup_backend_fd(ei_, fd) != 0) {
        // Nothing was sent on it: no handshake to wait for.
        ei_ = ei_unref(ei_);
        return GiveUp();
    }
    notifier_ = std::make_unique<QSocketNotifier>(ei_get_fd(ei_), QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, [this] { Dispatch(); });
    starting_.start();
    Dispatch();
    return true;
}

void EisPointer::Abandon() noexcept {
    notifier_.reset();
    if (device_) device_ = ei_device_unref(device_);
    emulating_ = false;
    if (connected_) {
        ei_disconnect(ei_);
        ei_unref(ei_);
    } else {
        abandoned_.push_back(ei_);
    }
    ei_ = nullptr;
    connected_ = false;
    QDBusMessage call = QDBusMessage::createMethodCall(KWIN_SERVICE, EIS_PATH, EIS_INTERFACE, "disconnect");
    call << cookie_;
    bus_.send(call);
    cookie_ = -1;
    std::fputs("quellin: KWin's pointer connection did not start; connecting again\n", stderr);
    GiveUp();
    Open();
}

void EisPointer::MoveTo(Point to) noexcept {
    if (!ei_ && !Open()) return;
    if (!device_ || !emulating_) {
        pending_ = true;
        pendingTo_ = to;
        return;
    }
    ei_device_pointer_motion_absolute(device_, to.x, to.y);
    ei_device_frame(device_, ei_now(ei_));
}

void EisPointer::Dispatch() noexcept {
    if (!ei_) return;
    ei_dispatch(ei_);
    bool gone = false;
    while (ei_event* event = ei_get_event(ei_)) {
        switch (ei_event_get_type(event)) {
            case EI_EVENT_CONNECT:
                connected_ = true;
                break;
            case EI_EVENT_SEAT_ADDED:
                ei_seat_bind_capabilities(ei_event_get_seat(event), EI_DEVICE_CAP_POINTER_ABSOLUTE, nullptr);
                break;
            case EI_EVENT_DEVICE_ADDED: {
                ei_device* device = ei_event_get_device(event);
                if (!device_ && ei_device_has_capability(device, EI_DEVICE_CAP_POINTER_ABSOLUTE))
                    device_ = ei_device_ref(device);
                break;
            }
            case EI_EVENT_DEVICE_RESUMED:
                if (ei_event_get_device(event) == device_) {
                    ei_device_start_emulating(device_, ++sequence_);
                    emulating_ = true;
                    worked_ = true;
                    failures_ = 0;
                    starting_.stop();
                    if (pending_) {
                        pending_ = false;
                        MoveTo(pendingTo_);
                    }
                }
                break;
            case EI_EVENT_DEVICE_PAUSED:
                if (ei_event_get_device(event) == device_) emulating_ = false;
                break;
            case EI_EVENT_DEVICE_REMOVED:
                if (ei_event_get_device(event) == device_) {
                    device_ = ei_device_unref(device_);
                    emulating_ = false;
                }
                break;
            case EI_EVENT_DISCONNECT:
                gone = true;
                break;
            default:
                break;
        }
        ei_event_unref(event);
    }
    if (gone) Cut();
}

void EisPointer::Cut() noexcept {
    notifier_.reset();
    if (device_) device_ = ei_device_unref(device_);
    emulating_ = false;
    // After its disconnect event the context holds no connection to end.
    ei_ = ei_unref(ei_);
    connected_ = false;
    cookie_ = -1;
    const bool worked = worked_;
    worked_ = false;
    if (!worked) {
        std::fputs("quellin: KWin closed the pointer's connection before it worked\n", stderr);
        GiveUp();
        return;
    }
    std::fputs("quellin: KWin closed the pointer's connection; connecting again\n", stderr);
    // Once out of libei's dispatch; a warp asked meanwhile waits for it.
    QTimer::singleShot(0, this, [this] {
        if (!ei_) Open();
    });
}

}  // namespace quellin::kde
