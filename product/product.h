// What Quellin is in every edition: the two directions, the window's title,
// size, texts and layout, the poll interval, the hotkeys, and where the window
// opens. No system header: the Windows program, the Linux edition and the
// host tests all read it.
#pragma once

#include <cstdint>

namespace quellin {

// The two directions in which the pointer wraps.
enum class Direction {
    Horizontal,  // left–right
    Vertical,    // up–down
};

struct Rect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// The window. Texts are UTF-16, as both editions' toolkits take them.
inline constexpr char16_t MAIN_WINDOW_TITLE[] = u"Quellinv1.1";
inline constexpr int MAIN_CLIENT_WIDTH = 169;
inline constexpr int MAIN_CLIENT_HEIGHT = 66;

// The boxes, in tab order, in client-area pixels.
inline constexpr char16_t HORIZONTAL_BOX_TEXT[] = u"左右穿屏(CTRL+F1)";
inline constexpr char16_t VERTICAL_BOX_TEXT[] = u"上下穿屏(CTRL+F2)";
inline constexpr Rect HORIZONTAL_BOX_RECT{28, 13, 124, 16};
inline constexpr Rect VERTICAL_BOX_RECT{28, 37, 124, 16};

// How often the pointer is looked at while a direction is on.
inline constexpr int WRAP_POLL_INTERVAL_MS = 10;

// The global hotkeys: Ctrl with a function key, one for each direction. The
// ids are what the Windows program registers them under.
struct Hotkey {
    std::uintptr_t id;
    Direction direction;
    int functionKey;   // 1 for F1
    const char* name;  // as the user reads it
};
inline constexpr std::uintptr_t HOTKEY_HORIZONTAL_WRAP = 135100;
inline constexpr std::uintptr_t HOTKEY_VERTICAL_WRAP = 135102;
inline constexpr Hotkey WRAP_HOTKEYS[] = {
    {HOTKEY_HORIZONTAL_WRAP, Direction::Horizontal, 1, "Ctrl+F1"},
    {HOTKEY_VERTICAL_WRAP, Direction::Vertical, 2, "Ctrl+F2"},
};

// The window's outer rectangle, centred on the whole screen it opens on (work
// area and other monitors play no part). Division truncates toward zero, also
// when the screen is smaller than the window.
constexpr Rect CentredGeometry(int screenWidth, int screenHeight, int outerLeft, int outerTop, int outerRight,
                               int outerBottom) noexcept {
    const int width = outerRight - outerLeft;
    const int height = outerBottom - outerTop;
    return {(screenWidth - width) / 2, (screenHeight - height) / 2, width, height};
}

}  // namespace quellin
