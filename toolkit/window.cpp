#include "toolkit/window.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace quellin::toolkit {

namespace {

// Why a table of our own, and not the window's user data or a property: a
// handle that arrives in a message may name any window of any program, and
// what such a window stores is whatever its owner put there. The table holds
// only the windows this program created, each until its WM_NCDESTROY; a
// handful of entries, searched on the one user-interface thread.
struct LinkEntry {
    HWND hwnd;
    Window* object;
};

std::vector<LinkEntry>& Links() {
    static std::vector<LinkEntry> links;
    return links;
}

// The object whose window of one of our classes is being created: the only
// one a WM_NCCREATE may link. The message's own creation parameters are never
// trusted, since another program can send a WM_NCCREATE of its making.
Window* creating = nullptr;

// The windows that a DestroyWindow on this thread is taking down, from the
// moment the call begins: a thread hook tells us. A WM_DESTROY or
// WM_NCDESTROY for any other window was made up by another program, which
// must not make a window forget its object, or a control its state.
std::vector<HWND>& Going() {
    static std::vector<HWND> going;
    return going;
}
HHOOK destructionWatch = nullptr;

LRESULT CALLBACK WatchDestruction(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HCBT_DESTROYWND) {
        auto& going = Going();
        going.erase(std::remove_if(going.begin(), going.end(), [](HWND w) { return !::IsWindow(w); }), going.end());
        going.push_back(reinterpret_cast<HWND>(wParam));
    }
    return ::CallNextHookEx(nullptr, code, wParam, lParam);
}

bool BeingDestroyed(HWND hwnd) {
    if (!destructionWatch) return true;  // without the watch, every destruction is taken as real
    for (HWND w : Going())
        if (w == hwnd || ::IsChild(w, hwnd)) return true;
    return false;
}

}  // namespace

HINSTANCE ModuleInstance() noexcept { return ::GetModuleHandleW(nullptr); }

Window::~Window() { DestroyLinkedWindow(); }

Window* Window::FromHandle(HWND hwnd) noexcept {
    if (!hwnd) return nullptr;
    for (const LinkEntry& link : Links())
        if (link.hwnd == hwnd) return link.object;
    return nullptr;
}

void Window::RegisterOwnClass(const wchar_t* name, HCURSOR cursor) noexcept {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = &Window::Procedure;
    wc.hInstance = ModuleInstance();
    wc.hCursor = cursor;
    wc.lpszClassName = name;
    ::RegisterClassExW(&wc);  // a second registration of the name fails harmlessly
}

HWND Window::CreateLinked(DWORD exStyle, const wchar_t* className, const wchar_t* text, DWORD style, int x, int y,
                          int width, int height, HWND parent, HMENU menuOrId) noexcept {
    if (hwnd_) return nullptr;
    Window* outer = std::exchange(creating, this);
    creatingWindow_ = true;
    HWND hwnd = ::CreateWindowExW(exStyle, className, text, style, x, y, width, height, parent, menuOrId,
                                  ModuleInstance(), nullptr);
    creatingWindow_ = false;
    creating = outer;
    if (hwnd && hwnd_ != hwnd) {
        // A system class: our procedure goes in front of the class's own.
        auto original = reinterpret_cast<WNDPROC>(
            ::SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Window::Procedure)));
        Link(hwnd, original);
    }
    return hwnd;
}

LRESULT Window::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) { return Default(message, wParam, lParam); }

LRESULT Window::Default(UINT message, WPARAM wParam, LPARAM lParam) noexcept {
    return original_ ? ::CallWindowProcW(original_, hwnd_, message, wParam, lParam)
                     : ::DefWindowProcW(hwnd_, message, wParam, lParam);
}

void Window::DestroyLinkedWindow() noexcept {
    if (HWND hwnd = hwnd_) {
        OnWindowGone();
        Unlink();
        ::DestroyWindow(hwnd);
    }
}

void Window::Link(HWND hwnd, WNDPROC original) noexcept {
    if (!destructionWatch)
        destructionWatch = ::SetWindowsHookExW(WH_CBT, &WatchDestruction, nullptr, ::GetCurrentThreadId());
    hwnd_ = hwnd;
    original_ = original;
    Links().push_back({hwnd, this});
}

void Window::Unlink() noexcept {
    auto& links = Links();
    links.erase(std::remove_if(links.begin(), links.end(), [this](const LinkEntry& l) { return l.object == this; }),
                links.end());
    if (original_) ::SetWindowLongPtrW(hwnd_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(original_));
    hwnd_ = nullptr;
    original_ = nullptr;
}

LRESULT CALLBACK Window::Procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    Window* self = FromHandle(hwnd);
    if (!self && message == WM_NCCREATE && creating && !creating->hwnd_) {
        self = std::exchange(creating, nullptr);
        self->Link(hwnd, nullptr);
    }
    if (!self) return ::DefWindowProcW(hwnd, message, wParam, lParam);
    // Creation messages outside our own creation come from another program.
    // Passed on, they would make a system control start afresh: forget its
    // state and its parent without telling anyone.
    if ((message == WM_NCCREATE || message == WM_CREATE) && !self->creatingWindow_) return 0;
    // Likewise destruction messages, unless the window is really going.
    if ((message == WM_DESTROY || message == WM_NCDESTROY) && !BeingDestroyed(hwnd)) return 0;
    if (message == WM_NCDESTROY) {
        const WNDPROC original = self->original_;
        self->OnWindowGone();
        self->Unlink();
        return original ? ::CallWindowProcW(original, hwnd, message, wParam, lParam)
                        : ::DefWindowProcW(hwnd, message, wParam, lParam);
    }
    return self->HandleMessage(message, wParam, lParam);
}

}  // namespace quellin::toolkit
