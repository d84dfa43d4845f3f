#include "platform/kde/eis_pointer.h"

#include <libei.h>
#include <unistd.h>

#include <QDBusMessage>
#include <QDBusUnixFileDescriptor>
#include <cstdio>

#include "platform/kde/kde_logic.h"

namespace quellin::kde {

namespace {

constexpr int CALL_TIMEOUT_MS = 5000;

}  // namespace

EisPointer::EisPointer(QDBusConnection bus) : bus_(std::move(bus)) {}

EisPointer::~EisPointer() { Close(); }

bool EisPointer::Open() {
    if (ei_) return true;
    QDBusMessage call = QDBusMessage::createMethodCall(KWIN_SERVICE, EIS_PATH, EIS_INTERFACE, "connectToEIS");
    call << EIS_POINTER;
    const QDBusMessage reply = bus_.call(call, QDBus::Block, CALL_TIMEOUT_MS);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 2 ||
        !reply.arguments()[0].canConvert<QDBusUnixFileDescriptor>())
        return false;
    const QDBusUnixFileDescriptor socket = reply.arguments()[0].value<QDBusUnixFileDescriptor>();
    cookie_ = reply.arguments()[1].toInt();
    // libei owns the socket from here; Qt's copy closes with socket.
    const int fd = ::dup(socket.fileDescriptor());
    if (fd < 0) return false;
    ei_ = ei_new_sender(nullptr);
    ei_configure_name(ei_, "quellin");
    if (ei_setup_backend_fd(ei_, fd) != 0) {
        ei_ = ei_unref(ei_);
        return false;
    }
    notifier_ = std::make_unique<QSocketNotifier>(ei_get_fd(ei_), QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, [this] { Dispatch(); });
    Dispatch();
    return true;
}

void EisPointer::Close() noexcept {
    if (!ei_) return;
    notifier_.reset();
    if (device_) {
        if (emulating_) ei_device_stop_emulating(device_);
        ei_device_close(device_);
        device_ = ei_device_unref(device_);
    }
    emulating_ = false;
    pending_ = false;
    ei_disconnect(ei_);
    ei_ = ei_unref(ei_);
    // KWin forgets the connection once its socket closes; the cookie says so too.
    QDBusMessage call = QDBusMessage::createMethodCall(KWIN_SERVICE, EIS_PATH, EIS_INTERFACE, "disconnect");
    call << cookie_;
    bus_.send(call);
    cookie_ = -1;
}

void EisPointer::MoveTo(Point to) noexcept {
    if (!ei_) return;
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
    if (gone) {
        std::fputs("quellin: KWin closed the pointer's connection\n", stderr);
        notifier_.reset();
        if (device_) device_ = ei_device_unref(device_);
        emulating_ = false;
        ei_ = ei_unref(ei_);
    }
}

}  // namespace quellin::kde
