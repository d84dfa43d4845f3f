// The one link between a platform window and its object. Every window this
// program creates goes through it: windows of our own classes are linked at
// their WM_NCCREATE, windows of a system class (the check box's "BUTTON") right
// after their creation, by subclassing. The link goes at WM_NCDESTROY, or
// earlier when the object is destroyed first.
#pragma once

#include <windows.h>

namespace quellin::toolkit {

HINSTANCE ModuleInstance() noexcept;

class Window {
public:
    Window() = default;
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;
    virtual ~Window();

    // Null before the window is created and after it is gone.
    HWND Handle() const noexcept { return hwnd_; }

    // The object of a window that this program created and linked; null for
    // any other handle: another program's window, a destroyed one, garbage.
    static Window* FromHandle(HWND hwnd) noexcept;

protected:
    // A class of our own whose windows run through the link.
    static void RegisterOwnClass(const wchar_t* name, HCURSOR cursor) noexcept;

    // Creates the window and links it to this object. Answers the handle, or
    // null when the platform could not create it.
    HWND CreateLinked(DWORD exStyle, const wchar_t* className, const wchar_t* text, DWORD style, int x, int y,
                      int width, int height, HWND parent, HMENU menuOrId) noexcept;

    // The messages of the linked window; the default passes them on. A
    // WM_NCCREATE or WM_CREATE arrives here only during our own creation, a
    // WM_DESTROY only while the window is really being destroyed.
    virtual LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT Default(UINT message, WPARAM wParam, LPARAM lParam) noexcept;

    // The window is about to go and still exists.
    virtual void OnWindowGone() noexcept {}

    // Unlinks and destroys the window while the object is still whole. The
    // most derived destructor calls it, so that its own OnWindowGone runs.
    void DestroyLinkedWindow() noexcept;

private:
    static LRESULT CALLBACK Procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    void Link(HWND hwnd, WNDPROC original) noexcept;
    void Unlink() noexcept;

    HWND hwnd_ = nullptr;
    WNDPROC original_ = nullptr;  // a subclassed system window's own procedure
    bool creatingWindow_ = false;
};

}  // namespace quellin::toolkit
