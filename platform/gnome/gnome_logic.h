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
// The extension's name and object (the name the program owns, which the
// extension watches, is platform/program_name.h's).
inline constexpr char SHELL_SERVICE[] = "io.github.quellin.Shell";
inline constexpr char SHELL_PATH[] = "/io/github/quellin/Shell";
inline constexpr char SHELL_INTERFACE[] = "io.github.quellin.Shell";

// What GNOME Shell's extension manager says of an extension (its "state"),
// the same numbers in GNOME Shell 43 to 51 (45 renamed ENABLED and DISABLED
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

// The accelerator the shell grabs for Ctrl+F<n>.
std::string Accelerator(int functionKey);

}  // namespace quellin::gnome
