// The Linux edition's one window: the same two switches as the Windows
// program's rg_wdzhchk, as Qt widgets, over the shared engine, on X11 and
// under GNOME alike.
#pragma once

#include <QCheckBox>
#include <QWidget>

#include "platform/placement.h"
#include "wrap/wrap.h"

class QScreen;

namespace quellin::qt {

// A screen of Qt's in the display server's device pixels.
Rect DevicePixels(const QScreen& screen);

// The window is the engine's switches (its boxes) and ticker: the watch of
// the pointer that its platform brings.
class rg_wdzhchk final : public QWidget, public Switches, public Ticker {
public:
    rg_wdzhchk();

    // The watch that ticks for it; until there is one, nothing ticks.
    void WatchWith(Ticker& watch) noexcept { watch_ = &watch; }

    bool IsOn(Direction direction) noexcept override { return Box(direction).isChecked(); }
    // Fires no click, as on Windows.
    void Set(Direction direction, bool on) noexcept override { Box(direction).setChecked(on); }
    void Start(int intervalMs) noexcept override {
        if (watch_) watch_->Start(intervalMs);
    }
    void Stop() noexcept override {
        if (watch_) watch_->Stop();
    }

    // A press of the grabbed hotkey of that direction.
    void OnHotkey(Direction direction) noexcept { ToggleWrap(direction, *this, *this); }

    QCheckBox& Box(Direction direction) noexcept {
        return direction == Direction::Horizontal ? horizontalWrapBox : verticalWrapBox;
    }

    // Centres the window on the monitor (in the display server's pixels), in its
    // frame when that is known (else the client area), in whatever scale Qt
    // draws it. When the window is first mapped, the frame is read again (its
    // _NET_FRAME_EXTENTS, else the frame window it is in), or once the window
    // manager first tells it after that, and the window centred once more in
    // that frame if it is another (mutter 44 and later give the title bar
    // only at the map, i3 tells no frame, KWin only after the map).
    void CentreOn(const Rect& monitor, FrameExtents frame);
    // The frame it was last centred in.
    FrameExtents Frame() const noexcept { return frame_; }

    // Where no title bar frames it: its title in a strip above the boxes,
    // with a close button at the strip's end, and Escape closes it too.
    void ShowTitleInside();

protected:
    // The window hands the focus it receives to the first box.
    void changeEvent(QEvent* event) override;
    // A left press on the body moves the window, as a press on its caption
    // does; a press on a box reaches the box.
    void mousePressEvent(QMouseEvent* event) override;
    // Escape closes it where its title is inside (ShowTitleInside).
    void keyPressEvent(QKeyEvent* event) override;
    // The window's first MapNotify on X11 (XWayland included).
    bool nativeEvent(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    Ticker* watch_ = nullptr;
    Rect monitor_{};
    FrameExtents frame_;
    bool centred_ = false;
    bool mapped_ = false;
    bool awaitingFrame_ = false;  // mapped, and no frame told yet
    bool closesOnEscape_ = false;

public:
    QCheckBox horizontalWrapBox;
    QCheckBox verticalWrapBox;
};

}  // namespace quellin::qt
