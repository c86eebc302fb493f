//===- EmbeddedArtwork.h - the picture stored in a song's file ---*- C++ -*-===//
//
// Reads tags only (never the audio properties): ID3v2 APIC (MP3, AIFF, WAV), MP4 "covr",
// FLAC picture blocks, METADATA_BLOCK_PICTURE of Ogg Vorbis, Opus and Ogg FLAC, ASF
// "WM/Picture". Of several pictures the front cover, else the first.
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

/// The embedded picture's bytes; none when the file is not a format TagLib knows, holds
/// no picture or only one over kMaximumArtworkBytes.
[[nodiscard]] std::optional<std::string> embeddedArtwork(const RegularFile& file);

}  // namespace ov::access
