// The timer component: a hidden child window that receives the messages of
// its one platform timer and turns each into a tick event.
#pragma once

#include "toolkit/control.h"
#include "toolkit/event.h"
#include "toolkit/interval_timer.h"

namespace quellin::toolkit {

class TimerComponent final : public Control, IntervalTimer::Clock {
public:
    TimerComponent();
    ~TimerComponent() override;

    // The platform timer's id on the component's window; given before the
    // component is placed. Only timer messages that carry it tick.
    UINT_PTR timerId = 1;

    void SetInterval(int intervalMs) noexcept { steps_.SetInterval(intervalMs); }
    int Interval() const noexcept { return steps_.Interval(); }
    bool Running() const noexcept { return steps_.Running(); }

    // Creates the hidden window and applies the stored interval.
    void Place(HWND parent, int id, int x, int y, int width, int height) noexcept;

    Event tick;

private:
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnWindowGone() noexcept override;
    void Set(unsigned intervalMs) noexcept override;
    void Kill() noexcept override;

    IntervalTimer steps_{*this};
};

}  // namespace quellin::toolkit
