// The X11 platform's own decisions: the engine's screen among the monitors,
// root and monitor coordinates, and the lock states a hotkey grab covers.
#include "platform/x11/x11_logic.h"

#include <gtest/gtest.h>

#include <vector>

namespace quellin::x11 {
namespace {

struct MonitorCase {
    const char* name;
    std::vector<MonitorRect> monitors;
    MonitorRect expected;
};

TEST(ChoosePrimaryMonitor, ThePrimaryElseTheFirstElseTheRoot) {
    const MonitorRect left{0, 0, 1024, 768, false};
    const MonitorRect right{1024, 0, 800, 600, true};
    const MonitorRect below{0, 768, 640, 480, false};
    const MonitorCase cases[] = {
        {"primary_not_first", {left, right, below}, right},
        {"primary_first", {right, left}, right},
        {"no_primary_takes_the_first", {below, left}, below},
        {"first_of_two_primaries", {{5, 6, 7, 8, true}, right}, {5, 6, 7, 8, true}},
        {"no_monitor_takes_the_root", {}, {0, 0, 1600, 900, false}},
    };
    for (const MonitorCase& c : cases) {
        SCOPED_TRACE(c.name);
        const MonitorRect m = ChoosePrimaryMonitor(c.monitors, 1600, 900);
        EXPECT_EQ(m.x, c.expected.x);
        EXPECT_EQ(m.y, c.expected.y);
        EXPECT_EQ(m.width, c.expected.width);
        EXPECT_EQ(m.height, c.expected.height);
    }
}

struct CoordinateCase {
    const char* name;
    Point root;
    Point onMonitor;
};

TEST(MonitorCoordinates, TheEngineSeesThePrimaryMonitorFromItsOrigin) {
    const MonitorRect primary{200, 100, 400, 300, true};
    const CoordinateCase cases[] = {
        {"origin", {200, 100}, {0, 0}},
        {"last_column_and_row", {599, 399}, {399, 299}},
        {"left_of_it", {0, 250}, {-200, 150}},
        {"right_of_it_on_its_row_0", {650, 100}, {450, 0}},
        {"below_it_on_its_column_0", {200, 500}, {0, 400}},
    };
    for (const CoordinateCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Point m = ToMonitor(c.root, primary);
        EXPECT_EQ(m.x, c.onMonitor.x);
        EXPECT_EQ(m.y, c.onMonitor.y);
        const Point back = ToRoot(m, primary);
        EXPECT_EQ(back.x, c.root.x);
        EXPECT_EQ(back.y, c.root.y);
    }
}

struct GrabCase {
    const char* name;
    unsigned modifiers;
    unsigned numLock;
    std::vector<unsigned> variants;
};

TEST(GrabVariants, EveryStateOfTheTwoLocksOnce) {
    constexpr unsigned C = CONTROL_MASK, L = LOCK_MASK, MOD2 = 1u << 4, MOD3 = 1u << 5;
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

}  // namespace
}  // namespace quellin::x11
