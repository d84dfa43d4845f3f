/*
 * Builds the program's window and wires it to the wrap engine. InitControls places the timer and
 * both boxes, then binds their events through selfReference. The free handlers below pass those
 * events on to the engine, and the window itself serves as both the switches and the ticker.
 * Hotkey presses come in through PreTranslateFilter rather than through a bound event.
 */
#include "ui/main_window.h"

#include "platform/win32/win32_platform.h"

namespace quellin {

rg_wdzhchk::rg_wdzhchk() : selfReference(toolkit::MakeSelfReference(this)) {
    settings.alwaysOnTop = true;
    settings.escCloses = false;
    settings.borderStyle = 2;
    settings.minimizeBox = true;
    settings.movable = true;
    settings.maximizeBox = false;
    settings.dragByBody = true;
    wrapTimer.timerId = WRAP_TIMER_ID;
}

rg_wdzhchk::~rg_wdzhchk() {
    // From here on no event reaches a handler of this window.
    selfReference->object = nullptr;
    selfReference.reset();
}

namespace {
void Place(toolkit::CheckBox& box, HWND parent, int id, const char16_t* text, const Rect& r) {
    box.SetText(Wide(text));
    box.Place(parent, id, r.x, r.y, r.width, r.height);
}
}  // namespace

void rg_wdzhchk::InitControls() {
    created.Bind(&RegisterWrapHotkeys, selfReference);

    // The timer starts stopped and runs only after a switch is turned on and SyncWrapTimer starts
    // it.
    wrapTimer.SetInterval(0);
    const Rect& t = WRAP_TIMER_RECT;
    wrapTimer.Place(Handle(), WRAP_TIMER_CONTROL_ID, t.x, t.y, t.width, t.height);
    wrapTimer.tick.Bind(&WrapTick, selfReference);

    Place(horizontalWrapBox, Handle(), HORIZONTAL_BOX_CONTROL_ID, HORIZONTAL_BOX_TEXT, HORIZONTAL_BOX_RECT);
    horizontalWrapBox.click.Bind(&OnWrapOptionClicked, selfReference);

    Place(verticalWrapBox, Handle(), VERTICAL_BOX_CONTROL_ID, VERTICAL_BOX_TEXT, VERTICAL_BOX_RECT);
    verticalWrapBox.click.Bind(&OnWrapOptionClicked, selfReference);
}

int rg_wdzhchk::PreTranslateFilter(HWND, UINT message, WPARAM wParam, LPARAM, MSG&) {
    if (message != WM_HOTKEY) return 1;
    // The window is passed twice, as Switches and as Ticker; a WM_HOTKEY with any other id changes
    // nothing.
    for (const Hotkey& hotkey : WRAP_HOTKEYS)
        if (wParam == hotkey.id) ToggleWrap(hotkey.direction, *this, *this);
    return 1;
}

int WrapTick(rg_wdzhchk& window) noexcept {
    WrapTick(SystemDesktop(), window);
    return 0;
}

int OnWrapOptionClicked(rg_wdzhchk& window) noexcept {
    SyncWrapTimer(window, window);
    return 0;
}

int RegisterWrapHotkeys(rg_wdzhchk&) noexcept {
    // Not examined: a combination taken by another program simply does nothing here.
    for (const Hotkey& hotkey : WRAP_HOTKEYS)
        ::RegisterHotKey(nullptr, static_cast<int>(hotkey.id), MOD_CONTROL, VK_F1 + hotkey.functionKey - 1);
    return 0;
}

}  // namespace quellin
