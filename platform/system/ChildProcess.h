//===- ChildProcess.h - running a program in a child process, with a time limit ---*- C++ -*-===//
//
// The program gets an argument vector (no shell ever reads it), standard input from
// /dev/null or fed from a string, standard output and error to /dev/null unless asked
// otherwise, default signal handling and a process group of its own. It runs under a small
// keeper process that is its subreaper, so that the limit ends every process it started,
// even one in a session of its own; what it leaves running when it ends by itself is left
// alone. (A program started for the user and left running is startDetached's, in
// Processes.h.)
//
// Owns: nothing once it returns (the child is always reaped). Threads: any.
//===----------------------------------------------------------------------------===//
#pragma once

#include "platform/system/Export.h"

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ov::platform {

struct OV_PLATFORM_EXPORT ChildOutcome {
    enum class Kind {
        Exited,      ///< status is the exit code
        Signalled,   ///< status is the signal
        TimedOut,    ///< killed at the limit
        NotStarted,  ///< the program could not be started
    };
    Kind kind = Kind::NotStarted;
    int status = 0;
    [[nodiscard]] bool succeeded() const noexcept { return kind == Kind::Exited && status == 0; }
};

struct OV_PLATFORM_EXPORT ChildOptions {
    std::chrono::milliseconds timeLimit{10'000};
    /// Environment entries NAME=VALUE added to (or replacing those of) this process's.
    std::vector<std::string> environment;
    /// Keep standard error (for a tool whose messages help a test); else /dev/null.
    bool keepStandardError = false;
    /// A file that receives standard output (made or emptied); else /dev/null.
    std::optional<std::string> standardOutputFile;
    /// Send standard output to our standard error instead (a runner whose output is only
    /// messages).
    bool standardOutputToStandardError = false;
    /// Sent on standard input while the child runs, then end of file; else /dev/null. A
    /// child that stops reading ends the sending, never the host (no SIGPIPE).
    std::optional<std::string_view> input;
};

/// Runs argv[0] (found by findExecutable) to its end or its time limit.
[[nodiscard]] OV_PLATFORM_EXPORT ChildOutcome runChildProcess(const std::vector<std::string>& argv,
                                                              const ChildOptions& options = {});

}  // namespace ov::platform
