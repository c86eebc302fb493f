//===- KeyFile.cpp - the desktop's key files: groups of Key=Value lines ---*- C++ -*-===//
#include "platform/desktop/KeyFile.h"

namespace ov::platform {
namespace {

// '\r' is stripped at the end only, so files with CRLF line ends parse like the others.
std::string_view trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
    return text;
}

}  // namespace

bool forEachKeyFileEntry(std::string_view text, std::string_view group,
                         const std::function<void(std::string_view, const std::string&)>& visit) {
    // found stays true once the group was seen, while inGroup follows the latest header. A group
    // that appears twice therefore has the entries of both parts visited.
    bool found = false, inGroup = false;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view line = trim(text.substr(0, end));
        // A last line without a newline is still handled: find gives npos, the whole rest was
        // taken as the line, and the empty view ends the loop.
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        if (line.empty() || line.front() == '#') continue;
        if (line.front() == '[') {
            // The name must match in full, the 2 being the brackets: "[Desktop Entry]" has 15
            // characters for a group name of 13.
            inGroup = line.size() == group.size() + 2 && line.back() == ']' && line.substr(1, group.size()) == group;
            found = found || inGroup;
            continue;
        }
        if (!inGroup) continue;
        // Only the first '=' separates, so "Exec=env A=1 app" keeps "env A=1 app" as its value.
        const std::size_t eq = line.find('=');
        if (eq == std::string_view::npos) continue;
        // Trimming comes before unescaping, so a blank written as \s at either end of the value
        // survives. The key is a view into text and the value a temporary, so a visitor must copy
        // what it keeps.
        visit(trim(line.substr(0, eq)), unescapeKeyFileValue(trim(line.substr(eq + 1))));
    }
    return found;
}

std::string unescapeKeyFileValue(std::string_view value) {
    std::string out;
    out.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) {
        // A backslash that ends the value has nothing to escape and is kept.
        if (value[i] != '\\' || i + 1 == value.size()) {
            out += value[i];
            continue;
        }
        // Each escape consumes both characters in one pass, so \\n yields a backslash and an n,
        // not a newline.
        switch (value[++i]) {
        case 's': out += ' '; break;
        case 'n': out += '\n'; break;
        case 't': out += '\t'; break;
        case 'r': out += '\r'; break;
        case '\\': out += '\\'; break;
        default:  // not a key file escape: both characters stand (the Exec quoting may use it)
            out += '\\';
            out += value[i];
        }
    }
    return out;
}

std::vector<std::string> splitList(std::string_view value, char separator) {
    std::vector<std::string> items;
    while (!value.empty()) {
        const std::size_t end = value.find(separator);
        const std::string_view item = value.substr(0, end);
        // "a;;b;" gives "a" and "b".
        if (!item.empty()) items.emplace_back(item);
        if (end == std::string_view::npos) break;
        value.remove_prefix(end + 1);
    }
    return items;
}

}  // namespace ov::platform
