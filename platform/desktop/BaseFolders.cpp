//===- BaseFolders.cpp - the desktop's base folders for data and configuration ---*- C++ -*-===//
#include "platform/desktop/BaseFolders.h"

#include <cstdlib>

#include "platform/desktop/KeyFile.h"
#include "platform/system/Files.h"

namespace ov::platform {

// Resolves the desktop's base folders from environment variables, with a default for each.
// dataFolders puts the single user folder ahead of the system list, and that order is the search
// precedence.
std::string baseFolder(const char* variable, std::string_view homeRelative) {
    if (const char* value = std::getenv(variable); value && value[0] == '/') return value;
    return homeDirectory() + "/" + std::string(homeRelative);
}

std::vector<std::string> baseFolderList(const char* variable, std::string_view fallback) {
    const char* value = std::getenv(variable);
    std::vector<std::string> folders = splitList(value && *value ? value : fallback, ':');
    // Runs on the fallback's entries too. A variable that holds only relative entries gives an
    // empty list, not the fallback.
    std::erase_if(folders, [](const std::string& f) { return f.front() != '/'; });
    return folders;
}

std::vector<std::string> dataFolders() {
    std::vector<std::string> folders{baseFolder("XDG_DATA_HOME", ".local/share")};
    for (std::string& folder : baseFolderList("XDG_DATA_DIRS", "/usr/local/share:/usr/share"))
        folders.push_back(std::move(folder));
    return folders;
}

}  // namespace ov::platform
