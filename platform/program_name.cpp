/*
 * Builds the two ways a start reports that the program's bus name is taken: a line for stderr and
 * a notification's summary and body. Both name the holder through HolderName, which shortens the
 * command line to one line of whole characters. When the holder is another copy of this program,
 * the line is a short fixed sentence and the notice is empty.
 */
#include "platform/program_name.h"

#include <algorithm>

namespace quellin {

namespace {

// Bytes of the command line shown before it is cut and marked with "...".
constexpr std::size_t COMMAND_SHOWN = 120;

// "pid 4242: python3 fake.py", or as much of it as is known; the command
// cut at a character's start, its control characters spaces.
std::string HolderName(const NameHolder& holder) {
    // A pid of 0 means the bus did not say who holds the name.
    if (!holder.pid) return "the bus does not say which";
    std::size_t end = std::min(holder.command.size(), COMMAND_SHOWN);
    // A cut inside a multi-byte UTF-8 character steps back over its continuation bytes (10xxxxxx);
    // e.g. a two-byte character at bytes 119 and 120 moves the cut to 119. A command that fits
    // whole is not touched.
    while (end < holder.command.size() && end > 0 && (static_cast<unsigned char>(holder.command[end]) & 0xc0) == 0x80)
        end--;
    std::string command;
    for (const char c : holder.command.substr(0, end))
        command += static_cast<unsigned char>(c) < 0x20 || c == 0x7f ? ' ' : c;
    // The "..." marks only a command that was cut.
    if (end < holder.command.size()) command += "...";
    return "pid " + std::to_string(holder.pid) + (command.empty() ? std::string() : ": " + command);
}

}  // namespace

std::string NameHeldMessage(const NameHolder& holder, const std::string& serves) {
    if (holder.quellin) return "another Quellin is already running in this session";
    return "the bus name " + std::string(PROGRAM_SERVICE) + (serves.empty() ? "" : ", which " + serves + ",") +
           " is held by another program, not Quellin (" + HolderName(holder) + "); end it, then start Quellin again";
}

NameHeldNotice NameHeldNoticeFor(const NameHolder& holder, const std::string& serves) {
    // An empty notice tells the caller that another copy is running.
    if (holder.quellin) return {};
    return {"Another program has taken Quellin's place", "Another program (" + HolderName(holder) + ") holds " +
                                                             PROGRAM_SERVICE +
                                                             (serves.empty() ? "" : ", which " + serves) +
                                                             ", so Quellin cannot start. End it, then start Quellin "
                                                             "again."};
}

}  // namespace quellin
