// The wlroots platform's own decisions: which output is the primary, where
// the edge strips lie (a shared border none, a partly shared edge only its
// free runs), which edge pixel a strip's enter is, the virtual pointer's
// pixel centres, and the bindings the program names.
#include "platform/wlr/wlr_logic.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace quellin::wlr {
namespace {

TEST(PrimaryOutput, TheOneAtTheOriginElseTheFirstListed) {
    const struct {
        const char* name;
        std::vector<Rect> outputs;
        int primary;
    } cases[] = {
        {"one", {{0, 0, 1024, 768}}, 0},
        {"origin_second", {{1024, 0, 800, 600}, {0, 0, 1024, 768}}, 1},
        {"origin_third_left_of_others", {{-1280, 0, 1280, 1024}, {1920, 0, 800, 600}, {0, 0, 1920, 1080}}, 2},
        // Nothing at the origin (the layout begins elsewhere): the first.
        {"none_at_origin", {{100, 50, 1024, 768}, {1124, 50, 800, 600}}, 0},
        {"origin_inside_but_not_top_left", {{-100, -100, 1024, 768}, {924, 0, 800, 600}}, 0},
        {"none", {}, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PrimaryOutput(c.outputs), c.primary);
    }
}

std::string Describe(const std::vector<Strip>& strips) {
    static const char* names[] = {"L", "R", "T", "B"};
    std::string out;
    for (const Strip& s : strips)
        out += std::string(names[static_cast<int>(s.edge)]) + " " + std::to_string(s.offset) + "+" +
               std::to_string(s.length) + ";";
    return out;
}

TEST(FreeEdgeStrips, AlongFreeEdgesOfTheDirectionsOn) {
    const Rect p{0, 0, 1024, 768};
    const struct {
        const char* name;
        std::vector<Rect> outputs;
        bool horizontal, vertical;
        std::string strips;
    } cases[] = {
        {"off", {p}, false, false, ""},
        {"left_right", {p}, true, false, "L 0+768;R 0+768;"},
        {"up_down", {p}, false, true, "T 0+1024;B 0+1024;"},
        {"both", {p}, true, true, "L 0+768;R 0+768;T 0+1024;B 0+1024;"},
        // The shared border gets no strip.
        {"right_neighbour", {p, {1024, 0, 1024, 768}}, true, true, "L 0+768;T 0+1024;B 0+1024;"},
        {"left_neighbour_listed_first", {{-800, 0, 800, 768}, p}, true, false, "R 0+768;"},
        // A shorter neighbour: the right edge free below it.
        {"shorter_right_neighbour", {p, {1024, 0, 800, 600}}, true, false, "L 0+768;R 600+168;"},
        // A neighbour lower down: free above and below.
        {"right_neighbour_in_the_middle", {p, {1024, 200, 800, 300}}, true, false, "L 0+768;R 0+200;R 500+268;"},
        {"above_part", {p, {300, -400, 200, 400}}, false, true, "T 0+300;T 500+524;B 0+1024;"},
        // Touching at a corner only: nothing lies beyond an edge pixel.
        {"diagonal", {p, {1024, 768, 800, 600}}, true, true, "L 0+768;R 0+768;T 0+1024;B 0+1024;"},
        {"implausible", {p, {0, 0, 0, 768}}, true, true, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Describe(FreeEdgeStrips(c.outputs, PrimaryOutput(c.outputs), c.horizontal, c.vertical)), c.strips);
    }
}

TEST(StripPoint, TheEdgePixelEntered) {
    const Rect p{0, 0, 1024, 768};
    const struct {
        const char* name;
        Strip strip;
        double along;
        int x, y;
    } cases[] = {
        {"left", {Edge::LEFT, 0, 768}, 250.5, 0, 250},
        {"right", {Edge::RIGHT, 0, 768}, 250.0, 1023, 250},
        {"top", {Edge::TOP, 0, 1024}, 500.25, 500, 0},
        {"bottom", {Edge::BOTTOM, 0, 1024}, 500.0, 500, 767},
        {"right_lower_run", {Edge::RIGHT, 600, 168}, 10.0, 1023, 610},
        // Beyond the strip (a compositor's rounding): its own last pixel.
        {"past_the_end", {Edge::LEFT, 0, 768}, 768.0, 0, 767},
        {"before_the_start", {Edge::TOP, 300, 200}, -0.5, 300, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Point at = StripPoint(c.strip, c.along, p);
        EXPECT_EQ(at.x, c.x);
        EXPECT_EQ(at.y, c.y);
    }
}

// What wlroots does with the absolute position: the fraction value / extent
// in a double, times the box's width; the pixel is its floor.
double Landed(Absolute a, int box) { return static_cast<double>(a.value) / a.extent * box; }

TEST(PixelCentre, LandsOnThatPixelInEveryColumn) {
    for (int width : {801, 1024, 1920, 2560, 3840}) {
        SCOPED_TRACE(width);
        int misses = 0;
        for (int x = 0; x < width; ++x)
            if (static_cast<int>(std::floor(Landed(PixelCentre(x, width), width))) != x) ++misses;
        EXPECT_EQ(misses, 0);
    }
    EXPECT_EQ(PixelCentre(123, 1920).value, 247u);
    EXPECT_EQ(PixelCentre(123, 1920).extent, 3840u);
    // Off the box: its nearest pixel.
    EXPECT_EQ(PixelCentre(-5, 100).value, 1u);
    EXPECT_EQ(PixelCentre(100, 100).value, 199u);
}

TEST(LayoutBox, SpansEveryOutput) {
    const Rect box = LayoutBox({{0, 0, 1024, 768}, {-800, 100, 800, 600}, {1024, -200, 640, 480}});
    EXPECT_EQ(box.x, -800);
    EXPECT_EQ(box.y, -200);
    EXPECT_EQ(box.width, 2464);
    EXPECT_EQ(box.height, 968);
}

TEST(DirectionNamed, OnlyTheTwoNames) {
    Direction d{};
    EXPECT_TRUE(DirectionNamed("left-right", d));
    EXPECT_EQ(d, Direction::Horizontal);
    EXPECT_TRUE(DirectionNamed("up-down", d));
    EXPECT_EQ(d, Direction::Vertical);
    for (const char* other : {"", "left", "Left-Right", "up-down ", "horizontal", "left-right\n"}) {
        SCOPED_TRACE(other);
        EXPECT_FALSE(DirectionNamed(other, d));
    }
}

TEST(BindingLine, TheCompositorsOwnLine) {
    EXPECT_EQ(CompositorOf("sway", false, false), Compositor::SWAY);
    EXPECT_EQ(CompositorOf("labwc:wlroots", false, false), Compositor::LABWC);
    EXPECT_EQ(CompositorOf("wlroots:labwc", false, false), Compositor::LABWC);
    EXPECT_EQ(CompositorOf("", true, false), Compositor::SWAY);
    EXPECT_EQ(CompositorOf("", false, true), Compositor::LABWC);
    EXPECT_EQ(CompositorOf("Hyprland", false, false), Compositor::OTHER);
    EXPECT_EQ(BindingLine(Compositor::SWAY, WRAP_HOTKEYS[0]),
              "Ctrl+F1 is no key a program can take here; add \"bindsym Ctrl+F1 exec quellin --toggle left-right\" "
              "to sway's config (~/.config/sway/config) and reload it; the box still works");
    EXPECT_EQ(BindingLine(Compositor::LABWC, WRAP_HOTKEYS[1]),
              "Ctrl+F2 is no key a program can take here; it works where labwc's rc.xml (~/.config/labwc/rc.xml) "
              "binds it, with <keybind key=\"C-F2\"><action name=\"Execute\" command=\"quellin --toggle "
              "up-down\"/></keybind> in <keyboard>; the box still works");
    EXPECT_NE(BindingLine(Compositor::OTHER, WRAP_HOTKEYS[0]).find("\"quellin --toggle left-right\""),
              std::string::npos);
}

TEST(BindingPresent, TheToggleOfThatDirectionByAnyPath) {
    const Hotkey& lr = WRAP_HOTKEYS[0];
    const Hotkey& ud = WRAP_HOTKEYS[1];
    EXPECT_TRUE(BindingPresent("bindsym Ctrl+F1 exec quellin --toggle left-right\n", lr));
    EXPECT_TRUE(BindingPresent("bindsym Ctrl+F1 exec /usr/bin/quellin --toggle left-right", lr));
    EXPECT_TRUE(BindingPresent("<action name=\"Execute\" command=\"quellin --toggle up-down\"/>", ud));
    EXPECT_FALSE(BindingPresent("bindsym Ctrl+F1 exec quellin --toggle left-right\n", ud));
    EXPECT_FALSE(BindingPresent("exec quellin --toggle up-downs", ud));
    EXPECT_FALSE(BindingPresent("", lr));
    // sway's IPC answers with the text in JSON.
    EXPECT_TRUE(BindingPresent("{\"config\": \"bindsym Ctrl+F1 exec quellin --toggle left-right\\n\"}", lr));
}

}  // namespace
}  // namespace quellin::wlr
