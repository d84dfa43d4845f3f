// The KDE platform's own decisions: the script's text for one copy, what
// the script's reports say (the outputs' layout, an edge pixel), and whether
// a hotkey was granted and who holds a refused one.
#include "platform/kde/kde_logic.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quellin::kde {
namespace {

TEST(ScriptFor, NamesThatCopyItsSecretAndWhereItServes) {
    const std::string text = ScriptFor(
        "const SERVICE = \"@SERVICE@\"; const SECRET = \"@SECRET@\"; const PATH = \"@PATH@\"; "
        "const INTERFACE = \"@INTERFACE@\"; // @SERVICE@ @SECRET@",
        ":1.42", "ab.3");
    EXPECT_EQ(text, std::string("const SERVICE = \":1.42\"; const SECRET = \"ab.3\"; const PATH = \"") + PROGRAM_PATH +
                        "\"; const INTERFACE = \"" + PROGRAM_INTERFACE + "\"; // @SERVICE@ @SECRET@");
    EXPECT_EQ(ScriptFor("no mark", ":1.42", "ab.3"), "no mark");
}

TEST(FreshReport, OnlyWhileThePointerMayStillBeThere) {
    const long long now = 1'800'000'000'000;
    const struct {
        const char* name;
        std::string sent;
        bool fresh;
    } cases[] = {
        {"now", std::to_string(now), true},
        {"at_the_limit", std::to_string(now - MAX_REPORT_AGE_MS), true},
        {"just_too_old", std::to_string(now - MAX_REPORT_AGE_MS - 1), false},
        // What a stalled program finds queued.
        {"a_second_and_more_old", std::to_string(now - 1300), false},
        {"a_little_ahead", std::to_string(now + 20), true},
        {"far_ahead", std::to_string(now + MAX_REPORT_AGE_MS + 1), false},
        {"empty", "", false},
        {"a_word", "soon", false},
        {"a_trailing_space", std::to_string(now) + " ", false},
        {"a_fraction", std::to_string(now) + ".5", false},
        {"beyond_64_bits", "99999999999999999999", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FreshReport(c.sent, now), c.fresh);
    }
}

TEST(ScriptFile, ThisCopysNameAndTheCopyOfAName) {
    EXPECT_EQ(ScriptFileName(4242, 7), "quellin-edges-4242-7.js");
    EXPECT_NE(ScriptFileName(4242, 7), ScriptFileName(4242, 8));
    const struct {
        const char* name;
        bool ours;
        int pid;
    } cases[] = {
        {"quellin-edges-4242-7.js", true, 4242},
        {"quellin-edges-1-1.js", true, 1},
        {"quellin-edges-4242.js", false, 0},
        {"quellin-edges-4242-.js", false, 0},
        {"quellin-edges-4242-0.js", false, 0},
        {"quellin-edges-4242--3.js", false, 0},
        {"quellin-edges-4242-7x.js", false, 0},
        {"quellin-edges-0-1.js", false, 0},
        {"quellin-edges--5-1.js", false, 0},
        {"quellin-edges--1.js", false, 0},
        {"quellin-edges-.js", false, 0},
        {"quellin-edges-42-1.js.bak", false, 0},
        {"quellin-edges-42x-1.js", false, 0},
        {"quellin-edges-99999999999-1.js", false, 0},
        {"other-42-1.js", false, 0},
        {"quellin-edges-42-1", false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int pid = -7;
        EXPECT_EQ(ScriptFilePid(c.name, pid), c.ours);
        EXPECT_EQ(pid, c.ours ? c.pid : -7);
    }
}

TEST(OwnFolder, ADirectoryOfTheUsersThatNobodyElseEnters) {
    EXPECT_TRUE(OwnFolder(true, 1000, 040700, 1000));
    EXPECT_TRUE(OwnFolder(true, 1000, 040500, 1000));
    // The shared temporary folder, and folders others may enter or write.
    EXPECT_FALSE(OwnFolder(true, 0, 041777, 1000));
    EXPECT_FALSE(OwnFolder(true, 1000, 040755, 1000));
    EXPECT_FALSE(OwnFolder(true, 1000, 040710, 1000));
    EXPECT_FALSE(OwnFolder(true, 1000, 040701, 1000));
    EXPECT_FALSE(OwnFolder(true, 1001, 040700, 1000));
    EXPECT_FALSE(OwnFolder(false, 1000, 0100600, 1000));
}

struct OutputsCase {
    const char* name;
    const char* text;
    bool read;
    std::vector<Rect> outputs;  // when read
};

TEST(ParseOutputs, ThePrimaryFirstOrNothingChanges) {
    const OutputsCase cases[] = {
        {"one", "0 0 1024 768", true, {{0, 0, 1024, 768}}},
        {"two_the_primary_first", "1024 0 800 600,0 0 1024 768", true, {{1024, 0, 800, 600}, {0, 0, 1024, 768}}},
        {"negative_positions",
         "-1920 -200 1920 1080,0 0 1024 768",
         true,
         {{-1920, -200, 1920, 1080}, {0, 0, 1024, 768}}},
        {"three", "0 0 10 10,10 0 10 10,20 0 10 10", true, {{0, 0, 10, 10}, {10, 0, 10, 10}, {20, 0, 10, 10}}},
        {"empty", "", false, {}},
        {"three_numbers", "0 0 1024", false, {}},
        {"five_numbers", "0 0 1024 768 1", false, {}},
        {"a_trailing_comma", "0 0 1024 768,", false, {}},
        {"a_leading_comma", ",0 0 1024 768", false, {}},
        {"two_commas", "0 0 1024 768,,0 0 10 10", false, {}},
        {"two_spaces", "0  0 1024 768", false, {}},
        {"a_leading_space", " 0 0 1024 768", false, {}},
        {"a_trailing_space", "0 0 1024 768 ", false, {}},
        {"a_fraction", "0 0 1024.5 768", false, {}},
        {"a_word", "0 0 wide 768", false, {}},
        {"a_plus_sign", "0 0 +1024 768", false, {}},
        {"beyond_32_bits", "0 0 4294967296 768", false, {}},
        {"a_zero_width", "0 0 0 768", false, {}},
        {"a_negative_height", "0 0 1024 -768", false, {}},
        {"one_bad_of_two", "0 0 1024 768,1024 0 0 600", false, {}},
        {"far_off", "2000000000 0 1024 768", false, {}},
    };
    const std::vector<Rect> before{{7, 7, 7, 7}};
    for (const OutputsCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Rect> outputs = before;
        EXPECT_EQ(ParseOutputs(c.text, outputs), c.read);
        const std::vector<Rect>& expected = c.read ? c.outputs : before;
        ASSERT_EQ(outputs.size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(outputs[i].x, expected[i].x);
            EXPECT_EQ(outputs[i].y, expected[i].y);
            EXPECT_EQ(outputs[i].width, expected[i].width);
            EXPECT_EQ(outputs[i].height, expected[i].height);
        }
    }
}

struct PointCase {
    const char* name;
    const char* text;
    bool read;
    Point point;
};

TEST(ParsePoint, TwoWholeNumbersOrNothingChanges) {
    const PointCase cases[] = {
        {"origin", "0 0", true, {0, 0}},
        {"far_corner", "1023 767", true, {1023, 767}},
        {"left_of_the_primary", "-1 300", true, {-1, 300}},
        {"empty", "", false, {}},
        {"one_number", "12", false, {}},
        {"three_numbers", "1 2 3", false, {}},
        {"a_comma", "1,2", false, {}},
        {"two_spaces", "1  2", false, {}},
        {"a_trailing_space", "1 2 ", false, {}},
        {"a_fraction", "1.5 2", false, {}},
        {"a_sign_alone", "- 2", false, {}},
        {"beyond_32_bits", "1 99999999999", false, {}},
    };
    for (const PointCase& c : cases) {
        SCOPED_TRACE(c.name);
        Point point{-7, -7};
        EXPECT_EQ(ParsePoint(c.text, point), c.read);
        const Point expected = c.read ? c.point : Point{-7, -7};
        EXPECT_EQ(point.x, expected.x);
        EXPECT_EQ(point.y, expected.y);
    }
}

TEST(Granted, AnyKeyThatIsNotEmpty) {
    EXPECT_TRUE(Granted({"Ctrl+F1"}));
    EXPECT_TRUE(Granted({"", "Ctrl+F1"}));
    // KWin's answer for a key another component holds.
    EXPECT_FALSE(Granted({""}));
    EXPECT_FALSE(Granted({}));
}

struct HolderCase {
    const char* name;
    std::vector<KeyHolder> holders;
    const char* expected;
};

TEST(HolderOf, TheFirstHolderThatIsNotOurs) {
    const KeyHolder kwin{"kwin", "KWin", "Switch to Desktop 1"};
    const KeyHolder ours{"quellin", "Quellin", "Left–right wrapping"};
    const HolderCase cases[] = {
        {"kwin", {kwin}, "KWin for \"Switch to Desktop 1\""},
        {"ours_first", {ours, kwin}, "KWin for \"Switch to Desktop 1\""},
        {"ours_alone", {ours}, ""},
        {"nobody", {}, ""},
        {"two_others_the_first", {{"spectacle", "Spectacle", "Capture"}, kwin}, "Spectacle for \"Capture\""},
        {"an_action_without_a_name", {{"other", "Other", ""}}, "Other"},
        {"a_component_without_a_name", {{"other", "", "Something"}}, ""},
        // Our component by its unique name only: another "Quellin" is another's.
        {"another_shown_as_quellin", {{"quellin-fork", "Quellin", "Wrap"}}, "Quellin for \"Wrap\""},
    };
    for (const HolderCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(HolderOf(c.holders), c.expected);
    }
}

}  // namespace
}  // namespace quellin::kde
