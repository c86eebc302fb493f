//===- Thumbnailers.cpp - the desktop's thumbnailer programs and file types ---*- C++ -*-===//
#include "platform/Thumbnailers.h"

#include <dirent.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <memory>

#include "platform/Files.h"
#include "platform/Processes.h"

namespace ov::platform {

namespace {

// Guesses a file's MIME type from its name, finds the thumbnailer program registered for a type,
// and splits that program's Exec line into arguments. Both lookups walk the folders from
// dataFolders in order, and the first folder with an answer ends the search. thumbnailerCommandFor
// returns the Exec text with its field codes still in it, and thumbnailerArguments fills them in.
// Nothing is cached, so each lookup reads the environment and the files again. The parsing relies
// on splitList dropping empty parts.
std::vector<std::string> splitList(std::string_view text, char separator) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= text.size()) {
        // With no separator left, find gives npos and min clamps it to the text's size, so the
        // last part is still taken and start then passes the end. "a;b;" gives "a" and "b"; the
        // empty rest after the last ';' is dropped.
        const std::size_t end = std::min(text.find(separator, start), text.size());
        if (end > start) parts.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

// Changes ASCII letters only, whatever the locale, so the bytes of UTF-8 names pass through
// unchanged.
std::string lowered(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// A carriage return is cut at the end only, which lets files with CRLF line ends parse like the
// others.
std::string trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
    return std::string(text);
}

struct ThumbnailerEntry {
    std::string exec;
    std::string tryExec;
    std::vector<std::string> mimeTypes;
};

// None when the file cannot be opened or gives no Exec. A key that occurs twice keeps its last
// value.
std::optional<ThumbnailerEntry> readThumbnailer(const std::string& path) {
    std::ifstream in(path);
    if (!in) return std::nullopt;
    ThumbnailerEntry entry;
    bool inGroup = false;
    for (std::string line; std::getline(in, line);) {
        const std::string text = trimmed(line);
        if (text.empty() || text[0] == '#') continue;
        if (text[0] == '[') {
            // Every group header sets this afresh, so keys of other groups are skipped, even when
            // they are also called Exec.
            inGroup = text == "[Thumbnailer Entry]";
            continue;
        }
        if (!inGroup) continue;
        // Only the first '=' separates: "Exec=prog --size=%s" has the value "prog --size=%s".
        const std::size_t equals = text.find('=');
        if (equals == std::string::npos) continue;
        const std::string key = trimmed(std::string_view(text).substr(0, equals));
        const std::string value = trimmed(std::string_view(text).substr(equals + 1));
        if (key == "Exec") entry.exec = value;
        else if (key == "TryExec") entry.tryExec = value;
        else if (key == "MimeType") entry.mimeTypes = splitList(value, ';');
    }
    if (entry.exec.empty()) return std::nullopt;
    return entry;
}

std::vector<std::string> namesInFolder(const std::string& folder) {
    std::vector<std::string> names;
    // unique_ptr does not call its deleter on null, so a folder that cannot be opened yields an
    // empty list without a closedir.
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), ::closedir);
    if (!dir) return names;
    while (const dirent* e = ::readdir(dir.get())) names.emplace_back(e->d_name);
    // readdir promises no order; sorting makes the choice between two thumbnailers for one type
    // repeatable.
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

std::vector<std::string> dataFolders() {
    std::vector<std::string> folders;
    const char* home = std::getenv("XDG_DATA_HOME");
    // Relative values are invalid by the base-directory rules and are ignored.
    if (home && home[0] == '/') folders.emplace_back(home);
    else folders.push_back(homeDirectory() + "/.local/share");
    const char* dirs = std::getenv("XDG_DATA_DIRS");
    const std::vector<std::string> listed = splitList(dirs && *dirs ? dirs : "/usr/local/share:/usr/share", ':');
    // Testing folder[0] relies on splitList never returning an empty string.
    for (const std::string& folder : listed)
        if (folder[0] == '/') folders.push_back(folder);
    return folders;
}

// Within one folder the highest weight wins, then the longest glob, and on a full tie the earlier
// line. Weights are not compared across folders.
std::optional<std::string> mimeTypeForFileName(std::string_view name) {
    const std::string lowerName = lowered(name);
    std::optional<std::string> best;
    int bestWeight = -1;
    std::size_t bestLength = 0;
    for (const std::string& folder : dataFolders()) {
        std::ifstream in(folder + "/mime/globs2");
        for (std::string line; std::getline(in, line);) {
            if (line.empty() || line[0] == '#') continue;
            // "50:video/mp4:*.mp4" splits into weight, type and glob; a fourth field, when there
            // is one, holds flags. For "A.MP4" the lowered name ends with ".mp4", so video/mp4 is
            // kept with weight 50 and length 5.
            const std::vector<std::string> fields = splitList(line, ':');
            if (fields.size() < 3) continue;
            const int weight = std::atoi(fields[0].c_str());
            const std::string& glob = fields[2];
            const bool caseSensitive = fields.size() > 3 && fields[3].find("cs") != std::string::npos;
            bool matches = false;
            // Suffix globs ("*.mp4") and literal names cover the video types; other
            // patterns are left to richer lookups.
            if (glob.size() > 1 && glob[0] == '*' && glob.find_first_of("*?[", 1) == std::string::npos) {
                // The view points into fields, which lives until the end of this line's iteration.
                const std::string_view suffix = std::string_view(glob).substr(1);
                matches = caseSensitive ? name.ends_with(suffix) : std::string_view(lowerName).ends_with(lowered(suffix));
            } else if (glob.find_first_of("*?[") == std::string::npos) {
                matches = caseSensitive ? name == glob : lowerName == lowered(glob);
            }
            if (matches && (weight > bestWeight || (weight == bestWeight && glob.size() > bestLength))) {
                best = fields[1];
                bestWeight = weight;
                bestLength = glob.size();
            }
        }
        if (best) break;  // a folder earlier in the search order wins
    }
    return best;
}

// The type must equal a listed one exactly, including case. Within a folder, files are tried in
// name order.
std::optional<std::string> thumbnailerCommandFor(std::string_view mimeType) {
    for (const std::string& folder : dataFolders()) {
        const std::string thumbnailers = folder + "/thumbnailers";
        for (const std::string& name : namesInFolder(thumbnailers)) {
            if (!name.ends_with(".thumbnailer")) continue;
            const std::optional<ThumbnailerEntry> entry = readThumbnailer(thumbnailers + "/" + name);
            if (!entry || std::find(entry->mimeTypes.begin(), entry->mimeTypes.end(), mimeType) == entry->mimeTypes.end())
                continue;
            // An entry whose TryExec program is not found is passed over, so it cannot hide a
            // usable one later in the search.
            if (!entry->tryExec.empty() && !findExecutable(entry->tryExec)) continue;
            return entry->exec;
        }
    }
    return std::nullopt;
}

// Inserted values are not scanned again, so a space or quote in a path stays inside its argument.
// With size 256, `prog -s %s "a b"` becomes prog, -s, 256 and a b. None for an unclosed quote, an
// unknown or cut-off field code, or a blank line.
std::optional<std::vector<std::string>> thumbnailerArguments(std::string_view exec, std::string_view input,
                                                             std::string_view uri, std::string_view output,
                                                             unsigned size) {
    std::vector<std::string> arguments;
    std::string current;
    // inWord is kept apart from current so that "" still counts as an argument, an empty one.
    bool inWord = false, quoted = false;
    for (std::size_t i = 0; i < exec.size(); ++i) {
        const char c = exec[i];
        if (quoted) {
            if (c == '"') {
                quoted = false;
            } else if (c == '\\' && i + 1 < exec.size() && std::string_view("\"`$\\").find(exec[i + 1]) != std::string_view::npos) {
                // Inside quotes a backslash is dropped only before one of these four characters;
                // before any other it stays as text.
                current += exec[++i];
            } else if (c == '%') {
                return std::nullopt;  // a field code inside quotes is not allowed
            } else {
                current += c;
            }
            continue;
        }
        if (c == ' ' || c == '\t') {
            if (inWord) arguments.push_back(std::move(current));
            // The string may have been moved from, so it is cleared before the next word is built
            // in it.
            current.clear();
            inWord = false;
            continue;
        }
        inWord = true;
        if (c == '"') {
            quoted = true;
        } else if (c == '%') {
            if (i + 1 >= exec.size()) return std::nullopt;
            switch (exec[++i]) {
                case 'i': current += input; break;
                case 'u': current += uri; break;
                case 'o': current += output; break;
                case 's': current += std::to_string(size); break;
                case '%': current += '%'; break;
                default: return std::nullopt;
            }
        } else {
            current += c;
        }
    }
    if (quoted) return std::nullopt;
    if (inWord) arguments.push_back(std::move(current));
    // A returned vector therefore has at least one element, the program.
    if (arguments.empty()) return std::nullopt;
    return arguments;
}

}  // namespace ov::platform
