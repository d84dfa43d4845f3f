// What a press of a global hotkey does to the switches: the same for the
// Windows program (WM_HOTKEY) and the Linux edition (a grabbed key press).
#pragma once

#include <cstdint>

#include "wrap/wrap.h"

namespace quellin {

inline constexpr std::uintptr_t HOTKEY_HORIZONTAL_WRAP = 135100;  // Ctrl+F1
inline constexpr std::uintptr_t HOTKEY_VERTICAL_WRAP = 135102;    // Ctrl+F2
inline constexpr unsigned MESSAGE_HOTKEY = 0x0312;                // WM_HOTKEY

static_assert(WRAP_TIMER_ID != HOTKEY_HORIZONTAL_WRAP && WRAP_TIMER_ID != HOTKEY_VERTICAL_WRAP,
              "timer messages pass the same filter and must never look like a hotkey");

// For a WM_HOTKEY with one of the two ids: flips that box (BM_GETCHECK, then
// BM_SETCHECK, which fires no click) and re-applies the timer rule. Any other
// message is left alone. Never consumes the message: always answers 1.
int ToggleWrapOnHotkey(WrapWindow& window, unsigned message, std::uintptr_t wParam) noexcept;

}  // namespace quellin
