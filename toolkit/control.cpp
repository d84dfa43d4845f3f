/*
 * Links a control object to its window through the window's GWLP_USERDATA slot: Attach stores the
 * object's address there, FromHandle reads it back, and Detach clears it.
 */
#include "toolkit/control.h"

namespace quellin::toolkit {

HINSTANCE ModuleInstance() noexcept { return ::GetModuleHandleW(nullptr); }

Control::~Control() { DestroyOwnWindow(); }

void Control::DestroyOwnWindow() noexcept {
    if (HWND hwnd = hwnd_) {
        // Detaching before destruction clears the user data, so messages sent while the window
        // goes no longer find this object.
        Detach();
        ::DestroyWindow(hwnd);
    }
}

Control* Control::FromHandle(HWND hwnd) noexcept {
    return hwnd ? reinterpret_cast<Control*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA)) : nullptr;
}

void Control::Attach(HWND hwnd) noexcept {
    hwnd_ = hwnd;
    if (hwnd) ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

void Control::Detach() noexcept {
    if (hwnd_) ::SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
    hwnd_ = nullptr;
}

}  // namespace quellin::toolkit
