#include "toolkit/application.h"

#include <commctrl.h>
#include <ole2.h>

#include <cstdlib>

#include "toolkit/form.h"

namespace quellin::toolkit {

namespace {

Application* current = nullptr;

// Decimal text of a number, without pulling the C library's formatting in.
std::wstring Decimal(int value) {
    wchar_t digits[12];
    wchar_t* end = digits + 12;
    wchar_t* p = end;
    unsigned magnitude = value < 0 ? 0u - static_cast<unsigned>(value) : static_cast<unsigned>(value);
    do {
        *--p = static_cast<wchar_t>(L'0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude);
    if (value < 0) *--p = L'-';
    return std::wstring(p, end);
}

// An OLE message filter that never shows the busy or not-responding dialogs.
class QuietMessageFilter final : public IMessageFilter {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (iid == IID_IUnknown || iid == IID_IMessageFilter) {
            *out = static_cast<IMessageFilter*>(this);
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    // A static object: counting is not needed.
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }

    DWORD STDMETHODCALLTYPE HandleInComingCall(DWORD, HTASK, DWORD, LPINTERFACEINFO) override {
        return SERVERCALL_ISHANDLED;
    }
    // Cancel instead of asking the user.
    DWORD STDMETHODCALLTYPE RetryRejectedCall(HTASK, DWORD, DWORD) override { return static_cast<DWORD>(-1); }
    // Let COM handle pending messages itself, without ever timing out into a dialog.
    DWORD STDMETHODCALLTYPE MessagePending(HTASK, DWORD, DWORD) override { return PENDINGMSG_WAITDEFPROCESS; }
};

QuietMessageFilter messageFilter;

// Messages that leave the user interface as it was and come often: after one
// of them the loop goes back to waiting without a new idle period. MFC's loop
// does so after repaints and caret blinks, and its documentation advises the
// same for WM_TIMER in a program with a short timer; the poll ticks are such.
bool StartsIdlePeriod(const MSG& msg) noexcept {
    constexpr UINT WM_SYSTIMER = 0x0118;
    return msg.message != WM_TIMER && msg.message != WM_SYSTIMER && msg.message != WM_PAINT;
}

}  // namespace

Application::Application() { current = this; }

Application::~Application() {
    startup_.reset();
    if (comInitialised_) ::CoUninitialize();
    if (oleInitialised_) {
        ::CoRegisterMessageFilter(nullptr, nullptr);
        ::OleUninitialize();
    }
    if (current == this) current = nullptr;
}

Application* Application::Current() noexcept { return current; }

int Application::Main() {
    if (InitInstance()) return Run();
    if (mainWindow && mainWindow->Handle()) ::DestroyWindow(mainWindow->Handle());
    ExitInstance();
    // A start that produced no window is a failure, and says so.
    return EXIT_NO_MAIN_WINDOW;
}

bool Application::InitInstance() {
    oleInitialised_ = SUCCEEDED(::OleInitialize(nullptr));
    if (oleInitialised_) ::CoRegisterMessageFilter(&messageFilter, nullptr);

    INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX), 0xFF};
    ::InitCommonControlsEx(&controls);

    // "Already initialised" (by OLE above) counts as success and is balanced too.
    comInitialised_ = SUCCEEDED(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));

    startup_ = CreateStartupObject();
    auto* startup = dynamic_cast<UserApplication*>(startup_.get());
    if (!startup) {
        startup_.reset();
        std::exit(EXIT_STARTUP_EXCEPTION);
    }
    hook_ = dynamic_cast<WindowProgram*>(startup);

    return StartGuarded(*startup) != 0 && mainWindow != nullptr;
}

int Application::StartGuarded(UserApplication& startup) {
    // Under a debugger the exception is left to the debugger.
    if (::IsDebuggerPresent()) return startup.Start();
    try {
        return startup.Start();
    } catch (const ToolkitError& error) {
        ShowStartupError(L"俘获到异常,代码值为: " + Decimal(error.code) + L", 描述为: " + error.description);
    } catch (...) {
        ShowStartupError(L"程序在运行时抛出了未被管理的异常");
    }
    std::exit(EXIT_STARTUP_EXCEPTION);
}

void Application::ShowStartupError(const std::wstring& text) {
    ::MessageBoxW(nullptr, text.c_str(), L"运行时异常", MB_OK | MB_ICONERROR);
}

int Application::Run() {
    MSG msg;
    bool idle = true;
    long count = 0;
    for (;;) {
        // Idle only while the queue is empty, until the hook wants no more;
        // then wait instead of spinning.
        while (idle && !::PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE))
            if (!OnIdle(count++)) idle = false;
        const BOOL got = ::GetMessageW(&msg, nullptr, 0, 0);
        if (got == 0) {
            quitCode_ = static_cast<int>(msg.wParam);
            break;
        }
        if (got == -1) break;
        Dispatch(msg);
        if (StartsIdlePeriod(msg)) {
            idle = true;
            count = 0;
        }
    }
    return ExitInstance();
}

void Application::Dispatch(MSG& msg) {
    if (PreTranslateMessage(msg)) return;
    ::TranslateMessage(&msg);
    ::DispatchMessageW(&msg);
}

bool Application::PreTranslateMessage(MSG& msg) {
    if (hook_ && !hook_->PreTranslateHook(msg.hwnd, msg.message, msg.wParam, msg.lParam, msg)) return true;
    // Every message, with or without a window, reaches the main window's
    // pre-translation once, and only while there is a main window.
    return mainWindow && mainWindow->PreTranslateMessage(msg);
}

bool Application::OnIdle(long count) {
    if (!hook_) return false;
    if (count == 0) idleStart_ = ::GetTickCount();
    return hook_->IdleHook(::GetTickCount() - idleStart_) != 0;
}

int Application::ExitInstance() {
    if (hook_) hook_->ExitHook();
    hook_ = nullptr;
    startup_.reset();
    return quitCode_;
}

}  // namespace quellin::toolkit
