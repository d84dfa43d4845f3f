// A helper program for the lifetime tests: the real toolkit and main window,
// made to fail at start in the way the first argument names.
//   toolkit-error   InitControls throws the toolkit's exception (42, "测试描述")
//   other-error     InitControls throws something else
//   no-window       Start creates no window
//   hotkeys         registers Ctrl+F1 and Ctrl+F2; exit code: bit 0 / bit 1 set when that one failed
#include <windows.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "app/startup.h"
#include "ui/main_window.h"

namespace {

std::wstring mode;

class FailingWindow final : public quellin::rg_wdzhchk {
    void InitControls() override {
        rg_wdzhchk::InitControls();
        if (mode == L"toolkit-error") throw quellin::toolkit::ToolkitError{42, L"测试描述"};
        throw std::runtime_error("not a toolkit error");
    }
};

class FailingStartup final : public quellin::toolkit::WindowProgram {
public:
    int Start() override {
        if (mode == L"no-window") return 1;
        window.SetText(L"Quellinv1.1");
        if (window.Create()) quellin::toolkit::Application::Current()->mainWindow = &window;
        return 1;
    }
    FailingWindow window;
};

class ProbeApplication final : public quellin::toolkit::Application {
    std::unique_ptr<quellin::toolkit::ProgramObject> CreateStartupObject() override {
        return std::make_unique<FailingStartup>();
    }
};

}  // namespace

int wmain(int argc, wchar_t** argv) {
    mode = argc > 1 ? argv[1] : L"";
    if (mode == L"hotkeys") {
        int failed = 0;
        if (!::RegisterHotKey(nullptr, static_cast<int>(quellin::HOTKEY_HORIZONTAL_WRAP), MOD_CONTROL, VK_F1))
            failed |= 1;
        if (!::RegisterHotKey(nullptr, static_cast<int>(quellin::HOTKEY_VERTICAL_WRAP), MOD_CONTROL, VK_F2))
            failed |= 2;
        return failed;
    }
    ProbeApplication application;
    return application.Main();
}
