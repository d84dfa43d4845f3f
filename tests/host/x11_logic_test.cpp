// The X11 platform's own decisions: where the monitors are read from, the
// engine's screen among the monitors, the barriers along its edges, and the
// lock states a hotkey grab covers.
#include "platform/x11/x11_logic.h"

#include <gtest/gtest.h>

#include <vector>

namespace quellin::x11 {
namespace {

// The table pins where ChooseMonitorSource reads monitors from. Without RandR the version is
// ignored and the root is used. RandR 1.2 gives CRTCs, 1.3 and 1.4 add the primary, and 1.5 or
// later, including 2.0, give Monitors. The row 0.9 staying Root shows that the major number is
// weighed before the minor.
TEST(ChooseMonitorSource, TheNewestWayTheServerSpeaks) {
    struct Case {
        bool randr;
        int major;
        int minor;
        MonitorSource expected;
    };
    const Case cases[] = {
        {false, 0, 0, MonitorSource::Root},
        {false, 1, 6, MonitorSource::Root},  // a version without the extension counts for nothing
        {true, 1, 0, MonitorSource::Root},
        {true, 1, 1, MonitorSource::Root},
        {true, 1, 2, MonitorSource::Crtcs},
        {true, 1, 3, MonitorSource::CrtcsAndPrimary},
        {true, 1, 4, MonitorSource::CrtcsAndPrimary},
        {true, 1, 5, MonitorSource::Monitors},
        {true, 1, 6, MonitorSource::Monitors},
        {true, 2, 0, MonitorSource::Monitors},
        {true, 0, 9, MonitorSource::Root},
    };
    for (const Case& c : cases) {
        // The trace labels a failure with its row's flag and version; without it, the rows of the
        // loop could not be told apart.
        SCOPED_TRACE(::testing::Message() << c.randr << " " << c.major << "." << c.minor);
        EXPECT_EQ(ChooseMonitorSource(c.randr, c.major, c.minor), c.expected);
    }
}

// One row: the monitors as RandR lists them, and the rectangle expected back.
struct MonitorCase {
    const char* name;
    std::vector<RandrMonitor> monitors;
    Rect expected;
};

// Only right is marked primary. The rows show that the primary wins wherever it stands, and the
// first listed wins when none is marked. Of two primaries the first is taken, and an empty list
// falls back to the root size at the origin.
TEST(ChoosePrimaryMonitor, ThePrimaryElseTheFirstElseTheRoot) {
    const RandrMonitor left{{0, 0, 1024, 768}, false};
    const RandrMonitor right{{1024, 0, 800, 600}, true};
    const RandrMonitor below{{0, 768, 640, 480}, false};
    const MonitorCase cases[] = {
        {"primary_not_first", {left, right, below}, right.rect},
        {"primary_first", {right, left}, right.rect},
        {"no_primary_takes_the_first", {below, left}, below.rect},
        {"first_of_two_primaries", {{{5, 6, 7, 8}, true}, right}, {5, 6, 7, 8}},
        {"no_monitor_takes_the_root", {}, {0, 0, 1600, 900}},
    };
    for (const MonitorCase& c : cases) {
        SCOPED_TRACE(c.name);
        // 1600 by 900 is the root size, used only when the list is empty.
        const Rect m = ChoosePrimaryMonitor(c.monitors, 1600, 900);
        // Comparing each field makes a failure name the coordinate that differs.
        EXPECT_EQ(m.x, c.expected.x);
        EXPECT_EQ(m.y, c.expected.y);
        EXPECT_EQ(m.width, c.expected.width);
        EXPECT_EQ(m.height, c.expected.height);
    }
}

// Pushes and motion are watched only where the server has both; anything
// older is polled.
TEST(CanWatchMotion, NeedsXInput23AndXFixes5) {
    // XInput 2.3 and XFixes 5 are the floors, and any higher minor or major passes. Both presence
    // flags must hold, whatever the versions say.
    EXPECT_TRUE(CanWatchMotion(true, 2, 3, true, 5));
    EXPECT_TRUE(CanWatchMotion(true, 2, 4, true, 6));
    EXPECT_TRUE(CanWatchMotion(true, 3, 0, true, 5));
    EXPECT_FALSE(CanWatchMotion(true, 2, 2, true, 6)) << "no barrier events before XI 2.3";
    // Major 1 fails even with minor 5, so the minor counts only within a major.
    EXPECT_FALSE(CanWatchMotion(true, 1, 5, true, 6));
    EXPECT_FALSE(CanWatchMotion(true, 2, 3, true, 4)) << "no barriers before XFixes 5";
    EXPECT_FALSE(CanWatchMotion(false, 2, 3, true, 5));
    EXPECT_FALSE(CanWatchMotion(true, 2, 3, false, 5));
}

// Barriers go just beyond the primary's edges, root coordinates, ends
// included, only along stretches with no monitor beyond, only for the
// directions that are on.
TEST(EdgeBarriers, FollowTheLayoutAndTheSwitches) {
    using B = EdgeBarrier;
    // The primary spans x 100..899 and y 50..649. Left and top barriers sit on its first row or
    // column, right and bottom ones one past its last, at 900 and 650. The ends run to 649 or 899,
    // the last pixel inside.
    const Rect primary{100, 50, 800, 600};
    struct Case {
        const char* name;
        std::vector<Rect> others;
        bool horizontal, vertical;
        std::vector<EdgeBarrier> expected;
    };
    // Expected barriers come in the order left, right, top, bottom. The neighbour at x 900 is 300
    // tall, so it covers y 50..349, and the right barrier keeps only 350..649. The bottom
    // neighbour covers x 300..499, which splits that edge into 100..299 and 500..899. A monitor
    // starting at 1000 leaves x 900 unbacked, so the full right barrier stays.
    const Case cases[] = {
        {"alone_both_on",
         {},
         true,
         true,
         {{B::Left, 100, 50, 100, 649},
          {B::Right, 900, 50, 900, 649},
          {B::Top, 100, 50, 899, 50},
          {B::Bottom, 100, 650, 899, 650}}},
        {"alone_left_right_only", {}, true, false, {{B::Left, 100, 50, 100, 649}, {B::Right, 900, 50, 900, 649}}},
        {"alone_up_down_only", {}, false, true, {{B::Top, 100, 50, 899, 50}, {B::Bottom, 100, 650, 899, 650}}},
        {"both_off", {}, false, false, {}},
        {"neighbour_on_the_right", {{900, 50, 800, 600}}, true, false, {{B::Left, 100, 50, 100, 649}}},
        {"shorter_neighbour_covers_the_top_half",
         {{900, 50, 400, 300}},
         true,
         false,
         {{B::Left, 100, 50, 100, 649}, {B::Right, 900, 350, 900, 649}}},
        {"neighbour_in_the_middle_of_the_bottom",
         {{300, 650, 200, 100}},
         false,
         true,
         {{B::Top, 100, 50, 899, 50}, {B::Bottom, 100, 650, 299, 650}, {B::Bottom, 500, 650, 899, 650}}},
        {"gap_is_no_monitor",
         {{1000, 50, 800, 600}},
         true,
         false,
         {{B::Left, 100, 50, 100, 649}, {B::Right, 900, 50, 900, 649}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Rect> monitors = c.others;
        // The primary is in the list too, so EdgeBarriers must not count it as its own neighbour.
        monitors.push_back(primary);
        const auto barriers = EdgeBarriers(primary, monitors, c.horizontal, c.vertical);
        // The size is asserted first so the loop cannot index past the expected list.
        ASSERT_EQ(barriers.size(), c.expected.size());
        for (std::size_t i = 0; i < barriers.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(barriers[i].side, c.expected[i].side);
            EXPECT_EQ(barriers[i].x1, c.expected[i].x1);
            EXPECT_EQ(barriers[i].y1, c.expected[i].y1);
            EXPECT_EQ(barriers[i].x2, c.expected[i].x2);
            EXPECT_EQ(barriers[i].y2, c.expected[i].y2);
        }
    }
}

struct GrabCase {
    const char* name;
    unsigned modifiers;
    unsigned numLock;
    std::vector<unsigned> variants;
};

TEST(GrabVariants, EveryStateOfTheTwoLocksOnce) {
    // MOD2 and MOD3 carry the bit values of X's Mod2 and Mod3 masks.
    constexpr unsigned C = CONTROL_MASK, L = LOCK_MASK, MOD2 = 1u << 4, MOD3 = 1u << 5;
    // Variants come in the order: base, with Lock, with Num Lock, with both. A zero Num Lock mask,
    // or one equal to the Lock bit, leaves two distinct variants rather than duplicates. Other
    // modifiers such as Shift are kept in every variant.
    const GrabCase cases[] = {
        {"numlock_on_mod2", C, MOD2, {C, C | L, C | MOD2, C | L | MOD2}},
        {"numlock_on_another_modifier", C, MOD3, {C, C | L, C | MOD3, C | L | MOD3}},
        {"no_numlock_modifier", C, 0, {C, C | L}},
        {"numlock_sharing_the_lock_bit", C, L, {C, C | L}},
        {"shift_kept",
         C | SHIFT_MASK,
         MOD2,
         {C | SHIFT_MASK, C | SHIFT_MASK | L, C | SHIFT_MASK | MOD2, C | SHIFT_MASK | L | MOD2}},
    };
    for (const GrabCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(GrabVariants(c.modifiers, c.numLock), c.variants);
    }
}

// bound is compared by address with an entry of WRAP_HOTKEYS, and nullptr means no hotkey matched.
struct XfceCase {
    const char* name;
    const char* property;
    const Hotkey* bound;
};

// Only the custom folders of xfwm4 and commands count. The one modifier must be Primary or
// Control, in any case. The key name must match exactly, so F10 and F12 are not taken for F1.
TEST(XfceBoundHotkey, CtrlWithTheFunctionKeyInEitherFolder) {
    const Hotkey* f1 = &WRAP_HOTKEYS[0];
    const Hotkey* f2 = &WRAP_HOTKEYS[1];
    const XfceCase cases[] = {
        {"xfwm4_primary_f1", "/xfwm4/custom/<Primary>F1", f1},
        {"xfwm4_primary_f2", "/xfwm4/custom/<Primary>F2", f2},
        {"command_control", "/commands/custom/<Control>F2", f2},
        {"ctrl_any_case", "/commands/custom/<ctrl>f1", f1},
        {"xfwm4_defaults_are_not_bindings", "/xfwm4/default/<Primary>F1", nullptr},
        {"another_modifier_too", "/xfwm4/custom/<Primary><Shift>F1", nullptr},
        {"alt", "/xfwm4/custom/<Alt>F1", nullptr},
        {"no_modifier", "/commands/custom/F1", nullptr},
        {"f10_is_not_f1", "/xfwm4/custom/<Primary>F10", nullptr},
        {"f12", "/xfwm4/custom/<Primary>F12", nullptr},
        {"the_override_switch", "/xfwm4/custom/override", nullptr},
        {"another_channel_path", "/other/custom/<Primary>F1", nullptr},
        {"nothing_after_the_modifier", "/xfwm4/custom/<Primary>", nullptr},
    };
    for (const XfceCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(XfceBoundHotkey(c.property), c.bound);
    }
}

TEST(XfceHolderText, NamesTheHolderAndWhereToFreeIt) {
    // An xfwm4 binding names its action and the window manager's keyboard page. A command binding
    // names the command and the application shortcuts page.
    EXPECT_EQ(XfceHolderText("/xfwm4/custom/<Primary>F1", "workspace_1_key"),
              "xfwm4 for \"workspace_1_key\"; clear it in Settings → Window Manager → Keyboard");
    EXPECT_EQ(XfceHolderText("/commands/custom/<Primary>F2", "xfce4-terminal"),
              "the command \"xfce4-terminal\" of Xfce's shortcuts; remove it in Settings → Keyboard → "
              "Application Shortcuts");
}

TEST(KdeHolderText, NamesTheComponentAndItsAction) {
    EXPECT_EQ(KdeHolderText("KWin", "Switch to Desktop 1"),
              "KWin for \"Switch to Desktop 1\"; clear it in System Settings → Shortcuts → KWin");
    EXPECT_EQ(KdeHolderText("Spectacle", ""), "Spectacle; clear it in System Settings → Shortcuts → Spectacle");
    // An empty component yields empty text. An empty action only drops the quoted part.
    EXPECT_EQ(KdeHolderText("", "Switch to Desktop 1"), "") << "no component named: another program";
}

}  // namespace
}  // namespace quellin::x11
