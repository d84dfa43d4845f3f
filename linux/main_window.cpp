#include "linux/main_window.h"

#include <QEvent>
#include <QFont>
#include <QMouseEvent>
#include <QWindow>

namespace quellin::qt {

namespace {
void Place(QCheckBox& box, const char16_t* text, const Rect& r) {
    box.setText(QString::fromUtf16(text));
    box.setGeometry(r.x, r.y, r.width, r.height);
}
}  // namespace

rg_wdzhchk::rg_wdzhchk(x11::X11Platform& x11)
    : rg_wdzhchk(x11, nullptr, {x11.Monitor().x, x11.Monitor().y, x11.Monitor().width, x11.Monitor().height},
                 // The pointer query may have read events into Xlib's queue.
                 [this, &x11] { x11.ProcessEvents(false, [this](Direction d) { OnHotkey(d); }); }) {}

rg_wdzhchk::rg_wdzhchk(Desktop& desktop, Ticker& ticker, const Rect& monitor)
    : rg_wdzhchk(desktop, &ticker, monitor, {}) {}

rg_wdzhchk::rg_wdzhchk(Desktop& desktop, Ticker* ticker, const Rect& monitor, std::function<void()> afterTick)
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                           Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint),
      desktop_(desktop),
      ticker_(ticker),
      horizontalWrapBox(this),
      verticalWrapBox(this) {
    setWindowTitle(QString::fromUtf16(MAIN_WINDOW_TITLE));
    // The Windows program's dialog font is 8 points at 96 dpi, 11 pixels: the
    // texts then fit their 124-pixel boxes.
    QFont small = font();
    small.setPixelSize(11);
    setFont(small);
    // Not resizable: the smallest and the largest size are the same.
    setFixedSize(MAIN_CLIENT_WIDTH, MAIN_CLIENT_HEIGHT);
    CentreOn(monitor);

    // Created in tab order; clicks, and Space on the focused box, fire clicked.
    Place(horizontalWrapBox, HORIZONTAL_BOX_TEXT, HORIZONTAL_BOX_RECT);
    Place(verticalWrapBox, VERTICAL_BOX_TEXT, VERTICAL_BOX_RECT);
    for (QCheckBox* box : {&horizontalWrapBox, &verticalWrapBox})
        connect(box, &QCheckBox::clicked, this, [this] { SyncWrapTimer(*this, *this); });
    horizontalWrapBox.setFocus();

    // To the millisecond, as the Windows timer: a coarse timer may drift by 5%.
    // Timeouts that fell due while the loop was busy are merged into one.
    wrapTimer.setTimerType(Qt::PreciseTimer);
    connect(&wrapTimer, &QTimer::timeout, this, [this, afterTick = std::move(afterTick)] {
        WrapTick(desktop_, *this);
        if (afterTick) afterTick();
    });
}

void rg_wdzhchk::CentreOn(const Rect& m) {
    const Rect g = CentredGeometry(m.width, m.height, 0, 0, MAIN_CLIENT_WIDTH, MAIN_CLIENT_HEIGHT);
    setGeometry(m.x + g.x, m.y + g.y, g.width, g.height);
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

}  // namespace quellin::qt
