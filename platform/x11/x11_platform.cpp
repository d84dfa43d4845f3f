#include "platform/x11/x11_platform.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/Xfixes.h>
#include <X11/extensions/Xrandr.h>
#include <X11/keysym.h>
#include <poll.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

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

const Hotkey& HotkeyOf(Direction direction) noexcept {
    return WRAP_HOTKEYS[0].direction == direction ? WRAP_HOTKEYS[0] : WRAP_HOTKEYS[1];
}

KeySym FunctionKeysym(int n) noexcept { return XK_F1 + static_cast<KeySym>(n - 1); }

int OnConnectionLost(Display*) { ConnectionLost(); }

// How long a window manager that says it answers _NET_REQUEST_FRAME_EXTENTS
// may take.
constexpr auto FRAME_ANSWER_WAIT = std::chrono::milliseconds(1000);

}  // namespace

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

void X11Platform::ReadMonitor() noexcept {
    std::vector<MonitorRect> monitors;
    int count = 0;
    if (monitorSource_ == MonitorSource::Monitors) {
        if (XRRMonitorInfo* info = XRRGetMonitors(display_, root_, True, &count)) {
            for (int i = 0; i < count; ++i)
                monitors.push_back({info[i].x, info[i].y, info[i].width, info[i].height, info[i].primary != 0});
            XRRFreeMonitors(info);
        }
    } else if (monitorSource_ != MonitorSource::Root) {
        // Before RandR 1.5 a monitor is a CRTC that shows something.
        const bool withPrimary = monitorSource_ == MonitorSource::CrtcsAndPrimary;
        XRRScreenResources* resources =
            withPrimary ? XRRGetScreenResourcesCurrent(display_, root_) : XRRGetScreenResources(display_, root_);
        const RROutput primary = withPrimary ? XRRGetOutputPrimary(display_, root_) : None;
        for (int i = 0; resources && i < resources->ncrtc; ++i) {
            XRRCrtcInfo* crtc = XRRGetCrtcInfo(display_, resources, resources->crtcs[i]);
            if (!crtc) continue;
            if (crtc->mode != None && crtc->width > 0 && crtc->height > 0) {
                const bool isPrimary = primary != None && std::find(crtc->outputs, crtc->outputs + crtc->noutput,
                                                                    primary) != crtc->outputs + crtc->noutput;
                monitors.push_back(
                    {crtc->x, crtc->y, static_cast<int>(crtc->width), static_cast<int>(crtc->height), isPrimary});
            }
            XRRFreeCrtcInfo(crtc);
        }
        if (resources) XRRFreeScreenResources(resources);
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

std::vector<X11Platform::Grab> X11Platform::WantedGrabs() {
    // Asked of the server, not of Xlib's copy, which a keymap change leaves
    // behind.
    int first = 0, last = 0, perKey = 0;
    XDisplayKeycodes(display_, &first, &last);
    KeySym* keysyms = XGetKeyboardMapping(display_, static_cast<KeyCode>(first), last - first + 1, &perKey);
    // A key bears a keysym that it gives unshifted, in the first or the
    // second group.
    auto bears = [&](int keycode, KeySym keysym) {
        const KeySym* row = keysyms + static_cast<std::ptrdiff_t>(keycode - first) * perKey;
        return row[0] == keysym || (perKey > 2 && row[2] == keysym);
    };
    numLockMask_ = 0;
    if (XModifierKeymap* modifiers = XGetModifierMapping(display_)) {
        for (int m = 0; m < 8 * modifiers->max_keypermod; ++m) {
            const int keycode = modifiers->modifiermap[m];
            if (keysyms && keycode >= first && keycode <= last && bears(keycode, XK_Num_Lock))
                numLockMask_ |= 1u << (m / modifiers->max_keypermod);
        }
        XFreeModifiermap(modifiers);
    }
    std::vector<Grab> wanted;
    for (const Hotkey& hotkey : WRAP_HOTKEYS)
        for (int keycode = first; keysyms && keycode <= last; ++keycode) {
            if (!bears(keycode, FunctionKeysym(hotkey.functionKey))) continue;
            for (int screen = 0; screen < ScreenCount(display_); ++screen)
                for (unsigned modifiers : GrabVariants(CONTROL_MASK, numLockMask_))
                    wanted.push_back(
                        {static_cast<unsigned>(keycode), modifiers, hotkey.direction, RootWindow(display_, screen)});
        }
    if (keysyms) XFree(keysyms);
    return wanted;
}

void X11Platform::ReleaseGrabs() noexcept {
    for (const Grab& grab : grabs_) XUngrabKey(display_, static_cast<int>(grab.keycode), grab.modifiers, grab.root);
    grabs_.clear();
}

std::vector<const Hotkey*> X11Platform::GrabHotkeys() {
    ReleaseGrabs();
    const std::vector<Grab> wanted = WantedGrabs();
    std::vector<unsigned long> refused;
    refusedGrabs = &refused;
    std::vector<unsigned long> serials;
    for (const Grab& grab : wanted) {
        serials.push_back(NextRequest(display_));
        XGrabKey(display_, static_cast<int>(grab.keycode), grab.modifiers, grab.root, False, GrabModeAsync,
                 GrabModeAsync);
    }
    XSync(display_, False);  // every refusal has arrived
    refusedGrabs = nullptr;

    unavailable_.clear();
    for (std::size_t i = 0; i < wanted.size(); ++i) {
        const Hotkey* hotkey = &HotkeyOf(wanted[i].direction);
        if (std::find(refused.begin(), refused.end(), serials[i]) != refused.end() &&
            std::find(unavailable_.begin(), unavailable_.end(), hotkey) == unavailable_.end())
            unavailable_.push_back(hotkey);
    }
    // All or nothing, as RegisterHotKey: what was granted of a refused
    // hotkey is released.
    for (const Grab& grab : wanted) {
        const bool refusedHotkey =
            std::find(unavailable_.begin(), unavailable_.end(), &HotkeyOf(grab.direction)) != unavailable_.end();
        if (refusedHotkey)
            XUngrabKey(display_, static_cast<int>(grab.keycode), grab.modifiers, grab.root);
        else
            grabs_.push_back(grab);
    }
    XFlush(display_);
    return unavailable_;
}

void X11Platform::FollowKeymap() {
    // Keymap events come often and mostly change nothing of ours (a tool
    // that types may borrow a spare key for a moment).
    if (unavailable_.empty() && WantedGrabs() == grabs_) return;
    const std::vector<const Hotkey*> before = unavailable_;
    for (const Hotkey* hotkey : GrabHotkeys())
        if (std::find(before.begin(), before.end(), hotkey) == before.end() && onHotkeyLost) onHotkeyLost(*hotkey);
}

bool X11Platform::WindowManagerSupports(const char* atomName) noexcept {
    // A window manager that has gone leaves its _NET_SUPPORTED behind; its
    // check window goes with it.
    auto property = [this](Window window, Atom name, Atom type, std::vector<unsigned long>& values) {
        Atom actualType = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        values.clear();
        if (XGetWindowProperty(display_, window, name, 0, 1024, False, type, &actualType, &format, &count, &after,
                               &data) == Success &&
            actualType == type && format == 32)
            values.assign(reinterpret_cast<unsigned long*>(data), reinterpret_cast<unsigned long*>(data) + count);
        if (data) XFree(data);
        return !values.empty();
    };
    const Atom check = XInternAtom(display_, "_NET_SUPPORTING_WM_CHECK", False);
    std::vector<unsigned long> values;
    if (!property(root_, check, XA_WINDOW, values)) return false;
    const Window wm = values[0];
    if (!property(wm, check, XA_WINDOW, values) || values[0] != wm) return false;
    if (!property(root_, XInternAtom(display_, "_NET_SUPPORTED", False), XA_ATOM, values)) return false;
    const Atom wanted = XInternAtom(display_, atomName, False);
    return std::find(values.begin(), values.end(), wanted) != values.end();
}

FrameExtents X11Platform::RequestFrameExtents(unsigned long window, _XDisplay* owner) noexcept {
    if (!WindowManagerSupports("_NET_REQUEST_FRAME_EXTENTS")) return {};
    if (owner) XSync(owner, False);
    const Atom extents = XInternAtom(display_, "_NET_FRAME_EXTENTS", False);
    XSelectInput(display_, window, PropertyChangeMask);
    XEvent request{};
    request.xclient.type = ClientMessage;
    request.xclient.window = window;
    request.xclient.message_type = XInternAtom(display_, "_NET_REQUEST_FRAME_EXTENTS", False);
    request.xclient.format = 32;
    XSendEvent(display_, root_, False, SubstructureRedirectMask | SubstructureNotifyMask, &request);
    XFlush(display_);

    // Only that window's property events are taken; anything else stays
    // queued for ProcessEvents.
    const auto end = std::chrono::steady_clock::now() + FRAME_ANSWER_WAIT;
    bool answered = false;
    while (!answered) {
        XEvent event;
        if (XCheckTypedWindowEvent(display_, window, PropertyNotify, &event)) {
            answered = event.xproperty.atom == extents;
            continue;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        pollfd connection{ConnectionNumber(display_), POLLIN, 0};
        if (poll(&connection, 1, static_cast<int>(left.count())) > 0) XEventsQueued(display_, QueuedAfterReading);
    }
    XSelectInput(display_, window, NoEventMask);

    FrameExtents frame;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (answered &&
        XGetWindowProperty(display_, window, extents, 0, 4, False, XA_CARDINAL, &type, &format, &count, &after,
                           &data) == Success &&
        type == XA_CARDINAL && format == 32 && count == 4) {
        const long* sides = reinterpret_cast<const long*>(data);
        frame = {static_cast<int>(sides[0]), static_cast<int>(sides[1]), static_cast<int>(sides[2]),
                 static_cast<int>(sides[3])};
    }
    if (data) XFree(data);
    return frame;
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
        ProcessEvents(false, onHotkey);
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
