// A platform that records every call in order and answers from settable state.
// Recording uses a fixed array so that a tick under test allocates nothing.
#pragma once

#include <array>
#include <cstddef>
#include <map>
#include <ostream>
#include <vector>

#include "platform/platform.h"
#include "wrap/wrap.h"

namespace quellin::testing {

struct Call {
    enum Kind { GetCursorPos, SetCursorPos, ScreenWidth, ScreenHeight, GetCheck, SetCheck, SetTimer, KillTimer };
    Kind kind;
    long a = 0;  // x, window, or box
    long b = 0;  // y, interval, or state
    friend bool operator==(const Call&, const Call&) = default;
};

std::ostream& operator<<(std::ostream& out, const Call& call);

// Shorthands for expected call lists.
inline Call ReadPointer() { return {Call::GetCursorPos}; }
inline Call Move(long x, long y) { return {Call::SetCursorPos, x, y}; }
inline Call AskWidth() { return {Call::ScreenWidth}; }
inline Call AskHeight() { return {Call::ScreenHeight}; }
inline Call AskCheck(long box) { return {Call::GetCheck, box}; }
inline Call StartTimer(long window, long ms) { return {Call::SetTimer, window, ms}; }
inline Call StopTimer(long window) { return {Call::KillTimer, window}; }

class FakePlatform final : public Platform {
public:
    // Settable state.
    Point pointer{400, 300};
    int width = 801;
    int height = 601;
    bool pointerReadFails = false;
    std::map<long, int> checks;  // box handle -> BM_GETCHECK answer

    std::vector<Call> Calls() const { return {calls_.begin(), calls_.begin() + count_}; }
    std::vector<Call> Moves() const;
    std::size_t CountOf(Call::Kind kind) const;
    void ClearCalls() noexcept { count_ = 0; }

    bool GetCursorPos(Point& position) noexcept override;
    void SetCursorPos(int x, int y) noexcept override;
    int ScreenWidth() noexcept override;
    int ScreenHeight() noexcept override;
    int GetCheck(WindowHandle box) noexcept override;
    void SetCheck(WindowHandle box, int state) noexcept override;
    void SetTimer(WindowHandle window, std::uintptr_t id, unsigned intervalMs) noexcept override;
    void KillTimer(WindowHandle window, std::uintptr_t id) noexcept override;

    // Timer calls with any other id than the component's are a fault.
    bool sawForeignTimerId = false;

private:
    void Record(Call call) noexcept;
    std::array<Call, 64> calls_{};
    std::size_t count_ = 0;
};

inline constexpr long TIMER_WINDOW = 101;
inline constexpr long HORIZONTAL_BOX = 102;
inline constexpr long VERTICAL_BOX = 103;

inline WindowHandle Handle(long id) { return reinterpret_cast<WindowHandle>(id); }

// The main window as the wrap handlers see it: two boxes and the poll timer.
class FakeWrapWindow final : public WrapWindow {
public:
    FakePlatform platform;
    PollTimer timer{platform};
    bool horizontalHasWindow = true;
    bool verticalHasWindow = true;

    // Switch states as the boxes would answer them.
    void SetSwitches(bool horizontal, bool vertical);
    // Gives the timer its window, as placing the component does.
    void PlaceTimer() { timer.WindowCreated(Handle(TIMER_WINDOW)); }

    PointerScreen& Pointer() noexcept override { return platform; }
    CheckStates& Checks() noexcept override { return platform; }
    WindowHandle HorizontalBoxWindow() const noexcept override {
        return horizontalHasWindow ? Handle(HORIZONTAL_BOX) : nullptr;
    }
    WindowHandle VerticalBoxWindow() const noexcept override {
        return verticalHasWindow ? Handle(VERTICAL_BOX) : nullptr;
    }
    PollTimer& WrapPollTimer() noexcept override { return timer; }
};

}  // namespace quellin::testing
