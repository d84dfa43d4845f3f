// The application object: thread initialisation, the startup object and its
// guard, the message loop and shutdown.
#pragma once

#include <windows.h>

#include <memory>
#include <string>

namespace quellin::toolkit {

class Form;

// Root of the objects an application can start.
class ProgramObject {
public:
    virtual ~ProgramObject() = default;
};

// A startup object the application can run.
class UserApplication : public ProgramObject {
public:
    // Creates the main window; the application reads mainWindow afterwards.
    virtual int Start() = 0;
};

// A startup object that also hooks the message loop.
class WindowProgram : public UserApplication {
public:
    // Zero consumes the message.
    virtual int PreTranslateHook(HWND, UINT, WPARAM, LPARAM, MSG&) { return 1; }
    // Non-zero asks for more idle time.
    virtual int IdleHook(DWORD /*msSinceIdleBegan*/) { return 0; }
    virtual void ExitHook() {}
};

// What the toolkit throws; the startup guard reports its code and text.
struct ToolkitError {
    int code;
    std::wstring description;
};

inline constexpr int EXIT_STARTUP_EXCEPTION = -1;
inline constexpr int EXIT_NO_MAIN_WINDOW = 1;

class Application {
public:
    Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;
    virtual ~Application();

    static Application* Current() noexcept;

    // The program's entry: start, run the loop, and answer the exit code.
    int Main();

    // Offers a message to pre-translation, then translates and dispatches it
    // unless it was taken: one step of the loop.
    void Dispatch(MSG& msg);
    bool PreTranslateMessage(MSG& msg);
    bool OnIdle(long count);

    // The main window; cleared when its window is destroyed.
    Form* mainWindow = nullptr;

protected:
    virtual std::unique_ptr<ProgramObject> CreateStartupObject() = 0;
    // Shows the startup guard's box; a seam for tests.
    virtual void ShowStartupError(const std::wstring& text);

private:
    bool InitInstance();
    int Run();
    int ExitInstance();
    int StartGuarded(UserApplication& startup);

    std::unique_ptr<ProgramObject> startup_;
    WindowProgram* hook_ = nullptr;
    bool oleInitialised_ = false;
    bool comInitialised_ = false;
    int quitCode_ = 0;
    DWORD idleStart_ = 0;
};

}  // namespace quellin::toolkit
