//===- DesktopTestSetup.h - the folders the desktop tests' process made ---*- C++ -*-===//
//
// Owns: nothing (main removes the folders). Threads: the test thread.
//===----------------------------------------------------------------------------===//
#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace desktoptest {

inline constexpr std::string_view kApplicationDomain = "org.ovbrowse.desktoptest";

struct Folders {
    std::string root;
    [[nodiscard]] std::string path(std::string_view relative) const { return root + "/" + std::string(relative); }
    /// Writes relative (its folders made) and returns its full path.
    std::string write(std::string_view relative, std::string_view text) const {
        const std::string p = path(relative);
        std::filesystem::create_directories(std::filesystem::path(p).parent_path());
        std::ofstream(p, std::ios::binary | std::ios::trunc) << text;
        return p;
    }
    /// Removes every desktop entry, mimeapps list and preference a test wrote.
    void reset() const {
        for (const char* f : {"data", "sys", "config", "home/prefs"}) {
            std::error_code ec;
            std::filesystem::remove_all(path(f), ec);
            std::filesystem::create_directories(path(f), ec);
        }
    }
};

extern Folders gFolders;

}  // namespace desktoptest
