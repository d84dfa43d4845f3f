#include "platform/kde/kde_logic.h"

#include <charconv>
#include <cstdint>

#include "platform/monitors.h"

namespace quellin::kde {

namespace {

void ReplaceOnce(std::string& text, std::string_view mark, std::string_view with) {
    const auto at = text.find(mark);
    if (at != std::string::npos) text.replace(at, mark.size(), with);
}

}  // namespace

std::string ScriptFor(std::string_view scriptTemplate, std::string_view uniqueName, std::string_view secret) {
    std::string out(scriptTemplate);
    ReplaceOnce(out, "@SERVICE@", uniqueName);
    ReplaceOnce(out, "@SECRET@", secret);
    ReplaceOnce(out, "@PATH@", PROGRAM_PATH);
    ReplaceOnce(out, "@INTERFACE@", PROGRAM_INTERFACE);
    return out;
}

namespace {

// Whole numbers separated by single spaces, exactly count of them.
bool Numbers(std::string_view text, int* values, int count) {
    const char* p = text.data();
    const char* end = p + text.size();
    for (int i = 0; i < count; ++i) {
        if (i > 0) {
            if (p == end || *p != ' ') return false;
            ++p;
        }
        const auto [next, error] = std::from_chars(p, end, values[i]);
        if (error != std::errc() || next == p) return false;
        p = next;
    }
    return p == end;
}

}  // namespace

bool ParseOutputs(std::string_view text, std::vector<Rect>& outputs) {
    std::vector<Rect> read;
    while (!text.empty()) {
        const auto comma = text.find(',');
        const std::string_view one = text.substr(0, comma);
        int v[4];
        if (!Numbers(one, v, 4)) return false;
        read.push_back({v[0], v[1], v[2], v[3]});
        if (comma == std::string_view::npos) break;
        text.remove_prefix(comma + 1);
        if (text.empty()) return false;
    }
    if (read.empty() || !PlausibleMonitors(read)) return false;
    outputs = std::move(read);
    return true;
}

bool ParsePoint(std::string_view text, Point& point) {
    int v[2];
    if (!Numbers(text, v, 2)) return false;
    point = {v[0], v[1]};
    return true;
}

bool FreshReport(std::string_view sentMs, long long nowMs) {
    long long sent = 0;
    const auto [next, error] = std::from_chars(sentMs.data(), sentMs.data() + sentMs.size(), sent);
    if (error != std::errc() || next != sentMs.data() + sentMs.size() || sentMs.empty()) return false;
    // A report from a little ahead (another core's clock) is as good as now.
    return sent <= nowMs + MAX_REPORT_AGE_MS && nowMs - sent <= MAX_REPORT_AGE_MS;
}

namespace {

constexpr std::string_view SCRIPT_FILE_PREFIX = "quellin-edges-";
constexpr std::string_view SCRIPT_FILE_SUFFIX = ".js";

}  // namespace

std::string ScriptFileName(int pid, int load) {
    return std::string(SCRIPT_FILE_PREFIX) + std::to_string(pid) + "-" + std::to_string(load) +
           std::string(SCRIPT_FILE_SUFFIX);
}

bool ScriptFilePid(std::string_view name, int& pid) {
    if (!name.starts_with(SCRIPT_FILE_PREFIX) || !name.ends_with(SCRIPT_FILE_SUFFIX)) return false;
    name.remove_prefix(SCRIPT_FILE_PREFIX.size());
    name.remove_suffix(SCRIPT_FILE_SUFFIX.size());
    const char* end = name.data() + name.size();
    int value = 0, load = 0;
    const auto [dash, error] = std::from_chars(name.data(), end, value);
    if (error != std::errc() || dash == name.data() || dash == end || *dash != '-' || value <= 0) return false;
    const auto [next, loadError] = std::from_chars(dash + 1, end, load);
    if (loadError != std::errc() || next == dash + 1 || next != end || load <= 0) return false;
    pid = value;
    return true;
}

bool OwnFolder(bool directory, unsigned owner, unsigned mode, unsigned user) {
    return directory && owner == user && (mode & 077) == 0;
}

std::string HolderText(std::string_view component, std::string_view action) {
    if (component.empty()) return {};
    std::string out(component);
    if (!action.empty()) out.append(" for \"").append(action).append("\"");
    return out;
}

bool Granted(const std::vector<std::string>& keys) {
    for (const std::string& key : keys)
        if (!key.empty()) return true;
    return false;
}

std::string HolderOf(const std::vector<KeyHolder>& holders) {
    for (const KeyHolder& h : holders)
        if (h.component != SHORTCUT_COMPONENT) return HolderText(h.componentName, h.actionName);
    return {};
}

}  // namespace quellin::kde
