// The GNOME platform's own decisions: which platform a session gets and what
// the user is told, the primary monitor among those the extension reports,
// stage and monitor coordinates, and the accelerators it grabs.
#include "platform/gnome/gnome_logic.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace quellin::gnome {
namespace {

struct SessionCase {
    const char* name;
    SessionFacts facts;
    SessionKind expected;
};

TEST(ChooseSessionKind, GnomeWithItsExtensionElseOneLineElseX11) {
    const SessionCase cases[] = {
        {"x11_desktop", {false, false, false, 0}, SessionKind::X11},
        {"gnome_on_x11", {false, true, true, EXTENSION_ENABLED}, SessionKind::X11},
        {"wayland_not_gnome", {true, false, false, 0}, SessionKind::OtherWayland},
        {"gnome_with_the_extension", {true, true, true, EXTENSION_ENABLED}, SessionKind::Gnome},
        {"on_the_bus_whatever_the_state_says", {true, true, true, 0}, SessionKind::Gnome},
        {"gnome_without_it", {true, true, false, 0}, SessionKind::GnomeNoExtension},
        {"installed_disabled", {true, true, false, EXTENSION_DISABLED}, SessionKind::GnomeNotEnabled},
        {"installed_never_enabled", {true, true, false, EXTENSION_INITIALIZED}, SessionKind::GnomeNotEnabled},
        {"enabled_but_not_on_the_bus", {true, true, false, EXTENSION_ENABLED}, SessionKind::GnomeBroken},
        {"error", {true, true, false, 3}, SessionKind::GnomeBroken},
        {"out_of_date", {true, true, false, 4}, SessionKind::GnomeBroken},
    };
    for (const SessionCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ChooseSessionKind(c.facts), c.expected);
    }
}

TEST(IsWayland, EitherVariableSaysSo) {
    EXPECT_FALSE(IsWayland(nullptr, nullptr));
    EXPECT_FALSE(IsWayland("", "x11"));
    EXPECT_FALSE(IsWayland(nullptr, "tty"));
    EXPECT_TRUE(IsWayland("wayland-0", nullptr));
    EXPECT_TRUE(IsWayland("wayland-0", "x11"));
    EXPECT_TRUE(IsWayland(nullptr, "wayland"));
    EXPECT_TRUE(IsWayland("", "wayland"));
}

TEST(SessionMessage, OneLineSayingWhatToDo) {
    const std::string enable = std::string("gnome-extensions enable ") + EXTENSION_UUID;
    for (SessionKind s : {SessionKind::GnomeNoExtension, SessionKind::GnomeNotEnabled}) {
        const std::string m = SessionMessage(s, 0);
        EXPECT_NE(m.find(enable), std::string::npos) << m;
        EXPECT_EQ(m.find('\n'), std::string::npos) << m;
    }
    EXPECT_NE(SessionMessage(SessionKind::GnomeNoExtension, 0).find("install"), std::string::npos);
    EXPECT_NE(SessionMessage(SessionKind::GnomeBroken, 4).find("state is 4"), std::string::npos);
    EXPECT_NE(SessionMessage(SessionKind::OtherWayland, 0).find("not GNOME"), std::string::npos);
    EXPECT_EQ(SessionMessage(SessionKind::X11, 0), "");
    EXPECT_EQ(SessionMessage(SessionKind::Gnome, 0), "");
}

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

TEST(StageCoordinates, TheEngineSeesThePrimaryMonitorFromItsOrigin) {
    const Rect primary{800, 100, 640, 480};
    const struct {
        Point stage;
        Point onMonitor;
    } cases[] = {{{800, 100}, {0, 0}}, {{1439, 579}, {639, 479}}, {{0, 300}, {-800, 200}}};
    for (const auto& c : cases) {
        const Point m = ToMonitor(c.stage, primary);
        EXPECT_EQ(m.x, c.onMonitor.x);
        EXPECT_EQ(m.y, c.onMonitor.y);
        const Point back = ToStage(m, primary);
        EXPECT_EQ(back.x, c.stage.x);
        EXPECT_EQ(back.y, c.stage.y);
    }
}

// Two monitors side by side, the second shorter, and one whose right end
// lies beyond 32 bits.
TEST(AnyMonitorAt, EachMonitorsOwnPixelsAndNoneBeyond) {
    const std::vector<Rect> monitors{{0, 0, 800, 600}, {800, 0, 640, 480}, {2147483000, 0, 700, 10}};
    const struct {
        Point stage;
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
        SCOPED_TRACE(testing::Message() << c.stage.x << "," << c.stage.y);
        EXPECT_EQ(AnyMonitorAt(monitors, c.stage), c.shown);
    }
    EXPECT_FALSE(AnyMonitorAt({}, {0, 0}));
}

// An Edge is taken only for a pixel on the primary monitor; any other, even
// one whose distance from it does not fit in 32 bits, is none.
TEST(OnPrimary, ThePrimarysOwnPixelsOnly) {
    const Rect primary{800, 100, 640, 480};
    const struct {
        Point stage;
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
        SCOPED_TRACE(testing::Message() << c.stage.x << "," << c.stage.y);
        Point p{-7, -7};
        EXPECT_EQ(OnPrimary(c.stage, primary, p), c.on);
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

TEST(Accelerator, ControlAndTheFunctionKey) {
    EXPECT_EQ(Accelerator(1), "<Control>F1");
    EXPECT_EQ(Accelerator(2), "<Control>F2");
    EXPECT_EQ(Accelerator(12), "<Control>F12");
}

}  // namespace
}  // namespace quellin::gnome
