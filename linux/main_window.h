// The Linux edition's one window: the same two switches and poll timer as the
// Windows program's rg_wdzhchk, as Qt widgets, over the shared engine.
#pragma once

#include <QCheckBox>
#include <QTimer>
#include <QWidget>
#include <functional>

#include "platform/x11/x11_platform.h"
#include "wrap/wrap.h"

namespace quellin::qt {

// The window is the engine's switches (its boxes) and ticker: its timer on
// X11, the platform's own ticker elsewhere.
class rg_wdzhchk final : public QWidget, public Switches, public Ticker {
public:
    // Over the X11 platform, polling with its timer.
    explicit rg_wdzhchk(x11::X11Platform& x11);
    // Over another desktop, which ticks by itself; centred on that monitor.
    rg_wdzhchk(Desktop& desktop, Ticker& ticker, const Rect& monitor);

    bool IsOn(Direction direction) noexcept override { return Box(direction).isChecked(); }
    // Fires no click, as on Windows.
    void Set(Direction direction, bool on) noexcept override { Box(direction).setChecked(on); }
    // QTimer::start restarts a running timer, as the engine expects.
    void Start(int intervalMs) noexcept override {
        if (ticker_)
            ticker_->Start(intervalMs);
        else
            wrapTimer.start(intervalMs);
    }
    void Stop() noexcept override {
        if (ticker_)
            ticker_->Stop();
        else
            wrapTimer.stop();
    }

    // A press of the grabbed hotkey of that direction.
    void OnHotkey(Direction direction) noexcept { ToggleWrap(direction, *this, *this); }
    // Centres the client area on that monitor (the frame is the window
    // manager's and unknown before the window is mapped).
    void CentreOn(const Rect& monitor);

    QCheckBox& Box(Direction direction) noexcept {
        return direction == Direction::Horizontal ? horizontalWrapBox : verticalWrapBox;
    }

protected:
    // The window hands the focus it receives to the first box.
    void changeEvent(QEvent* event) override;
    // A left press on the body moves the window, as a press on its caption
    // does; a press on a box reaches the box.
    void mousePressEvent(QMouseEvent* event) override;

private:
    rg_wdzhchk(Desktop& desktop, Ticker* ticker, const Rect& monitor, std::function<void()> afterTick);

    Desktop& desktop_;
    Ticker* ticker_;

public:
    QCheckBox horizontalWrapBox;
    QCheckBox verticalWrapBox;
    // Stopped, a QTimer is not registered with the event loop and wakes
    // nothing. (bench/linux_timers.cpp measures it against a timerfd the
    // loop watches; per tick it costs no more.)
    QTimer wrapTimer;
};

}  // namespace quellin::qt
