//===- WatcherTestSupport.h - file edits for watcher tests ---*- C++ -*-===//
//
// Temp folders and writeFile come from tests/support/TestFiles.h.
//
// Owns: nothing. Threads: test thread.
//===----------------------------------------------------------------------------===//
#pragma once

#include "TestFiles.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include <fcntl.h>
#include <sys/stat.h>

namespace ovtest {

inline void appendFile(const std::string& path, std::string_view text) {
    std::ofstream out(path, std::ios::binary | std::ios::app);
    out << text;
}

/// Saves the way careful programs do: a new file next to path, renamed over it.
inline void replaceByRename(const std::string& path, std::string_view text) {
    writeFile(path + ".new", text);
    std::filesystem::rename(path + ".new", path);
}

/// Sets both times of path to seconds since 1970, as a touch with an old date does.
inline bool setFileTimes(const std::string& path, long seconds, long nanoseconds = 0) {
    timespec times[2] = {{seconds, nanoseconds}, {seconds, nanoseconds}};
    return ::utimensat(AT_FDCWD, path.c_str(), times, 0) == 0;
}

}  // namespace ovtest
