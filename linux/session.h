// A running Linux edition: the window with its hotkeys grabbed and the X
// connection watched by the event loop. The entry and the soak test share it.
#pragma once

#include <QSocketNotifier>
#include <vector>

#include "linux/main_window.h"
#include "platform/x11/x11_platform.h"

namespace quellin::qt {

class Session {
public:
    // Needs the QApplication to exist, and x11 to be open.
    explicit Session(x11::X11Platform& x11);

    rg_wdzhchk window;
    // The hotkeys another client holds; pressing them does nothing here, and
    // their boxes' tooltips say so.
    std::vector<const Hotkey*> unavailable;

private:
    QSocketNotifier connection_;
};

}  // namespace quellin::qt
