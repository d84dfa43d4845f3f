// An automatic check box ("BUTTON", BS_AUTOCHECKBOX) whose BN_CLICKED, reflected
// by its form, becomes its own click event.
#pragma once

#include <string>

#include "toolkit/control.h"
#include "toolkit/event.h"

namespace quellin::toolkit {

class CheckBox final : public Control {
public:
    CheckBox();
    ~CheckBox() override;

    // Used when the box is placed.
    void SetText(std::wstring text) { text_ = std::move(text); }
    // Creates the box's window as a child of parent.
    void Place(HWND parent, int id, int x, int y, int width, int height) noexcept;

    // BM_GETCHECK answers BST_CHECKED; a box without a window is unchecked.
    bool Checked() const noexcept;
    // BM_SETCHECK, which fires no click; a box without a window is left alone.
    void SetChecked(bool checked) noexcept;

    Event click;

    void OnReflectedCommand(WORD code) override;
    HBRUSH OnCtlColor(HDC dc) noexcept override;

private:
    std::wstring text_;
    HBRUSH background_;
};

}  // namespace quellin::toolkit
