#include "linux/main_window.h"

#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>

#include <QEvent>
#include <QFont>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QScreen>
#include <QToolButton>
#include <QWindow>
#include <cmath>
#include <vector>

#include "platform/x11/x11_platform.h"

namespace quellin::qt {

namespace {
void Place(QCheckBox& box, const char16_t* text, const Rect& r) {
    box.setText(QString::fromUtf16(text));
    box.setGeometry(r.x, r.y, r.width, r.height);
}
}  // namespace

rg_wdzhchk::rg_wdzhchk()
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                           Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint),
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
    // Created in tab order; clicks, and Space on the focused box, fire clicked.
    Place(horizontalWrapBox, HORIZONTAL_BOX_TEXT, HORIZONTAL_BOX_RECT);
    Place(verticalWrapBox, VERTICAL_BOX_TEXT, VERTICAL_BOX_RECT);
    for (QCheckBox* box : {&horizontalWrapBox, &verticalWrapBox})
        connect(box, &QCheckBox::clicked, this, [this] { SyncWrapTimer(*this, *this); });
    horizontalWrapBox.setFocus();
}

Rect DevicePixels(const QScreen& screen) {
    // Scaled from the screen's origin, which Qt keeps in device pixels.
    const QRect g = screen.geometry();
    const double scale = screen.devicePixelRatio();
    return {g.x(), g.y(), static_cast<int>(std::lround(g.width() * scale)),
            static_cast<int>(std::lround(g.height() * scale))};
}

void rg_wdzhchk::CentreOn(const Rect& m, FrameExtents frame) {
    monitor_ = m;
    frame_ = frame;
    centred_ = true;
    // The monitor is in the display server's device pixels; Qt places the window in
    // the logical pixels of one of its screens, scaled from that screen's
    // origin. Its primary screen comes first.
    QList<QScreen*> screens = QGuiApplication::screens();
    screens.removeOne(QGuiApplication::primaryScreen());
    screens.prepend(QGuiApplication::primaryScreen());
    std::vector<ToolkitScreen> scaled;
    for (const QScreen* screen : screens)
        if (screen) scaled.push_back({DevicePixels(*screen), screen->devicePixelRatio()});
    const int index = ScreenOfMonitor(scaled, m);
    const ToolkitScreen screen = index >= 0 ? scaled[static_cast<std::size_t>(index)] : ToolkitScreen{m, 1.0};
    const Point at = CentredClient(m, screen, MAIN_CLIENT_WIDTH, MAIN_CLIENT_HEIGHT, frame);
    setGeometry(at.x, at.y, MAIN_CLIENT_WIDTH, MAIN_CLIENT_HEIGHT);
}

void rg_wdzhchk::ShowTitleInside() {
    constexpr int STRIP = 16;
    auto* title = new QLabel(windowTitle(), this);
    title->setGeometry(4, 0, MAIN_CLIENT_WIDTH - STRIP - 4, STRIP);
    auto* close = new QToolButton(this);
    close->setText(QStringLiteral("\u00d7"));
    close->setAccessibleName(QStringLiteral("Close"));
    close->setAutoRaise(true);
    // Tab goes between the boxes only, as in the Windows program's window.
    close->setFocusPolicy(Qt::NoFocus);
    close->setGeometry(MAIN_CLIENT_WIDTH - STRIP, 0, STRIP, STRIP);
    connect(close, &QToolButton::clicked, this, &QWidget::close);
    closesOnEscape_ = true;
    for (QCheckBox* box : {&horizontalWrapBox, &verticalWrapBox}) box->move(box->x(), box->y() + STRIP);
    setFixedSize(MAIN_CLIENT_WIDTH, MAIN_CLIENT_HEIGHT + STRIP);
}

void rg_wdzhchk::keyPressEvent(QKeyEvent* event) {
    if (closesOnEscape_ && event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void rg_wdzhchk::changeEvent(QEvent* event) {
    // As on Windows, the box that had the focus before is not remembered.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        horizontalWrapBox.setFocus(Qt::ActiveWindowFocusReason);
    QWidget::changeEvent(event);
}

bool rg_wdzhchk::nativeEvent(const QByteArray& eventType, void* message, qintptr* result) {
    const auto* native = centred_ && (!mapped_ || awaitingFrame_) && eventType == "xcb_generic_event_t"
                             ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>()
                             : nullptr;
    if (native) {
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        const int type = event->response_type & 0x7f;
        const bool map = !mapped_ && type == XCB_MAP_NOTIFY &&
                         static_cast<const xcb_map_notify_event_t*>(message)->window == winId();
        // KWin sets the frame only after the window is mapped.
        const auto* property = static_cast<const xcb_property_notify_event_t*>(message);
        const bool told = awaitingFrame_ && type == XCB_PROPERTY_NOTIFY && property->window == winId() &&
                          property->atom == x11::FrameExtentsAtom(native->display());
        if (map || told) {
            mapped_ = true;
            FrameExtents now;
            awaitingFrame_ = !x11::FrameExtentsOf(native->display(), winId(), now) &&
                             !x11::FrameAroundOf(native->display(), winId(), now);
            if (!awaitingFrame_ && now != frame_) CentreOn(monitor_, now);
        }
    }
    return QWidget::nativeEvent(eventType, message, result);
}

void rg_wdzhchk::mousePressEvent(QMouseEvent* event) {
    // The window manager moves it; without one, nothing happens.
    if (event->button() == Qt::LeftButton && windowHandle()) windowHandle()->startSystemMove();
    QWidget::mousePressEvent(event);
}

}  // namespace quellin::qt
