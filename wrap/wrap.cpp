#include "wrap/wrap.h"

namespace quellin {

namespace {

// An edge pixel of the primary monitor is an edge only where no monitor lies
// just beyond it: across a border shared with another monitor the pointer
// passes as the desktop lets it. Only the primary's own pixels count, so a
// pointer on another monitor is never moved.
bool OnPrimaryRow(Desktop& desktop, int y) noexcept { return y >= 0 && y < desktop.PrimaryHeight(); }
bool OnPrimaryColumn(Desktop& desktop, int x) noexcept { return x >= 0 && x < desktop.PrimaryWidth(); }

}  // namespace

void WrapTick(Desktop& desktop, Switches& switches) noexcept {
    Point sample;
    // Never act on a position that was not read.
    if (desktop.ReadPointer(sample)) WrapAt(sample, desktop, switches);
}

void WrapAt(Point s, Desktop& desktop, Switches& switches) noexcept {
    // Both rules work from the one sample; the size is asked at each test so
    // that a resolution change applies at once. The cheap tests come first:
    // a tick off the edges asks nothing of the other monitors.
    if (switches.IsOn(Direction::Horizontal)) {
        if (s.x == 0 && OnPrimaryRow(desktop, s.y) && !desktop.MonitorAt({-1, s.y}))
            desktop.MovePointer({desktop.PrimaryWidth() - 2, s.y});
        if (const int w = desktop.PrimaryWidth();
            s.x == w - 1 && OnPrimaryRow(desktop, s.y) && !desktop.MonitorAt({w, s.y}))
            desktop.MovePointer({1, s.y});
    }
    if (switches.IsOn(Direction::Vertical)) {
        if (s.y == 0 && OnPrimaryColumn(desktop, s.x) && !desktop.MonitorAt({s.x, -1}))
            desktop.MovePointer({s.x, desktop.PrimaryHeight() - 2});
        if (const int h = desktop.PrimaryHeight();
            s.y == h - 1 && OnPrimaryColumn(desktop, s.x) && !desktop.MonitorAt({s.x, h}))
            desktop.MovePointer({s.x, 1});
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
