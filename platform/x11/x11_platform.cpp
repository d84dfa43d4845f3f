#include "platform/x11/x11_platform.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/Xfixes.h>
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
    if (refusedGrabs && error->error_code == BadAccess && error->request_code == X_GrabKey)
        refusedGrabs->push_back(error->serial);
    return 0;  // no X error ends the program
}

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
    if (XRRQueryExtension(display_, &randrEventBase_, &errorBase))
        XRRSelectInput(display_, root_, RRScreenChangeNotifyMask);
    else
        randrEventBase_ = -1;
    // Monitor layouts set with xrandr --setmonitor arrive only as this.
    XSelectInput(display_, root_, StructureNotifyMask);
    numLockMask_ = XkbKeysymToModifiers(display_, XK_Num_Lock);
    QueryMotionExtensions();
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
    monitor_ = ChoosePrimaryMonitor(monitors, root.width, root.height);
    // Without RandR's list the root window is the one monitor.
    monitors_ = monitors.empty() ? std::vector<MonitorRect>{monitor_} : std::move(monitors);
    // Barriers follow the layout: they belong only where no monitor lies beyond.
    PlaceBarriers();
}

void X11Platform::QueryMotionExtensions() noexcept {
    int event = 0, error = 0;
    // The version we know; the server answers what it has, if older.
    int xiMajor = 2, xiMinor = 3;
    const bool xi = XQueryExtension(display_, "XInputExtension", &xiOpcode_, &event, &error) &&
                    XIQueryVersion(display_, &xiMajor, &xiMinor) == Success;
    int fixesMajor = 0, fixesMinor = 0;
    const bool fixes =
        XFixesQueryExtension(display_, &event, &error) && XFixesQueryVersion(display_, &fixesMajor, &fixesMinor);
    watchable_ = x11::CanWatchMotion(xi, xiMajor, xiMinor, fixes, fixesMajor);
    if (!watchable_) xiOpcode_ = -1;
}

void X11Platform::WatchEdges(bool horizontal, bool vertical) noexcept {
    if (!CanWatchMotion()) return;
    watchHorizontal_ = horizontal;
    watchVertical_ = vertical;
    PlaceBarriers();
    SelectMotionEvents();
}

void X11Platform::WatchDeviceMotion(bool on) noexcept {
    if (!CanWatchMotion() || watchMotion_ == on) return;
    watchMotion_ = on;
    SelectMotionEvents();
}

void X11Platform::PlaceBarriers() noexcept {
    if (!CanWatchMotion()) return;
    for (unsigned long barrier : placed_) XFixesDestroyPointerBarrier(display_, barrier);
    placed_.clear();
    for (const EdgeBarrier& b : EdgeBarriers(monitor_, monitors_, watchHorizontal_, watchVertical_)) {
        // The directions in which the barrier lets the pointer through: into
        // the primary.
        static constexpr int into[] = {BarrierPositiveX, BarrierNegativeX, BarrierPositiveY, BarrierNegativeY};
        placed_.push_back(
            XFixesCreatePointerBarrier(display_, root_, b.x1, b.y1, b.x2, b.y2, into[b.side], 0, nullptr));
    }
    XFlush(display_);
}

void X11Platform::SelectMotionEvents() noexcept {
    unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
    if (!placed_.empty()) XISetMask(bits, XI_BarrierHit);
    if (watchMotion_) XISetMask(bits, XI_RawMotion);
    XIEventMask mask{XIAllMasterDevices, sizeof bits, bits};
    XISelectEvents(display_, root_, &mask, 1);
    XFlush(display_);
}

void X11Platform::HandleInputEvent(void* data) noexcept {
    auto& cookie = *static_cast<XGenericEventCookie*>(data);
    if (!listener_ || !XGetEventData(display_, &cookie)) return;
    if (cookie.evtype == XI_BarrierHit) {
        const auto& hit = *static_cast<XIBarrierEvent*>(cookie.data);
        const bool ours = std::find(placed_.begin(), placed_.end(), hit.barrier) != placed_.end();
        const Point root{static_cast<int>(hit.root_x), static_cast<int>(hit.root_y)};
        XFreeEventData(display_, &cookie);
        if (ours) listener_->OnEdgePush(ToMonitor(root, monitor_));
        return;
    }
    const bool motion = cookie.evtype == XI_RawMotion && watchMotion_;
    XFreeEventData(display_, &cookie);
    if (motion) listener_->OnDeviceMotion();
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
            requests.push_back({NextRequest(display_), &hotkey});
            XGrabKey(display_, keycode, modifiers, root_, False, GrabModeAsync, GrabModeAsync);
            grabs_.push_back({keycode, modifiers, hotkey.direction});
        }
    }
    XSync(display_, False);  // every refusal has arrived
    refusedGrabs = nullptr;

    std::vector<const Hotkey*> unavailable;
    for (const Request& request : requests) {
        if (std::find(refused.begin(), refused.end(), request.serial) == refused.end()) continue;
        if (std::find(unavailable.begin(), unavailable.end(), request.hotkey) == unavailable.end())
            unavailable.push_back(request.hotkey);
    }
    return unavailable;
}

void X11Platform::ProcessEvents(bool readSocket, const std::function<void(Direction)>& onHotkey) {
    while (XEventsQueued(display_, readSocket ? QueuedAfterReading : QueuedAlready) > 0) {
        XEvent event;
        XNextEvent(display_, &event);
        if (event.type == KeyPress) {
            for (const Grab& grab : grabs_)
                if (grab.keycode == event.xkey.keycode && grab.modifiers == (event.xkey.state & 0xFFu)) {
                    onHotkey(grab.direction);
                    break;
                }
        } else if (event.type == GenericEvent && event.xcookie.extension == xiOpcode_) {
            HandleInputEvent(&event.xcookie);
        } else if (event.type == ConfigureNotify ||
                   (randrEventBase_ >= 0 && event.type == randrEventBase_ + RRScreenChangeNotify)) {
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
    XWarpPointer(display_, None, root_, 0, 0, 0, 0, root.x, root.y);
    XFlush(display_);
}

}  // namespace quellin::x11
