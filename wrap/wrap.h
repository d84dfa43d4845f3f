// The engine: the edge rule that moves the pointer, the rule that keeps the
// ticker in step with the two switches, and what a hotkey does. It works on
// the desktop (platform/platform.h) and on what each edition's window
// provides: a switch per direction and a ticker.
#pragma once

#include "platform/platform.h"
#include "product/product.h"

namespace quellin {

// A switch for each direction, on or off. Setting one is not a click: it
// notifies nobody.
class Switches {
public:
    virtual bool IsOn(Direction direction) noexcept = 0;
    virtual void Set(Direction direction, bool on) noexcept = 0;

protected:
    ~Switches() = default;
};

// Runs the edge rule at an interval until stopped. Starting a running ticker
// restarts its countdown.
class Ticker {
public:
    virtual void Start(int intervalMs) noexcept = 0;
    virtual void Stop() noexcept = 0;

protected:
    ~Ticker() = default;
};

// One tick: wraps a pointer that lies on an edge column or row of the primary
// monitor, for each direction whose switch is on.
void WrapTick(Desktop& desktop, Switches& switches) noexcept;

// Starts the ticker at WRAP_POLL_INTERVAL_MS while either switch is on, else
// stops it. Restarts a running ticker even when nothing changed.
void SyncWrapTimer(Switches& switches, Ticker& ticker) noexcept;

// A hotkey press: flips that direction's switch, then applies SyncWrapTimer.
void ToggleWrap(Direction direction, Switches& switches, Ticker& ticker) noexcept;

}  // namespace quellin
