// The edge rule, one tick at a time, on the recording fake desktop.
#include <gtest/gtest.h>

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
        // Other monitors: only an exact edge value counts, and the other
        // coordinate passes through as sampled.
        {"left_monitor", true, true, {-100, 300}, {}},
        {"beyond_both_ranges", true, true, {W + 50, -20}, {}},
        {"above_on_column_0", true, true, {0, -200}, {Move(W - 2, -200)}},
        {"below_on_last_column", true, true, {W - 1, H + 100}, {Move(1, H + 100)}},
        {"left_monitor_on_last_row", true, true, {-300, H - 1}, {Move(-300, 1)}},
        {"right_monitor_on_row_0", true, true, {W + 10, 0}, {Move(W + 10, H - 2)}},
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
        switches.SetBoth(c.horizontal, c.vertical);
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

// Whatever the case: one pointer read, at most two switch queries, four size
// queries and two moves (on screens of at least 2 x 2), and no allocation.
TEST_P(WrapTickTable, StaysWithinItsPerTickBudget) {
    const TickCase& c = GetParam();
    Tick t(c);
    const std::size_t before = AllocationCount();
    WrapTick(t.desktop, t.switches);
    EXPECT_EQ(AllocationCount(), before);

    const FakeDesktop& d = t.desktop;
    EXPECT_EQ(d.CountOf(Call::ReadPointer), 1u);
    EXPECT_LE(t.switches.asks, 2);
    EXPECT_LE(d.CountOf(Call::PrimaryWidth) + d.CountOf(Call::PrimaryHeight), 4u);
    if (c.width >= 2 && c.height >= 2) {
        EXPECT_LE(d.CountOf(Call::MovePointer), 2u);
    }
}

// Guards the budget test above: the counter must see a real allocation.
TEST(AllocationCounter, CountsGlobalNew) {
    const std::size_t before = AllocationCount();
    auto* p = new int(1);
    EXPECT_EQ(AllocationCount(), before + 1);
    delete p;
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
        Read(), AskWidth(), Move(W - 2, 0), AskWidth(), AskHeight(), Move(0, H - 2), AskHeight(),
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
}

struct RunsCase {
    const char* name;
    Point start;
    std::vector<Point> afterEachRun;
};

TEST(WrapTick, CrossingACornerTakesTwoRunsAndThenSettles) {
    const RunsCase cases[] = {
        {"from_top_left", {0, 0}, {{0, H - 2}, {W - 2, H - 2}, {W - 2, H - 2}}},
        {"from_bottom_right", {W - 1, H - 1}, {{W - 1, 1}, {1, 1}, {1, 1}}},
        {"pushed_left", {0, 250}, {{W - 2, 250}, {W - 2, 250}}},
    };
    for (const RunsCase& c : cases) {
        SCOPED_TRACE(c.name);
        FakeDesktop desktop;
        FakeSwitches switches;
        switches.SetBoth(true, true);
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

    WrapTick(desktop, switches);  // 1023 lies beyond an 801-pixel screen
    EXPECT_TRUE(desktop.Moves().empty());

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
