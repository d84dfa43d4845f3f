// Quellin: lets the mouse pointer pass through the edges of the primary screen.
#include <windows.h>

#include <memory>

#include "app/startup.h"

namespace {

class QuellinApplication final : public quellin::toolkit::Application {
    std::unique_ptr<quellin::toolkit::ProgramObject> CreateStartupObject() override {
        return std::make_unique<quellin::rg_qdl>();
    }
};

QuellinApplication application;

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) { return application.Main(); }
