// The bus name the program runs under on a Wayland desktop, which makes it
// one copy a session, and what a start says when another holds it; no
// system header, so that the host tests check it. Any client may take the
// name while the program is not running, or queue for it and have it the
// instant the program ends.
#pragma once

#include <cstdint>
#include <string>

namespace quellin {

inline constexpr char PROGRAM_SERVICE[] = "io.github.quellin.Quellin";

// Who holds the name when this program could not take it, as the bus and
// /proc tell.
struct NameHolder {
    std::uint32_t pid = 0;  // 0: the bus did not say
    std::string command;    // its command line, the arguments joined by spaces; empty when unreadable
    bool quellin = false;   // it runs this program's own file: another copy
};

// The line for stderr, without the program's name: another copy, or
// another program, named by its pid and command line (on one line,
// shortened). serves: what the desktop gives the name's holder ("Quellin's
// GNOME Shell extension serves with the hotkeys and edges"), or empty.
std::string NameHeldMessage(const NameHolder& holder, const std::string& serves);

// The same as a notification; empty for another copy, which shows its
// window.
struct NameHeldNotice {
    std::string summary;
    std::string body;
};
NameHeldNotice NameHeldNoticeFor(const NameHolder& holder, const std::string& serves);

}  // namespace quellin
