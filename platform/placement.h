// Where the Linux window opens, on any desktop (X11, GNOME, KDE), with no
// system header so that the host tests check it: the toolkit's screen that
// shows a monitor, and the client area's place so that the window is centred
// on the monitor as the Windows program centres its own.
#pragma once

#include <vector>

#include "platform/platform.h"
#include "product/product.h"

namespace quellin {

// The window manager's frame around a client area, in device pixels.
struct FrameExtents {
    int left = 0;
    int right = 0;
    int top = 0;
    int bottom = 0;

    bool operator==(const FrameExtents&) const = default;
};

// One of the toolkit's screens: its rectangle in device pixels and how many
// device pixels one of its logical pixels covers. The toolkit keeps a
// screen's origin in both units and scales positions on it from there.
struct ToolkitScreen {
    Rect native;
    double scale = 1.0;
};

// The toolkit's screen that shows the middle of the monitor; else the first
// (the toolkit's primary comes first); else none (-1).
int ScreenOfMonitor(const std::vector<ToolkitScreen>& screens, const Rect& monitor) noexcept;

// Where the client area's top-left goes, in the logical pixels of that
// screen, so that the window (a client area of that logical size, scaled, in
// the frame) is centred on the monitor (in device pixels) as CentredGeometry
// centres the Windows program's window. A frame with a negative side counts
// as none.
Point CentredClient(const Rect& monitor, const ToolkitScreen& screen, int clientWidth, int clientHeight,
                    FrameExtents frame) noexcept;

// How many of XWayland's pixels one of GNOME Shell's stage pixels covers,
// from the primary monitor as each gives it (the shell's extension in stage
// pixels, XWayland's screen in its own): 1, except where mutter (GNOME Shell
// 50 at its start, laid out in logical pixels) gives XWayland's clients the
// stage at its highest monitor scale rounded up, which makes XWayland's
// monitor that many times the stage's on both sides.
int StageToScreenScale(const Rect& stagePrimary, const Rect& screenPrimary) noexcept;

// A rectangle of the stage in XWayland's pixels at that scale.
Rect StageToScreen(const Rect& stage, int scale) noexcept;

}  // namespace quellin
