// What a desktop's platform tells the program, whichever desktop it is (X11,
// GNOME's extension, KWin): one listener, given to the platform when it
// starts, told on the thread of the event loop. A platform with more to tell
// extends it (x11::X11Events, gnome::ExtensionEvents).
#pragma once

#include <string>
#include <vector>

#include "platform/platform.h"
#include "product/product.h"

namespace quellin {

class DesktopEvents {
public:
    // A press of one of the two hotkeys.
    virtual void OnHotkey(Direction direction) noexcept = 0;
    // The hotkeys that another program holds now, at start and whenever that
    // changes; holders says who holds each, where the desktop names them
    // (else it is empty).
    virtual void OnHotkeysHeld(const std::vector<const Hotkey*>& held,
                               const std::vector<std::string>& holders) noexcept = 0;
    // The pointer is on, or was pushed against, an edge pixel of the primary
    // monitor, at that point (the primary's coordinates), as the desktop
    // sampled it.
    virtual void OnEdge(Point at) noexcept = 0;
    // A line for the user about the desktop's part of the program: what it
    // cannot do now and why, or that it is back.
    virtual void OnTrouble(const std::string& line) noexcept = 0;

protected:
    ~DesktopEvents() = default;
};

}  // namespace quellin
