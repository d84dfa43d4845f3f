#include "toolkit/interval_timer.h"

namespace quellin::toolkit {

void IntervalTimer::SetInterval(int intervalMs) noexcept {
    interval_ = intervalMs < 0 ? 0 : intervalMs;
    if (!hasWindow_) return;
    if (running_) {
        clock_.Kill();
        running_ = false;
    }
    if (interval_ > 0) {
        // The result is not examined: a failed start waits for the next setting.
        clock_.Set(static_cast<unsigned>(interval_));
        running_ = true;
    }
}

void IntervalTimer::WindowCreated() noexcept {
    hasWindow_ = true;
    SetInterval(interval_);
}

void IntervalTimer::WindowDestroyed() noexcept {
    if (hasWindow_ && running_) clock_.Kill();
    running_ = false;
    hasWindow_ = false;
}

}  // namespace quellin::toolkit
