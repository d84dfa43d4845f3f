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

SessionFacts Facts(bool wayland, bool gnomeShell, bool onBus, int state, std::string version = "",
                   std::string error = "", bool installed = false) {
    SessionFacts facts;
    facts.wayland = wayland;
    facts.gnomeShell = gnomeShell;
    facts.extensionOnBus = onBus;
    facts.extensionState = state;
    facts.shellVersion = std::move(version);
    facts.extensionError = std::move(error);
    facts.extensionInstalled = installed;
    return facts;
}

struct SessionCase {
    const char* name;
    SessionFacts facts;
    SessionKind expected;
};

TEST(ChooseSessionKind, GnomeWithItsExtensionElseOneLineElseX11) {
    const SessionCase cases[] = {
        {"x11_desktop", Facts(false, false, false, 0), SessionKind::X11},
        {"gnome_on_x11", Facts(false, true, true, EXTENSION_ENABLED), SessionKind::X11},
        {"wayland_not_gnome", Facts(true, false, false, 0), SessionKind::OtherWayland},
        {"gnome_with_the_extension", Facts(true, true, true, EXTENSION_ENABLED), SessionKind::Gnome},
        {"on_the_bus_whatever_the_state_says", Facts(true, true, true, 0), SessionKind::Gnome},
        {"gnome_without_it", Facts(true, true, false, 0), SessionKind::GnomeNoExtension},
        {"installed_disabled", Facts(true, true, false, EXTENSION_DISABLED), SessionKind::GnomeNotEnabled},
        {"installed_never_enabled", Facts(true, true, false, EXTENSION_INITIALIZED), SessionKind::GnomeNotEnabled},
        {"enabled_but_not_on_the_bus", Facts(true, true, false, EXTENSION_ENABLED), SessionKind::GnomeBroken},
        {"error", Facts(true, true, false, 3), SessionKind::GnomeBroken},
        {"out_of_date", Facts(true, true, false, EXTENSION_OUT_OF_DATE), SessionKind::GnomeOutOfDate},
        {"being_enabled", Facts(true, true, false, EXTENSION_ACTIVATING), SessionKind::GnomeNotEnabled},
        {"being_disabled", Facts(true, true, false, EXTENSION_DEACTIVATING), SessionKind::GnomeNotEnabled},
        {"uninstalled", Facts(true, true, false, 99), SessionKind::GnomeBroken},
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

// What the user reads, on stderr and in the notification: what is wrong and
// the one step that mends it for the shell's version, one line each.
TEST(SessionMessage, WhatIsWrongAndTheStepThatMendsIt) {
    const std::string enable = std::string("gnome-extensions enable ") + EXTENSION_UUID;
    const std::string relogin = "log out and in again";
    struct Case {
        const char* name;
        SessionKind kind;
        SessionFacts facts;
        std::vector<std::string> line;    // all in the line on stderr
        std::vector<std::string> notice;  // all in the notification's text
    };
    const Case cases[] = {
        {"not_installed",
         SessionKind::GnomeNoExtension,
         Facts(true, true, false, 0, "48.7"),
         {"has no extension", "install the quellin package", "GNOME Shell 48 from extensions.gnome.org", relogin},
         {"GNOME Shell 48 does not have it", "Install the quellin package", relogin}},
        {"installed_since_login",
         SessionKind::GnomeNoExtension,
         Facts(true, true, false, 0, "43.9", "", true),
         {"has not read", relogin},
         {"Log out and in again"}},
        {"not_enabled",
         SessionKind::GnomeNotEnabled,
         Facts(true, true, false, EXTENSION_DISABLED, "48.7"),
         {"not enabled", enable},
         {enable}},
        {"out_of_date",
         SessionKind::GnomeOutOfDate,
         Facts(true, true, false, EXTENSION_OUT_OF_DATE, "50.5", "", true),
         {"not made for GNOME Shell 50", "install the quellin package", "for GNOME Shell 50", relogin},
         {"not made for GNOME Shell 50", "Install"}},
        // A shell that this release has no extension for: the package would
        // not mend it; which shells it serves (gnome/metadata.json's), and
        // where a later release is.
        {"out_of_date_a_shell_newer_than_this_release",
         SessionKind::GnomeOutOfDate,
         Facts(true, true, false, EXTENSION_OUT_OF_DATE, "52.1", "", true),
         {"not made for GNOME Shell 52: this Quellin's extension is for GNOME Shell 43 and 45 to 51; a release for "
          "GNOME Shell 52, once there is one, comes from https://github.com/quellin/quellin"},
         {"The one installed is not made for GNOME Shell 52. This Quellin's extension is for GNOME Shell 43 and 45 to "
          "51; a release for GNOME Shell 52, once there is one, comes from https://github.com/quellin/quellin."}},
        {"out_of_date_a_shell_older_than_this_release",
         SessionKind::GnomeOutOfDate,
         Facts(true, true, false, EXTENSION_OUT_OF_DATE, "44.2", "", true),
         {"for GNOME Shell 43 and 45 to 51; a release for GNOME Shell 44"},
         {"for GNOME Shell 43 and 45 to 51; a release for GNOME Shell 44"}},
        {"error_with_the_shells_words",
         SessionKind::GnomeBroken,
         Facts(true, true, false, EXTENSION_ERROR, "48.7", "SyntaxError: import\ndeclarations", true),
         {"failed in GNOME Shell 48", "SyntaxError: import declarations", "install the quellin package"},
         {"SyntaxError", "Install the quellin package"}},
        {"enabled_but_silent",
         SessionKind::GnomeBroken,
         Facts(true, true, false, EXTENSION_ENABLED, ""),
         {"failed in GNOME Shell (state 1)", "install"},
         {"It failed in GNOME Shell.", "Install"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string line = SessionMessage(c.kind, c.facts);
        const SessionNotice notice = SessionNoticeFor(c.kind, c.facts);
        for (const std::string& part : c.line) EXPECT_NE(line.find(part), std::string::npos) << line;
        for (const std::string& part : c.notice) EXPECT_NE(notice.body.find(part), std::string::npos) << notice.body;
        EXPECT_EQ(line.find('\n'), std::string::npos) << line;
        EXPECT_EQ(notice.summary, "Quellin needs its GNOME Shell extension");
    }
    // Nor does it send a user of a newer shell to a package that has no extension for it.
    const SessionFacts newer = Facts(true, true, false, EXTENSION_OUT_OF_DATE, "52.1", "", true);
    EXPECT_EQ(SessionMessage(SessionKind::GnomeOutOfDate, newer).find(": install "), std::string::npos);
    EXPECT_EQ(SessionNoticeFor(SessionKind::GnomeOutOfDate, newer).body.find("Install "), std::string::npos);
    EXPECT_NE(SessionMessage(SessionKind::OtherWayland, SessionFacts{}).find("not GNOME"), std::string::npos);
    for (SessionKind quiet : {SessionKind::X11, SessionKind::Gnome, SessionKind::OtherWayland})
        EXPECT_EQ(SessionNoticeFor(quiet, SessionFacts{}).summary, "");
    EXPECT_EQ(SessionMessage(SessionKind::X11, SessionFacts{}), "");
    EXPECT_EQ(SessionMessage(SessionKind::Gnome, SessionFacts{}), "");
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
