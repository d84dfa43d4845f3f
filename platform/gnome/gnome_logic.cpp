#include "platform/gnome/gnome_logic.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace quellin::gnome {

SessionKind ChooseSessionKind(const SessionFacts& facts) noexcept {
    if (facts.extensionOnBus) return SessionKind::Gnome;
    switch (facts.extensionState) {
        case 0:
            return SessionKind::GnomeNoExtension;
        case EXTENSION_DISABLED:
        case EXTENSION_INITIALIZED:
        // On its way in or out: the window waits for it as for an enable.
        case EXTENSION_DEACTIVATING:
        case EXTENSION_ACTIVATING:
            return SessionKind::GnomeNotEnabled;
        case EXTENSION_OUT_OF_DATE:
            return SessionKind::GnomeOutOfDate;
        default:
            // Enabled but not on the bus is an extension that failed.
            return SessionKind::GnomeBroken;
    }
}

namespace {

// "GNOME Shell 48" from "48.7"; "GNOME Shell" when it did not say.
std::string ShellName(const SessionFacts& facts) {
    const std::string major = facts.shellVersion.substr(0, facts.shellVersion.find('.'));
    return major.empty() ? "GNOME Shell" : "GNOME Shell " + major;
}

// What mends an extension that GNOME Shell has not got, or has for another
// version: the one made for this shell, which a running shell on Wayland
// reads only at the next login.
std::string InstallStep(const SessionFacts& facts) {
    return "the quellin package made for your system's release, or Quellin's extension for " + ShellName(facts) +
           " from extensions.gnome.org, then log out and in again";
}

// The shell versions of this release's extension, "43,45,46", in order.
std::vector<int> ShellVersions() {
    std::vector<int> versions;
    for (const char* p = QUELLIN_SHELL_VERSIONS; *p;) {
        char* end = nullptr;
        versions.push_back(static_cast<int>(std::strtol(p, &end, 10)));
        p = *end ? end + 1 : end;
    }
    return versions;
}

// "43 and 45 to 51": runs of consecutive versions as ranges.
std::string ShellVersionsText(const std::vector<int>& versions) {
    std::vector<std::string> runs;
    for (std::size_t i = 0; i < versions.size();) {
        std::size_t j = i;
        while (j + 1 < versions.size() && versions[j + 1] == versions[j] + 1) ++j;
        runs.push_back(j == i ? std::to_string(versions[i])
                              : std::to_string(versions[i]) + " to " + std::to_string(versions[j]));
        i = j + 1;
    }
    std::string text;
    for (std::size_t i = 0; i < runs.size(); ++i)
        text += (i == 0 ? "" : i + 1 == runs.size() ? " and " : ", ") + runs[i];
    return text;
}

// For an extension that the shell has out of date where this release has
// none for that shell (one newer than it knows): which shells it serves, and
// where a later release comes from. Empty when the shell did not say its
// version or this release has an extension for it.
std::string NoExtensionForThisShell(const SessionFacts& facts) {
    const std::vector<int> versions = ShellVersions();
    const int major = std::atoi(facts.shellVersion.c_str());
    if (major <= 0 || std::find(versions.begin(), versions.end(), major) != versions.end()) return {};
    return "this Quellin's extension is for GNOME Shell " + ShellVersionsText(versions) + "; a release for " +
           ShellName(facts) + ", once there is one, comes from " + QUELLIN_PROJECT_URL;
}

}  // namespace

std::string SessionMessage(SessionKind kind, const SessionFacts& facts) {
    const std::string uuid = EXTENSION_UUID;
    switch (kind) {
        case SessionKind::GnomeNoExtension:
            if (facts.extensionInstalled)
                return "GNOME Shell has not read the extension " + uuid +
                       " installed since this login: log out and in again";
            return "GNOME Shell has no extension " + uuid + ": install " + InstallStep(facts);
        case SessionKind::GnomeNotEnabled:
            return "the GNOME Shell extension " + uuid + " is not enabled; enable it with: gnome-extensions enable " +
                   uuid;
        case SessionKind::GnomeOutOfDate: {
            const std::string newer = NoExtensionForThisShell(facts);
            if (!newer.empty())
                return "the GNOME Shell extension " + uuid + " installed here is not made for " + ShellName(facts) +
                       ": " + newer;
            return "the GNOME Shell extension " + uuid + " installed here is not made for " + ShellName(facts) +
                   ": install " + InstallStep(facts);
        }
        case SessionKind::GnomeBroken: {
            std::string why =
                facts.extensionError.empty() ? "state " + std::to_string(facts.extensionState) : facts.extensionError;
            for (char& c : why)
                if (c == '\n' || c == '\r') c = ' ';
            return "the GNOME Shell extension " + uuid + " failed in " + ShellName(facts) + " (" + why + "): install " +
                   InstallStep(facts);
        }
        case SessionKind::Gnome:
            break;
    }
    return {};
}

SessionNotice SessionNoticeFor(SessionKind kind, const SessionFacts& facts) {
    const std::string uuid = EXTENSION_UUID;
    const std::string summary = "Quellin needs its GNOME Shell extension";
    const std::string step = "Install " + InstallStep(facts) + ".";
    switch (kind) {
        case SessionKind::GnomeNoExtension:
            if (facts.extensionInstalled)
                return {summary,
                        "GNOME Shell has not read it yet, since it was installed after you logged in. "
                        "Log out and in again."};
            return {summary, ShellName(facts) + " does not have it. " + step};
        case SessionKind::GnomeNotEnabled:
            return {summary, "Enable it in Extensions, or run: gnome-extensions enable " + uuid +
                                 ". Until then its hotkeys and edges do nothing."};
        case SessionKind::GnomeOutOfDate: {
            std::string newer = NoExtensionForThisShell(facts);
            if (!newer.empty()) {
                newer[0] = 'T';
                return {summary, "The one installed is not made for " + ShellName(facts) + ". " + newer + "."};
            }
            return {summary, "The one installed is not made for " + ShellName(facts) + ". " + step};
        }
        case SessionKind::GnomeBroken:
            return {summary, "It failed in " + ShellName(facts) +
                                 (facts.extensionError.empty() ? std::string(".") : ": " + facts.extensionError) + " " +
                                 step};
        case SessionKind::Gnome:
            break;
    }
    return {};
}

std::string Accelerator(int functionKey) { return "<Control>F" + std::to_string(functionKey); }

}  // namespace quellin::gnome
