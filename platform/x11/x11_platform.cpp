/*
 * Opens the connection to the X server, takes Xlib's process-wide error handlers, and keeps the
 * primary monitor from RandR or the root window's size. GrabHotkeys grabs Ctrl with each hotkey's
 * function key in every lock state and learns which grabs the server refused from the errors
 * OnXError records by request serial. ProcessEvents drains the queue, reporting grabbed key
 * presses and rereading the monitor on layout changes. The pointer is read and warped in the
 * primary monitor's coordinates.
 */
#include "platform/x11/x11_platform.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <X11/extensions/Xrandr.h>
#include <X11/keysym.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace quellin::x11 {

namespace {

// The serial numbers of the grab requests that the server refused. Xlib's
// error handler is the process's, hence a file-level record.
std::vector<unsigned long>* refusedGrabs = nullptr;

int OnXError(Display*, XErrorEvent* error) {
    // Only a refused key grab is recorded, and only while GrabHotkeys has pointed refusedGrabs at
    // its list; every other error is ignored.
    if (refusedGrabs && error->error_code == BadAccess && error->request_code == X_GrabKey)
        refusedGrabs->push_back(error->serial);
    return 0;  // no X error ends the program
}

// The function-key keysyms are consecutive, so n = 2 gives XK_F1 + 1, which is XK_F2.
KeySym FunctionKeysym(int n) noexcept { return XK_F1 + static_cast<KeySym>(n - 1); }

int OnConnectionLost(Display*) {
    std::fputs("quellin: the connection to the X server is gone\n", stderr);
    // Nothing more can be done on this display, and nothing is left to save.
    std::_Exit(1);
}

}  // namespace

X11Platform::~X11Platform() {
    if (display_) XCloseDisplay(display_);
}

bool X11Platform::Open(const char* displayName) noexcept {
    display_ = XOpenDisplay(displayName);
    if (!display_) return false;
    root_ = DefaultRootWindow(display_);

    int errorBase = 0;
    // randrEventBase_ stays -1 without RandR; ReadMonitor and ProcessEvents test it before using
    // RandR.
    if (XRRQueryExtension(display_, &randrEventBase_, &errorBase))
        XRRSelectInput(display_, root_, RRScreenChangeNotifyMask);
    else
        randrEventBase_ = -1;
    // Monitor layouts set with xrandr --setmonitor arrive only as this.
    XSelectInput(display_, root_, StructureNotifyMask);
    // This is 0 when no modifier carries NumLock, and GrabVariants then adds no NumLock states.
    numLockMask_ = XkbKeysymToModifiers(display_, XK_Num_Lock);
    // Input is already selected, so any layout change after this read arrives as an event.
    ReadMonitor();
    return true;
}

void X11Platform::InstallErrorHandlers() noexcept {
    XSetErrorHandler(&OnXError);
    XSetIOErrorHandler(&OnConnectionLost);
}

int X11Platform::ConnectionFd() const noexcept { return display_ ? XConnectionNumber(display_) : -1; }

void X11Platform::ReadMonitor() noexcept {
    std::vector<MonitorRect> monitors;
    int count = 0;
    if (randrEventBase_ >= 0) {
        if (XRRMonitorInfo* info = XRRGetMonitors(display_, root_, True, &count)) {
            for (int i = 0; i < count; ++i)
                monitors.push_back({info[i].x, info[i].y, info[i].width, info[i].height, info[i].primary != 0});
            XRRFreeMonitors(info);
        }
    }
    XWindowAttributes root{};
    XGetWindowAttributes(display_, root_, &root);
    // With no monitor read, the whole root window is the monitor.
    monitor_ = ChoosePrimaryMonitor(monitors, root.width, root.height);
}

std::vector<const Hotkey*> X11Platform::GrabHotkeys() {
    std::vector<unsigned long> refused;
    refusedGrabs = &refused;
    struct Request {
        unsigned long serial;
        const Hotkey* hotkey;
    };
    std::vector<Request> requests;
    for (const Hotkey& hotkey : WRAP_HOTKEYS) {
        const KeyCode keycode = XKeysymToKeycode(display_, FunctionKeysym(hotkey.functionKey));
        if (!keycode) continue;
        for (unsigned modifiers : GrabVariants(CONTROL_MASK, numLockMask_)) {
            // NextRequest gives the serial that the XGrabKey just after it will carry, which
            // OnXError records when that grab is refused.
            requests.push_back({NextRequest(display_), &hotkey});
            XGrabKey(display_, keycode, modifiers, root_, False, GrabModeAsync, GrabModeAsync);
            // Each grab is recorded whether or not the server accepts it.
            grabs_.push_back({keycode, modifiers, hotkey.direction});
        }
    }
    // After XSync, refusedGrabs is cleared at once, so later errors never reach the local list
    // once it is gone.
    XSync(display_, False);  // every refusal has arrived
    refusedGrabs = nullptr;

    std::vector<const Hotkey*> unavailable;
    for (const Request& request : requests) {
        if (std::find(refused.begin(), refused.end(), request.serial) == refused.end()) continue;
        // A hotkey refused in several lock states is listed once.
        if (std::find(unavailable.begin(), unavailable.end(), request.hotkey) == unavailable.end())
            unavailable.push_back(request.hotkey);
    }
    return unavailable;
}

void X11Platform::ProcessEvents(bool readSocket, const std::function<void(Direction)>& onHotkey) {
    // QueuedAfterReading also reads the socket; QueuedAlready looks only at what Xlib has read.
    // Either way the loop ends when the queue is empty.
    while (XEventsQueued(display_, readSocket ? QueuedAfterReading : QueuedAlready) > 0) {
        XEvent event;
        XNextEvent(display_, &event);
        if (event.type == KeyPress) {
            for (const Grab& grab : grabs_)
                if (grab.keycode == event.xkey.keycode && grab.modifiers == (event.xkey.state & 0xFFu)) {
                    onHotkey(grab.direction);
                    break;
                }
        } else if (event.type == ConfigureNotify ||
                   (randrEventBase_ >= 0 && event.type == randrEventBase_ + RRScreenChangeNotify)) {
            // Xlib's own record of the screen size is updated before the monitors are read again.
            XRRUpdateConfiguration(&event);
            ReadMonitor();
        }
    }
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
    const Point root = ToRoot(to, monitor_);
    // With no source window, the pointer moves to an absolute root position.
    XWarpPointer(display_, None, root_, 0, 0, 0, 0, root.x, root.y);
    XFlush(display_);
}

}  // namespace quellin::x11
