// A top-level window that hosts child controls: its settings, design size,
// control initialisation during WM_CREATE, created event and message pre-filter.
#pragma once

#include <windows.h>

#include <exception>
#include <string>

#include "product/product.h"
#include "toolkit/event.h"
#include "toolkit/window.h"

namespace quellin::toolkit {

struct FormSettings {
    bool alwaysOnTop = false;
    bool escCloses = true;
    int borderStyle = 1;  // 0 none, 1 sizable, 2 fixed frame
    bool minimizeBox = true;
    bool movable = true;
    bool maximizeBox = true;
    bool dragByBody = false;
};

class Control;

class Form : public Window {
public:
    Form();
    ~Form() override;

    virtual int DesignWidth() const = 0;
    virtual int DesignHeight() const = 0;
    // Runs inside WM_CREATE, before the created event fires.
    virtual void InitControls() = 0;
    // First step of pre-translation; zero marks the message consumed.
    virtual int PreTranslateFilter(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, MSG& msg);

    // Title: stored now, used when the window is created.
    void SetText(std::wstring text) { text_ = std::move(text); }
    const std::wstring& Text() const noexcept { return text_; }

    // Creates the top-level window, centred on the primary screen with a
    // client area of the design size. Answers false when the window exists
    // already or could not be created; rethrows what InitControls threw.
    bool Create();

    // The message loop offers each message here before dispatch; true when
    // the message has been taken.
    bool PreTranslateMessage(MSG& msg);

    DWORD Style() const noexcept;
    static constexpr DWORD EX_STYLE = WS_EX_CONTROLPARENT;

    Event created;
    FormSettings settings;

private:
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnWindowGone() noexcept override;
    void Paint() noexcept;
    // The control behind a handle that arrived in a message, only when it is
    // one of this form's own children.
    Control* OwnControl(HWND hwnd) const noexcept;

    HICON icon_;
    std::wstring text_;
    bool handlingEnter_ = false;
    std::exception_ptr creationError_;
};

}  // namespace quellin::toolkit
