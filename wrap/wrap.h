// The edge rule that moves the pointer, and the rule that keeps the poll
// timer in step with the two switches.
#pragma once

#include "platform/platform.h"
#include "wrap/poll_timer.h"

namespace quellin {

inline constexpr int WRAP_POLL_INTERVAL_MS = 10;

// What the wrap handlers need of the main window. A switch is the check state
// of its box; a box without a window (null handle) counts as off.
class WrapWindow {
public:
    virtual PointerScreen& Pointer() noexcept = 0;
    virtual CheckStates& Checks() noexcept = 0;
    virtual WindowHandle HorizontalBoxWindow() const noexcept = 0;
    virtual WindowHandle VerticalBoxWindow() const noexcept = 0;
    virtual PollTimer& WrapPollTimer() noexcept = 0;

protected:
    ~WrapWindow() = default;
};

// Tick handler: wraps a pointer that lies on an edge column or row of the
// primary screen for each switch that is on. Returns 0.
int WrapTick(WrapWindow& window) noexcept;

// Sets the poll interval to WRAP_POLL_INTERVAL_MS while either switch is on,
// else to 0. Restarts a running timer even when nothing changed.
void SyncWrapTimer(WrapWindow& window) noexcept;

// Click handler of both boxes. Returns 0.
int OnWrapOptionClicked(WrapWindow& window) noexcept;

}  // namespace quellin
