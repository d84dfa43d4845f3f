// rg_wdzhchk: the program's one window, with the two wrap switches as check
// boxes and the poll timer as its timer component.
#pragma once

#include <cstdint>

#include "product/product.h"
#include "toolkit/check_box.h"
#include "toolkit/event.h"
#include "toolkit/form.h"
#include "toolkit/timer_component.h"
#include "wrap/wrap.h"

namespace quellin {

inline constexpr std::uintptr_t WRAP_TIMER_ID = 1000;
static_assert(WRAP_TIMER_ID != HOTKEY_HORIZONTAL_WRAP && WRAP_TIMER_ID != HOTKEY_VERTICAL_WRAP,
              "timer messages pass the same filter and must never look like a hotkey");

inline constexpr int WRAP_TIMER_CONTROL_ID = 101;
inline constexpr int HORIZONTAL_BOX_CONTROL_ID = 102;
inline constexpr int VERTICAL_BOX_CONTROL_ID = 103;
// The hidden timer window's place; it never shows.
inline constexpr Rect WRAP_TIMER_RECT{53, 46, 32, 32};

// The product's UTF-16 texts as Win32 takes them.
inline const wchar_t* Wide(const char16_t* text) noexcept {
    static_assert(sizeof(wchar_t) == sizeof(char16_t), "Win32 text is UTF-16");
    return reinterpret_cast<const wchar_t*>(text);
}

// The window is the engine's switches (its boxes' check states) and ticker
// (its timer component).
class rg_wdzhchk : public toolkit::Form, public Switches, public Ticker {
public:
    rg_wdzhchk();
    ~rg_wdzhchk() override;

    int DesignWidth() const override { return MAIN_CLIENT_WIDTH; }
    int DesignHeight() const override { return MAIN_CLIENT_HEIGHT; }
    void InitControls() override;
    // A WM_HOTKEY with one of the two ids toggles that direction. Never
    // consumes a message.
    int PreTranslateFilter(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, MSG& msg) override;

    // A switch is on while its box is checked; a box without a window is off.
    bool IsOn(Direction direction) noexcept override { return Box(direction).Checked(); }
    void Set(Direction direction, bool on) noexcept override { Box(direction).SetChecked(on); }
    void Start(int intervalMs) noexcept override { wrapTimer.SetInterval(intervalMs); }
    void Stop() noexcept override { wrapTimer.SetInterval(0); }

    toolkit::CheckBox& Box(Direction direction) noexcept {
        return direction == Direction::Horizontal ? horizontalWrapBox : verticalWrapBox;
    }

    toolkit::TimerComponent wrapTimer;
    toolkit::CheckBox horizontalWrapBox;
    toolkit::CheckBox verticalWrapBox;
    // The owner of every binding this window makes; emptied first on destruction.
    toolkit::OwnerReference<rg_wdzhchk> selfReference;
};

// The handlers bound to the window's events. Each answers 0, which the
// toolkit ignores.
// Tick: the edge rule on the system's pointer, with the boxes as switches.
int WrapTick(rg_wdzhchk& window) noexcept;
// Click of either box: the timer follows the boxes.
int OnWrapOptionClicked(rg_wdzhchk& window) noexcept;
// Created: registers Ctrl+F1 and Ctrl+F2 for this thread.
int RegisterWrapHotkeys(rg_wdzhchk& window) noexcept;

}  // namespace quellin
