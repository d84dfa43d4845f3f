// The GNOME platform's own decisions: what a GNOME Shell session with or
// without the extension gets and what the user is told, and the accelerators
// it grabs.
#include "platform/gnome/gnome_logic.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace quellin::gnome {
namespace {

SessionFacts Facts(bool onBus, int state, std::string version = "", std::string error = "", bool installed = false) {
    SessionFacts facts;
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

TEST(ChooseSessionKind, TheExtensionRunningElseWhatIsWrongWithIt) {
    const SessionCase cases[] = {
        {"gnome_with_the_extension", Facts(true, EXTENSION_ENABLED), SessionKind::Gnome},
        {"on_the_bus_whatever_the_state_says", Facts(true, 0), SessionKind::Gnome},
        {"gnome_without_it", Facts(false, 0), SessionKind::GnomeNoExtension},
        {"installed_disabled", Facts(false, EXTENSION_DISABLED), SessionKind::GnomeNotEnabled},
        {"installed_never_enabled", Facts(false, EXTENSION_INITIALIZED), SessionKind::GnomeNotEnabled},
        {"enabled_but_not_on_the_bus", Facts(false, EXTENSION_ENABLED), SessionKind::GnomeBroken},
        {"error", Facts(false, 3), SessionKind::GnomeBroken},
        {"out_of_date", Facts(false, EXTENSION_OUT_OF_DATE), SessionKind::GnomeOutOfDate},
        {"being_enabled", Facts(false, EXTENSION_ACTIVATING), SessionKind::GnomeNotEnabled},
        {"being_disabled", Facts(false, EXTENSION_DEACTIVATING), SessionKind::GnomeNotEnabled},
        {"uninstalled", Facts(false, 99), SessionKind::GnomeBroken},
    };
    for (const SessionCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ChooseSessionKind(c.facts), c.expected);
    }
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
         Facts(false, 0, "48.7"),
         {"has no extension", "install the quellin package", "GNOME Shell 48 from extensions.gnome.org", relogin},
         {"GNOME Shell 48 does not have it", "Install the quellin package", relogin}},
        {"installed_since_login",
         SessionKind::GnomeNoExtension,
         Facts(false, 0, "43.9", "", true),
         {"has not read", relogin},
         {"Log out and in again"}},
        {"not_enabled",
         SessionKind::GnomeNotEnabled,
         Facts(false, EXTENSION_DISABLED, "48.7"),
         {"not enabled", enable},
         {enable}},
        {"out_of_date",
         SessionKind::GnomeOutOfDate,
         Facts(false, EXTENSION_OUT_OF_DATE, "50.5", "", true),
         {"not made for GNOME Shell 50", "install the quellin package", "for GNOME Shell 50", relogin},
         {"not made for GNOME Shell 50", "Install"}},
        // A shell that this release has no extension for: the package would
        // not mend it; which shells it serves (gnome/metadata.json's), and
        // where a later release is.
        {"out_of_date_a_shell_newer_than_this_release",
         SessionKind::GnomeOutOfDate,
         Facts(false, EXTENSION_OUT_OF_DATE, "52.1", "", true),
         {"not made for GNOME Shell 52: this Quellin's extension is for GNOME Shell 43 and 45 to 51; a release for "
          "GNOME Shell 52, once there is one, comes from https://github.com/quellin/quellin"},
         {"The one installed is not made for GNOME Shell 52. This Quellin's extension is for GNOME Shell 43 and 45 to "
          "51; a release for GNOME Shell 52, once there is one, comes from https://github.com/quellin/quellin."}},
        {"out_of_date_a_shell_older_than_this_release",
         SessionKind::GnomeOutOfDate,
         Facts(false, EXTENSION_OUT_OF_DATE, "44.2", "", true),
         {"for GNOME Shell 43 and 45 to 51; a release for GNOME Shell 44"},
         {"for GNOME Shell 43 and 45 to 51; a release for GNOME Shell 44"}},
        {"error_with_the_shells_words",
         SessionKind::GnomeBroken,
         Facts(false, EXTENSION_ERROR, "48.7", "SyntaxError: import\ndeclarations", true),
         {"failed in GNOME Shell 48", "SyntaxError: import declarations", "install the quellin package"},
         {"SyntaxError", "Install the quellin package"}},
        {"enabled_but_silent",
         SessionKind::GnomeBroken,
         Facts(false, EXTENSION_ENABLED, ""),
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
    const SessionFacts newer = Facts(false, EXTENSION_OUT_OF_DATE, "52.1", "", true);
    EXPECT_EQ(SessionMessage(SessionKind::GnomeOutOfDate, newer).find(": install "), std::string::npos);
    EXPECT_EQ(SessionNoticeFor(SessionKind::GnomeOutOfDate, newer).body.find("Install "), std::string::npos);
    EXPECT_EQ(SessionNoticeFor(SessionKind::Gnome, SessionFacts{}).summary, "");
    EXPECT_EQ(SessionMessage(SessionKind::Gnome, SessionFacts{}), "");
}

TEST(Accelerator, ControlAndTheFunctionKey) {
    EXPECT_EQ(Accelerator(1), "<Control>F1");
    EXPECT_EQ(Accelerator(2), "<Control>F2");
    EXPECT_EQ(Accelerator(12), "<Control>F12");
}

}  // namespace
}  // namespace quellin::gnome
