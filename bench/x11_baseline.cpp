// The least X11 program of Quellin's design, for comparison: a 10 ms timer,
// and on each tick XQueryPointer and XWarpPointer across all four edges of
// the root window. No window, no toolkit, no switches.
#include <X11/Xlib.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <cstdint>

int main() {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return 1;
    const Window root = DefaultRootWindow(display);
    const int w = DisplayWidth(display, DefaultScreen(display));
    const int h = DisplayHeight(display, DefaultScreen(display));
    const int timer = timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC);
    itimerspec every10ms{{0, 10000000L}, {0, 10000000L}};
    timerfd_settime(timer, 0, &every10ms, nullptr);

    for (;;) {
        std::uint64_t expiries;
        if (read(timer, &expiries, sizeof expiries) != sizeof expiries) return 1;
        Window r, child;
        int x, y, wx, wy;
        unsigned mask;
        if (!XQueryPointer(display, root, &r, &child, &x, &y, &wx, &wy, &mask)) continue;
        if (x == 0) XWarpPointer(display, None, root, 0, 0, 0, 0, w - 2, y);
        if (x == w - 1) XWarpPointer(display, None, root, 0, 0, 0, 0, 1, y);
        if (y == 0) XWarpPointer(display, None, root, 0, 0, 0, 0, x, h - 2);
        if (y == h - 1) XWarpPointer(display, None, root, 0, 0, 0, 0, x, 1);
        XFlush(display);
    }
}
