/*
 * Finds the size of the window manager's frame around a window. WindowManagerSupports confirms
 * that a window manager is running through its self-referencing check window, then looks an atom
 * up in _NET_SUPPORTED. RequestFrameExtents uses that test before asking for extents and waits up
 * to a second for the answer. FrameExtentsOf reads the _NET_FRAME_EXTENTS property, and
 * FrameAroundOf measures the frame from the window tree once the window is mapped. The two member
 * functions use the platform's display_ and root_; the free functions take their display as an
 * argument.
 */
#include "platform/x11/x11_platform.h"

// The window manager's frame around our window, asked before it is mapped
// and read again once it is.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>

#include <algorithm>
#include <chrono>

namespace quellin::x11 {

namespace {

// How long a window manager that says it answers _NET_REQUEST_FRAME_EXTENTS
// may take.
constexpr auto FRAME_ANSWER_WAIT = std::chrono::milliseconds(1000);

}  // namespace

// The helper reads up to 1024 32-bit items of the given type. It clears values first, so a failed
// read leaves values empty and the helper returns false.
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
    // The check window must name itself; a mismatch or a failed read counts as no window manager.
    if (!property(wm, check, XA_WINDOW, values) || values[0] != wm) return false;
    if (!property(root_, XInternAtom(display_, "_NET_SUPPORTED", False), XA_ATOM, values)) return false;
    const Atom wanted = XInternAtom(display_, atomName, False);
    return std::find(values.begin(), values.end(), wanted) != values.end();
}

FrameExtents X11Platform::RequestFrameExtents(unsigned long window, _XDisplay* owner) noexcept {
    if (!WindowManagerSupports("_NET_REQUEST_FRAME_EXTENTS")) return {};
    // Waits until the owner connection's requests are done before this connection names its
    // window.
    if (owner) XSync(owner, False);
    const Atom extents = XInternAtom(display_, "_NET_FRAME_EXTENTS", False);
    // Without this mask, the window manager setting _NET_FRAME_EXTENTS would not arrive as
    // PropertyNotify; the mask is dropped again after the wait.
    XSelectInput(display_, window, PropertyChangeMask);
    XEvent request{};
    request.xclient.type = ClientMessage;
    request.xclient.window = window;
    request.xclient.message_type = XInternAtom(display_, "_NET_REQUEST_FRAME_EXTENTS", False);
    request.xclient.format = 32;
    // EWMH requests go to the root with the redirect and notify masks, which is where the window
    // manager listens.
    XSendEvent(display_, root_, False, SubstructureRedirectMask | SubstructureNotifyMask, &request);
    XFlush(display_);

    // Only that window's property events are taken; anything else stays
    // queued for Pump.
    const auto end = std::chrono::steady_clock::now() + FRAME_ANSWER_WAIT;
    bool answered = false;
    while (!answered) {
        XEvent event;
        if (XCheckTypedWindowEvent(display_, window, PropertyNotify, &event)) {
            // A property change to another atom is taken and the wait goes on.
            answered = event.xproperty.atom == extents;
            continue;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        pollfd connection{ConnectionNumber(display_), POLLIN, 0};
        // poll only reports the socket as readable; XEventsQueued reads the data into Xlib's queue
        // so that the next check can find the event.
        if (poll(&connection, 1, static_cast<int>(left.count())) > 0) XEventsQueued(display_, QueuedAfterReading);
    }
    XSelectInput(display_, window, NoEventMask);

    FrameExtents frame;
    // Even after an answer the read can fail, and then the default FrameExtents is returned.
    if (answered) FrameExtentsOf(display_, window, frame);
    return frame;
}

unsigned long FrameExtentsAtom(_XDisplay* display) noexcept {
    // Asked of the server once: the connection is the toolkit's, for the program's life.
    static const Atom atom = XInternAtom(display, "_NET_FRAME_EXTENTS", False);
    return atom;
}

bool FrameAroundOf(_XDisplay* display, unsigned long window, FrameExtents& frame) noexcept {
    // The window manager's frame is the window's ancestor just below the root.
    Window top = window, root = None, parent = None, *children = nullptr;
    unsigned count = 0;
    for (;;) {
        if (!XQueryTree(display, top, &root, &parent, &children, &count)) return false;
        if (children) XFree(children);
        // Climbs until the parent is the root, so top ends up as the top-level ancestor.
        if (parent == root || parent == None) break;
        top = parent;
    }
    // A window that is itself top-level has no frame to measure.
    if (top == window) return false;
    XWindowAttributes outer{}, inner{};
    int x = 0, y = 0;
    Window child = None;
    if (!XGetWindowAttributes(display, top, &outer) || !XGetWindowAttributes(display, window, &inner) ||
        !XTranslateCoordinates(display, window, top, 0, 0, &x, &y, &child))
        return false;
    // The window's offset inside top gives left and top, and the remaining size gives right and
    // bottom. An outer 1000×800, an inner 980×770 and an offset of (10,25) give {10, 10, 25, 5}.
    const FrameExtents around{x, outer.width - inner.width - x, y, outer.height - inner.height - y};
    if (around.left < 0 || around.right < 0 || around.top < 0 || around.bottom < 0) return false;
    frame = around;
    return true;
}

bool FrameExtentsOf(_XDisplay* display, unsigned long window, FrameExtents& frame) noexcept {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    // Accepted only as exactly four 32-bit CARDINALs (left, right, top, bottom). Xlib hands back
    // format-32 data as long values.
    const bool set = XGetWindowProperty(display, window, XInternAtom(display, "_NET_FRAME_EXTENTS", False), 0, 4, False,
                                        XA_CARDINAL, &type, &format, &count, &after, &data) == Success &&
                     type == XA_CARDINAL && format == 32 && count == 4;
    if (set) {
        const long* sides = reinterpret_cast<const long*>(data);
        frame = {static_cast<int>(sides[0]), static_cast<int>(sides[1]), static_cast<int>(sides[2]),
                 static_cast<int>(sides[3])};
    }
    if (data) XFree(data);
    return set;
}

}  // namespace quellin::x11
