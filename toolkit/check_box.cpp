/*
 * Creates a system BUTTON window as an automatic check box linked to this object, and reads and
 * sets its check state through button messages. Its form reflects BN_CLICKED back here, where it
 * becomes the click event. The object owns a solid brush in the button-face colour, which its
 * form's colour request returns.
 */
#include "toolkit/check_box.h"

namespace quellin::toolkit {

CheckBox::CheckBox() : background_(::CreateSolidBrush(::GetSysColor(COLOR_BTNFACE))) {}

CheckBox::~CheckBox() {
    // The window goes before the brush it paints with.
    DestroyLinkedWindow();
    ::DeleteObject(background_);
}

void CheckBox::Place(HWND parent, int id, int x, int y, int width, int height) noexcept {
    constexpr DWORD style = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_TABSTOP | BS_MULTILINE | BS_AUTOCHECKBOX;
    HWND hwnd = CreateLinked(0, L"BUTTON", text_.c_str(), style, x, y, width, height, parent,
                             reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)));
    // The stock GUI font is applied only when the window was created; TRUE redraws the box at
    // once.
    if (hwnd) ::SendMessageW(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(::GetStockObject(DEFAULT_GUI_FONT)), TRUE);
}

bool CheckBox::Checked() const noexcept {
    return Handle() && ::SendMessageW(Handle(), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void CheckBox::SetChecked(bool checked) noexcept {
    if (Handle()) ::SendMessageW(Handle(), BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

void CheckBox::OnReflectedCommand(WORD code) {
    // The platform has already flipped the state when BN_CLICKED arrives.
    if (code == BN_CLICKED) click.Fire();
}

// Black text on the button-face colour, with the owned brush filling the rest of the background.
HBRUSH CheckBox::OnCtlColor(HDC dc) noexcept {
    ::SetTextColor(dc, RGB(0, 0, 0));
    ::SetBkColor(dc, ::GetSysColor(COLOR_BTNFACE));
    return background_;
}

}  // namespace quellin::toolkit
