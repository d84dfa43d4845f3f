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

void FakeDesktop::MovePointer(Point to) noexcept {
    Record({Call::MovePointer, to.x, to.y});
    pointer = to;
}

int FakeDesktop::PrimaryWidth() noexcept {
    Record({Call::PrimaryWidth});
    return widthAfterFirstAsk && widthAsks_++ > 0 ? widthAfterFirstAsk : width;
}

int FakeDesktop::PrimaryHeight() noexcept {
    Record({Call::PrimaryHeight});
    return height;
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
