// The engine's desktop over Xlib, on a connection of its own: the primary
// monitor, in whose coordinates the engine works, and the pointer. The same
// connection grabs the global hotkeys.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/platform.h"
#include "platform/x11/x11_logic.h"
#include "product/product.h"

struct _XDisplay;

namespace quellin::x11 {

class X11Platform final : public Desktop {
public:
    X11Platform() = default;
    X11Platform(const X11Platform&) = delete;
    X11Platform& operator=(const X11Platform&) = delete;
    ~X11Platform();

    // Opens the connection (null: $DISPLAY) and reads the primary monitor.
    // False when there is no X display to open.
    bool Open(const char* displayName) noexcept;
    // From now on an X error never ends the program, and the loss of the
    // connection ends it with a message. Xlib's handlers are the process's:
    // install these after the window toolkit has installed its own.
    void InstallErrorHandlers() noexcept;

    int ConnectionFd() const noexcept;
    const MonitorRect& Monitor() const noexcept { return monitor_; }

    // Grabs Ctrl with each hotkey's function key on the root window, in every
    // lock state. Answers the hotkeys the server refused (another client
    // holds them).
    std::vector<const Hotkey*> GrabHotkeys();

    // Handles the events that have arrived: monitor changes, and presses of
    // a grabbed hotkey, each reported by its direction. readSocket: also read
    // what is waiting on the connection; otherwise only what Xlib has queued.
    void ProcessEvents(bool readSocket, const std::function<void(Direction)>& onHotkey);

    bool ReadPointer(Point& position) noexcept override;
    void MovePointer(Point to) noexcept override;
    int PrimaryWidth() noexcept override { return monitor_.width; }
    int PrimaryHeight() noexcept override { return monitor_.height; }

private:
    void ReadMonitor() noexcept;

    _XDisplay* display_ = nullptr;
    unsigned long root_ = 0;
    int randrEventBase_ = -1;
    MonitorRect monitor_;
    unsigned numLockMask_ = 0;
    struct Grab {
        unsigned keycode;
        unsigned modifiers;
        Direction direction;
    };
    std::vector<Grab> grabs_;
};

}  // namespace quellin::x11
