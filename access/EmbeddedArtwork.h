//===- EmbeddedArtwork.h - the picture stored in a song's file ---*- C++ -*-===//
//
// The tags are read by the tag reader module (TagReader.h), which the first call loads
// from the folder of the library that holds this code.
//
// Owns: results pass to the caller. Threads: any (reentrant).
//===----------------------------------------------------------------------------===//
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "access/RegularFile.h"

namespace ov::access {

/// Pictures and cover files larger than this are refused.
inline constexpr std::uint64_t kMaximumArtworkBytes = std::uint64_t{16} << 20;

/// The embedded picture's bytes (pictureInTags); none when the file is not a format TagLib
/// knows, holds no picture or only one over kMaximumArtworkBytes, or the tag reader module
/// cannot be loaded.
[[nodiscard]] std::optional<std::string> embeddedArtwork(const RegularFile& file);

}  // namespace ov::access
