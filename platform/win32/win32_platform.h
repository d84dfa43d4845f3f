// The desktop over the real Win32 calls.
#pragma once

#include "platform/platform.h"

namespace quellin {

class Win32Desktop final : public Desktop {
public:
    bool ReadPointer(Point& position) noexcept override;
    void MovePointer(Point to) noexcept override;
    // The primary screen, GetSystemMetrics(SM_CXSCREEN / SM_CYSCREEN).
    int PrimaryWidth() noexcept override;
    int PrimaryHeight() noexcept override;
};

// The one instance the program uses.
Desktop& SystemDesktop() noexcept;

}  // namespace quellin
