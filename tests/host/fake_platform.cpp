#include "tests/host/fake_platform.h"

#include <algorithm>

namespace quellin::testing {

std::ostream& operator<<(std::ostream& out, const Call& call) {
    switch (call.kind) {
        case Call::GetCursorPos:
            return out << "GetCursorPos";
        case Call::SetCursorPos:
            return out << "SetCursorPos(" << call.a << "," << call.b << ")";
        case Call::ScreenWidth:
            return out << "GetSystemMetrics(SM_CXSCREEN)";
        case Call::ScreenHeight:
            return out << "GetSystemMetrics(SM_CYSCREEN)";
        case Call::GetCheck:
            return out << "BM_GETCHECK(" << call.a << ")";
        case Call::SetCheck:
            return out << "BM_SETCHECK(" << call.a << "," << call.b << ")";
        case Call::SetTimer:
            return out << "SetTimer(" << call.a << ",1000," << call.b << ")";
        case Call::KillTimer:
            return out << "KillTimer(" << call.a << ",1000)";
    }
    return out << "?";
}

std::vector<Call> FakePlatform::Moves() const {
    std::vector<Call> moves;
    for (const Call& call : Calls())
        if (call.kind == Call::SetCursorPos) moves.push_back(call);
    return moves;
}

std::size_t FakePlatform::CountOf(Call::Kind kind) const {
    auto calls = Calls();
    return static_cast<std::size_t>(
        std::count_if(calls.begin(), calls.end(), [&](const Call& c) { return c.kind == kind; }));
}

void FakePlatform::Record(Call call) noexcept {
    if (count_ < calls_.size()) calls_[count_++] = call;
}

bool FakePlatform::GetCursorPos(Point& position) noexcept {
    Record({Call::GetCursorPos});
    if (pointerReadFails) return false;
    position = pointer;
    return true;
}

void FakePlatform::SetCursorPos(int x, int y) noexcept {
    Record({Call::SetCursorPos, x, y});
    pointer = {x, y};
}

int FakePlatform::ScreenWidth() noexcept {
    Record({Call::ScreenWidth});
    return width;
}

int FakePlatform::ScreenHeight() noexcept {
    Record({Call::ScreenHeight});
    return height;
}

int FakePlatform::GetCheck(WindowHandle box) noexcept {
    const long id = reinterpret_cast<long>(box);
    Record({Call::GetCheck, id});
    auto found = checks.find(id);
    return found == checks.end() ? CHECK_STATE_UNCHECKED : found->second;
}

void FakePlatform::SetCheck(WindowHandle box, int state) noexcept {
    const long id = reinterpret_cast<long>(box);
    Record({Call::SetCheck, id, state});
    checks[id] = state;
}

void FakePlatform::SetTimer(WindowHandle window, std::uintptr_t id, unsigned intervalMs) noexcept {
    if (id != WRAP_TIMER_ID) sawForeignTimerId = true;
    Record({Call::SetTimer, reinterpret_cast<long>(window), static_cast<long>(intervalMs)});
}

void FakePlatform::KillTimer(WindowHandle window, std::uintptr_t id) noexcept {
    if (id != WRAP_TIMER_ID) sawForeignTimerId = true;
    Record({Call::KillTimer, reinterpret_cast<long>(window)});
}

void FakeWrapWindow::SetSwitches(bool horizontal, bool vertical) {
    platform.checks[HORIZONTAL_BOX] = horizontal ? CHECK_STATE_CHECKED : CHECK_STATE_UNCHECKED;
    platform.checks[VERTICAL_BOX] = vertical ? CHECK_STATE_CHECKED : CHECK_STATE_UNCHECKED;
}

}  // namespace quellin::testing
