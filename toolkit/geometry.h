// Where a form goes: pure arithmetic, with no Windows header, so that it is
// checked on the host too.
#pragma once

namespace quellin::toolkit {

struct FormGeometry {
    int x, y, width, height;
};

// The outer rectangle that AdjustWindowRectEx gave for the design client
// area, centred on the whole primary screen (work area and other monitors
// play no part). Division truncates toward zero, also when the screen is
// smaller than the window.
constexpr FormGeometry CentredGeometry(int screenWidth, int screenHeight, int outerLeft, int outerTop, int outerRight,
                                       int outerBottom) noexcept {
    const int width = outerRight - outerLeft;
    const int height = outerBottom - outerTop;
    return {(screenWidth - width) / 2, (screenHeight - height) / 2, width, height};
}

}  // namespace quellin::toolkit
