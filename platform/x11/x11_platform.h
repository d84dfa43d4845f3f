// The engine's pointer and screen over Xlib, on a connection of its own: the
// screen is the primary monitor, and the engine's coordinates are that
// monitor's. The same connection grabs the global hotkeys.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/x11/x11_logic.h"

struct _XDisplay;

namespace quellin::x11 {

struct Hotkey {
    std::uintptr_t id;
    unsigned long keysym;
    unsigned modifiers;
    const char* name;  // as the user reads it: "Ctrl+F1"
};

class X11Platform final : public PointerScreen {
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

    // Grabs each hotkey on the root window, in every lock state. Answers the
    // hotkeys the server refused (another client holds them).
    std::vector<const Hotkey*> GrabHotkeys(const std::vector<Hotkey>& hotkeys);

    // Handles the events that have arrived: monitor changes, and presses of
    // a grabbed hotkey, each reported by its id. readSocket: also read what
    // is waiting on the connection; otherwise only what Xlib has queued.
    void ProcessEvents(bool readSocket, const std::function<void(std::uintptr_t id)>& onHotkey);

    bool GetCursorPos(Point& position) noexcept override;
    void SetCursorPos(int x, int y) noexcept override;
    int ScreenWidth() noexcept override { return monitor_.width; }
    int ScreenHeight() noexcept override { return monitor_.height; }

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
        std::uintptr_t id;
    };
    std::vector<Grab> grabs_;
};

}  // namespace quellin::x11
