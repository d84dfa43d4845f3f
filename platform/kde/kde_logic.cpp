#include "platform/kde/kde_logic.h"

#include <charconv>
#include <cstdint>

#include "platform/monitors.h"

namespace quellin::kde {

std::string ScriptFor(std::string_view scriptTemplate, std::string_view uniqueName) {
    constexpr std::string_view MARK = "@SERVICE@";
    std::string out(scriptTemplate);
    const auto at = out.find(MARK);
    if (at != std::string::npos) out.replace(at, MARK.size(), uniqueName);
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
