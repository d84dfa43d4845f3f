// The timer component: a hidden child window that receives the platform
// timer's messages and turns each into a tick event.
#pragma once

#include "toolkit/control.h"
#include "toolkit/event.h"
#include "wrap/poll_timer.h"

namespace quellin::toolkit {

class TimerComponent final : public Control {
public:
    TimerComponent();
    ~TimerComponent() override;

    void SetInterval(int intervalMs) noexcept { poll_.SetInterval(intervalMs); }
    PollTimer& Poll() noexcept { return poll_; }

    // Creates the hidden window and applies the stored interval.
    void Place(HWND parent, int id, int x, int y, int width, int height) noexcept;

    Event tick;

private:
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnWindowGone() noexcept override;

    PollTimer poll_;
};

}  // namespace quellin::toolkit
