//===- DesktopExec.h - a desktop entry's Exec line as an argument vector ---*- C++ -*-===//
//
// The words come from splitExecLine (ExecLine.h); field codes %f %u (one file)
// and %F %U (every file, each one argument) take files and URIs, %i the icon, %c the name,
// %k the entry's file, %% a percent sign; the deprecated %d %D %n %N %v %m expand to
// nothing; any other code makes the entry invalid. No shell ever sees the result.
//
// Owns: nothing. Threads: any.
//===----------------------------------------------------------------------------===//
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/DesktopEntry.h"

namespace ov::platform {

struct ExecArguments {
    std::optional<std::vector<std::string>> argv;  // none when the line is invalid
    std::string error;                             // why, when it is
    bool hadFileCode = false;                      // %f %F %u %U appeared
};

/// Expands entry's Exec line for files (absolute paths). With appendFiles, files are added
/// as arguments at the end when the line has no file code, so that a file is never lost.
[[nodiscard]] ExecArguments execArguments(const DesktopEntry& entry, const std::vector<std::string>& files,
                                          bool appendFiles);

}  // namespace ov::platform
