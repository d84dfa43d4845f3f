// The Linux edition's one window: the same two switches and poll timer as the
// Windows program's rg_wdzhchk, as Qt widgets, over the shared engine.
#pragma once

#include <QCheckBox>
#include <QWidget>

#include "linux/edge_watch.h"
#include "platform/x11/x11_platform.h"
#include "wrap/wrap.h"

namespace quellin::qt {

// The window is the engine's switches (its boxes) and ticker (its watch of
// the pointer).
class rg_wdzhchk final : public QWidget, public Switches, public Ticker {
public:
    explicit rg_wdzhchk(x11::X11Platform& x11);

    bool IsOn(Direction direction) noexcept override { return Box(direction).isChecked(); }
    // Fires no click, as on Windows.
    void Set(Direction direction, bool on) noexcept override { Box(direction).setChecked(on); }
    void Start(int intervalMs) noexcept override { wrapWatch.Start(intervalMs); }
    void Stop() noexcept override { wrapWatch.Stop(); }

    // A press of the grabbed hotkey of that direction.
    void OnHotkey(Direction direction) noexcept { ToggleWrap(direction, *this, *this); }

    QCheckBox& Box(Direction direction) noexcept {
        return direction == Direction::Horizontal ? horizontalWrapBox : verticalWrapBox;
    }

protected:
    // The window hands the focus it receives to the first box.
    void changeEvent(QEvent* event) override;
    // A left press on the body moves the window, as a press on its caption
    // does; a press on a box reaches the box.
    void mousePressEvent(QMouseEvent* event) override;

private:
    // Centres the window, in its frame when the window manager tells it, on
    // the primary monitor, in whatever scale Qt draws it.
    void Centre();

    x11::X11Platform& x11_;

public:
    QCheckBox horizontalWrapBox;
    QCheckBox verticalWrapBox;
    EdgeWatch wrapWatch;
};

}  // namespace quellin::qt
