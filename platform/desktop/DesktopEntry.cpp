//===- DesktopEntry.cpp - desktop entry files of installed applications ---*- C++ -*-===//
#include "platform/desktop/DesktopEntry.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <set>

#include "platform/desktop/BaseFolders.h"
#include "platform/desktop/KeyFile.h"
#include "platform/desktop/Localization.h"
#include "platform/system/Files.h"
#include "platform/system/Processes.h"

namespace ov::platform {
namespace {

/// Every entry of the application folders in precedence order, the first of each ID only.
void forEachEntry(const std::function<bool(const DesktopEntry&)>& visit) {
    // Shared by the whole walk, so an ID met in one folder also shuts out its namesakes in the
    // folders after it.
    std::set<std::string, std::less<>> seen;
    for (const std::string& folder : applicationFolders()) {
        std::error_code ec;
        std::vector<std::filesystem::path> files;
        // A folder that does not exist sets ec and is passed over. An error partway ends the walk
        // of this folder only, and the files gathered so far are still visited.
        for (auto it = std::filesystem::recursive_directory_iterator(folder, ec);
             !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
            if (it->path().extension() == ".desktop") files.push_back(it->path());
        }
        // Directory iteration has no defined order, so sorting keeps the outcome repeatable. It
        // also settles ID clashes inside one folder: foo/bar.desktop and foo-bar.desktop both
        // become "foo-bar.desktop", and the first sorts ahead and wins.
        std::sort(files.begin(), files.end());
        for (const auto& file : files) {
            std::string id = file.lexically_relative(folder).string();
            std::replace(id.begin(), id.end(), '/', '-');
            // The ID is recorded before the file is read, which is what lets an unreadable or
            // hidden entry still mask later ones.
            if (!seen.insert(id).second) continue;
            std::optional<DesktopEntry> entry = readDesktopEntry(file.string(), id);
            // A true result from visit ends the walk over all folders, not just this one.
            if (entry && visit(*entry)) return;
        }
    }
}

// Stops at the first entry that passes both tests and copies it out, as the visited one lives only
// for the call. isLaunchable runs first, so matches sees launchable entries only.
std::optional<DesktopEntry> findLaunchable(const std::function<bool(const DesktopEntry&)>& matches) {
    std::optional<DesktopEntry> found;
    forEachEntry([&](const DesktopEntry& entry) {
        if (!isLaunchable(entry) || !matches(entry)) return false;
        found = entry;
        return true;
    });
    return found;
}

}  // namespace

std::optional<DesktopEntry> readDesktopEntry(const std::string& path, std::string id) {
    std::optional<std::string> text = readWholeFile(path);
    if (!text) return std::nullopt;
    DesktopEntry entry;
    entry.path = path;
    entry.id = std::move(id);
    // Translations are collected first because the choice follows the user's language order, not
    // the order of lines in the file. For "Name[fr]", 8 characters long, substr(5, 2) yields the
    // key "fr".
    std::map<std::string, std::string, std::less<>> translatedNames;
    // When a key is repeated, the later line overwrites the earlier one. The flags become true
    // only for the exact text "true".
    const bool found = forEachKeyFileEntry(*text, "Desktop Entry", [&](std::string_view key, const std::string& value) {
        if (key == "Type") entry.type = value;
        else if (key == "Name") entry.name = value;
        else if (key == "Exec") entry.exec = value;
        else if (key == "TryExec") entry.tryExec = value;
        else if (key == "Path") entry.workingFolder = value;
        else if (key == "Icon") entry.icon = value;
        else if (key == "MimeType") entry.mimeTypes = splitList(value, ';');
        else if (key == "Hidden") entry.hidden = value == "true";
        else if (key == "DBusActivatable") entry.dbusActivatable = value == "true";
        else if (key == "Terminal") entry.terminal = value == "true";
        else if (key.starts_with("Name[") && key.ends_with("]"))
            translatedNames[std::string(key.substr(5, key.size() - 6))] = value;
    });
    if (!found) return std::nullopt;
    // Stands as the fallback when no language in the list has a translation; the loop stops at the
    // first that has.
    entry.localizedName = entry.name;
    for (const std::string& language : desktopLanguageNames()) {
        if (auto it = translatedNames.find(language); it != translatedNames.end()) {
            entry.localizedName = it->second;
            break;
        }
    }
    return entry;
}

std::vector<std::string> applicationFolders() {
    std::vector<std::string> folders = dataFolders();
    for (std::string& folder : folders) folder += "/applications";
    return folders;
}

bool isLaunchable(const DesktopEntry& entry) {
    if (entry.type != "Application" || entry.hidden) return false;
    if (entry.exec.empty() && !entry.dbusActivatable) return false;
    // The search for the program comes last, so entries already ruled out by the cheaper tests
    // never cause it.
    return entry.tryExec.empty() || findExecutable(entry.tryExec).has_value();
}

std::optional<DesktopEntry> findApplicationNamed(std::string_view name) {
    return findLaunchable([&](const DesktopEntry& entry) { return entry.name == name; });
}

std::optional<DesktopEntry> defaultApplicationForType(std::string_view mimeType) {
    // The order of this vector is the precedence: a list is consulted only when no list before it
    // named a launchable application.
    std::vector<std::string> lists{baseFolder("XDG_CONFIG_HOME", ".config") + "/mimeapps.list"};
    for (const std::string& dir : baseFolderList("XDG_CONFIG_DIRS", "/etc/xdg"))
        lists.push_back(dir + "/mimeapps.list");
    for (const std::string& dir : applicationFolders()) lists.push_back(dir + "/mimeapps.list");
    for (const std::string& list : lists) {
        std::optional<std::string> text = readWholeFile(list);
        if (!text) continue;
        std::vector<std::string> named;
        forEachKeyFileEntry(*text, "Default Applications", [&](std::string_view key, const std::string& value) {
            if (key == mimeType) named = splitList(value, ';');
        });
        // IDs that are not installed or not launchable are skipped, so the next ID, then the next
        // list, gets its turn. Each ID walks the application folders anew. The entry's own
        // MimeType is not consulted here.
        for (const std::string& id : named) {
            std::optional<DesktopEntry> entry = findLaunchable([&](const DesktopEntry& e) { return e.id == id; });
            if (entry) return entry;
        }
    }
    // Reached when no list gave a usable default. The type must equal a listed item exactly.
    return findLaunchable([&](const DesktopEntry& entry) {
        return std::find(entry.mimeTypes.begin(), entry.mimeTypes.end(), mimeType) != entry.mimeTypes.end();
    });
}

std::string applicationBusName(const DesktopEntry& entry) {
    std::string_view id = entry.id;
    if (id.ends_with(".desktop")) id.remove_suffix(8);
    return std::string(id);
}

// "org.example.My-App.desktop" gives "/org/example/My_App". The '-' has to go because D-Bus allows
// only letters, digits and '_' in the elements of an object path.
std::string applicationObjectPath(const DesktopEntry& entry) {
    std::string path = "/" + applicationBusName(entry);
    for (char& c : path) {
        if (c == '.') c = '/';
        else if (c == '-') c = '_';
    }
    return path;
}

}  // namespace ov::platform
