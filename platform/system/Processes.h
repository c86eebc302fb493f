//===- Processes.h - starting programs by argument vector, never through a shell ---*- C++ -*-===//
//
// A program run to its end with a time limit is runChildProcess's, in ChildProcess.h.
//
// Owns: nothing; a detached program belongs to no one (it is not our child). Threads: any.
//===----------------------------------------------------------------------------===//
#pragma once

#include "platform/system/Expected.h"
#include "platform/system/Export.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ov::platform {

/// name itself when it holds a '/' and is an executable file, else the first executable
/// NAME in $PATH; none when there is none.
[[nodiscard]] OV_PLATFORM_EXPORT std::optional<std::string> findExecutable(std::string_view name);

/// argv as the null-terminated array that exec and posix_spawn take; it points into argv,
/// so argv must outlive it.
[[nodiscard]] OV_PLATFORM_EXPORT std::vector<char*> argumentPointers(const std::vector<std::string>& argv);

/// Starts argv detached: in a session of its own, with standard input, output and error
/// and no other descriptor of ours, in workingFolder (the home folder when empty or not a
/// folder). The reason when it could not be started (no such program, exec failed).
OV_PLATFORM_EXPORT Expected<void> startDetached(const std::vector<std::string>& argv, const std::string& workingFolder);

}  // namespace ov::platform
