#include "toolkit/timer_component.h"

namespace quellin::toolkit {

namespace {
constexpr wchar_t TIMER_CLASS[] = L"QuellinTimer";
}

TimerComponent::TimerComponent() = default;

// Kills a running platform timer before the window goes.
TimerComponent::~TimerComponent() { DestroyLinkedWindow(); }

void TimerComponent::Place(HWND parent, int id, int x, int y, int width, int height) noexcept {
    static const bool registered = (RegisterOwnClass(TIMER_CLASS, nullptr), true);
    (void)registered;
    // Hidden and disabled: it never shows, takes no input and is no tab stop.
    if (CreateLinked(0, TIMER_CLASS, L"", WS_CHILD | WS_DISABLED, x, y, width, height, parent,
                     reinterpret_cast<HMENU>(static_cast<INT_PTR>(id))))
        steps_.WindowCreated();
}

LRESULT TimerComponent::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_TIMER) {
        // Only the component's own timer ticks; a timer message with any other
        // id can only come from another program.
        if (wParam == timerId) tick.Fire();
        return 0;
    }
    return Default(message, wParam, lParam);
}

void TimerComponent::OnWindowGone() noexcept { steps_.WindowDestroyed(); }

void TimerComponent::Set(unsigned intervalMs) noexcept { ::SetTimer(Handle(), timerId, intervalMs, nullptr); }

void TimerComponent::Kill() noexcept { ::KillTimer(Handle(), timerId); }

}  // namespace quellin::toolkit
