// A 1000 Hz mouse: XTest relative motion every millisecond for the given
// seconds, a pixel at a time to and fro about a point a quarter of the way
// into the screen: far from every edge, and off the window in the middle.
// Prints the reports sent.
//
// Usage: fake_mouse SECONDS
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    Display* display = XOpenDisplay(nullptr);
    if (!display) return 1;
    const int screen = DefaultScreen(display);
    XWarpPointer(display, None, DefaultRootWindow(display), 0, 0, 0, 0, DisplayWidth(display, screen) / 4,
                 DisplayHeight(display, screen) / 4);
    using Clock = std::chrono::steady_clock;
    const auto end = Clock::now() + std::chrono::seconds(std::atoi(argv[1]));
    auto next = Clock::now();
    long reports = 0;
    while (Clock::now() < end) {
        XTestFakeRelativeMotionEvent(display, reports % 8 < 4 ? 1 : -1, 0, CurrentTime);
        XFlush(display);
        ++reports;
        next += std::chrono::milliseconds(1);
        std::this_thread::sleep_until(next);
    }
    XSync(display, False);
    std::printf("%ld\n", reports);
    XCloseDisplay(display);
    return 0;
}
