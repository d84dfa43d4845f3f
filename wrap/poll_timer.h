// The state and steps of the timer component: an interval, a running flag and
// the window that receives the platform's timer messages.
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace quellin {

inline constexpr std::uintptr_t WRAP_TIMER_ID = 1000;

class PollTimer {
public:
    explicit PollTimer(PlatformTimers& timers) noexcept : timers_(timers) {}

    // Stores the interval (negative counts as 0) and, once the window exists,
    // restarts the platform timer: killed if running, set again if above 0.
    void SetInterval(int intervalMs) noexcept;

    // The component's window has been created: the stored interval applies now.
    void WindowCreated(WindowHandle window) noexcept;
    // The component's window is going: a running timer is killed first.
    void WindowDestroyed() noexcept;

    int Interval() const noexcept { return interval_; }
    bool Running() const noexcept { return running_; }
    WindowHandle Window() const noexcept { return window_; }

private:
    PlatformTimers& timers_;
    int interval_ = 0;
    bool running_ = false;
    WindowHandle window_ = nullptr;
};

}  // namespace quellin
