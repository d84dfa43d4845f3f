// The GNOME platform's own decisions, with no Qt or D-Bus header so that the
// host tests check them: which platform a session gets, and the primary
// monitor from what the extension reports.
#pragma once

#include <string>
#include <vector>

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
// the same numbers in GNOME Shell 43 to 51 (45 renamed ENABLED and DISABLED
// ACTIVE and INACTIVE and added the two passing states).
inline constexpr int EXTENSION_ENABLED = 1;
inline constexpr int EXTENSION_DISABLED = 2;
inline constexpr int EXTENSION_ERROR = 3;
inline constexpr int EXTENSION_OUT_OF_DATE = 4;
inline constexpr int EXTENSION_INITIALIZED = 6;
inline constexpr int EXTENSION_DEACTIVATING = 7;
inline constexpr int EXTENSION_ACTIVATING = 8;

struct SessionFacts {
    bool wayland = false;             // WAYLAND_DISPLAY is set, or XDG_SESSION_TYPE is "wayland"
    bool gnomeShell = false;          // org.gnome.Shell is on the session bus
    bool extensionOnBus = false;      // the extension's name is on the session bus
    int extensionState = 0;           // 0: GNOME Shell knows no such extension
    std::string shellVersion;         // GNOME Shell's, "48.7"; empty when it did not say
    std::string extensionError;       // why the extension failed, as the shell says it
    bool extensionInstalled = false;  // its folder is where GNOME Shell looks for extensions
};

enum class SessionKind {
    X11,               // no Wayland: the X11 platform, as on any X desktop
    Gnome,             // GNOME Shell with the extension running
    GnomeNotEnabled,   // installed, not enabled (or on its way): say how, keep the window, wait for it
    GnomeNoExtension,  // GNOME Shell does not have it: told, exit 1
    GnomeOutOfDate,    // installed for another GNOME Shell version: told, exit 1
    GnomeBroken,       // it is there but failed: told, exit 1
    OtherWayland,      // a Wayland compositor that is not GNOME Shell: one line, exit 1
};

bool IsWayland(const char* waylandDisplay, const char* sessionType) noexcept;
SessionKind ChooseSessionKind(const SessionFacts& facts) noexcept;

// What the user reads on stderr for a session that is not served as it is,
// without the program's name: what is wrong and the one step that mends it;
// empty for X11 and Gnome.
std::string SessionMessage(SessionKind kind, const SessionFacts& facts);

// The same as a desktop notification, for a user who never sees stderr;
// empty for X11, Gnome and OtherWayland (no GNOME Shell to show it).
struct SessionNotice {
    std::string summary;
    std::string body;
};
SessionNotice SessionNoticeFor(SessionKind kind, const SessionFacts& facts);

// Monitors as a shell lays them out: each at least a pixel in size, and
// all within a billion pixels of the origin, so that no sum of a position
// and a distance on them leaves 32 bits. A list that is not is not read.
bool PlausibleMonitors(const std::vector<Rect>& monitors) noexcept;

// The monitor at that index; with no such monitor, an empty one at the
// origin (a screen of size 0, where no pointer lies on an edge).
Rect PrimaryMonitor(const std::vector<Rect>& monitors, int primary) noexcept;

// Whether any of the monitors (in stage pixels) shows that stage pixel.
bool AnyMonitorAt(const std::vector<Rect>& monitors, Point stage) noexcept;

// The stage pixel in the primary monitor's own pixels, when it lies on that
// monitor; false for any other, however far off (the engine moves no
// pointer there).
bool OnPrimary(Point stage, const Rect& primary, Point& onMonitor) noexcept;

// The engine sees the primary monitor's pixels as (0, 0) … (W - 1, H - 1);
// the shell speaks in stage pixels.
constexpr Point ToMonitor(Point stage, const Rect& m) noexcept { return {stage.x - m.x, stage.y - m.y}; }
constexpr Point ToStage(Point onMonitor, const Rect& m) noexcept { return {onMonitor.x + m.x, onMonitor.y + m.y}; }

// The accelerator the shell grabs for Ctrl+F<n>.
std::string Accelerator(int functionKey);

}  // namespace quellin::gnome
