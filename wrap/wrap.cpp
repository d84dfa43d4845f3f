#include "wrap/wrap.h"

namespace quellin {

void WrapTick(Desktop& desktop, Switches& switches) noexcept {
    Point sample;
    // Never act on a position that was not read.
    if (!desktop.ReadPointer(sample)) return;

    // Both rules work from the one sample; the size is asked at each test so
    // that a resolution change applies at once.
    if (switches.IsOn(Direction::Horizontal)) {
        if (sample.x == 0) desktop.MovePointer({desktop.PrimaryWidth() - 2, sample.y});
        if (sample.x == desktop.PrimaryWidth() - 1) desktop.MovePointer({1, sample.y});
    }
    if (switches.IsOn(Direction::Vertical)) {
        if (sample.y == 0) desktop.MovePointer({sample.x, desktop.PrimaryHeight() - 2});
        if (sample.y == desktop.PrimaryHeight() - 1) desktop.MovePointer({sample.x, 1});
    }
}

void SyncWrapTimer(Switches& switches, Ticker& ticker) noexcept {
    if (switches.IsOn(Direction::Horizontal) || switches.IsOn(Direction::Vertical))
        ticker.Start(WRAP_POLL_INTERVAL_MS);
    else
        ticker.Stop();
}

void ToggleWrap(Direction direction, Switches& switches, Ticker& ticker) noexcept {
    switches.Set(direction, !switches.IsOn(direction));
    SyncWrapTimer(switches, ticker);
}

}  // namespace quellin
