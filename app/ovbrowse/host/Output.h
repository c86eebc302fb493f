//===- Output.h - writing results to standard output ---*- C++ -*-===//
//
// Owns: nothing. Threads: the main thread only.
//===----------------------------------------------------------------------------===//
#pragma once

#include <cstdio>
#include <string_view>

namespace ov::app::browse {

/// One fwrite and a flush; false when standard output refused it (closed pipe, full disk).
[[nodiscard]] inline bool writeToStdout(std::string_view text) {
    if (!text.empty() && std::fwrite(text.data(), 1, text.size(), stdout) != text.size()) return false;
    return std::fflush(stdout) == 0;
}

}  // namespace ov::app::browse
