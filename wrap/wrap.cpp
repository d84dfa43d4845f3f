#include "wrap/wrap.h"

namespace quellin {

namespace {

bool SwitchOn(Platform& platform, WindowHandle box) noexcept {
    return box && platform.GetCheck(box) == CHECK_STATE_CHECKED;
}

}  // namespace

int WrapTick(WrapWindow& window) noexcept {
    Platform& platform = window.Services();
    Point sample;
    // Never act on a position that was not read.
    if (!platform.GetCursorPos(sample)) return 0;

    // Both rules work from the one sample; the screen size is asked at each
    // test so that a resolution change applies at once.
    if (SwitchOn(platform, window.HorizontalBoxWindow())) {
        if (sample.x == 0) platform.SetCursorPos(platform.ScreenWidth() - 2, sample.y);
        if (sample.x == platform.ScreenWidth() - 1) platform.SetCursorPos(1, sample.y);
    }
    if (SwitchOn(platform, window.VerticalBoxWindow())) {
        if (sample.y == 0) platform.SetCursorPos(sample.x, platform.ScreenHeight() - 2);
        if (sample.y == platform.ScreenHeight() - 1) platform.SetCursorPos(sample.x, 1);
    }
    return 0;
}

void SyncWrapTimer(WrapWindow& window) noexcept {
    Platform& platform = window.Services();
    const bool anyOn =
        SwitchOn(platform, window.HorizontalBoxWindow()) || SwitchOn(platform, window.VerticalBoxWindow());
    window.WrapPollTimer().SetInterval(anyOn ? WRAP_POLL_INTERVAL_MS : 0);
}

int OnWrapOptionClicked(WrapWindow& window) noexcept {
    SyncWrapTimer(window);
    return 0;
}

}  // namespace quellin
