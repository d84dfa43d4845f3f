// Where the Linux window opens on any desktop: the toolkit's screen that
// shows the monitor, and the centred client area at every scale.
#include "platform/placement.h"

#include <gtest/gtest.h>

namespace quellin {
namespace {

TEST(ScreenOfMonitor, TheToolkitScreenThatShowsTheMonitorsMiddle) {
    const ToolkitScreen left{{0, 0, 800, 600}, 1.0};
    const ToolkitScreen right{{800, 0, 1600, 1200}, 2.0};
    const std::vector<ToolkitScreen> screens{left, right};
    struct Case {
        const char* name;
        Rect monitor;
        int expected;
    };
    const Case cases[] = {
        {"the first", {0, 0, 800, 600}, 0},
        {"the second, at its scale", {800, 0, 1600, 1200}, 1},
        {"a part of the second", {1600, 600, 800, 600}, 1},
        {"no screen there: the primary", {5000, 0, 100, 100}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ScreenOfMonitor(screens, c.monitor), c.expected);
    }
    EXPECT_EQ(ScreenOfMonitor({}, {0, 0, 800, 600}), -1) << "no screen at all";
}

// The window is 169 x 66 logical pixels; the monitor and the frame are in
// device pixels; the answer is the client area's top-left in the logical
// pixels of the screen, which Qt maps back as origin + (p - origin) * scale.
TEST(CentredClient, TheFramedWindowCentredInDevicePixelsAtEveryScale) {
    struct Case {
        const char* name;
        Rect monitor;
        ToolkitScreen screen;
        FrameExtents frame;
        Point expected;
    };
    const Rect xga{0, 0, 1024, 768};
    const Case cases[] = {
        {"unscaled, no frame", xga, {xga, 1.0}, {}, {427, 351}},
        {"unscaled, openbox's frame", xga, {xga, 1.0}, {1, 1, 20, 1}, {427, 360}},
        {"200 %: 338 x 132 device pixels", xga, {xga, 2.0}, {}, {172, 159}},
        {"200 % in a frame", xga, {xga, 2.0}, {4, 4, 30, 4}, {172, 166}},
        {"125 %: 211 x 83", xga, {xga, 1.25}, {}, {325, 274}},
        {"150 %: 254 x 99", xga, {xga, 1.5}, {}, {257, 223}},
        {"a monitor right of another, its own screen", {800, 0, 800, 600}, {{800, 0, 800, 600}, 2.0}, {}, {916, 117}},
        {"a monitor inside a larger screen", {800, 100, 400, 300}, {{0, 0, 1600, 900}, 1.0}, {}, {915, 217}},
        {"a frame with a negative side counts as none", xga, {xga, 1.0}, {-1, 1, 20, 1}, {427, 351}},
        {"a window larger than the monitor", {0, 0, 100, 50}, {{0, 0, 100, 50}, 1.0}, {}, {-34, -8}},
        {"no scale counts as 1", xga, {xga, 0.0}, {}, {427, 351}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Point p = CentredClient(c.monitor, c.screen, 169, 66, c.frame);
        EXPECT_EQ(p.x, c.expected.x);
        EXPECT_EQ(p.y, c.expected.y);
    }
}

// GNOME Shell's stage and XWayland's pixels: the same, or (GNOME Shell 50,
// laid out in logical pixels) XWayland's that many times the stage's.
TEST(StageToScreen, XWaylandsPixelsFromTheStagesByThePrimaryInBoth) {
    struct Case {
        const char* name;
        Rect stage;
        Rect screen;
        int expected;
    };
    const Case cases[] = {
        {"unscaled", {0, 0, 1024, 768}, {0, 0, 1024, 768}, 1},
        {"scale 2 in the monitor's own pixels", {0, 0, 2048, 1536}, {0, 0, 2048, 1536}, 1},
        {"logical at 2 (GNOME Shell 48: XWayland in the stage's pixels)", {0, 0, 1024, 768}, {0, 0, 1024, 768}, 1},
        {"logical at 2, GNOME Shell 50", {0, 0, 1024, 768}, {0, 0, 2048, 1536}, 2},
        {"logical at 4/3, rounded up to 2", {0, 0, 1536, 1152}, {0, 0, 3072, 2304}, 2},
        {"logical at 1.25 on 1920 x 1080", {0, 0, 1536, 864}, {0, 0, 3072, 1728}, 2},
        {"logical at 3", {0, 0, 1280, 720}, {0, 0, 3840, 2160}, 3},
        {"another monitor twice as wide but not as high is not a scale", {0, 0, 640, 480}, {0, 0, 1280, 1024}, 1},
        {"XWayland's smaller", {0, 0, 1024, 768}, {0, 0, 800, 600}, 1},
        {"an empty stage", {0, 0, 0, 0}, {0, 0, 1024, 768}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(StageToScreenScale(c.stage, c.screen), c.expected);
    }
    const Rect second = StageToScreen({1536, 0, 1024, 768}, 2);
    EXPECT_EQ(second.x, 3072);
    EXPECT_EQ(second.y, 0);
    EXPECT_EQ(second.width, 2048);
    EXPECT_EQ(second.height, 1536);
    const Rect same = StageToScreen({10, 20, 30, 40}, 0);
    EXPECT_EQ(same.x, 10) << "no scale counts as 1";
    EXPECT_EQ(same.height, 40);
}

}  // namespace
}  // namespace quellin
