/*
 * Pushes against the primary monitor's open edges and raw device motion reach the listener through
 * XInput events on the root window. QueryMotionExtensions sets watchable_ from the XInput and
 * XFixes versions, and every other entry point except SelectMotionEvents returns early while it is
 * false. WatchEdges and WatchDeviceMotion record what is on, then rebuild the barriers or the
 * event selection. PlaceBarriers also runs on every layout change, through ReadMonitor.
 */
#include "platform/x11/x11_platform.h"

// Pushes and device motion: pointer barriers along the open edges and the
// XInput events that report hits on them and raw motion.
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/Xfixes.h>

#include <algorithm>

namespace quellin::x11 {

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
    // An unwatchable server leaves the opcode at -1, the value the field starts with, as if XInput
    // were absent.
    if (!watchable_) xiOpcode_ = -1;
}

void X11Platform::WatchEdges(bool horizontal, bool vertical) noexcept {
    if (!CanWatchMotion()) return;
    watchHorizontal_ = horizontal;
    watchVertical_ = vertical;
    // Barriers go first, so that SelectMotionEvents sees the new placed_ and selects hits only
    // while some exist.
    PlaceBarriers();
    SelectMotionEvents();
}

void X11Platform::WatchDeviceMotion(bool on) noexcept {
    // An unchanged setting returns before any request, so repeated calls cost nothing.
    if (!CanWatchMotion() || watchMotion_ == on) return;
    watchMotion_ = on;
    SelectMotionEvents();
}

void X11Platform::PlaceBarriers() noexcept {
    if (!CanWatchMotion()) return;
    // Every old barrier goes before the new ones are made, so no barrier of an earlier layout or
    // setting is left standing.
    for (unsigned long barrier : placed_) XFixesDestroyPointerBarrier(display_, barrier);
    placed_.clear();
    for (const EdgeBarrier& b : EdgeBarriers(monitor_, monitors_, watchHorizontal_, watchVertical_)) {
        // The directions in which the barrier lets the pointer through: into
        // the primary.
        static constexpr int into[] = {BarrierPositiveX, BarrierNegativeX, BarrierPositiveY, BarrierNegativeY};
        // into[] is indexed by Side: a Left barrier lets the pointer through in positive X,
        // rightwards into the primary.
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
    // Without its data the event is not handled at all.
    if (!XGetEventData(display_, &cookie)) return;
    if (cookie.evtype == XI_BarrierHit) {
        const auto& hit = *static_cast<XIBarrierEvent*>(cookie.data);
        const bool ours = std::find(placed_.begin(), placed_.end(), hit.barrier) != placed_.end();
        // The barrier id and position are copied out before XFreeEventData releases the event's
        // data.
        const Point root{static_cast<int>(hit.root_x), static_cast<int>(hit.root_y)};
        XFreeEventData(display_, &cookie);
        if (ours && listener_) listener_->OnEdge(ToMonitor(root, monitor_));
        return;
    }
    // Raw motion still queued after WatchDeviceMotion(false) is dropped here.
    const bool motion = cookie.evtype == XI_RawMotion && watchMotion_;
    XFreeEventData(display_, &cookie);
    if (motion && listener_) listener_->OnDeviceMotion();
}

}  // namespace quellin::x11
