// Start to end: the message loop, closing, exit codes and the startup guard.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/startup.h"
#include "tests/win/support.h"
#include "ui/main_window.h"

namespace quellin::testing {
namespace {

// The real startup object, with a script run when the loop first goes idle.
class ScriptedStartup final : public rg_qdl {
public:
    std::function<void(ScriptedStartup&)> onFirstIdle;
    int* idleCounter = nullptr;  // outlives the startup object
    int idleCalls = 0;
    int IdleHook(DWORD) override {
        if (idleCounter) ++*idleCounter;
        if (idleCalls++ == 0 && onFirstIdle) onFirstIdle(*this);
        return 0;
    }
};

// Runs Main() from start to exit code; the script runs at the first idle and
// idleCalls, when given, counts every idle hook call.
int RunApplication(std::function<void(ScriptedStartup&)> script, int* idleCalls = nullptr) {
    TestApplication app;
    app.makeStartup = [&] {
        auto startup = std::make_unique<ScriptedStartup>();
        startup->onFirstIdle = script;
        startup->idleCounter = idleCalls;
        return startup;
    };
    const int code = app.Main();
    DrainQueue();
    return code;
}

TEST(Lifetime, ClosingTheWindowEndsTheLoopWithExitCode0) {
    bool wasOpen = false;
    const int code = RunApplication([&](ScriptedStartup& s) {
        wasOpen = ::IsWindowVisible(s.mainWindow.Handle()) && WindowText(s.mainWindow.Handle()) == L"Quellinv1.1";
        ::PostMessageW(s.mainWindow.Handle(), WM_CLOSE, 0, 0);
    });
    EXPECT_TRUE(wasOpen);
    EXPECT_EQ(code, 0);
}

TEST(Lifetime, ClosingWhileWrappingEndsNormallyAndTheTimerIsGone) {
    HWND timerWindow = nullptr;
    const int code = RunApplication([&](ScriptedStartup& s) {
        ::SendMessageW(s.mainWindow.horizontalWrapBox.Handle(), BM_CLICK, 0, 0);
        timerWindow = s.mainWindow.wrapTimer.Handle();
        ::PostMessageW(s.mainWindow.Handle(), WM_SYSCOMMAND, SC_CLOSE, 0);
    });
    EXPECT_EQ(code, 0);
    EXPECT_FALSE(::IsWindow(timerWindow));
    // No timer message for the old window arrives any more.
    int ticks = 0;
    const DWORD start = ::GetTickCount();
    MSG msg;
    while (::GetTickCount() - start < 100) {
        while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
            ticks += msg.message == WM_TIMER && msg.hwnd == timerWindow;
        ::Sleep(5);
    }
    EXPECT_EQ(ticks, 0);
}

TEST(Lifetime, IdleLoopWaitsInsteadOfSpinning) {
    // The loop sits idle for 300 ms until a thread timer closes the window;
    // the idle hook runs once per idle period, not in a spin.
    int idleCalls = 0;
    const int code = RunApplication(
        [](ScriptedStartup&) {
            ::SetTimer(nullptr, 0, 300, [](HWND, UINT, UINT_PTR id, DWORD) {
                ::KillTimer(nullptr, id);
                ::PostMessageW(toolkit::Application::Current()->mainWindow->Handle(), WM_CLOSE, 0, 0);
            });
        },
        &idleCalls);
    EXPECT_EQ(code, 0);
    EXPECT_GE(idleCalls, 1);
    EXPECT_LE(idleCalls, 10);
}

TEST(Lifetime, PollTicksStartNoIdlePeriodButAClickDoes) {
    // About 30 ticks in 300 ms; the idle hook runs after the start and after
    // the click, not after every tick.
    int idleCalls = 0;
    EventCounter counter;
    auto owner = toolkit::MakeSelfReference(&counter);
    const int code = RunApplication(
        [&](ScriptedStartup& s) {
            s.mainWindow.wrapTimer.tick.Bind(&CountEvent, owner);
            ::PostMessageW(s.mainWindow.horizontalWrapBox.Handle(), BM_CLICK, 0, 0);
            ::SetTimer(nullptr, 0, 300, [](HWND, UINT, UINT_PTR id, DWORD) {
                ::KillTimer(nullptr, id);
                ::PostMessageW(toolkit::Application::Current()->mainWindow->Handle(), WM_CLOSE, 0, 0);
            });
        },
        &idleCalls);
    EXPECT_EQ(code, 0);
    EXPECT_GE(counter.fired, 10);
    EXPECT_GE(idleCalls, 2) << "after the start, and after the click";
    EXPECT_LE(idleCalls, 8) << "over " << counter.fired << " ticks";
}

TEST(Lifetime, HotkeyPostedBeforeTheLoopRunsIsHandledOnceItDoes) {
    ::PostThreadMessageW(::GetCurrentThreadId(), WM_HOTKEY, HOTKEY_HORIZONTAL_WRAP, MAKELPARAM(MOD_CONTROL, VK_F1));
    bool checked = false, polling = false;
    const int code = RunApplication([&](ScriptedStartup& s) {
        checked = ::SendMessageW(s.mainWindow.horizontalWrapBox.Handle(), BM_GETCHECK, 0, 0) == BST_CHECKED;
        polling = s.mainWindow.wrapTimer.Running();
        ::PostMessageW(s.mainWindow.Handle(), WM_CLOSE, 0, 0);
    });
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(checked);
    EXPECT_TRUE(polling);
}

struct ErrorBox {
    HWND hwnd = nullptr;
    std::wstring caption, text;
    bool errorIcon = false;
    bool mainWindowExisted = true;
};

// Waits for the guard's box in the probe, reads it and presses OK.
ErrorBox AnswerErrorBox(DWORD pid) {
    ErrorBox box;
    for (int i = 0; i < 200 && !box.hwnd; ++i) {
        ::Sleep(50);
        for (HWND w = ::FindWindowW(L"#32770", nullptr); w; w = ::FindWindowExW(nullptr, w, L"#32770", nullptr)) {
            DWORD owner = 0;
            ::GetWindowThreadProcessId(w, &owner);
            // Only once the box is fully built and shown.
            if (owner == pid && ::IsWindowVisible(w) && !WindowText(w).empty()) box.hwnd = w;
        }
    }
    if (!box.hwnd) return box;
    box.caption = WindowText(box.hwnd);
    for (HWND c = ::GetWindow(box.hwnd, GW_CHILD); c; c = ::GetWindow(c, GW_HWNDNEXT)) {
        if (ClassName(c) != L"Static") continue;
        if (::SendMessageW(c, STM_GETICON, 0, 0)) box.errorIcon = true;
        if (!WindowText(c).empty()) box.text = WindowText(c);
    }
    box.mainWindowExisted = false;
    for (HWND w = ::FindWindowW(L"QuellinForm", nullptr); w; w = ::FindWindowExW(nullptr, w, L"QuellinForm", nullptr)) {
        DWORD owner = 0;
        ::GetWindowThreadProcessId(w, &owner);
        if (owner == pid) box.mainWindowExisted = true;
    }
    ::PostMessageW(box.hwnd, WM_COMMAND, IDOK, 0);
    return box;
}

TEST(StartupGuard, ToolkitExceptionShowsCodeAndDescriptionThenExitsMinus1) {
    ErrorBox box;
    const DWORD code = RunProbe(L"toolkit-error", [&](DWORD pid) { box = AnswerErrorBox(pid); });
    ASSERT_NE(box.hwnd, nullptr) << "no error box appeared";
    EXPECT_EQ(box.caption, L"运行时异常");
    EXPECT_EQ(box.text, L"俘获到异常,代码值为: 42, 描述为: 测试描述");
    EXPECT_TRUE(box.errorIcon);
    EXPECT_FALSE(box.mainWindowExisted);
    EXPECT_EQ(code, 0xFFFFFFFFu);
}

TEST(StartupGuard, OtherExceptionShowsTheUnmanagedTextThenExitsMinus1) {
    ErrorBox box;
    const DWORD code = RunProbe(L"other-error", [&](DWORD pid) { box = AnswerErrorBox(pid); });
    ASSERT_NE(box.hwnd, nullptr) << "no error box appeared";
    EXPECT_EQ(box.caption, L"运行时异常");
    EXPECT_EQ(box.text, L"程序在运行时抛出了未被管理的异常");
    EXPECT_EQ(code, 0xFFFFFFFFu);
}

// Runs the probe under this test as its debugger; answers the exception codes
// the debugger was told of, whether a dialog box appeared, and the exit code.
struct DebuggedRun {
    std::vector<DWORD> exceptions;
    bool dialogShown = false;
    DWORD exitCode = 0xDEAD;
};

DebuggedRun RunProbeUnderDebugger(const std::wstring& mode) {
    DebuggedRun run;
    PROCESS_INFORMATION pi;
    if (!StartProbe(mode, DEBUG_ONLY_THIS_PROCESS, pi)) return run;
    for (;;) {
        DEBUG_EVENT event{};
        if (!::WaitForDebugEvent(&event, 10000)) {
            // No event for a while: a box from the guard would be waiting for OK.
            for (HWND w = ::FindWindowW(L"#32770", nullptr); w; w = ::FindWindowExW(nullptr, w, L"#32770", nullptr)) {
                DWORD owner = 0;
                ::GetWindowThreadProcessId(w, &owner);
                run.dialogShown |= owner == pi.dwProcessId;
            }
            ::TerminateProcess(pi.hProcess, 0xDEAD);
            continue;
        }
        DWORD status = DBG_CONTINUE;
        if (event.dwDebugEventCode == EXCEPTION_DEBUG_EVENT) {
            const DWORD code = event.u.Exception.ExceptionRecord.ExceptionCode;
            if (code != EXCEPTION_BREAKPOINT) {
                run.exceptions.push_back(code);
                status = DBG_EXCEPTION_NOT_HANDLED;
            }
        } else if (event.dwDebugEventCode == CREATE_PROCESS_DEBUG_EVENT) {
            ::CloseHandle(event.u.CreateProcessInfo.hFile);
        } else if (event.dwDebugEventCode == LOAD_DLL_DEBUG_EVENT) {
            ::CloseHandle(event.u.LoadDll.hFile);
        } else if (event.dwDebugEventCode == EXIT_PROCESS_DEBUG_EVENT) {
            run.exitCode = event.u.ExitProcess.dwExitCode;
            ::ContinueDebugEvent(event.dwProcessId, event.dwThreadId, DBG_CONTINUE);
            break;
        }
        ::ContinueDebugEvent(event.dwProcessId, event.dwThreadId, status);
    }
    ::CloseHandle(pi.hThread);
    ::CloseHandle(pi.hProcess);
    return run;
}

TEST(StartupGuard, UnderADebuggerTheExceptionIsLeftToTheDebugger) {
    const DebuggedRun run = RunProbeUnderDebugger(L"toolkit-error");
    constexpr DWORD GCC_CXX_EXCEPTION = 0x20474343;  // how a C++ throw is raised on this target
    EXPECT_NE(std::find(run.exceptions.begin(), run.exceptions.end(), GCC_CXX_EXCEPTION), run.exceptions.end())
        << "the debugger saw the throw";
    EXPECT_FALSE(run.dialogShown) << "the guard stays unarmed";
    EXPECT_NE(run.exitCode, 0xFFFFFFFFu) << "not the guard's exit code";
    EXPECT_NE(run.exitCode, 0xDEADu) << "the probe ended by itself";
}

TEST(StartupGuard, NoMainWindowEndsQuietlyWithExitCode1) { EXPECT_EQ(RunProbe(L"no-window"), 1u); }

}  // namespace
}  // namespace quellin::testing
