// The Linux edition's one window: the same two switches and poll timer as the
// Windows program's rg_wdzhchk, as Qt widgets, over the shared engine.
#pragma once

#include <QCheckBox>
#include <QWidget>
#include <functional>
#include <vector>

#include "linux/qt_timers.h"
#include "platform/x11/x11_platform.h"
#include "wrap/wrap.h"

namespace quellin::qt {

inline constexpr int MAIN_CLIENT_WIDTH = 169;
inline constexpr int MAIN_CLIENT_HEIGHT = 66;
inline constexpr char MAIN_WINDOW_TITLE[] = "Quellinv1.1";
inline constexpr char HORIZONTAL_BOX_TEXT[] = "左右穿屏(CTRL+F1)";
inline constexpr char VERTICAL_BOX_TEXT[] = "上下穿屏(CTRL+F2)";

// A box's check state, as the engine asks it; the handle is the QCheckBox.
class QtCheckStates final : public CheckStates {
public:
    int GetCheck(WindowHandle box) noexcept override;
    // Fires no click, as BM_SETCHECK does not.
    void SetCheck(WindowHandle box, int state) noexcept override;
};

// The monitor that the window is centred on, in the window system's pixels.
struct Area {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

class rg_wdzhchk final : public QWidget, public WrapWindow {
public:
    // Over the X11 platform, polling with a timer of the Qt loop.
    explicit rg_wdzhchk(x11::X11Platform& x11);
    // Over another platform, whose timer the poll timer uses.
    rg_wdzhchk(PointerScreen& pointer, PlatformTimers& timers, const Area& monitor);

    PointerScreen& Pointer() noexcept override { return pointer_; }
    CheckStates& Checks() noexcept override { return checks_; }
    WindowHandle HorizontalBoxWindow() const noexcept override { return Box(horizontalWrapBox); }
    WindowHandle VerticalBoxWindow() const noexcept override { return Box(verticalWrapBox); }
    PollTimer& WrapPollTimer() noexcept override { return wrapTimer; }

    // A press of the grabbed hotkey with that id.
    void OnHotkey(std::uintptr_t id) noexcept;
    // Centres the client area on that monitor (the frame is the window
    // manager's and unknown before the window is mapped).
    void CentreOn(const Area& monitor);

protected:
    // The window hands the focus it receives to the first box.
    void changeEvent(QEvent* event) override;
    // A left press on the body moves the window, as a press on its caption
    // does; a press on a box reaches the box.
    void mousePressEvent(QMouseEvent* event) override;

private:
    rg_wdzhchk(PointerScreen& pointer, PlatformTimers* timers, const Area& monitor, std::function<void()> afterTick);
    static WindowHandle Box(const QCheckBox& box) noexcept { return const_cast<QCheckBox*>(&box); }

    PointerScreen& pointer_;
    QtCheckStates checks_;
    QtTimers timers_;

public:
    QCheckBox horizontalWrapBox;
    QCheckBox verticalWrapBox;
    PollTimer wrapTimer;
};

// The two hotkeys, as the X platform grabs them.
std::vector<x11::Hotkey> WrapHotkeys();

}  // namespace quellin::qt
