// rg_qdl: the startup object, which holds the main window and creates it.
#pragma once

#include "toolkit/application.h"
#include "ui/main_window.h"

namespace quellin {

class rg_qdl : public toolkit::WindowProgram {
public:
    rg_qdl();
    // Creates the main window and makes it the application's main window. Answers 1.
    int Start() override;

    rg_wdzhchk mainWindow;
};

}  // namespace quellin
