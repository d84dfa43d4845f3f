// A child window of a form: what its form hands back to it.
#pragma once

#include "toolkit/window.h"

namespace quellin::toolkit {

class Control : public Window {
public:
    // A notification the form received from this control (WM_COMMAND).
    virtual void OnReflectedCommand(WORD) {}
    // The form's WM_CTLCOLOR* for this control; null leaves the default.
    virtual HBRUSH OnCtlColor(HDC) noexcept { return nullptr; }
};

}  // namespace quellin::toolkit
