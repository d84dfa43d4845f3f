/*
 * Maps a hotkey message to the matching box's window, flips that box's check state and re-applies
 * the timer rule.
 */
#include "wrap/hotkey_toggle.h"

namespace quellin {

int ToggleWrapOnHotkey(WrapWindow& window, unsigned message, std::uintptr_t wParam) noexcept {
    if (message != MESSAGE_HOTKEY) return 1;
    WindowHandle box = nullptr;
    if (wParam == HOTKEY_HORIZONTAL_WRAP)
        box = window.HorizontalBoxWindow();
    else if (wParam == HOTKEY_VERTICAL_WRAP)
        box = window.VerticalBoxWindow();
    else
        return 1;

    CheckStates& checks = window.Checks();
    // A box without a window is left as it is, yet the timer rule below is still re-applied.
    if (box) {
        const bool wasOn = checks.GetCheck(box) == CHECK_STATE_CHECKED;
        checks.SetCheck(box, wasOn ? CHECK_STATE_UNCHECKED : CHECK_STATE_CHECKED);
    }
    SyncWrapTimer(window);
    return 1;
}

}  // namespace quellin
