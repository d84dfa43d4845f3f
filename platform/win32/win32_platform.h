// The platform services over the real Win32 calls.
#pragma once

#include "platform/platform.h"

namespace quellin {

class Win32Platform final : public Platform {
public:
    bool GetCursorPos(Point& position) noexcept override;
    void SetCursorPos(int x, int y) noexcept override;
    int ScreenWidth() noexcept override;
    int ScreenHeight() noexcept override;
    int GetCheck(WindowHandle box) noexcept override;
    void SetCheck(WindowHandle box, int state) noexcept override;
    void SetTimer(WindowHandle window, std::uintptr_t id, unsigned intervalMs) noexcept override;
    void KillTimer(WindowHandle window, std::uintptr_t id) noexcept override;
};

// The one instance the program uses.
Platform& SystemPlatform() noexcept;

}  // namespace quellin
