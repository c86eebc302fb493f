//===- CoverFile.h - the picture file beside a song ---*- C++ -*-===//
//
// A folder's cover is the first of cover, folder, front, album (any letter case), each
// with .jpg, .jpeg, .png, .webp in that order, that is a regular file of at most
// kMaximumArtworkBytes.
//
// Owns: results pass to the caller. Threads: any (reentrant).
//===----------------------------------------------------------------------------===//
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ov::access {

/// The name of the folder's cover among the names it holds; none when there is none.
/// Of names equal but for case, the first in byte order.
[[nodiscard]] std::optional<std::string> coverFileName(std::vector<std::string> namesInFolder);

/// The bytes of the cover file in folder; none when there is none or it cannot be read.
[[nodiscard]] std::optional<std::string> coverFileInFolder(const std::string& folder);

}  // namespace ov::access
