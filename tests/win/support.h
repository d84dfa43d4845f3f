// Helpers for the in-process Windows tests: pumping the real message loop's
// steps for a while, and the screen size the run expects.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <memory>
#include <string>

#include "app/startup.h"
#include "toolkit/application.h"

namespace quellin::testing {

// Counts the times an event fired: bind CountEvent with an owner pointing here.
struct EventCounter {
    int fired = 0;
};
int CountEvent(EventCounter& counter);

// Takes messages for about ms milliseconds and hands each to app.Dispatch,
// as the application's loop does; observe sees each message first.
void Pump(toolkit::Application& app, DWORD ms, const std::function<void(const MSG&)>& observe = {});

// Removes every pending message, a quit message included.
void DrainQueue();

// The Xvfb screen the test script started, from QUELLIN_SCREEN ("801x601");
// false when it is not set.
bool ExpectedScreen(int& width, int& height);

// Starts a helper program that lies beside this test program.
bool StartHelper(const std::wstring& program, const std::wstring& arguments, DWORD creationFlags,
                 PROCESS_INFORMATION& process);
// Starts probe_app.exe with that mode.
bool StartProbe(const std::wstring& mode, DWORD creationFlags, PROCESS_INFORMATION& process);

// Runs probe_app.exe (beside this test program) with that mode and answers its
// exit code, 0xDEAD when it could not start or did not end; whileRunning sees
// the probe's process id while it runs.
DWORD RunProbe(const std::wstring& mode, const std::function<void(DWORD pid)>& whileRunning = {});

std::wstring WindowText(HWND hwnd);
std::wstring ClassName(HWND hwnd);

// An application whose startup object is made by a function.
class TestApplication final : public toolkit::Application {
public:
    std::function<std::unique_ptr<toolkit::ProgramObject>()> makeStartup;

private:
    std::unique_ptr<toolkit::ProgramObject> CreateStartupObject() override { return makeStartup(); }
};

// A test with the real main window open, created by the real startup object.
class OpenWindowTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    rg_wdzhchk& window() { return startup->mainWindow; }
    bool Checked(const toolkit::CheckBox& box) {
        return ::SendMessageW(box.Handle(), BM_GETCHECK, 0, 0) == BST_CHECKED;
    }
    bool Polling() { return window().wrapTimer.Running(); }

    TestApplication app;
    std::unique_ptr<rg_qdl> startup;
    HWND main = nullptr;
};

}  // namespace quellin::testing
