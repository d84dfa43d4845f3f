#include "ui/main_window.h"

#include "platform/win32/win32_platform.h"
#include "wrap/hotkey_toggle.h"

namespace quellin {

static_assert(MESSAGE_HOTKEY == WM_HOTKEY);

rg_wdzhchk::rg_wdzhchk() : selfReference(toolkit::MakeSelfReference(this)) {
    settings.alwaysOnTop = true;
    settings.escCloses = false;
    settings.borderStyle = 2;
    settings.minimizeBox = true;
    settings.movable = true;
    settings.maximizeBox = false;
    settings.dragByBody = true;
}

rg_wdzhchk::~rg_wdzhchk() {
    // From here on no event reaches a handler of this window.
    selfReference->object = nullptr;
    selfReference.reset();
}

void rg_wdzhchk::InitControls() {
    created.Bind(&RegisterWrapHotkeys, selfReference);

    wrapTimer.SetInterval(0);
    wrapTimer.Place(Handle(), WRAP_TIMER_CONTROL_ID, 53, 46, 32, 32);
    wrapTimer.tick.Bind(&WrapTick, selfReference);

    horizontalWrapBox.SetText(HORIZONTAL_BOX_TEXT);
    horizontalWrapBox.Place(Handle(), HORIZONTAL_BOX_CONTROL_ID, 28, 13, 124, 16);
    horizontalWrapBox.click.Bind(&OnWrapOptionClicked, selfReference);

    verticalWrapBox.SetText(VERTICAL_BOX_TEXT);
    verticalWrapBox.Place(Handle(), VERTICAL_BOX_CONTROL_ID, 28, 37, 124, 16);
    verticalWrapBox.click.Bind(&OnWrapOptionClicked, selfReference);
}

int rg_wdzhchk::PreTranslateFilter(HWND, UINT message, WPARAM wParam, LPARAM, MSG&) {
    return ToggleWrapOnHotkey(*this, message, wParam);
}

PointerScreen& rg_wdzhchk::Pointer() noexcept { return SystemPlatform(); }
CheckStates& rg_wdzhchk::Checks() noexcept { return SystemPlatform(); }

int RegisterWrapHotkeys(rg_wdzhchk&) noexcept {
    // Not examined: a combination taken by another program simply does nothing here.
    ::RegisterHotKey(nullptr, static_cast<int>(HOTKEY_HORIZONTAL_WRAP), MOD_CONTROL, VK_F1);
    ::RegisterHotKey(nullptr, static_cast<int>(HOTKEY_VERTICAL_WRAP), MOD_CONTROL, VK_F2);
    return 0;
}

}  // namespace quellin
