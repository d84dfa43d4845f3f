#include "tests/host/fake_platform.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace quellin::testing {

std::ostream& operator<<(std::ostream& out, const Call& call) {
    switch (call.kind) {
        case Call::ReadPointer:
            return out << "ReadPointer";
        case Call::MovePointer:
            return out << "MovePointer(" << call.x << "," << call.y << ")";
        case Call::PrimaryWidth:
            return out << "PrimaryWidth";
        case Call::PrimaryHeight:
            return out << "PrimaryHeight";
        case Call::MonitorAt:
            return out << "MonitorAt(" << call.x << "," << call.y << ")";
    }
    return out << "?";
}

std::vector<Call> FakeDesktop::Moves() const {
    std::vector<Call> moves;
    for (const Call& call : Calls())
        if (call.kind == Call::MovePointer) moves.push_back(call);
    return moves;
}

std::size_t FakeDesktop::CountOf(Call::Kind kind) const {
    auto calls = Calls();
    return static_cast<std::size_t>(
        std::count_if(calls.begin(), calls.end(), [&](const Call& c) { return c.kind == kind; }));
}

void FakeDesktop::Record(Call call) noexcept {
    if (count_ == calls_.size()) {
        ADD_FAILURE() << "the fake desktop recorded more than " << calls_.size() << " calls; clear it between steps";
        return;
    }
    calls_[count_++] = call;
}

bool FakeDesktop::ReadPointer(Point& position) noexcept {
    Record({Call::ReadPointer});
    if (pointerReadFails) return false;
    position = pointer;
    return true;
}

namespace {

bool Contains(const Rect& m, Point p) noexcept {
    return p.x >= m.x && p.x < m.x + m.width && p.y >= m.y && p.y < m.y + m.height;
}

}  // namespace

bool FakeDesktop::Shows(Point p) const noexcept {
    return Contains({0, 0, CurrentWidth(), height}, p) ||
           std::any_of(others.begin(), others.end(), [p](const Rect& m) { return Contains(m, p); });
}

Point FakeDesktop::Landing(Point to) const noexcept {
    if (Shows(to)) return to;
    bool any = false;
    int left = 0, top = 0, right = 0, bottom = 0;
    auto add = [&](const Rect& m) {
        if (m.width <= 0 || m.height <= 0) return;
        left = any ? std::min(left, m.x) : m.x;
        top = any ? std::min(top, m.y) : m.y;
        right = any ? std::max(right, m.x + m.width - 1) : m.x + m.width - 1;
        bottom = any ? std::max(bottom, m.y + m.height - 1) : m.y + m.height - 1;
        any = true;
    };
    add({0, 0, CurrentWidth(), height});
    for (const Rect& m : others) add(m);
    if (!any) return to;
    return {std::clamp<int>(to.x, left, right), std::clamp<int>(to.y, top, bottom)};
}

void FakeDesktop::MovePointer(Point to) noexcept {
    Record({Call::MovePointer, to.x, to.y});
    pointer = Landing(to);
}

int FakeDesktop::PrimaryWidth() noexcept {
    Record({Call::PrimaryWidth});
    return widthAfterFirstAsk && widthAsks_++ > 0 ? widthAfterFirstAsk : width;
}

int FakeDesktop::PrimaryHeight() noexcept {
    Record({Call::PrimaryHeight});
    return height;
}

bool FakeDesktop::MonitorAt(Point p) noexcept {
    Record({Call::MonitorAt, p.x, p.y});
    return Shows(p);
}

bool FakeSwitches::IsOn(Direction direction) noexcept {
    ++asks;
    return direction == Direction::Horizontal ? horizontal : vertical;
}

void FakeSwitches::Set(Direction direction, bool on) noexcept {
    (direction == Direction::Horizontal ? horizontal : vertical) = on;
}

void FakeTicker::Start(int intervalMs) noexcept {
    running = true;
    interval = intervalMs;
    ++starts;
}

void FakeTicker::Stop() noexcept {
    running = false;
    interval = 0;
    ++stops;
}

}  // namespace quellin::testing
