// The engine's surroundings as fakes: a desktop that records every call in
// order and answers from settable state, switches and a ticker that keep
// their state. Recording uses a fixed array so that a tick under test
// allocates nothing; overflowing it fails the test.
#pragma once

#include <array>
#include <cstddef>
#include <ostream>
#include <vector>

#include "platform/platform.h"
#include "wrap/wrap.h"

namespace quellin::testing {

struct Call {
    enum Kind { ReadPointer, MovePointer, PrimaryWidth, PrimaryHeight, MonitorAt };
    Kind kind;
    long x = 0;
    long y = 0;
    friend bool operator==(const Call&, const Call&) = default;
};

std::ostream& operator<<(std::ostream& out, const Call& call);

// Shorthands for expected call lists.
inline Call Read() { return {Call::ReadPointer}; }
inline Call Move(long x, long y) { return {Call::MovePointer, x, y}; }
inline Call AskWidth() { return {Call::PrimaryWidth}; }
inline Call AskHeight() { return {Call::PrimaryHeight}; }
inline Call AskMonitor(long x, long y) { return {Call::MonitorAt, x, y}; }

// The desktop is the primary monitor (0, 0, width, height, following any
// change of size) and the others. It answers as the platforms do: MonitorAt
// is true on any pixel of any monitor, the primary's own too, and a move to a
// point on no monitor lands where the system puts it: inside the bounding box
// of all monitors (Windows' virtual screen, X's root window).
class FakeDesktop final : public Desktop {
public:
    // Settable state.
    Point pointer{400, 300};
    int width = 801;
    int height = 601;
    bool pointerReadFails = false;
    // When set, the width answered from the second question on: a change of
    // resolution in the middle of a tick.
    int widthAfterFirstAsk = 0;
    // The other monitors, in the primary's coordinates.
    std::vector<Rect> others;

    // Asks and records nothing: for tests that check their own set-up.
    bool Shows(Point pixel) const noexcept;
    // Where the system puts the pointer that is sent to `to`.
    Point Landing(Point to) const noexcept;

    std::vector<Call> Calls() const { return {calls_.begin(), calls_.begin() + count_}; }
    std::vector<Call> Moves() const;
    std::size_t CountOf(Call::Kind kind) const;
    void ClearCalls() noexcept { count_ = 0; }

    bool ReadPointer(Point& position) noexcept override;
    void MovePointer(Point to) noexcept override;
    int PrimaryWidth() noexcept override;
    int PrimaryHeight() noexcept override;
    bool MonitorAt(Point pixel) noexcept override;

private:
    void Record(Call call) noexcept;
    // The primary's width as last answered, without asking.
    int CurrentWidth() const noexcept { return widthAfterFirstAsk && widthAsks_ > 0 ? widthAfterFirstAsk : width; }
    std::array<Call, 256> calls_{};
    std::size_t count_ = 0;
    int widthAsks_ = 0;
};

class FakeSwitches final : public Switches {
public:
    bool horizontal = false;
    bool vertical = false;
    int asks = 0;

    void SetBoth(bool h, bool v) noexcept {
        horizontal = h;
        vertical = v;
    }
    bool IsOn(Direction direction) noexcept override;
    void Set(Direction direction, bool on) noexcept override;
};

class FakeTicker final : public Ticker {
public:
    bool running = false;
    int interval = 0;
    int starts = 0;  // restarts included
    int stops = 0;

    void Start(int intervalMs) noexcept override;
    void Stop() noexcept override;
};

}  // namespace quellin::testing
