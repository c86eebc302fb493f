//===- DesktopExec.h - a desktop entry's Exec line as argument vectors ---*- C++ -*-===//
//
// The words come from splitExecLine (ExecLine.h); field codes %f %u (one file) and %F %U
// (every file, each one argument) take files and URIs, %i the icon, %c the translated
// name, %k the entry's file, %% a percent sign; the deprecated %d %D %n %N %v %m expand to
// nothing; any other code makes the entry invalid. A line with %f or %u given several
// files starts one process per file. A code in a word with quotes stands in an argument
// that a shell will read (sh -c "player %f"), so, as GLib expands it, its value is quoted
// for the shell ('...', a ' as '\'', or escaped inside the shell's double quotes): a file
// name never becomes shell syntax. We never run a shell ourselves.
//
// Owns: nothing. Threads: any.
//===----------------------------------------------------------------------------===//
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/desktop/DesktopEntry.h"
#include "platform/system/Expected.h"
#include "platform/system/Export.h"

namespace ov::platform {

using ExecArgv = std::vector<std::string>;

struct OV_PLATFORM_EXPORT ExecCommands {
    std::vector<ExecArgv> commands;  // one per process to start
    bool hadFileCode = false;        // %f %F %u %U appeared
};

/// Expands entry's Exec line for files (absolute paths). With appendFiles, a line without
/// a file code takes each file as a last argument (as if it ended in %f), so that a file
/// is never lost. Fails, saying why, when the line is invalid.
[[nodiscard]] OV_PLATFORM_EXPORT Expected<ExecCommands> execArguments(const DesktopEntry& entry,
                                                                      const std::vector<std::string>& files,
                                                                      bool appendFiles);

/// value as one word for a POSIX shell: in single quotes, each ' written '\''.
[[nodiscard]] OV_PLATFORM_EXPORT std::string shellQuoted(std::string_view value);

/// For Terminal=true: argv run in the user's terminal emulator, $TERMINAL when it names an
/// installed program, else x-terminal-emulator, as "TERMINAL -e ARGV..."; none when
/// neither is installed.
[[nodiscard]] OV_PLATFORM_EXPORT std::optional<ExecArgv> inTerminal(const ExecArgv& argv);

}  // namespace ov::platform
