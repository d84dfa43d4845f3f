// The poll timer's platform timer on Linux: a timerfd that the Qt event loop
// watches. Disarmed, it wakes nothing at all.
#pragma once

#include <QSocketNotifier>
#include <functional>
#include <memory>

#include "platform/platform.h"

namespace quellin::qt {

class TimerfdTimers final : public PlatformTimers {
public:
    // onTick runs once for each expiry the loop takes; expiries that fell due
    // while the loop was busy are merged into one, as on Windows.
    explicit TimerfdTimers(std::function<void()> onTick);
    ~TimerfdTimers();
    TimerfdTimers(const TimerfdTimers&) = delete;
    TimerfdTimers& operator=(const TimerfdTimers&) = delete;

    // The component has one timer: window and id only name it.
    void SetTimer(WindowHandle window, std::uintptr_t id, unsigned intervalMs) noexcept override;
    void KillTimer(WindowHandle window, std::uintptr_t id) noexcept override;

private:
    int fd_;
    std::unique_ptr<QSocketNotifier> notifier_;
    std::function<void()> onTick_;
};

}  // namespace quellin::qt
