#include "linux/edge_watch.h"

namespace quellin::qt {

EdgeWatch::EdgeWatch(x11::X11Platform& x11, Switches& switches) : x11_(x11), switches_(switches) {
    // To the millisecond, as the Windows timer: a coarse timer may drift by 5%.
    // Timeouts that fell due while the loop was busy are merged into one.
    poll_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&poll_, &QTimer::timeout, [this] { Tick(); });
}

void EdgeWatch::Start(int intervalMs) noexcept {
    active_ = true;
    interval_ = intervalMs;
    x11_.WatchEdges(switches_.IsOn(Direction::Horizontal), switches_.IsOn(Direction::Vertical));
    // A first look right away: the pointer may rest on an edge already.
    Poll();
}

void EdgeWatch::Stop() noexcept {
    active_ = false;
    poll_.stop();
    x11_.WatchEdges(false, false);
    x11_.WatchDeviceMotion(false);
}

void EdgeWatch::OnEdgePush(Point at) noexcept {
    if (active_) WrapAt(at, x11_, switches_);
}

void EdgeWatch::OnDeviceMotion() noexcept {
    if (active_) Poll();
}

void EdgeWatch::Poll() noexcept {
    // While the poll runs, motion needs no telling.
    x11_.WatchDeviceMotion(false);
    stillTicks_ = 0;
    poll_.start(interval_);
}

void EdgeWatch::Tick() noexcept {
    Point now;
    const bool read = x11_.ReadPointer(now);
    if (read) WrapAt(now, x11_, switches_);
    if (!x11_.CanWatchMotion() || !active_) return;

    // The position before any move of ours: after a wrap it differs next time.
    stillTicks_ = !read || (now.x == last_.x && now.y == last_.y) ? stillTicks_ + 1 : 0;
    last_ = now;
    if (stillTicks_ < STILL_TICKS) return;
    poll_.stop();
    // Motion is reported from here on; one more look covers what came between.
    x11_.WatchDeviceMotion(true);
    Point again;
    if (x11_.ReadPointer(again) && (again.x != now.x || again.y != now.y)) Poll();
}

}  // namespace quellin::qt
