// A child window of a form, linked to its object through GWLP_USERDATA.
#pragma once

#include <windows.h>

namespace quellin::toolkit {

HINSTANCE ModuleInstance() noexcept;

class Control {
public:
    Control() = default;
    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;
    virtual ~Control();

    // Null before the control is placed and after its window is gone.
    HWND Handle() const noexcept { return hwnd_; }

    static Control* FromHandle(HWND hwnd) noexcept;

    // A notification the parent received from this control (WM_COMMAND).
    virtual void OnReflectedCommand(WORD) {}
    // The parent's WM_CTLCOLOR* for this control; null leaves the default.
    virtual HBRUSH OnCtlColor(HDC) noexcept { return nullptr; }
    // The window is being destroyed.
    virtual void Detach() noexcept;

protected:
    void Attach(HWND hwnd) noexcept;
    // Unlinks and destroys the window while the object is still whole; a
    // derived destructor calls it so that its own Detach runs.
    void DestroyOwnWindow() noexcept;

private:
    HWND hwnd_ = nullptr;
};

}  // namespace quellin::toolkit
