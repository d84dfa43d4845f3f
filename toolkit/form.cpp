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
    if (Application* app = Application::Current(); app && app->mainWindow == this) app->mainWindow = nullptr;
    if (HWND hwnd = hwnd_) {
        ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
        hwnd_ = nullptr;
        ::DestroyWindow(hwnd);
    }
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
    if (hwnd_) return false;
    // Arrow cursor and no background brush: the form paints its own body.
    static const ATOM registered = [] {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = &Form::WindowProc;
        wc.hInstance = ModuleInstance();
        wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
        wc.lpszClassName = FORM_CLASS;
        return ::RegisterClassExW(&wc);
    }();
    (void)registered;

    const DWORD style = Style();
    RECT outer{0, 0, DesignWidth(), DesignHeight()};
    if (!::AdjustWindowRectEx(&outer, style, FALSE, EX_STYLE)) outer = {};
    const FormGeometry g = CentredGeometry(::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN), outer.left,
                                           outer.top, outer.right, outer.bottom);

    creationError_ = nullptr;
    HWND hwnd = ::CreateWindowExW(EX_STYLE, FORM_CLASS, text_.c_str(), style, g.x, g.y, g.width, g.height, nullptr,
                                  nullptr, ModuleInstance(), this);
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
    if (!hwnd_) return false;

    if (settings.escCloses && (msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN) && msg.wParam == VK_ESCAPE &&
        !ModifierDown()) {
        ::PostMessageW(hwnd_, WM_CLOSE, 0, 0);
        return true;
    }

    if (settings.dragByBody && msg.message == WM_LBUTTONDOWN &&
        (msg.hwnd == hwnd_ ||
         (::IsChild(hwnd_, msg.hwnd) && (::SendMessageW(msg.hwnd, WM_GETDLGCODE, 0, 0) & DLGC_STATIC)))) {
        // Let the platform move the window as if its caption had been pressed.
        ::PostMessageW(hwnd_, WM_NCLBUTTONDOWN, HTCAPTION, 0);
        return true;
    }

    // Tab, Shift+Tab and Space with their dialog meaning. While Enter is being
    // handled, the commands it produces for ordinary buttons are discarded.
    handlingEnter_ = IsEnterDown(msg);
    const bool taken = ::IsDialogMessageW(hwnd_, &msg);
    handlingEnter_ = false;
    return taken;
}

LRESULT CALLBACK Form::WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* form = static_cast<Form*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        form->hwnd_ = hwnd;
        ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(form));
    }
    auto* form = reinterpret_cast<Form*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (!form) return ::DefWindowProcW(hwnd, message, wParam, lParam);
    if (message == WM_NCDESTROY) {
        ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
        form->hwnd_ = nullptr;
        if (Application* app = Application::Current(); app && app->mainWindow == form) {
            app->mainWindow = nullptr;
            ::PostQuitMessage(0);
        }
        return ::DefWindowProcW(hwnd, message, wParam, lParam);
    }
    return form->HandleMessage(message, wParam, lParam);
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
            if (auto* control = Control::FromHandle(reinterpret_cast<HWND>(lParam))) {
                const bool defaultButton =
                    (::GetWindowLongW(control->Handle(), GWL_STYLE) & BS_TYPEMASK) == BS_DEFPUSHBUTTON;
                if (!handlingEnter_ || defaultButton) control->OnReflectedCommand(HIWORD(wParam));
            }
            return 0;

        case WM_CTLCOLORSTATIC:
        case WM_CTLCOLORBTN:
            if (auto* control = Control::FromHandle(reinterpret_cast<HWND>(lParam)))
                if (HBRUSH brush = control->OnCtlColor(reinterpret_cast<HDC>(wParam)))
                    return reinterpret_cast<LRESULT>(brush);
            break;

        case WM_SETFOCUS:
            // Hand the focus on to the first tab stop.
            if (HWND first = ::GetNextDlgTabItem(hwnd_, nullptr, FALSE)) ::SetFocus(first);
            return 0;

        case WM_NEXTDLGCTL:
            // Sent by the dialog keyboard handling for Tab and Shift+Tab.
            if (LOWORD(lParam)) {
                ::SetFocus(reinterpret_cast<HWND>(wParam));
            } else if (HWND next = ::GetNextDlgTabItem(hwnd_, ::GetFocus(), wParam != 0)) {
                ::SetFocus(next);
            }
            return 0;

        case WM_DESTROY:
            // Children go with the window; their objects learn it now, while
            // their windows still exist (the timer kills its platform timer).
            ::EnumChildWindows(
                hwnd_,
                [](HWND child, LPARAM) -> BOOL {
                    if (auto* control = Control::FromHandle(child)) control->Detach();
                    return TRUE;
                },
                0);
            break;
    }
    return ::DefWindowProcW(hwnd_, message, wParam, lParam);
}

void Form::Paint() noexcept {
    PAINTSTRUCT ps;
    HDC dc = ::BeginPaint(hwnd_, &ps);
    RECT client;
    ::GetClientRect(hwnd_, &client);
    ::FillRect(dc, &client, ::GetSysColorBrush(COLOR_BTNFACE));
    ::EndPaint(hwnd_, &ps);
}

}  // namespace quellin::toolkit
