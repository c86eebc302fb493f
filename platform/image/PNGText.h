//===- PNGText.h - the text entries of a PNG file ---*- C++ -*-===//
//
// Thumbnails carry their facts (the file's URI, modification time, size) as uncompressed
// tEXt entries; these read them without decoding the picture and add them to a PNG.
//
// Owns: results pass to the caller. Threads: any (reentrant).
//===----------------------------------------------------------------------------===//
#pragma once

#include "platform/system/Export.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ov::platform {

using PNGTextEntries = std::vector<std::pair<std::string, std::string>>;

/// The tEXt entries (and uncompressed iTXt ones) of PNG bytes, in file order; none when
/// the bytes are not a PNG or its chunks are damaged.
[[nodiscard]] OV_PLATFORM_EXPORT std::optional<PNGTextEntries> pngTextEntries(std::string_view png);

/// png with the entries added as tEXt chunks right after its header chunk; none when png
/// is not a PNG or a keyword is empty, longer than 79 bytes or holds a NUL.
[[nodiscard]] OV_PLATFORM_EXPORT std::optional<std::string> pngWithTextEntries(std::string_view png,
                                                                               const PNGTextEntries& entries);

}  // namespace ov::platform
