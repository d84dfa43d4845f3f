// Soak of the Linux edition on a private X server: the real window, the real
// X platform and the real hotkey grabs in this process; the pointer pushed
// and the boxes toggled from a second X connection, as a user's input
// would arrive. Many ticks and toggles; nothing may leak, get lost or stick.
#include <gtest/gtest.h>

#include <QApplication>
#include <QWindow>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "linux/x11_session.h"
#include "platform/x11/x11_platform.h"

// Last: the X headers' macros (None, Bool, Status) would clash with names of
// Qt and GoogleTest.
#include <X11/Xlib.h>
#include <X11/extensions/XRes.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace quellin::qt {
namespace {

long ResidentKiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return -1;
}

// Every resource that every client of the server holds.
long ServerResources(Display* display) {
    int clients = 0;
    XResClient* list = nullptr;
    if (!XResQueryClients(display, &clients, &list)) return -1;
    long total = 0;
    for (int i = 0; i < clients; ++i) {
        int types = 0;
        XResType* counts = nullptr;
        if (XResQueryClientResources(display, list[i].resource_base, &types, &counts)) {
            for (int t = 0; t < types; ++t) total += counts[t].count;
            XFree(counts);
        }
    }
    XFree(list);
    return total;
}

class LinuxSoak : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(x11.Open(nullptr)) << "no X display";
        qputenv("QT_QPA_PLATFORM", "xcb");
        app = std::make_unique<QApplication>(argc, argv);
        x11.InstallErrorHandlers();
        session = std::make_unique<X11Session>(x11);
        ASSERT_TRUE(session->Refused().empty()) << "another client holds a hotkey";
        session->window.show();
        Settle([&] { return session->window.windowHandle() && session->window.windowHandle()->isExposed(); });
        user = XOpenDisplay(nullptr);
        ASSERT_NE(user, nullptr);
        XSetInputFocus(user, session->window.winId(), RevertToParent, CurrentTime);
        XSync(user, False);
        Settle([&] { return session->window.isActiveWindow(); });
    }
    void TearDown() override {
        if (user) XCloseDisplay(user);
        session.reset();
        app.reset();
    }

    // Runs the event loop until done() or two seconds have passed.
    template <class Done>
    bool Settle(Done done) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            QCoreApplication::processEvents();
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        return true;
    }

    rg_wdzhchk& Window() { return session->window; }

    // The user's input, through the X server.
    void Click(QCheckBox& box) {
        const QPoint centre = box.mapToGlobal(QPoint(8, box.height() / 2));
        XTestFakeMotionEvent(user, -1, centre.x(), centre.y(), CurrentTime);
        XTestFakeButtonEvent(user, 1, True, CurrentTime);
        XTestFakeButtonEvent(user, 1, False, CurrentTime);
        XSync(user, False);
    }
    void Key(KeySym key, bool withControl) {
        const KeyCode control = XKeysymToKeycode(user, XK_Control_L);
        if (withControl) XTestFakeKeyEvent(user, control, True, CurrentTime);
        XTestFakeKeyEvent(user, XKeysymToKeycode(user, key), True, CurrentTime);
        XTestFakeKeyEvent(user, XKeysymToKeycode(user, key), False, CurrentTime);
        if (withControl) XTestFakeKeyEvent(user, control, False, CurrentTime);
        XSync(user, False);
    }
    void Push(int x, int y) {
        XWarpPointer(user, None, DefaultRootWindow(user), 0, 0, 0, 0, x, y);
        XSync(user, False);
    }

    int argc = 1;
    char name[5] = "soak";
    char* argv[2] = {name, nullptr};
    x11::X11Platform x11;
    std::unique_ptr<QApplication> app;
    std::unique_ptr<X11Session> session;
    Display* user = nullptr;
};

TEST_F(LinuxSoak, TicksAndTogglesLeakNothingAndLoseNothing) {
    constexpr int TICKS = 100000;
    constexpr int TOGGLES = 10000;
    const int w = x11.PrimaryWidth();
    const int h = x11.PrimaryHeight();
    QCheckBox* boxes[] = {&Window().horizontalWrapBox, &Window().verticalWrapBox};
    const KeySym hotkeys[] = {XK_F1, XK_F2};

    // Toggles box i by click, Space or its hotkey, and waits until the box
    // shows the new state and the timer follows.
    bool states[] = {false, false};
    int lost = 0;
    auto toggle = [&](int i, int how) {
        states[i] = !states[i];
        switch (how) {
            case 0:
                Click(*boxes[i]);
                break;
            case 1:
                boxes[i]->setFocus();
                Key(XK_space, false);
                break;
            default:
                Key(hotkeys[i], true);
                break;
        }
        const bool settled = Settle([&] {
            return boxes[0]->isChecked() == states[0] && boxes[1]->isChecked() == states[1] &&
                   session->watch.Active() == (states[0] || states[1]);
        });
        lost += !settled;
        return settled;
    };
    // Pushes the pointer onto each edge in turn; one tick must land it just
    // inside the opposite edge.
    const Point pushes[][2] = {
        {{0, 200}, {w - 2, 200}}, {{w - 1, 210}, {1, 210}}, {{300, 0}, {300, h - 2}}, {{310, h - 1}, {310, 1}}};
    int wrongLandings = 0;
    auto ticks = [&](int n) {
        for (int i = 0; i < n; ++i) {
            const auto& push = pushes[i % 4];
            Push(push[0].x, push[0].y);
            WrapTick(x11, Window());
            Point landed;
            // The same connection as the move: the server has made it.
            x11.ReadPointer(landed);
            wrongLandings += landed.x != push[1].x || landed.y != push[1].y;
        }
    };

    ASSERT_TRUE(toggle(0, 0));
    ASSERT_TRUE(toggle(1, 0));
    // Warm up before the first measurement.
    ticks(1000);
    for (int i = 0; i < 300; ++i) toggle(i % 2, (i / 2) % 3);
    Settle([] { return false; });  // two seconds of the loop, whatever it still has
    const long residentBefore = ResidentKiB();
    const long resourcesBefore = ServerResources(user);
    ASSERT_GT(resourcesBefore, 0);

    ticks(TICKS);
    EXPECT_EQ(wrongLandings, 0);
    for (int i = 0; i < TOGGLES; ++i) {
        if (!toggle(i % 2, (i / 2) % 3)) ADD_FAILURE() << "toggle " << i << " did not settle";
        if (lost > 10) break;
    }
    // 10^4 toggles, 5000 per box: each box ends where it began, on.
    EXPECT_TRUE(states[0] && states[1]);
    EXPECT_TRUE(boxes[0]->isChecked());
    EXPECT_TRUE(boxes[1]->isChecked());
    EXPECT_TRUE(session->watch.Active());

    ticks(1000);
    Settle([] { return false; });
    const long residentAfter = ResidentKiB();
    const long resourcesAfter = ServerResources(user);
    EXPECT_LE(resourcesAfter, resourcesBefore) << "X resources grew";
    EXPECT_LE(residentAfter, residentBefore + 256) << "resident memory grew";
    std::printf("soak: %d ticks, %d toggles; resident %ld -> %ld KiB; X resources %ld -> %ld\n", TICKS + 2000,
                TOGGLES + 302, residentBefore, residentAfter, resourcesBefore, resourcesAfter);
}

}  // namespace
}  // namespace quellin::qt
