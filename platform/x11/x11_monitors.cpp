#include "platform/x11/x11_platform.h"

// The monitors: RandR's list, its CRTCs, or the root window.
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include <algorithm>

namespace quellin::x11 {

void X11Platform::ReadMonitor() noexcept {
    std::vector<RandrMonitor> monitors;
    int count = 0;
    if (monitorSource_ == MonitorSource::Monitors) {
        if (XRRMonitorInfo* info = XRRGetMonitors(display_, root_, True, &count)) {
            for (int i = 0; i < count; ++i)
                monitors.push_back({{info[i].x, info[i].y, info[i].width, info[i].height}, info[i].primary != 0});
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
                    {{crtc->x, crtc->y, static_cast<int>(crtc->width), static_cast<int>(crtc->height)}, isPrimary});
            }
            XRRFreeCrtcInfo(crtc);
        }
        if (resources) XRRFreeScreenResources(resources);
    }
    XWindowAttributes root{};
    XGetWindowAttributes(display_, root_, &root);
    monitor_ = ChoosePrimaryMonitor(monitors, root.width, root.height);
    // Without RandR's list the root window is the one monitor.
    monitors_.clear();
    for (const RandrMonitor& m : monitors) monitors_.push_back(m.rect);
    if (monitors_.empty()) monitors_.push_back(monitor_);
    // Barriers follow the layout: they belong only where no monitor lies beyond.
    PlaceBarriers();
}

}  // namespace quellin::x11
