/*
 * Implements the test helpers: a timed pump that hands each message first to an optional observer
 * and then to the application's Dispatch, queue draining, reading the expected screen from
 * QUELLIN_SCREEN, window text and class lookups, and starting helper programs that lie beside the
 * test executable. RunProbe builds on StartHelper through StartProbe, waits for the probe and
 * reads its exit code. OpenWindowTest's SetUp creates the startup object and requires it to open
 * and register the main window. TearDown destroys that object before draining the queue and
 * clearing keyboard state, so no message or key from one test reaches the next.
 */
#include "tests/win/support.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace quellin::testing {

int CountEvent(EventCounter& counter) {
    ++counter.fired;
    return 0;
}

void Pump(toolkit::Application& app, DWORD ms, const std::function<void(const MSG&)>& observe) {
    const DWORD start = ::GetTickCount();
    MSG msg;
    // Unsigned subtraction stays right across a GetTickCount wrap.
    while (::GetTickCount() - start < ms) {
        if (!::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
            continue;
        }
        if (observe) observe(msg);
        // A quit message is shown to observe but not dispatched, and pumping goes on until the
        // time is up.
        if (msg.message == WM_QUIT) continue;
        app.Dispatch(msg);
    }
}

void DrainQueue() {
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    }
}

bool ExpectedScreen(int& width, int& height) {
    const char* value = std::getenv("QUELLIN_SCREEN");
    // Both numbers must parse, as in 801x601.
    return value && std::sscanf(value, "%dx%d", &width, &height) == 2;
}

std::wstring WindowText(HWND hwnd) {
    wchar_t text[256] = {};
    ::GetWindowTextW(hwnd, text, 256);
    return text;
}

std::wstring ClassName(HWND hwnd) {
    wchar_t name[256] = {};
    ::GetClassNameW(hwnd, name, 256);
    return name;
}

bool StartProbe(const std::wstring& mode, DWORD creationFlags, PROCESS_INFORMATION& process) {
    return StartHelper(L"probe_app.exe", mode, creationFlags, process);
}

bool StartHelper(const std::wstring& program, const std::wstring& arguments, DWORD creationFlags,
                 PROCESS_INFORMATION& process) {
    wchar_t self[MAX_PATH];
    ::GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring path = self;
    // Keeps this executable's directory up to its last slash of either kind; with no slash at all,
    // only the program name remains.
    path = path.substr(0, path.find_last_of(L"\\/") + 1) + program;
    std::wstring command = L"\"" + path + L"\" " + arguments;
    STARTUPINFOW si{};
    si.cb = sizeof si;
    process = {};
    // The command buffer is passed as writable because CreateProcessW may change it.
    return ::CreateProcessW(path.c_str(), command.data(), nullptr, nullptr, FALSE, creationFlags, nullptr, nullptr, &si,
                            &process);
}

DWORD RunProbe(const std::wstring& mode, const std::function<void(DWORD pid)>& whileRunning) {
    PROCESS_INFORMATION pi;
    if (!StartProbe(mode, 0, pi)) return 0xDEAD;
    if (whileRunning) whileRunning(pi.dwProcessId);
    // A probe still running after 20 s is ended with code 0xDEAD, which is then read back as its
    // exit code.
    if (::WaitForSingleObject(pi.hProcess, 20000) != WAIT_OBJECT_0) ::TerminateProcess(pi.hProcess, 0xDEAD);
    DWORD code = 0;
    ::GetExitCodeProcess(pi.hProcess, &code);
    ::CloseHandle(pi.hThread);
    ::CloseHandle(pi.hProcess);
    return code;
}

void OpenWindowTest::SetUp() {
    startup = std::make_unique<rg_qdl>();
    // Start must answer 1 and register the window it made as the application's main window.
    ASSERT_EQ(startup->Start(), 1);
    ASSERT_EQ(app.mainWindow, &startup->mainWindow);
    main = startup->mainWindow.Handle();
    ASSERT_NE(main, nullptr);
    ::SetForegroundWindow(main);
    // Bringing the window forward and pumping for 50 ms lets activation and focus messages settle
    // before the test runs.
    Pump(app, 50);
}

void OpenWindowTest::TearDown() {
    startup.reset();
    DrainQueue();
    // All keys are released, so a Shift left held by one test cannot reach the next.
    BYTE keys[256] = {};
    ::SetKeyboardState(keys);
}

}  // namespace quellin::testing
