// The engine's desktop over Xlib, on a connection of its own: the monitors,
// the primary one, in whose coordinates the engine works, and the pointer. The same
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

// Told what the pointer's devices do, while the platform watches them.
class MotionListener {
public:
    // A device pushed the pointer against an edge barrier; it stands at that
    // position (the primary monitor's coordinates), which the server reported.
    virtual void OnEdgePush(Point at) noexcept = 0;
    // A device moved the pointer. (A warp by some program is no device motion.)
    virtual void OnDeviceMotion() noexcept = 0;

protected:
    ~MotionListener() = default;
};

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

    // Pointer barriers (XFixes 5) with their events and raw device motion
    // (XInput 2.3): without them there is nothing to watch, only to poll.
    bool CanWatchMotion() const noexcept { return watchable_; }
    void SetMotionListener(MotionListener* listener) noexcept { listener_ = listener; }
    // Barriers along the edges of the directions that are on, where no monitor
    // lies beyond, kept in step with the layout; both off removes them.
    void WatchEdges(bool horizontal, bool vertical) noexcept;
    // Reports device motion to the listener while on.
    void WatchDeviceMotion(bool on) noexcept;

    bool ReadPointer(Point& position) noexcept override;
    void MovePointer(Point to) noexcept override;
    int PrimaryWidth() noexcept override { return monitor_.width; }
    int PrimaryHeight() noexcept override { return monitor_.height; }
    bool MonitorAt(Point pixel) noexcept override { return AnyMonitorAt(monitors_, ToRoot(pixel, monitor_)); }

private:
    void ReadMonitor() noexcept;
    void QueryMotionExtensions() noexcept;
    void PlaceBarriers() noexcept;
    void SelectMotionEvents() noexcept;
    // An XInput event: a barrier hit or raw motion, for the listener.
    void HandleInputEvent(void* cookie) noexcept;

    _XDisplay* display_ = nullptr;
    unsigned long root_ = 0;
    int randrEventBase_ = -1;
    MonitorRect monitor_;                // the primary
    std::vector<MonitorRect> monitors_;  // all of them, the primary too
    unsigned numLockMask_ = 0;
    struct Grab {
        unsigned keycode;
        unsigned modifiers;
        Direction direction;
    };
    std::vector<Grab> grabs_;

    int xiOpcode_ = -1;
    bool watchable_ = false;
    MotionListener* listener_ = nullptr;
    bool watchHorizontal_ = false;
    bool watchVertical_ = false;
    bool watchMotion_ = false;
    std::vector<unsigned long> placed_;  // our barriers, by id
};

}  // namespace quellin::x11
