// The least Win32 program's tick: one pointer reading and the four edge
// tests across the primary screen, each asking the screen size.
#pragma once

#include <windows.h>

inline void BaselineTick() {
    POINT p;
    if (!GetCursorPos(&p)) return;
    if (p.x == 0) SetCursorPos(GetSystemMetrics(SM_CXSCREEN) - 2, p.y);
    if (p.x == GetSystemMetrics(SM_CXSCREEN) - 1) SetCursorPos(1, p.y);
    if (p.y == 0) SetCursorPos(p.x, GetSystemMetrics(SM_CYSCREEN) - 2);
    if (p.y == GetSystemMetrics(SM_CYSCREEN) - 1) SetCursorPos(p.x, 1);
}
