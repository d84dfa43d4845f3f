#include "platform/x11/x11_platform.h"

// The connection: opening it, the error handlers, its events, the pointer.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <X11/extensions/Xrandr.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "platform/x11/x11_errors.h"

namespace quellin::x11 {

namespace {

// The serial numbers of the grab requests that the server refused. Xlib's
// error handler is the process's, hence a file-level record.
std::vector<unsigned long>* refusedGrabs = nullptr;

int OnXError(Display*, XErrorEvent* error) {
    if (refusedGrabs && error->error_code == BadAccess && error->request_code == X_GrabKey)
        refusedGrabs->push_back(error->serial);
    return 0;  // no X error ends the program
}

int OnConnectionLost(Display*) { ConnectionLost(); }

}  // namespace

void RecordRefusedGrabs(std::vector<unsigned long>* into) noexcept { refusedGrabs = into; }

void ConnectionLost() noexcept {
    static std::atomic_flag said;
    // The toolkit's thread may find it gone at the same moment: the first
    // says it and ends the process; any other waits for that.
    if (said.test_and_set())
        for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
    std::fputs("quellin: the connection to the X server is gone\n", stderr);
    // Nothing more can be done on this display, and nothing is left to save.
    std::_Exit(1);
}

X11Platform::~X11Platform() {
    if (display_) XCloseDisplay(display_);
}

bool X11Platform::Open(const char* displayName) noexcept {
    // Xlib's own handlers print and end the program: not even an old
    // server's refusal of a request asked while opening may do that.
    InstallErrorHandlers();
    display_ = XOpenDisplay(displayName);
    if (!display_) return false;
    root_ = DefaultRootWindow(display_);

    int errorBase = 0, major = 0, minor = 0;
    const bool randr = XRRQueryExtension(display_, &randrEventBase_, &errorBase);
    const bool versioned = randr && XRRQueryVersion(display_, &major, &minor);
    monitorSource_ = ChooseMonitorSource(versioned, major, minor);
    if (randr) {
        int mask = RRScreenChangeNotifyMask;
        if (monitorSource_ != MonitorSource::Root) mask |= RRCrtcChangeNotifyMask | RROutputChangeNotifyMask;
        XRRSelectInput(display_, root_, mask);
    } else {
        randrEventBase_ = -1;
    }
    // Monitor layouts set with xrandr --setmonitor arrive only as this.
    XSelectInput(display_, root_, StructureNotifyMask);
    // Keymap changes: an Xlib that speaks XKB hears of them only this way.
    int opcode = 0, xkbError = 0, xkbMajor = XkbMajorVersion, xkbMinor = XkbMinorVersion;
    if (XkbQueryExtension(display_, &opcode, &xkbEventBase_, &xkbError, &xkbMajor, &xkbMinor)) {
        constexpr unsigned long XKB_EVENTS = XkbNewKeyboardNotifyMask | XkbMapNotifyMask;
        XkbSelectEvents(display_, XkbUseCoreKbd, XKB_EVENTS, XKB_EVENTS);
    } else {
        xkbEventBase_ = -1;
    }
    QueryMotionExtensions();
    ReadMonitor();
    return true;
}

void X11Platform::InstallErrorHandlers() noexcept {
    XSetErrorHandler(&OnXError);
    XSetIOErrorHandler(&OnConnectionLost);
}

int X11Platform::ConnectionFd() const noexcept { return display_ ? XConnectionNumber(display_) : -1; }

void X11Platform::Pump() {
    // Xlib's queue first; then what xcb has read off the socket while it
    // wrote or waited for a reply, then the socket itself, without
    // blocking. A barrier hit read during a pointer query waits in a queue
    // that no socket notifier sees: it is handled here, not a tick later.
    while (XEventsQueued(display_, QueuedAfterReading) > 0) {
        XEvent event;
        XNextEvent(display_, &event);
        if (event.type == KeyPress) {
            OnKeyPress(event.xkey.keycode, event.xkey.state);
        } else if (event.type == FocusIn) {
            // Not the moments a grabbed key is pressed and let go.
            if (event.xfocus.mode != NotifyGrab && event.xfocus.mode != NotifyUngrab && listener_)
                listener_->OnFocused();
        } else if (event.type == GenericEvent && event.xcookie.extension == xiOpcode_) {
            HandleInputEvent(&event.xcookie);
        } else if (event.type == ConfigureNotify ||
                   (randrEventBase_ >= 0 && event.type == randrEventBase_ + RRScreenChangeNotify)) {
            XRRUpdateConfiguration(&event);
            ReadMonitor();
        } else if (randrEventBase_ >= 0 && event.type == randrEventBase_ + RRNotify) {
            ReadMonitor();  // a CRTC or an output changed (RandR 1.2 on)
        } else if (event.type == MappingNotify) {
            if (event.xmapping.request != MappingPointer) {
                XRefreshKeyboardMapping(&event.xmapping);
                keymapChanged_ = true;
            }
        } else if (xkbEventBase_ >= 0 && event.type == xkbEventBase_) {
            keymapChanged_ = true;  // a new keyboard, or its map changed
        }
    }
    // Once for a burst of keymap events; grabbing again may queue more.
    if (keymapChanged_) {
        keymapChanged_ = false;
        FollowKeymap();
        Pump();
    }
}

void X11Platform::WatchFocus(unsigned long window) noexcept {
    XSelectInput(display_, window, FocusChangeMask);
    XFlush(display_);
}

bool X11Platform::ReadPointer(Point& position) noexcept {
    Window rootReturn, child;
    int rootX, rootY, windowX, windowY;
    unsigned mask;
    // False when the pointer is on another screen of the display.
    if (!XQueryPointer(display_, root_, &rootReturn, &child, &rootX, &rootY, &windowX, &windowY, &mask)) return false;
    position = ToMonitor({rootX, rootY}, monitor_);
    return true;
}

void X11Platform::MovePointer(Point to) noexcept {
    const Point root = ToDesktop(to, monitor_);
    XWarpPointer(display_, None, root_, 0, 0, 0, 0, root.x, root.y);
    XFlush(display_);
}

}  // namespace quellin::x11
