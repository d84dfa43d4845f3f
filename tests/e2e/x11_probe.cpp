// Another X client, for the Linux end-to-end suite (tests/e2e/linux_desktops.sh, linux_desktop.sh).
//   close WINDOW        asks that window to close, as a window manager does
//                       (WM_DELETE_WINDOW)
//   grab KEY MS [MOD]   holds a Ctrl+KEY grab (a keysym's name, or a
//                       keycode's number) on the root for MS
//                       milliseconds, as a desktop that binds the key does;
//                       prints "grabbed" once it holds it
//   move X Y            moves the pointer there as an absolute pointing
//                       device does (XTest), not by a warp
//   nudge DX DY         moves it by that much as a mouse does (XTest relative
//                       motion; pointer barriers act on it)
//                       prints "grabbed" once it holds it, or "refused" (exit
//                       code 1) when another client holds it. MOD: Ctrl with
//                       that one modifier too (mod2, NumLock's usual one)
//   steal KEY           tries to take Ctrl+KEY (a keysym's name) on the root
//                       again and again, a round trip each, until it ends;
//                       prints "trying" after its first refusal, and
//                       "stole" if a try is granted (then holds it)
//   group               prints the keyboard's active group, 1 for the first
//   key KEYCODE...      presses those keys in order (XTest), then releases
//                       them the other way round, as a user's fingers do;
//                       unlike xdotool it leaves the keyboard's group alone
// Exit code 0, or 1 when the display or the window is not there.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace {
bool refused = false;
int OnError(Display*, XErrorEvent* error) {
    refused = refused || error->error_code == BadAccess;
    return 0;
}
}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    Display* display = XOpenDisplay(nullptr);
    if (!display) return 1;
    const Window root = DefaultRootWindow(display);

    if (!std::strcmp(argv[1], "close") && argc > 2) {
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
        const bool number = argv[2][0] >= '0' && argv[2][0] <= '9';
        const KeyCode key = number ? std::atoi(argv[2]) : XKeysymToKeycode(display, XStringToKeysym(argv[2]));
        if (!key) return 1;  // 0 would be AnyKey
        const unsigned modifiers = ControlMask | (argc > 4 && !std::strcmp(argv[4], "mod2") ? Mod2Mask : 0);
        XSetErrorHandler(&OnError);
        XGrabKey(display, key, modifiers, root, False, GrabModeAsync, GrabModeAsync);
        XSync(display, False);
        std::puts(refused ? "refused" : "grabbed");
        std::fflush(stdout);
        if (refused) return 1;
        std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(argv[3])));
        XCloseDisplay(display);
        return 0;
    }
    if (!std::strcmp(argv[1], "steal") && argc > 2) {
        const KeyCode key = XKeysymToKeycode(display, XStringToKeysym(argv[2]));
        if (!key) return 1;
        XSetErrorHandler(&OnError);
        for (bool told = false;; told = true) {
            refused = false;
            XGrabKey(display, key, ControlMask, root, False, GrabModeAsync, GrabModeAsync);
            XSync(display, False);
            if (!refused) break;
            if (!told) std::puts("trying");
            std::fflush(stdout);
        }
        std::puts("stole");
        std::fflush(stdout);
        for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
    }
    if (!std::strcmp(argv[1], "group")) {
        XkbStateRec state{};
        XkbGetState(display, XkbUseCoreKbd, &state);
        std::printf("%d\n", state.group + 1);
        return 0;
    }
    if (!std::strcmp(argv[1], "key")) {
        for (int i = 2; i < argc; ++i) XTestFakeKeyEvent(display, std::atoi(argv[i]), True, CurrentTime);
        for (int i = argc - 1; i >= 2; --i) XTestFakeKeyEvent(display, std::atoi(argv[i]), False, CurrentTime);
        XSync(display, False);
        return 0;
    }
    return 2;
}
