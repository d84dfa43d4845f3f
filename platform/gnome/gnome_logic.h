// The GNOME platform's own decisions, with no Qt or D-Bus header so that the
// host tests check them: which platform a session gets and what the user is
// told, and the accelerators the extension grabs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/monitors.h"
#include "platform/platform.h"
#include "product/product.h"

namespace quellin::gnome {

inline constexpr char EXTENSION_UUID[] = "quellin@quellin.github.io";
// The extension's name and object; the name the program owns, which the
// extension watches.
inline constexpr char SHELL_SERVICE[] = "io.github.quellin.Shell";
inline constexpr char SHELL_PATH[] = "/io/github/quellin/Shell";
inline constexpr char SHELL_INTERFACE[] = "io.github.quellin.Shell";
inline constexpr char PROGRAM_SERVICE[] = "io.github.quellin.Quellin";

// What GNOME Shell's extension manager says of an extension (its "state"),
// the same numbers in GNOME Shell 43 to 50 (45 renamed ENABLED and DISABLED
// ACTIVE and INACTIVE and added the two passing states).
inline constexpr int EXTENSION_ENABLED = 1;
inline constexpr int EXTENSION_DISABLED = 2;
inline constexpr int EXTENSION_ERROR = 3;
inline constexpr int EXTENSION_OUT_OF_DATE = 4;
inline constexpr int EXTENSION_INITIALIZED = 6;
inline constexpr int EXTENSION_DEACTIVATING = 7;
inline constexpr int EXTENSION_ACTIVATING = 8;

// What a GNOME Shell on Wayland says of the extension.
struct SessionFacts {
    bool extensionOnBus = false;      // the extension's name is on the session bus
    int extensionState = 0;           // 0: GNOME Shell knows no such extension
    std::string shellVersion;         // GNOME Shell's, "48.7"; empty when it did not say
    std::string extensionError;       // why the extension failed, as the shell says it
    bool extensionInstalled = false;  // its folder is where GNOME Shell looks for extensions
};

enum class SessionKind {
    Gnome,             // GNOME Shell with the extension running
    GnomeNotEnabled,   // installed, not enabled (or on its way): say how, keep the window, wait for it
    GnomeNoExtension,  // GNOME Shell does not have it: told, exit 1
    GnomeOutOfDate,    // installed for another GNOME Shell version: told, exit 1
    GnomeBroken,       // it is there but failed: told, exit 1
};

SessionKind ChooseSessionKind(const SessionFacts& facts) noexcept;

// What the user reads on stderr for a session that is not served as it is,
// without the program's name: what is wrong and the one step that mends it;
// empty for Gnome.
std::string SessionMessage(SessionKind kind, const SessionFacts& facts);

// The same as a desktop notification, for a user who never sees stderr;
// empty for Gnome.
struct SessionNotice {
    std::string summary;
    std::string body;
};
SessionNotice SessionNoticeFor(SessionKind kind, const SessionFacts& facts);

// Who holds the program's bus name when this program could not take it,
// as the bus and /proc tell.
struct NameHolder {
    std::uint32_t pid = 0;  // 0: the bus did not say
    std::string command;    // its command line, the arguments joined by spaces; empty when unreadable
    bool quellin = false;   // it runs this program's own file: another copy
};

// The line for stderr, without the program's name: another copy, or
// another program that now has what the extension serves (any client may
// take the name, or queue for it and have it the instant Quellin ends).
// The command line is the holder's own: shown on one line, shortened.
std::string NameHeldMessage(const NameHolder& holder);
// The same as a notification; empty for another copy.
SessionNotice NameHeldNotice(const NameHolder& holder);

// The accelerator the shell grabs for Ctrl+F<n>.
std::string Accelerator(int functionKey);

}  // namespace quellin::gnome
