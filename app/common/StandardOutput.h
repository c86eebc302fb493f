//===- StandardOutput.h - the end of a command: its output written and closed ---*- C++ -*-===//
//
// A command's results sit in stdio's buffer until the process ends; a full disk or a
// failed device shows only when that buffer is written. Both tools end through here so
// that such a failure is theirs (exit 1, one line on standard error), --help included.
//
// Owns: nothing. Threads: the main thread, once every other writer to stdout has ended.
//===----------------------------------------------------------------------------===//
#pragma once

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace ov::app {

/// Flushes and closes standard output; the command's status when that went well (or
/// the reader of a pipe has gone, which a command that writes to a pipe expects), else
/// 1 with "PROGRAM: cannot write standard output: REASON" on standard error, unless the
/// command failed already and said why.
[[nodiscard]] inline int closeStandardOutput(const std::string& program, int status) {
    bool failed = std::ferror(stdout) != 0;
    int err = 0;
    if (std::fflush(stdout) != 0) {
        failed = true;
        err = errno;
    }
    if (std::fclose(stdout) != 0 && !failed) {
        failed = true;
        err = errno;
    }
    if (!failed || err == EPIPE || status != 0) return status;
    std::fprintf(stderr, "%s: cannot write standard output%s%s\n", program.c_str(), err ? ": " : "",
                 err ? std::strerror(err) : "");
    return 1;
}

}  // namespace ov::app
