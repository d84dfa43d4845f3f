// A running Linux edition: the window with its hotkeys held, and what feeds
// it. On X11: the X connection watched by the event loop and the edge watch;
// under GNOME on Wayland: the GNOME Shell extension's signals. The entry and
// the soak test share them.
#pragma once

#include <QSocketNotifier>
#include <functional>
#include <string>
#include <vector>

#include "linux/edge_watch.h"
#include "linux/main_window.h"
#include "platform/gnome/gnome_shell.h"
#include "platform/x11/x11_platform.h"

namespace quellin::qt {

// The line on stderr for a hotkey another program holds.
void SayUnavailable(const Hotkey& hotkey);

// Where the user looks when a key does nothing: the box it would switch,
// also while another window is active.
void MarkUnavailable(rg_wdzhchk& window, const std::vector<const Hotkey*>& unavailable);

class Session {
public:
    // Needs the QApplication to exist, and x11 to be open.
    explicit Session(x11::X11Platform& x11);

    rg_wdzhchk window;
    EdgeWatch watch;
    // The hotkeys another client holds; pressing them does nothing here, and
    // their boxes' tooltips say so.
    std::vector<const Hotkey*> unavailable;

private:
    QSocketNotifier connection_;
};

// The ticker under GNOME: ticking is the extension watching the edges, each
// Edge one tick; the interval is the signals' own.
class EdgeTicker final : public Ticker {
public:
    explicit EdgeTicker(gnome::GnomeShell& shell) noexcept : shell_(shell) {}
    void Start(int) noexcept override { shell_.WatchEdges(true); }
    void Stop() noexcept override { shell_.WatchEdges(false); }

private:
    gnome::GnomeShell& shell_;
};

class GnomeSession {
public:
    // Needs the QApplication to exist, and shell to hold the program's bus
    // name; x11 (XWayland), when there, is asked for the window's frame and
    // not kept. Lines for the user go to stderr; the hotkeys the shell
    // refuses (at start, or once the extension comes back) also to
    // onUnavailable, after their boxes' tooltips say so.
    GnomeSession(gnome::GnomeShell& shell, x11::X11Platform* x11,
                 std::function<void(const std::vector<const Hotkey*>&)> onUnavailable);

private:
    EdgeTicker ticker_;  // before the window, which ticks with it

public:
    rg_wdzhchk window;

private:
    x11::FrameExtents frame_;
    bool recentre_ = false;
};

}  // namespace quellin::qt
