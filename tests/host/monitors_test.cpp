// The monitor maths every Linux desktop shares: a layout another program
// may report, the primary among the monitors, the primary's pixels and the
// desktop's, and whether a monitor shows a pixel beyond an edge.
#include "platform/monitors.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace quellin {
namespace {

TEST(PrimaryMonitor, TheOneAtTheIndexElseAnEmptyScreen) {
    const std::vector<Rect> monitors{{0, 0, 800, 600}, {800, 0, 640, 480}};
    const Rect second = PrimaryMonitor(monitors, 1);
    EXPECT_EQ(second.x, 800);
    EXPECT_EQ(second.width, 640);
    EXPECT_EQ(second.height, 480);
    for (int bad : {-1, 2}) {
        SCOPED_TRACE(bad);
        const Rect none = PrimaryMonitor(monitors, bad);
        EXPECT_EQ(none.width, 0);
        EXPECT_EQ(none.height, 0);
    }
    EXPECT_EQ(PrimaryMonitor({}, 0).width, 0);
}

// Each desktop's pixels (X11's root window, GNOME Shell's stage, KWin's
// layout) from the primary's and back, wherever the primary lies.
TEST(MonitorCoordinates, TheEngineSeesThePrimaryMonitorFromItsOrigin) {
    const struct {
        const char* name;
        Rect primary;
        Point desktop;
        Point onMonitor;
    } cases[] = {
        {"origin", {200, 100, 400, 300}, {200, 100}, {0, 0}},
        {"last_column_and_row", {200, 100, 400, 300}, {599, 399}, {399, 299}},
        {"left_of_it", {200, 100, 400, 300}, {0, 250}, {-200, 150}},
        {"right_of_it_on_its_row_0", {200, 100, 400, 300}, {650, 100}, {450, 0}},
        {"below_it_on_its_column_0", {200, 100, 400, 300}, {200, 500}, {0, 400}},
        {"second_monitor_origin", {800, 100, 640, 480}, {800, 100}, {0, 0}},
        {"second_monitor_last", {800, 100, 640, 480}, {1439, 579}, {639, 479}},
        {"left_of_the_second", {800, 100, 640, 480}, {0, 300}, {-800, 200}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Point m = ToMonitor(c.desktop, c.primary);
        EXPECT_EQ(m.x, c.onMonitor.x);
        EXPECT_EQ(m.y, c.onMonitor.y);
        const Point back = ToDesktop(m, c.primary);
        EXPECT_EQ(back.x, c.desktop.x);
        EXPECT_EQ(back.y, c.desktop.y);
    }
}

// Two monitors side by side, the second shorter, and one whose right end
// lies beyond 32 bits.
TEST(AnyMonitorAt, EachMonitorsOwnPixelsAndNoneBeyond) {
    const std::vector<Rect> monitors{{0, 0, 800, 600}, {800, 0, 640, 480}, {2147483000, 0, 700, 10}};
    const struct {
        Point desktop;
        bool shown;
    } cases[] = {
        {{799, 300}, true},
        {{800, 300}, true},
        {{1439, 479}, true},
        {{1440, 0}, false},
        {{800, 480}, false},
        {{799, 599}, true},
        {{-1, 0}, false},
        {{0, -1}, false},
        {{2147483647, 9}, true},
        {{2147483647, 10}, false},
        {{INT32_MIN, INT32_MIN}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.desktop.x << "," << c.desktop.y);
        EXPECT_EQ(AnyMonitorAt(monitors, c.desktop), c.shown);
    }
    EXPECT_FALSE(AnyMonitorAt({}, {0, 0}));
}

// An Edge is taken only for a pixel on the primary monitor; any other, even
// one whose distance from it does not fit in 32 bits, is none.
TEST(OnPrimary, ThePrimarysOwnPixelsOnly) {
    const Rect primary{800, 100, 640, 480};
    const struct {
        Point desktop;
        bool on;
        Point onMonitor;
    } cases[] = {
        {{800, 100}, true, {0, 0}},
        {{1439, 579}, true, {639, 479}},
        {{799, 100}, false, {}},
        {{1440, 300}, false, {}},
        {{900, 580}, false, {}},
        {{INT32_MIN, INT32_MIN}, false, {}},
        {{INT32_MAX, INT32_MAX}, false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.desktop.x << "," << c.desktop.y);
        Point p{-7, -7};
        EXPECT_EQ(OnPrimary(c.desktop, primary, p), c.on);
        if (c.on) {
            EXPECT_EQ(p.x, c.onMonitor.x);
            EXPECT_EQ(p.y, c.onMonitor.y);
        }
    }
    Point p;
    const Rect far{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX};
    EXPECT_TRUE(OnPrimary({-2, -2}, far, p));
    EXPECT_FALSE(OnPrimary({-1, -1}, far, p));
    EXPECT_FALSE(OnPrimary({0, 0}, Rect{}, p)) << "no primary monitor: no pixel is on it";
}

// What another program on the bus may claim is a layout.
TEST(PlausibleMonitors, SizedAndWithinABillionPixels) {
    constexpr int FAR = 1 << 30;
    const struct {
        const char* name;
        std::vector<Rect> monitors;
        bool plausible;
    } cases[] = {
        {"none", {}, true},
        {"two side by side", {{0, 0, 800, 600}, {800, 0, 640, 480}}, true},
        {"left of and above the origin", {{-1920, -1080, 1920, 1080}}, true},
        {"reaching a billion pixels", {{FAR - 10, -FAR, 10, 10}}, true},
        {"empty", {{0, 0, 0, 600}}, false},
        {"negative height", {{0, 0, 800, -1}}, false},
        {"one past a billion", {{FAR - 10, 0, 11, 10}}, false},
        {"below minus a billion", {{-FAR - 1, 0, 10, 10}}, false},
        {"the 32-bit extremes", {{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}}, false},
        {"one bad among good", {{0, 0, 800, 600}, {2147483000, 0, 1000, 10}}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PlausibleMonitors(c.monitors), c.plausible);
    }
}

// The engine asks in the primary's coordinates; the platform answers from
// the monitor list in the desktop's (X11's root window). Here the primary is not at the
// origin: a monitor on its left at the root's origin.
TEST(AnyMonitorAt, AnswersInThePrimarysCoordinatesFromTheDesktopsList) {
    const Rect left{0, 0, 800, 600};
    const Rect primary{800, 0, 800, 600};
    const Rect belowRight{1600, 300, 400, 300};
    const std::vector<Rect> monitors{left, primary, belowRight};
    struct Case {
        Point onPrimary;
        bool expected;
    };
    const Case cases[] = {
        {{-1, 300}, true},     // the left monitor's last column
        {{-801, 300}, false},  // beyond the desktop's left edge
        {{800, 100}, false},   // right of the primary, above the short monitor
        {{800, 300}, true},    // the short monitor's first pixel
        {{1199, 599}, true},   // and its last
        {{1200, 400}, false},  // beyond it
        {{800, 600}, false},   // below it
        {{400, -1}, false},    // nothing above the primary
        {{400, 600}, false},   // nor below
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.onPrimary.x << "," << c.onPrimary.y);
        EXPECT_EQ(AnyMonitorAt(monitors, ToDesktop(c.onPrimary, primary)), c.expected);
    }
    EXPECT_FALSE(AnyMonitorAt({}, {0, 0})) << "no monitor, no pixel";
}

}  // namespace
}  // namespace quellin
