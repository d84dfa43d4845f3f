// rg_wdzhchk: the program's one window, with the two wrap switches and the
// poll timer.
#pragma once

#include "toolkit/check_box.h"
#include "toolkit/event.h"
#include "toolkit/form.h"
#include "toolkit/timer_component.h"
#include "wrap/wrap.h"

namespace quellin {

inline constexpr int MAIN_CLIENT_WIDTH = 169;
inline constexpr int MAIN_CLIENT_HEIGHT = 66;

inline constexpr int WRAP_TIMER_CONTROL_ID = 101;
inline constexpr int HORIZONTAL_BOX_CONTROL_ID = 102;
inline constexpr int VERTICAL_BOX_CONTROL_ID = 103;

inline constexpr wchar_t HORIZONTAL_BOX_TEXT[] = L"左右穿屏(CTRL+F1)";
inline constexpr wchar_t VERTICAL_BOX_TEXT[] = L"上下穿屏(CTRL+F2)";

class rg_wdzhchk : public toolkit::Form, public WrapWindow {
public:
    rg_wdzhchk();
    ~rg_wdzhchk() override;

    int DesignWidth() const override { return MAIN_CLIENT_WIDTH; }
    int DesignHeight() const override { return MAIN_CLIENT_HEIGHT; }
    void InitControls() override;
    int PreTranslateFilter(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, MSG& msg) override;

    PointerScreen& Pointer() noexcept override;
    CheckStates& Checks() noexcept override;
    WindowHandle HorizontalBoxWindow() const noexcept override { return horizontalWrapBox.Handle(); }
    WindowHandle VerticalBoxWindow() const noexcept override { return verticalWrapBox.Handle(); }
    PollTimer& WrapPollTimer() noexcept override { return wrapTimer.Poll(); }

    toolkit::TimerComponent wrapTimer;
    toolkit::CheckBox horizontalWrapBox;
    toolkit::CheckBox verticalWrapBox;
    // The owner of every binding this window makes; emptied first on destruction.
    toolkit::OwnerReference<rg_wdzhchk> selfReference;
};

// Created-event handler: registers Ctrl+F1 and Ctrl+F2 for this thread.
int RegisterWrapHotkeys(rg_wdzhchk& window) noexcept;

}  // namespace quellin
