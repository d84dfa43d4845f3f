// The edge rule, one tick at a time, on the recording fake desktop.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/host/alloc_counter.h"
#include "tests/host/fake_platform.h"
#include "wrap/wrap.h"

namespace quellin::testing {
namespace {

constexpr int W = 801;
constexpr int H = 601;

struct TickCase {
    const char* name;
    bool horizontal;
    bool vertical;
    Point pointer;
    std::vector<Call> moves;
    int width = W;
    int height = H;
    std::vector<Rect> others = {};
};

void PrintTo(const TickCase& c, std::ostream* out) { *out << c.name; }

const std::vector<TickCase>& TickCases() {
    static const std::vector<TickCase> cases = {
        {"left_edge", true, false, {0, 300}, {Move(W - 2, 300)}},
        {"right_edge", true, false, {W - 1, 300}, {Move(1, 300)}},
        {"top_edge", false, true, {400, 0}, {Move(400, H - 2)}},
        {"bottom_edge", false, true, {500, H - 1}, {Move(500, 1)}},
        {"left_edge_both_on", true, true, {0, 300}, {Move(W - 2, 300)}},
        {"top_edge_both_on", true, true, {400, 0}, {Move(400, H - 2)}},
        // One pixel inside each edge is not an edge.
        {"inside_left", true, true, {1, 300}, {}},
        {"inside_right", true, true, {W - 2, 300}, {}},
        {"inside_top", true, true, {400, 1}, {}},
        {"inside_bottom", true, true, {400, H - 2}, {}},
        {"centre", true, true, {400, 300}, {}},
        // Corners: horizontal first, and the vertical rule keeps the sampled x.
        {"top_left_both", true, true, {0, 0}, {Move(W - 2, 0), Move(0, H - 2)}},
        {"bottom_right_both", true, true, {W - 1, H - 1}, {Move(1, H - 1), Move(W - 1, 1)}},
        {"top_right_both", true, true, {W - 1, 0}, {Move(1, 0), Move(W - 1, H - 2)}},
        {"bottom_left_both", true, true, {0, H - 1}, {Move(W - 2, H - 1), Move(0, 1)}},
        {"top_left_horizontal_only", true, false, {0, 0}, {Move(W - 2, 0)}},
        {"top_left_vertical_only", false, true, {0, 0}, {Move(0, H - 2)}},
        {"top_left_both_off", false, false, {0, 0}, {}},
        // An edge of the direction that is off is left alone.
        {"top_edge_horizontal_only", true, false, {500, 0}, {}},
        {"left_edge_vertical_only", false, true, {0, 300}, {}},
        // A pointer outside the primary monitor is on another monitor and never
        // moved, also on the line of one of the primary's edges.
        {"left_monitor", true, true, {-100, 300}, {}, W, H, {{-800, 0, 800, H}}},
        {"beyond_both_ranges", true, true, {W + 50, -20}, {}, W, H, {{W, -600, 800, 600}}},
        {"above_on_column_0", true, true, {0, -200}, {}, W, H, {{0, -600, W, 600}}},
        {"below_on_last_column", true, true, {W - 1, H + 100}, {}, W, H, {{0, H, W, 600}}},
        {"left_monitor_on_last_row", true, true, {-300, H - 1}, {}, W, H, {{-800, 0, 800, H}}},
        {"right_monitor_on_row_0", true, true, {W + 10, 0}, {}, W, H, {{W, 0, 800, H}}},
        // Degenerate screens.
        {"width_2_left", true, false, {0, 5}, {Move(0, 5)}, 2, H},
        {"width_2_right", true, false, {1, 5}, {Move(1, 5)}, 2, H},
        {"width_1", true, false, {0, 5}, {Move(-1, 5), Move(1, 5)}, 1, H},
        {"height_2_top", false, true, {5, 0}, {Move(5, 0)}, W, 2},
        {"height_2_bottom", false, true, {5, 1}, {Move(5, 1)}, W, 2},
        {"height_1", false, true, {5, 0}, {Move(5, -1), Move(5, 1)}, W, 1},
        {"one_pixel_screen", true, true, {0, 0}, {Move(-1, 0), Move(1, 0), Move(0, -1), Move(0, 1)}, 1, 1},
        // A tick that arrives after both switches went off reads them afresh.
        {"tick_after_both_switches_went_off", false, false, {0, 0}, {}},
    };
    return cases;
}

// A tick on a fresh desktop and switches, as the case sets them.
struct Tick {
    explicit Tick(const TickCase& c) {
        desktop.width = c.width;
        desktop.height = c.height;
        desktop.pointer = c.pointer;
        desktop.others = c.others;
        switches.SetBoth(c.horizontal, c.vertical);
        EXPECT_TRUE(desktop.Shows(c.pointer)) << "a pointer lies on some monitor of the desktop";
    }
    FakeDesktop desktop;
    FakeSwitches switches;
};

class WrapTickTable : public ::testing::TestWithParam<TickCase> {};

TEST_P(WrapTickTable, MovesExactlyAsTheEdgeRuleSays) {
    Tick t(GetParam());
    WrapTick(t.desktop, t.switches);
    EXPECT_EQ(t.desktop.Moves(), GetParam().moves);
    EXPECT_EQ(t.desktop.CountOf(Call::ReadPointer), 1u) << "the pointer is read once, never after a move";
}

// Whatever the case: one pointer read, at most two switch queries, eight size
// queries (a test and a range check per edge), two moves (on screens of at
// least 2 x 2), other monitors asked of only on an edge pixel, and no
// allocation.
TEST_P(WrapTickTable, StaysWithinItsPerTickBudget) {
    const TickCase& c = GetParam();
    Tick t(c);
    const std::size_t before = AllocationCount();
    WrapTick(t.desktop, t.switches);
    EXPECT_EQ(AllocationCount(), before);

    const FakeDesktop& d = t.desktop;
    EXPECT_EQ(d.CountOf(Call::ReadPointer), 1u);
    EXPECT_LE(t.switches.asks, 2);
    EXPECT_LE(d.CountOf(Call::PrimaryWidth) + d.CountOf(Call::PrimaryHeight), 8u);
    const bool onEdge =
        c.pointer.x == 0 || c.pointer.y == 0 || c.pointer.x == c.width - 1 || c.pointer.y == c.height - 1;
    EXPECT_LE(d.CountOf(Call::MonitorAt), onEdge ? 4u : 0u);
    if (c.width >= 2 && c.height >= 2) {
        EXPECT_LE(d.CountOf(Call::MovePointer), 2u);
    }

    // The desktop shows the primary's own pixels too, so only the pixel just
    // beyond the sample, off the primary, tells an edge from a border.
    const auto onPrimary = [&](long x, long y) { return x >= 0 && x < c.width && y >= 0 && y < c.height; };
    for (const Call& call : d.Calls()) {
        if (call.kind == Call::MonitorAt) {
            EXPECT_FALSE(onPrimary(call.x, call.y)) << call;
            EXPECT_EQ(std::abs(call.x - c.pointer.x) + std::abs(call.y - c.pointer.y), 1) << call;
        }
        // Only a primary narrower or lower than two pixels has no pixel to
        // wrap to; on any other the system never has to put a move right.
        if (call.kind == Call::MovePointer && c.width >= 2 && c.height >= 2) {
            EXPECT_TRUE(onPrimary(call.x, call.y)) << call;
        }
    }
    EXPECT_TRUE(d.Shows(d.pointer)) << "the pointer ends on the desktop";
}

// Guards the budget test above: the counter must see a real allocation.
TEST(AllocationCounter, CountsGlobalNew) {
    const std::size_t before = AllocationCount();
    auto* p = new int(1);
    EXPECT_EQ(AllocationCount(), before + 1);
    delete p;
}

// Guards every test here: the fake answers as MonitorFromPoint, the RandR
// list and the extension's list do (the primary is a monitor too), and puts a
// move to no monitor where Windows and X put it, within all monitors' bounds.
TEST(FakeDesktop, AnswersAsThePlatformsDo) {
    FakeDesktop desktop;
    desktop.width = 800;
    desktop.height = 600;
    desktop.others = {{-800, 600, 800, 600}};  // below, to the left
    const struct {
        Point at;
        bool shown;
        Point lands;
    } cases[] = {
        {{0, 0}, true, {0, 0}},
        {{799, 599}, true, {799, 599}},
        {{800, 300}, false, {799, 300}},
        {{-1, 300}, false, {-1, 300}},
        {{-900, -50}, false, {-800, 0}},
        {{-1, 600}, true, {-1, 600}},
        {{900, 1300}, false, {799, 1199}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "at " << c.at.x << "," << c.at.y);
        EXPECT_EQ(desktop.MonitorAt(c.at), c.shown);
        desktop.MovePointer(c.at);
        EXPECT_EQ(desktop.pointer.x, c.lands.x);
        EXPECT_EQ(desktop.pointer.y, c.lands.y);
    }
    desktop.width = 1024;  // the primary follows its size
    EXPECT_TRUE(desktop.MonitorAt({1023, 0}));
    EXPECT_FALSE(desktop.MonitorAt({1024, 0}));
}

INSTANTIATE_TEST_SUITE_P(Edges, WrapTickTable, ::testing::ValuesIn(TickCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(WrapTick, SamplesThePointerFirstAndAsksTheSizeAtEachTest) {
    FakeDesktop desktop;
    FakeSwitches switches;
    desktop.pointer = {0, 0};
    switches.SetBoth(true, true);

    WrapTick(desktop, switches);

    const std::vector<Call> expected = {
        Read(),     AskHeight(),       AskMonitor(-1, 0), AskWidth(),     Move(W - 2, 0), AskWidth(),
        AskWidth(), AskMonitor(0, -1), AskHeight(),       Move(0, H - 2), AskHeight(),
    };
    EXPECT_EQ(desktop.Calls(), expected);
}

// The width changes between the two tests of one tick: the second test sees
// the new width. (A width read once per tick would leave the pointer at W - 2.)
TEST(WrapTick, AResolutionChangeInsideATickAppliesFromTheNextTest) {
    FakeDesktop desktop;
    FakeSwitches switches;
    switches.SetBoth(true, false);
    desktop.pointer = {0, 300};
    desktop.widthAfterFirstAsk = 1;

    WrapTick(desktop, switches);

    EXPECT_EQ(desktop.Moves(), (std::vector<Call>{Move(W - 2, 300), Move(1, 300)}));
    EXPECT_EQ(desktop.pointer.x, 0) << "the system keeps the pointer on the primary as it is now";
}

// Several monitors: an edge pixel wraps only where no monitor lies just
// beyond it, point by point. Both switches on, a primary of 800 x 600.
struct LayoutCase {
    const char* name;
    std::vector<Rect> others;
    struct Probe {
        Point at;
        Point lands;  // == at: stays
    };
    std::vector<Probe> probes;
};

void PrintTo(const LayoutCase& c, std::ostream* out) { *out << c.name; }

const std::vector<LayoutCase>& LayoutCases() {
    static const std::vector<LayoutCase> cases = {
        {"neighbour_right",
         {{800, 0, 800, 600}},
         {{{799, 300}, {799, 300}}, {{0, 300}, {798, 300}}, {{400, 0}, {400, 598}}, {{400, 599}, {400, 1}}}},
        {"neighbour_left", {{-800, 0, 800, 600}}, {{{0, 300}, {0, 300}}, {{799, 300}, {1, 300}}}},
        {"neighbour_below",
         {{0, 600, 800, 600}},
         {{{400, 599}, {400, 599}}, {{400, 0}, {400, 598}}, {{0, 300}, {798, 300}}}},
        {"neighbour_above", {{0, -600, 800, 600}}, {{{400, 0}, {400, 0}}, {{400, 599}, {400, 1}}}},
        {"three_in_a_row_primary_in_the_middle",
         {{-800, 0, 800, 600}, {800, 0, 800, 600}},
         {{{0, 300}, {0, 300}}, {{799, 300}, {799, 300}}, {{400, 0}, {400, 598}}}},
        // A shorter neighbour covers the upper half of the right edge only.
        {"neighbour_covers_part_of_an_edge",
         {{800, 0, 400, 300}},
         {{{799, 0}, {799, 598}}, {{799, 299}, {799, 299}}, {{799, 300}, {1, 300}}, {{799, 599}, {799, 1}}}},
        // Taller and offset: the right edge is covered all along, the corners'
        // rows are not (nothing lies above or below the primary).
        {"taller_offset_neighbour", {{800, -200, 800, 1000}}, {{{799, 0}, {799, 598}}, {{799, 450}, {799, 450}}}},
        {"gap_is_no_monitor", {{900, 0, 800, 600}}, {{{799, 300}, {1, 300}}}},
        {"neighbour_only_at_the_corner", {{800, 600, 800, 600}}, {{{799, 599}, {799, 1}}}},
        {"pointer_on_the_neighbour_never_moves",
         {{800, 0, 800, 600}},
         {{{800, 0}, {800, 0}}, {{1599, 300}, {1599, 300}}, {{1000, 599}, {1000, 599}}}},
    };
    return cases;
}

class WrapTickLayouts : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(WrapTickLayouts, LandsOrStaysAtEachEdgePointThatMatters) {
    for (const LayoutCase::Probe& probe : GetParam().probes) {
        SCOPED_TRACE(::testing::Message() << "at " << probe.at.x << "," << probe.at.y);
        FakeDesktop desktop;
        FakeSwitches switches;
        desktop.width = 800;
        desktop.height = 600;
        desktop.others = GetParam().others;
        desktop.pointer = probe.at;
        switches.SetBoth(true, true);
        ASSERT_TRUE(desktop.Shows(probe.at)) << "a probe lies on some monitor";

        WrapTick(desktop, switches);

        EXPECT_EQ(desktop.pointer.x, probe.lands.x);
        EXPECT_EQ(desktop.pointer.y, probe.lands.y);
    }
}

INSTANTIATE_TEST_SUITE_P(Monitors, WrapTickLayouts, ::testing::ValuesIn(LayoutCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(WrapTick, ALayoutChangeAppliesFromTheNextTick) {
    FakeDesktop desktop;
    FakeSwitches switches;
    switches.SetBoth(true, false);
    desktop.pointer = {W - 1, 300};
    desktop.others = {{W, 0, 800, 600}};
    WrapTick(desktop, switches);
    EXPECT_TRUE(desktop.Moves().empty());

    desktop.others.clear();  // the monitor on the right is gone
    WrapTick(desktop, switches);
    EXPECT_EQ(desktop.Moves(), std::vector<Call>{Move(1, 300)});
}

// A position the desktop reported (a push against an edge) goes through the
// same rule, and the pointer is not read again.
TEST(WrapAt, AppliesTheRuleToTheGivenPositionWithoutASampleOfItsOwn) {
    FakeDesktop desktop;
    FakeSwitches switches;
    switches.SetBoth(true, true);
    desktop.pointer = {400, 300};  // where it is no longer

    WrapAt({0, 300}, desktop, switches);

    EXPECT_EQ(desktop.CountOf(Call::ReadPointer), 0u);
    EXPECT_EQ(desktop.Moves(), std::vector<Call>{Move(W - 2, 300)});
}

struct RunsCase {
    const char* name;
    Point start;
    std::vector<Point> afterEachRun;
    int width = W;
    int height = H;
};

TEST(WrapTick, CrossingACornerTakesTwoRunsAndThenSettles) {
    const RunsCase cases[] = {
        {"from_top_left", {0, 0}, {{0, H - 2}, {W - 2, H - 2}, {W - 2, H - 2}}},
        {"from_bottom_right", {W - 1, H - 1}, {{W - 1, 1}, {1, 1}, {1, 1}}},
        {"pushed_left", {0, 250}, {{W - 2, 250}, {W - 2, 250}}},
        // No pixel to wrap to: each move the engine asks for lies beyond the
        // primary, and the system puts the pointer back on its one column or row.
        {"one_pixel_wide_primary", {0, 5}, {{0, 5}, {0, 5}}, 1, H},
        {"one_pixel_high_primary", {5, 0}, {{5, 0}, {5, 0}}, W, 1},
        {"one_pixel_primary", {0, 0}, {{0, 0}, {0, 0}}, 1, 1},
    };
    for (const RunsCase& c : cases) {
        SCOPED_TRACE(c.name);
        FakeDesktop desktop;
        FakeSwitches switches;
        switches.SetBoth(true, true);
        desktop.width = c.width;
        desktop.height = c.height;
        desktop.pointer = c.start;
        for (const Point& expected : c.afterEachRun) {
            WrapTick(desktop, switches);
            EXPECT_EQ(desktop.pointer.x, expected.x);
            EXPECT_EQ(desktop.pointer.y, expected.y);
        }
    }
}

TEST(WrapTick, FailedPointerReadMovesNothingAndAsksNothingElse) {
    FakeDesktop desktop;
    FakeSwitches switches;
    switches.SetBoth(true, true);
    desktop.pointer = {0, 0};
    desktop.pointerReadFails = true;

    WrapTick(desktop, switches);
    EXPECT_EQ(desktop.Calls(), std::vector<Call>{Read()});
    EXPECT_EQ(switches.asks, 0);

    // The next run, once the read works again, acts normally.
    desktop.pointerReadFails = false;
    desktop.ClearCalls();
    WrapTick(desktop, switches);
    EXPECT_EQ(desktop.Moves(), (std::vector<Call>{Move(W - 2, 0), Move(0, H - 2)}));
}

TEST(WrapTick, ScreenSizeChangeAppliesFromTheNextTest) {
    FakeDesktop desktop;
    FakeSwitches switches;
    switches.SetBoth(true, true);
    desktop.pointer = {1023, 300};
    desktop.others = {{W, 0, 800, 600}};

    WrapTick(desktop, switches);  // 1023 lies on the monitor beyond an 801-pixel primary
    EXPECT_TRUE(desktop.Moves().empty());

    // That monitor goes and the primary grows under the pointer.
    desktop.others.clear();
    desktop.width = 1024;
    WrapTick(desktop, switches);
    EXPECT_EQ(desktop.Moves(), std::vector<Call>{Move(1, 300)});

    desktop.pointer = {0, 10};
    desktop.ClearCalls();
    WrapTick(desktop, switches);
    EXPECT_EQ(desktop.Moves(), std::vector<Call>{Move(1022, 10)});
}

}  // namespace
}  // namespace quellin::testing
