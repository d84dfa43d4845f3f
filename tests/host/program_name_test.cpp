// What a start says when the program's bus name is taken: another copy as
// before, another program by what the bus and /proc tell, on one line
// whatever its command line holds, with what the desktop gives the name.
#include "platform/program_name.h"

#include <gtest/gtest.h>

#include <string>

namespace quellin {
namespace {

const std::string SERVES = "Quellin's GNOME Shell extension serves with the hotkeys and edges";

// A start that finds the program's name taken: another copy is said as
// before; another program is named by what the bus and /proc tell, on one
// line whatever its command line holds.
TEST(NameHeldMessage, AnotherCopyOrTheProgramThatHoldsTheName) {
    const std::string longCommand = "/usr/bin/python3 " + std::string(200, 'x');
    // A two-byte character across the cut: cut before it, never inside.
    const std::string cutInside = std::string(119, 'y') + "\xc3\xa9" + std::string(10, 'z');
    struct Case {
        const char* name;
        NameHolder holder;
        std::string inLine;  // in the line and the notification's text
        std::string notIn;   // in neither
    };
    const Case cases[] = {
        {"pid_and_command", {4242, "python3 fake.py --queue", false}, "(pid 4242: python3 fake.py --queue)", ""},
        {"pid_alone", {4242, "", false}, "(pid 4242)", ":"},
        {"the_bus_does_not_say", {0, "python3 fake.py", false}, "(the bus does not say which)", "fake.py"},
        {"control_characters_are_spaces",
         {7, "python3 -c \nimport os\r\x1b[2J", false},
         "(pid 7: python3 -c  import os  [2J)",
         "\n"},
        {"a_long_command_shortened",
         {7, longCommand, false},
         "(pid 7: " + longCommand.substr(0, 120) + "...)",
         longCommand.substr(0, 121)},
        {"cut_at_a_character", {7, cutInside, false}, "(pid 7: " + std::string(119, 'y') + "...)", "\xc3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string line = NameHeldMessage(c.holder, SERVES);
        const NameHeldNotice notice = NameHeldNoticeFor(c.holder, SERVES);
        EXPECT_NE(line.find(c.inLine), std::string::npos) << line;
        EXPECT_NE(line.find("io.github.quellin.Quellin"), std::string::npos) << line;
        EXPECT_NE(line.find("not Quellin"), std::string::npos) << line;
        EXPECT_NE(line.find(", which " + SERVES + ", is held"), std::string::npos) << line;
        EXPECT_NE(notice.body.find(SERVES), std::string::npos) << notice.body;
        EXPECT_NE(notice.body.find(c.inLine), std::string::npos) << notice.body;
        EXPECT_FALSE(notice.summary.empty());
        if (!c.notIn.empty()) {
            EXPECT_EQ(line.find(c.notIn, line.find("(")), std::string::npos) << line;
            EXPECT_EQ(notice.body.find(c.notIn, notice.body.find("(")), std::string::npos) << notice.body;
        }
    }
    const NameHolder copy{4242, "/usr/bin/quellin", true};
    EXPECT_EQ(NameHeldMessage(copy, SERVES), "another Quellin is already running in this session");
    EXPECT_TRUE(NameHeldNoticeFor(copy, SERVES).summary.empty()) << "another copy shows its window";
    // A desktop whose name serves nothing says only who holds it.
    const NameHolder other{7, "python3 fake.py", false};
    EXPECT_EQ(
        NameHeldMessage(other, ""),
        "the bus name io.github.quellin.Quellin is held by another program, not Quellin (pid 7: python3 fake.py); "
        "end it, then start Quellin again");
    EXPECT_EQ(NameHeldNoticeFor(other, "").body.find(", which"), std::string::npos);
}

}  // namespace
}  // namespace quellin
