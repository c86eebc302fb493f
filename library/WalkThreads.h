//===- WalkThreads.h - how many threads the library walk's steps use ---*- C++ -*-===//
//
// The walk's steps run on several threads only for a large library: below a few thousand
// tracks or references, making threads costs more than they save (10,000 tracks load 10%
// faster in parts); past four, the threads wait on each other's page faults more than
// they work (eight parts were no faster than four on a 100,000-track library).
//
// Owns: nothing. Threads: any.
//===----------------------------------------------------------------------------===//
#pragma once

#include <cstddef>

#include "platform/system/Threads.h"

namespace ov::library {

inline constexpr std::size_t kWorkForParts = 5000;
inline constexpr std::size_t kMostParts = 4;

/// The number of threads for a step of `work` items (tracks, references): 1 when small.
[[nodiscard]] inline std::size_t walkParts(std::size_t work) {
    return work >= kWorkForParts ? ov::platform::concurrentParts(kMostParts) : 1;
}

}  // namespace ov::library
