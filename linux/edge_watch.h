// The Linux edition's ticker on X11. While a switch is on, the X server says
// when the pointer needs a look, instead of a look every 10 ms: a push against
// an edge arrives as a barrier hit, with the pointer's position, and wraps at
// once; any other device motion starts the poll, which stops again once the
// pointer has been still for a few ticks. So a still pointer costs nothing, a
// moving one what the poll costs. Without the X extensions this needs, it
// polls.
#pragma once

#include <QTimer>

#include "platform/x11/x11_platform.h"
#include "wrap/wrap.h"

namespace quellin::qt {

class EdgeWatch final : public Ticker {
public:
    EdgeWatch(x11::X11Platform& x11, Switches& switches);

    // Starting a running watch restarts its poll and follows the switches'
    // directions anew.
    void Start(int intervalMs) noexcept override;
    void Stop() noexcept override;

    // What the X server reported (x11::X11Events).
    void OnEdgePush(Point at) noexcept;
    void OnDeviceMotion() noexcept;

    // Whether wrapping is watched at all, and whether the poll runs now.
    bool Active() const noexcept { return active_; }
    bool Polling() const noexcept { return poll_.isActive(); }

    // Ticks with an unchanged pointer after which the poll stops.
    static constexpr int STILL_TICKS = 3;

private:
    void Poll() noexcept;
    void Tick() noexcept;

    x11::X11Platform& x11_;
    Switches& switches_;
    QTimer poll_;
    int interval_ = WRAP_POLL_INTERVAL_MS;
    bool active_ = false;
    int stillTicks_ = 0;
    Point last_{-1, -1};
};

}  // namespace quellin::qt
