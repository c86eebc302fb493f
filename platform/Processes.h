//===- Processes.h - starting programs by argument vector, never through a shell ---*- C++ -*-===//
//
// Owns: nothing; a detached program belongs to no one (it is not our child), a program
// run with input is waited for or killed before the call returns. Threads: any.
//===----------------------------------------------------------------------------===//
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ov::platform {

/// name itself when it holds a '/' and is an executable file, else the first executable
/// NAME in $PATH; none when there is none.
[[nodiscard]] std::optional<std::string> findExecutable(std::string_view name);

/// Starts argv detached: in a session of its own, with standard input, output and error
/// and no other descriptor of ours, in workingFolder (the home folder when empty or not a
/// folder). False with the reason in *error when it could not be started (no such
/// program, exec failed).
[[nodiscard]] bool startDetached(const std::vector<std::string>& argv, const std::string& workingFolder,
                                 std::string* error);

struct ProgramOutcome {
    bool started = false;
    bool timedOut = false;  // killed at the limit, with its whole process group
    int exitStatus = -1;    // its exit status when it exited; -1 otherwise
};

/// Runs argv in a process group of its own with input on its standard input and its
/// standard output sent to our standard error; waits at most limit.
[[nodiscard]] ProgramOutcome runWithInput(const std::vector<std::string>& argv, std::string_view input,
                                          std::chrono::milliseconds limit);

}  // namespace ov::platform
