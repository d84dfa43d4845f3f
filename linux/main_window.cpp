#include "linux/main_window.h"

#include <X11/keysym.h>

#include <QEvent>
#include <QFont>
#include <QMouseEvent>
#include <QWindow>

#include "wrap/hotkey_toggle.h"

namespace quellin::qt {

int QtCheckStates::GetCheck(WindowHandle box) noexcept {
    return static_cast<QCheckBox*>(box)->isChecked() ? CHECK_STATE_CHECKED : CHECK_STATE_UNCHECKED;
}

void QtCheckStates::SetCheck(WindowHandle box, int state) noexcept {
    static_cast<QCheckBox*>(box)->setChecked(state == CHECK_STATE_CHECKED);
}

rg_wdzhchk::rg_wdzhchk(x11::X11Platform& x11)
    : rg_wdzhchk(x11, nullptr, {x11.Monitor().x, x11.Monitor().y, x11.Monitor().width, x11.Monitor().height},
                 // The pointer query may have read events into Xlib's queue.
                 [this, &x11] { x11.ProcessEvents(false, [this](std::uintptr_t id) { OnHotkey(id); }); }) {}

rg_wdzhchk::rg_wdzhchk(PointerScreen& pointer, PlatformTimers& timers, const Area& monitor)
    : rg_wdzhchk(pointer, &timers, monitor, {}) {}

rg_wdzhchk::rg_wdzhchk(PointerScreen& pointer, PlatformTimers* timers, const Area& m, std::function<void()> afterTick)
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                           Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint),
      pointer_(pointer),
      timers_([this, afterTick = std::move(afterTick)] {
          WrapTick(*this);
          if (afterTick) afterTick();
      }),
      horizontalWrapBox(QString::fromUtf8(HORIZONTAL_BOX_TEXT), this),
      verticalWrapBox(QString::fromUtf8(VERTICAL_BOX_TEXT), this),
      wrapTimer(timers ? *timers : timers_) {
    setWindowTitle(QString::fromUtf8(MAIN_WINDOW_TITLE));
    // The Windows program's dialog font is 8 points at 96 dpi, 11 pixels: the
    // texts then fit their 124-pixel boxes.
    QFont small = font();
    small.setPixelSize(11);
    setFont(small);
    // Not resizable: the smallest and the largest size are the same.
    setFixedSize(MAIN_CLIENT_WIDTH, MAIN_CLIENT_HEIGHT);
    CentreOn(m);

    // Created in tab order; clicks, and Space on the focused box, fire clicked.
    horizontalWrapBox.setGeometry(28, 13, 124, 16);
    verticalWrapBox.setGeometry(28, 37, 124, 16);
    for (QCheckBox* box : {&horizontalWrapBox, &verticalWrapBox})
        connect(box, &QCheckBox::clicked, this, [this] { OnWrapOptionClicked(*this); });
    horizontalWrapBox.setFocus();

    // The timer has no window of its own here; its platform timer needs only a name.
    wrapTimer.SetInterval(0);
    wrapTimer.WindowCreated(this);
}

void rg_wdzhchk::CentreOn(const Area& m) {
    setGeometry(m.x + (m.width - MAIN_CLIENT_WIDTH) / 2, m.y + (m.height - MAIN_CLIENT_HEIGHT) / 2, MAIN_CLIENT_WIDTH,
                MAIN_CLIENT_HEIGHT);
}

void rg_wdzhchk::changeEvent(QEvent* event) {
    // As on Windows, the box that had the focus before is not remembered.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        horizontalWrapBox.setFocus(Qt::ActiveWindowFocusReason);
    QWidget::changeEvent(event);
}

void rg_wdzhchk::mousePressEvent(QMouseEvent* event) {
    // The window manager moves it; without one, nothing happens.
    if (event->button() == Qt::LeftButton && windowHandle()) windowHandle()->startSystemMove();
    QWidget::mousePressEvent(event);
}

void rg_wdzhchk::OnHotkey(std::uintptr_t id) noexcept { ToggleWrapOnHotkey(*this, MESSAGE_HOTKEY, id); }

std::vector<x11::Hotkey> WrapHotkeys() {
    return {{HOTKEY_HORIZONTAL_WRAP, XK_F1, x11::CONTROL_MASK, "Ctrl+F1"},
            {HOTKEY_VERTICAL_WRAP, XK_F2, x11::CONTROL_MASK, "Ctrl+F2"}};
}

}  // namespace quellin::qt
