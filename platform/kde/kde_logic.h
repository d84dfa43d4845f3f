// The KDE platform's own decisions, with no Qt or D-Bus header so that the
// host tests check them: what the KWin script reports (the outputs' layout,
// an edge pixel) and who holds a hotkey.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"
#include "product/product.h"

namespace quellin::kde {

// KWin and the objects of it that the program uses.
inline constexpr char KWIN_SERVICE[] = "org.kde.KWin";
inline constexpr char SCRIPTING_PATH[] = "/Scripting";
inline constexpr char SCRIPTING_INTERFACE[] = "org.kde.kwin.Scripting";
inline constexpr char EIS_PATH[] = "/org/kde/KWin/EIS/RemoteDesktop";
inline constexpr char EIS_INTERFACE[] = "org.kde.KWin.EIS.RemoteDesktop";
// connectToEIS's capabilities: the program asks for a pointer only.
inline constexpr int EIS_POINTER = 2;

// The script's name in KWin: one per session, so that a start finds the one
// a killed copy left.
inline constexpr char SCRIPT_PLUGIN[] = "quellin-edges";
// What the script calls.
inline constexpr char PROGRAM_PATH[] = "/io/github/quellin/KWin";
inline constexpr char PROGRAM_INTERFACE[] = "io.github.quellin.KWin";
// The program's component among KDE's global shortcuts.
inline constexpr char SHORTCUT_COMPONENT[] = "quellin";

// The script's text for the program of that unique bus name: its reports
// go to that copy alone, which no later copy shares, at the path and
// interface above, and carry the secret that copy made, which no other
// script in KWin knows (any client may load one, and its calls come from
// KWin too).
std::string ScriptFor(std::string_view scriptTemplate, std::string_view uniqueName, std::string_view secret);

// An edge report sent at sentMs (the script's clock, milliseconds since
// 1970, as its text) is acted on only while the pointer may still be there:
// a report that waited for a busy program is ignored.
inline constexpr long long MAX_REPORT_AGE_MS = 500;
bool FreshReport(std::string_view sentMs, long long nowMs);

// The script's file, in a folder of the user's alone: one name per copy and
// load. KWin reads a loaded script's file later, in a thread of its own; a
// script that its loader has already unloaded may read it too, so two loads
// never share a file.
std::string ScriptFileName(int pid, int load);
// The copy whose file that name is; false for any other name.
bool ScriptFilePid(std::string_view name, int& pid);
// Whether the script may be written into a folder: one of the user's
// alone (a directory of theirs that nobody else may enter).
bool OwnFolder(bool directory, unsigned owner, unsigned mode, unsigned user);

// "x y w h,x y w h,…": the outputs, the primary first, in KWin's logical
// pixels. False for anything else, or a layout no compositor makes (as
// PlausibleMonitors), which changes nothing.
bool ParseOutputs(std::string_view text, std::vector<Rect>& outputs);

// "x y": the edge pixel the pointer came onto. False for anything else.
bool ParsePoint(std::string_view text, Point& point);

// Who holds a hotkey, by the names KWin gives the component and its action
// ("KWin", "Switch to Desktop 1"): KWin for "Switch to Desktop 1"; empty
// when KWin names no component.
std::string HolderText(std::string_view component, std::string_view action);

// One action that KWin says holds a key: its component's unique and shown
// names, and the action's shown name.
struct KeyHolder {
    std::string component;
    std::string componentName;
    std::string actionName;
};

// Whether KWin granted a hotkey: it answers a taken key with an empty one
// in its place, so any key that is not empty is the program's.
bool Granted(const std::vector<std::string>& keys);

// Who holds a refused hotkey, as HolderText says it: the first holder that
// is not the program's own component ("quellin"); empty when there is none.
std::string HolderOf(const std::vector<KeyHolder>& holders);

}  // namespace quellin::kde
