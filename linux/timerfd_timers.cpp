#include "linux/timerfd_timers.h"

#include <sys/timerfd.h>
#include <unistd.h>

#include <cstdint>

namespace quellin::qt {

namespace {
void Arm(int fd, unsigned intervalMs) noexcept {
    itimerspec spec{};
    spec.it_interval.tv_sec = intervalMs / 1000;
    spec.it_interval.tv_nsec = static_cast<long>(intervalMs % 1000) * 1000000L;
    spec.it_value = spec.it_interval;  // all zero disarms
    ::timerfd_settime(fd, 0, &spec, nullptr);
}
}  // namespace

TimerfdTimers::TimerfdTimers(std::function<void()> onTick)
    : fd_(::timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC)), onTick_(std::move(onTick)) {
    if (fd_ < 0) return;
    notifier_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] {
        std::uint64_t expiries = 0;
        if (::read(fd_, &expiries, sizeof expiries) == sizeof expiries && expiries > 0) onTick_();
    });
}

TimerfdTimers::~TimerfdTimers() {
    notifier_.reset();
    if (fd_ >= 0) ::close(fd_);
}

void TimerfdTimers::SetTimer(WindowHandle, std::uintptr_t, unsigned intervalMs) noexcept {
    if (fd_ >= 0) Arm(fd_, intervalMs);
}

void TimerfdTimers::KillTimer(WindowHandle, std::uintptr_t) noexcept {
    if (fd_ >= 0) Arm(fd_, 0);
}

}  // namespace quellin::qt
