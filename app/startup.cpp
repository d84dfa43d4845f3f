#include "app/startup.h"

namespace quellin {

rg_qdl::rg_qdl() { mainWindow.SetText(Wide(MAIN_WINDOW_TITLE)); }

int rg_qdl::Start() {
    if (mainWindow.Create()) {
        if (toolkit::Application* app = toolkit::Application::Current())
            app->mainWindow = mainWindow.Handle() ? &mainWindow : nullptr;
    }
    return 1;
}

}  // namespace quellin
