// Another X client, for the Linux end-to-end suite (tests/e2e/linux.sh).
//   close WINDOW        asks that window to close, as a window manager does
//                       (WM_DELETE_WINDOW)
//   grab KEYSYM MS      holds a Ctrl+KEYSYM grab on the root for MS
//                       milliseconds, as a desktop that binds the key does;
//                       prints "grabbed" once it holds it
//   move X Y            moves the pointer there as an absolute pointing
//                       device does (XTest), not by a warp
//   nudge DX DY         moves it by that much as a mouse does (XTest relative
//                       motion; pointer barriers act on it)
// Exit code 0, or 1 when the display or the window is not there.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    Display* display = XOpenDisplay(nullptr);
    if (!display) return 1;
    const Window root = DefaultRootWindow(display);

    if (!std::strcmp(argv[1], "close")) {
        const Window window = std::strtoul(argv[2], nullptr, 0);
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
        event.xclient.data.l[1] = CurrentTime;
        const Status sent = XSendEvent(display, window, False, NoEventMask, &event);
        XSync(display, False);
        XCloseDisplay(display);
        return sent ? 0 : 1;
    }
    if ((!std::strcmp(argv[1], "move") || !std::strcmp(argv[1], "nudge")) && argc > 3) {
        const int a = std::atoi(argv[2]), b = std::atoi(argv[3]);
        if (argv[1][0] == 'm')
            XTestFakeMotionEvent(display, -1, a, b, CurrentTime);
        else
            XTestFakeRelativeMotionEvent(display, a, b, CurrentTime);
        XSync(display, False);
        XCloseDisplay(display);
        return 0;
    }
    if (!std::strcmp(argv[1], "grab") && argc > 3) {
        const KeyCode key = XKeysymToKeycode(display, XStringToKeysym(argv[2]));
        XGrabKey(display, key, ControlMask, root, False, GrabModeAsync, GrabModeAsync);
        XSync(display, False);
        std::puts("grabbed");
        std::fflush(stdout);
        std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(argv[3])));
        XCloseDisplay(display);
        return 0;
    }
    return 2;
}
