// The timer component's interval and running flag, and the steps that set
// them. No Windows header: the host tests check the steps on a fake clock.
#pragma once

namespace quellin::toolkit {

class IntervalTimer {
public:
    // The platform timer of the component's window.
    class Clock {
    public:
        virtual void Set(unsigned intervalMs) noexcept = 0;
        virtual void Kill() noexcept = 0;

    protected:
        ~Clock() = default;
    };

    explicit IntervalTimer(Clock& clock) noexcept : clock_(clock) {}

    // Stores the interval (negative counts as 0) and, once the window exists,
    // restarts the platform timer: killed if running, set again if above 0.
    void SetInterval(int intervalMs) noexcept;

    // The component's window has been created: the stored interval applies now.
    void WindowCreated() noexcept;
    // The component's window is going: a running timer is killed first.
    void WindowDestroyed() noexcept;

    int Interval() const noexcept { return interval_; }
    bool Running() const noexcept { return running_; }

private:
    Clock& clock_;
    int interval_ = 0;
    bool running_ = false;
    bool hasWindow_ = false;
};

}  // namespace quellin::toolkit
