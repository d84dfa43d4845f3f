#include "wrap/wrap.h"

namespace quellin {

namespace {

bool SwitchOn(CheckStates& checks, WindowHandle box) noexcept {
    return box && checks.GetCheck(box) == CHECK_STATE_CHECKED;
}

}  // namespace

int WrapTick(WrapWindow& window) noexcept {
    PointerScreen& screen = window.Pointer();
    CheckStates& checks = window.Checks();
    Point sample;
    // Never act on a position that was not read.
    if (!screen.GetCursorPos(sample)) return 0;

    // Both rules work from the one sample; the screen size is asked at each
    // test so that a resolution change applies at once.
    if (SwitchOn(checks, window.HorizontalBoxWindow())) {
        if (sample.x == 0) screen.SetCursorPos(screen.ScreenWidth() - 2, sample.y);
        if (sample.x == screen.ScreenWidth() - 1) screen.SetCursorPos(1, sample.y);
    }
    if (SwitchOn(checks, window.VerticalBoxWindow())) {
        if (sample.y == 0) screen.SetCursorPos(sample.x, screen.ScreenHeight() - 2);
        if (sample.y == screen.ScreenHeight() - 1) screen.SetCursorPos(sample.x, 1);
    }
    return 0;
}

void SyncWrapTimer(WrapWindow& window) noexcept {
    CheckStates& checks = window.Checks();
    const bool anyOn = SwitchOn(checks, window.HorizontalBoxWindow()) || SwitchOn(checks, window.VerticalBoxWindow());
    window.WrapPollTimer().SetInterval(anyOn ? WRAP_POLL_INTERVAL_MS : 0);
}

int OnWrapOptionClicked(WrapWindow& window) noexcept {
    SyncWrapTimer(window);
    return 0;
}

}  // namespace quellin
