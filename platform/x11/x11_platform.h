// The engine's desktop over Xlib, on a connection of its own: the monitors,
// the primary one, in whose coordinates the engine works, and the pointer. The same
// connection grabs the global hotkeys. One class, a file for each of its jobs:
// x11_connection.cpp (opening, errors, the events, the pointer), x11_monitors.cpp,
// x11_hotkeys.cpp (the grabs), x11_motion.cpp (barriers and device motion) and
// x11_frame.cpp (the window manager's frame). Events flow one way: Pump reads
// them and tells the one listener (X11Events).
#pragma once

#include <cstdint>
#include <vector>

#include "platform/desktop_events.h"
#include "platform/placement.h"
#include "platform/platform.h"
#include "platform/x11/x11_logic.h"
#include "product/product.h"

struct _XDisplay;

namespace quellin::x11 {

// Told what arrives on the connection, in the order it arrives. Every
// event reaches it through Pump, and nothing else of the platform calls it.
// A hotkey's press; the hotkeys not held, after a keymap change, without
// their holders (the server does not name them); an edge: a device pushed
// the pointer against an edge barrier, and it stands where the server
// reported. The platform has no trouble to tell: without the server the
// program ends (ConnectionLost).
class X11Events : public DesktopEvents {
public:
    // A device moved the pointer. (A warp by some program is no device motion.)
    virtual void OnDeviceMotion() noexcept = 0;
    // The window given to WatchFocus has received the keyboard focus.
    virtual void OnFocused() noexcept = 0;

protected:
    ~X11Events() = default;
};

// Says that the connection to the X server is gone and ends the program
// with exit code 1; of several threads that find it gone, the first says it.
[[noreturn]] void ConnectionLost() noexcept;

// The frame the window manager has put around that window now, as its
// _NET_FRAME_EXTENTS say, read on that connection; false when it has set
// none. Some window managers (mutter 44 and later) answer
// _NET_REQUEST_FRAME_EXTENTS with no frame and give the window its title bar
// only as they map it.
bool FrameExtentsOf(_XDisplay* display, unsigned long window, FrameExtents& frame) noexcept;
// The atom _NET_FRAME_EXTENTS on that connection.
unsigned long FrameExtentsAtom(_XDisplay* display) noexcept;
// The frame that a reparenting window manager has put the window in, read
// off the window tree, for those that set no _NET_FRAME_EXTENTS (i3); false
// when the window is no frame's.
bool FrameAroundOf(_XDisplay* display, unsigned long window, FrameExtents& frame) noexcept;

class X11Platform final : public Desktop {
public:
    X11Platform() = default;
    X11Platform(const X11Platform&) = delete;
    X11Platform& operator=(const X11Platform&) = delete;
    ~X11Platform();

    // Where every event goes from now on; none: they are read and dropped.
    void SetListener(X11Events* listener) noexcept { listener_ = listener; }

    // Installs the error handlers, opens the connection (null: $DISPLAY) and
    // reads the monitors, from whatever RandR the server speaks. False when
    // there is no X display to open.
    bool Open(const char* displayName) noexcept;
    // From now on an X error never ends the program, and the loss of the
    // connection ends it with a message. Xlib's handlers are the process's:
    // Open installs these, and the window toolkit then its own, so install
    // them again once it has.
    void InstallErrorHandlers() noexcept;

    int ConnectionFd() const noexcept;
    const Rect& Monitor() const noexcept { return monitor_; }

    // Grabs Ctrl with each hotkey's function key, on every key that bears it,
    // on the root window of every screen, in every lock state. A hotkey is
    // held whole or not at all: when the server refuses any of its grabs
    // (another client holds it), its others are released. Answers the
    // hotkeys not held. After a keymap change that changes which are held,
    // the listener hears the new answer.
    std::vector<const Hotkey*> GrabHotkeys();
    // Asks again for the hotkeys not held: the server tells no client when
    // another lets a key go, so this comes after whatever may have freed one
    // (the desktop's word that its shortcuts changed, the user turning to the
    // window). The listener hears the new answer if it changed.
    // leave: hotkeys the desktop says are bound elsewhere, not asked for
    // (while its holder lets its keys go and grabs them again, one asked for
    // would be taken from it).
    void GrabRefusedHotkeys(const std::vector<const Hotkey*>& leave = {});
    bool HotkeysRefused() const noexcept { return !unavailable_.empty(); }

    // The frame the window manager will put around that window, asked before
    // it is mapped (_NET_REQUEST_FRAME_EXTENTS); none without a window
    // manager that answers. owner: the connection that created the window,
    // synced first so that the window exists for this one.
    FrameExtents RequestFrameExtents(unsigned long window, _XDisplay* owner) noexcept;

    // Tells the listener each time that window receives the focus, as the X
    // server says it: the toolkit, which waits a while after a window loses
    // the focus before it says so, says nothing of a focus that soon returns.
    void WatchFocus(unsigned long window) noexcept;

    // Handles every event that has arrived, wherever it waits: on the
    // socket, or already read into Xlib's queue by a request that waited for
    // its reply (a pointer query, a flush), where no socket notifier sees
    // it. Monitor and keymap changes are followed here; hotkeys, pushes and
    // motion go to the listener. Never blocks.
    void Pump();

    // Pointer barriers (XFixes 5) with their events and raw device motion
    // (XInput 2.3): without them there is nothing to watch, only to poll.
    bool CanWatchMotion() const noexcept { return watchable_; }
    // Barriers along the edges of the directions that are on, where no monitor
    // lies beyond, kept in step with the layout; both off removes them.
    void WatchEdges(bool horizontal, bool vertical) noexcept;
    // Reports device motion to the listener while on.
    void WatchDeviceMotion(bool on) noexcept;

    bool ReadPointer(Point& position) noexcept override;
    void MovePointer(Point to) noexcept override;
    int PrimaryWidth() noexcept override { return monitor_.width; }
    int PrimaryHeight() noexcept override { return monitor_.height; }
    bool MonitorAt(Point pixel) noexcept override { return AnyMonitorAt(monitors_, ToDesktop(pixel, monitor_)); }

private:
    void ReadMonitor() noexcept;
    void QueryMotionExtensions() noexcept;
    void PlaceBarriers() noexcept;
    void SelectMotionEvents() noexcept;
    // An XInput event: a barrier hit or raw motion, for the listener.
    void HandleInputEvent(void* cookie) noexcept;
    // A key press: a grabbed hotkey's, for the listener.
    void OnKeyPress(unsigned keycode, unsigned state) noexcept;

    _XDisplay* display_ = nullptr;
    unsigned long root_ = 0;
    int randrEventBase_ = -1;
    Rect monitor_;                // the primary
    std::vector<Rect> monitors_;  // all of them, the primary too
    unsigned numLockMask_ = 0;
    struct Grab {
        unsigned keycode;
        unsigned modifiers;
        Direction direction;
        unsigned long root;
        bool operator==(const Grab&) const = default;
    };
    std::vector<Grab> grabs_;

    int xiOpcode_ = -1;
    bool watchable_ = false;
    X11Events* listener_ = nullptr;
    bool watchHorizontal_ = false;
    bool watchVertical_ = false;
    bool watchMotion_ = false;
    std::vector<unsigned long> placed_;  // our barriers, by id
    // The grabs that the keymap calls for now; sets numLockMask_.
    std::vector<Grab> WantedGrabs();
    // After a keymap change: the grabs for the new keys and modifiers.
    void FollowKeymap();
    // Grabs again; tells the listener when what is refused changed.
    void Regrab();
    bool WindowManagerSupports(const char* atomName) noexcept;

    MonitorSource monitorSource_ = MonitorSource::Root;
    int xkbEventBase_ = -1;
    bool keymapChanged_ = false;
    std::vector<const Hotkey*> unavailable_;
    std::vector<const Hotkey*> leave_;  // for the grab in GrabRefusedHotkeys
};

}  // namespace quellin::x11
