#include "wrap/poll_timer.h"

namespace quellin {

void PollTimer::SetInterval(int intervalMs) noexcept {
    interval_ = intervalMs < 0 ? 0 : intervalMs;
    if (!window_) return;
    if (running_) {
        timers_.KillTimer(window_, WRAP_TIMER_ID);
        running_ = false;
    }
    if (interval_ > 0) {
        // The result is not examined: a failed start waits for the next apply.
        timers_.SetTimer(window_, WRAP_TIMER_ID, static_cast<unsigned>(interval_));
        running_ = true;
    }
}

void PollTimer::WindowCreated(WindowHandle window) noexcept {
    window_ = window;
    SetInterval(interval_);
}

void PollTimer::WindowDestroyed() noexcept {
    if (window_ && running_) timers_.KillTimer(window_, WRAP_TIMER_ID);
    running_ = false;
    window_ = nullptr;
}

}  // namespace quellin
