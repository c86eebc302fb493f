//===- CommandArguments.h - what search, copy and paste share about their arguments ---*- C++ -*-===//
//
// The command line itself is parsed once, from tool()'s table (app/common/CommandLine);
// these are the values' checks and the two error lines the commands print.
//
// Owns: nothing. Threads: any.
//===----------------------------------------------------------------------------===//
#pragma once

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ov::app::browse {

/// A whole number of at least 0; none for anything else.
[[nodiscard]] inline std::optional<long> wholeNumber(std::string_view text) {
    long v = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc{} || end != text.data() + text.size() || v < 0) return std::nullopt;
    return v;
}

/// Prints "ovbrowse COMMAND: message (try ovbrowse COMMAND --help)"; returns the usage exit.
inline int usageError(const std::string& command, const std::string& message) {
    std::fprintf(stderr, "ovbrowse %s: %s (try ovbrowse %s --help)\n", command.c_str(), message.c_str(),
                 command.c_str());
    return 2;
}

/// Prints "ovbrowse COMMAND: message"; returns the failure exit.
inline int failure(const std::string& command, const std::string& message) {
    std::fprintf(stderr, "ovbrowse %s: %s\n", command.c_str(), message.c_str());
    return 1;
}

/// failure's line for a standard output that refused the text, with errno's reason.
inline int outputFailure(const std::string& command) {
    return failure(command, std::string("cannot write the output: ") + std::strerror(errno));
}

}  // namespace ov::app::browse
