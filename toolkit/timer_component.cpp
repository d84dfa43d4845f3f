#include "toolkit/timer_component.h"

#include "platform/win32/win32_platform.h"

namespace quellin::toolkit {

namespace {
constexpr wchar_t TIMER_CLASS[] = L"QuellinTimer";
}

TimerComponent::TimerComponent() : poll_(SystemPlatform()) {}

// Kills a running platform timer before the window goes.
TimerComponent::~TimerComponent() { DestroyOwnWindow(); }

void TimerComponent::Place(HWND parent, int id, int x, int y, int width, int height) noexcept {
    static const ATOM registered = [] {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = &TimerComponent::WindowProc;
        wc.hInstance = ModuleInstance();
        wc.lpszClassName = TIMER_CLASS;
        return ::RegisterClassExW(&wc);
    }();
    (void)registered;
    // Hidden and disabled: it never shows, takes no input and is no tab stop.
    HWND hwnd = ::CreateWindowExW(0, TIMER_CLASS, L"", WS_CHILD | WS_DISABLED, x, y, width, height, parent,
                                  reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), ModuleInstance(), nullptr);
    Attach(hwnd);
    if (hwnd) poll_.WindowCreated(hwnd);
}

void TimerComponent::Detach() noexcept {
    poll_.WindowDestroyed();
    Control::Detach();
}

LRESULT CALLBACK TimerComponent::WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (auto* self = static_cast<TimerComponent*>(Control::FromHandle(hwnd))) {
        switch (message) {
            case WM_TIMER:
                // Only the component's own id is ever set on this window.
                self->tick.Fire();
                return 0;
            case WM_DESTROY:
                self->Detach();
                break;
        }
    }
    return ::DefWindowProcW(hwnd, message, wParam, lParam);
}

}  // namespace quellin::toolkit
