#include "toolkit/form.h"

#include "toolkit/application.h"
#include "toolkit/control.h"

namespace quellin::toolkit {

namespace {

constexpr wchar_t FORM_CLASS[] = L"QuellinForm";
constexpr int APPLICATION_ICON = 100;

bool IsEnterDown(const MSG& msg) { return msg.message == WM_KEYDOWN && msg.wParam == VK_RETURN; }

bool ModifierDown() { return (::GetKeyState(VK_SHIFT) | ::GetKeyState(VK_CONTROL) | ::GetKeyState(VK_MENU)) & 0x8000; }

}  // namespace

Form::Form() : icon_(::LoadIconW(ModuleInstance(), MAKEINTRESOURCEW(APPLICATION_ICON))) {}

Form::~Form() {
    // Not the main window any more: its destruction now ends nothing.
    if (Application* app = Application::Current(); app && app->mainWindow == this) app->mainWindow = nullptr;
    DestroyLinkedWindow();
}

int Form::PreTranslateFilter(HWND, UINT, WPARAM, LPARAM, MSG&) { return 1; }

DWORD Form::Style() const noexcept {
    DWORD style = WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
    if (!text_.empty()) style |= WS_CAPTION | WS_BORDER | WS_SYSMENU;
    if (settings.borderStyle != 0) style |= WS_DLGFRAME;
    if (settings.borderStyle == 1) style |= WS_THICKFRAME;
    if (settings.minimizeBox) style |= WS_MINIMIZEBOX;
    if (settings.maximizeBox) style |= WS_MAXIMIZEBOX;
    return style;
}

bool Form::Create() {
    if (Handle()) return false;
    // Arrow cursor and no background brush: the form paints its own body.
    static const bool registered = (RegisterOwnClass(FORM_CLASS, ::LoadCursorW(nullptr, IDC_ARROW)), true);
    (void)registered;

    const DWORD style = Style();
    RECT outer{0, 0, DesignWidth(), DesignHeight()};
    if (!::AdjustWindowRectEx(&outer, style, FALSE, EX_STYLE)) outer = {};
    // The same centring rule as every edition's window.
    const Rect g = CentredGeometry(::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN), outer.left,
                                   outer.top, outer.right, outer.bottom);

    creationError_ = nullptr;
    HWND hwnd = CreateLinked(EX_STYLE, FORM_CLASS, text_.c_str(), style, g.x, g.y, g.width, g.height, nullptr, nullptr);
    if (creationError_) {
        std::exception_ptr error = std::exchange(creationError_, nullptr);
        std::rethrow_exception(error);
    }
    if (!hwnd) return false;

    ::SendMessageW(hwnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon_));
    ::SendMessageW(hwnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon_));
    ::SendMessageW(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(::GetStockObject(DEFAULT_GUI_FONT)), TRUE);
    if (!settings.movable) ::DeleteMenu(::GetSystemMenu(hwnd, FALSE), SC_MOVE, MF_BYCOMMAND);
    if (settings.alwaysOnTop) ::SetWindowPos(hwnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE);
    ::ShowWindow(hwnd, SW_SHOWNORMAL);
    return true;
}

bool Form::PreTranslateMessage(MSG& msg) {
    if (!PreTranslateFilter(msg.hwnd, msg.message, msg.wParam, msg.lParam, msg)) return true;
    HWND hwnd = Handle();
    if (!hwnd) return false;

    if (settings.escCloses && (msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN) && msg.wParam == VK_ESCAPE &&
        !ModifierDown()) {
        ::PostMessageW(hwnd, WM_CLOSE, 0, 0);
        return true;
    }

    if (settings.dragByBody && msg.message == WM_LBUTTONDOWN &&
        (msg.hwnd == hwnd ||
         (::IsChild(hwnd, msg.hwnd) && (::SendMessageW(msg.hwnd, WM_GETDLGCODE, 0, 0) & DLGC_STATIC)))) {
        // Let the platform move the window as if its caption had been pressed.
        ::PostMessageW(hwnd, WM_NCLBUTTONDOWN, HTCAPTION, 0);
        return true;
    }

    // Tab, Shift+Tab and Space with their dialog meaning. The dialog handling
    // acts on keys alone: any other message it would only dispatch, as the
    // loop does. While Enter is being handled, the commands it produces for
    // ordinary buttons are discarded.
    if (msg.message < WM_KEYFIRST || msg.message > WM_KEYLAST) return false;
    handlingEnter_ = IsEnterDown(msg);
    const bool taken = ::IsDialogMessageW(hwnd, &msg);
    handlingEnter_ = false;
    return taken;
}

void Form::OnWindowGone() noexcept {
    if (Application* app = Application::Current(); app && app->mainWindow == this) {
        app->mainWindow = nullptr;
        ::PostQuitMessage(0);
    }
}

Control* Form::OwnControl(HWND hwnd) const noexcept {
    auto* control = dynamic_cast<Control*>(Window::FromHandle(hwnd));
    return control && ::GetParent(hwnd) == Handle() ? control : nullptr;
}

LRESULT Form::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_CREATE:
            // Carry an exception out of the platform's creation, whose frames
            // it must not cross, and fail the creation instead.
            try {
                InitControls();
                created.Fire();
            } catch (...) {
                creationError_ = std::current_exception();
                return -1;
            }
            return 0;

        case WM_PAINT:
            Paint();
            return 0;

        case WM_COMMAND:
            if (Control* control = OwnControl(reinterpret_cast<HWND>(lParam))) {
                const bool defaultButton =
                    (::GetWindowLongW(control->Handle(), GWL_STYLE) & BS_TYPEMASK) == BS_DEFPUSHBUTTON;
                if (!handlingEnter_ || defaultButton) control->OnReflectedCommand(HIWORD(wParam));
            }
            return 0;

        case WM_CTLCOLORSTATIC:
        case WM_CTLCOLORBTN:
            if (Control* control = OwnControl(reinterpret_cast<HWND>(lParam)))
                if (HBRUSH brush = control->OnCtlColor(reinterpret_cast<HDC>(wParam)))
                    return reinterpret_cast<LRESULT>(brush);
            break;

        case WM_SETFOCUS:
            // Hand the focus on to the first tab stop.
            if (HWND first = ::GetNextDlgTabItem(Handle(), nullptr, FALSE)) ::SetFocus(first);
            return 0;

        case WM_NEXTDLGCTL:
            // Sent by the dialog keyboard handling for Tab and Shift+Tab. A
            // window named by the message is focused only if it is our own.
            if (LOWORD(lParam)) {
                if (Control* control = OwnControl(reinterpret_cast<HWND>(wParam))) ::SetFocus(control->Handle());
            } else if (HWND next = ::GetNextDlgTabItem(Handle(), ::GetFocus(), wParam != 0)) {
                ::SetFocus(next);
            }
            return 0;
    }
    return Default(message, wParam, lParam);
}

void Form::Paint() noexcept {
    PAINTSTRUCT ps;
    HDC dc = ::BeginPaint(Handle(), &ps);
    RECT client;
    ::GetClientRect(Handle(), &client);
    ::FillRect(dc, &client, ::GetSysColorBrush(COLOR_BTNFACE));
    ::EndPaint(Handle(), &ps);
}

}  // namespace quellin::toolkit
