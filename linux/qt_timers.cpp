#include "linux/qt_timers.h"

namespace quellin::qt {

QtTimers::QtTimers(std::function<void()> onTick) {
    // To the millisecond, as the Windows timer: a coarse timer may drift by 5%.
    timer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer_, &QTimer::timeout, std::move(onTick));
}

void QtTimers::SetTimer(WindowHandle, std::uintptr_t, unsigned intervalMs) noexcept {
    timer_.start(static_cast<int>(intervalMs));
}

void QtTimers::KillTimer(WindowHandle, std::uintptr_t) noexcept { timer_.stop(); }

}  // namespace quellin::qt
