//===- TagReader.h - the picture in a song's tags, in a module of its own ---*- C++ -*-===//
//
// TagLib is linked into MelvanoAccessTags.so beside the artwork library, not into the
// library itself: binding TagLib's C++ symbols would cost every host that binds the
// artwork library at its start, and most processes never ask for a picture.
// embeddedArtwork (EmbeddedArtwork.h) loads the module with the first song it reads.
//
// Owns: results pass to the caller. Threads: any (reentrant).
//===----------------------------------------------------------------------------===//
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace ov::access {

/// The module's file name, in the artwork library's folder, and its one entry point.
inline constexpr char kTagReaderModule[] = "MelvanoAccessTags.so";
inline constexpr char kTagReaderEntry[] = "OVAccessTagsCopyPicture";
/// The entry: reads the open file fd (and closes it); 0 with *outBytes a block from
/// malloc of *outSize bytes that the caller frees, or -1 and nothing written.
using TagReaderEntry = int (*)(int fd, char** outBytes, std::size_t* outSize);

/// The picture in the tags of the open file fd, which it closes: ID3v2 APIC (MP3, AIFF,
/// WAV), MP4 "covr", FLAC picture blocks, METADATA_BLOCK_PICTURE of Ogg Vorbis, Opus and
/// Ogg FLAC, ASF "WM/Picture"; of several pictures the front cover, else the first. None
/// when TagLib does not know the format, or there is no picture of at most
/// kMaximumArtworkBytes. Reads tags only, never the audio properties.
[[nodiscard]] std::optional<std::string> pictureInTags(int fd);

}  // namespace ov::access
