// The poll timer's platform timer on Linux: a timer of the Qt event loop.
// Stopped, it is not registered with the loop and wakes nothing at all.
// (bench/linux_timers.cpp measures it against a timerfd the loop watches;
// per tick it costs no more.)
#pragma once

#include <QTimer>
#include <functional>

#include "platform/platform.h"

namespace quellin::qt {

class QtTimers final : public PlatformTimers {
public:
    // onTick runs once for each timeout the loop takes; timeouts that fell
    // due while the loop was busy are merged into one, as on Windows.
    explicit QtTimers(std::function<void()> onTick);

    // The component has one timer: window and id only name it.
    void SetTimer(WindowHandle window, std::uintptr_t id, unsigned intervalMs) noexcept override;
    void KillTimer(WindowHandle window, std::uintptr_t id) noexcept override;

private:
    QTimer timer_;
};

}  // namespace quellin::qt
