//===- Thumbnails.h - the desktop's thumbnail of a file ---*- C++ -*-===//
//
// The thumbnail the file manager shows, by the freedesktop.org Thumbnail Managing
// Standard: looked up in the shared cache ($XDG_CACHE_HOME/thumbnails, else
// ~/.cache/thumbnails) and, when no valid one is there, made by the installed
// thumbnailer for the file's type in a child process with a time limit, then stored in
// the cache. A file that cannot be thumbnailed gets the standard's fail marker and is not
// tried again until it changes.
//
// Owns: results pass to the caller. Threads: any (reentrant; the cache is shared with
// other programs and written by rename only).
//===----------------------------------------------------------------------------===//
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/image/Image.h"
#include "platform/system/Export.h"

namespace ov::platform {

/// How long a thumbnailer may run before it is killed.
inline constexpr std::chrono::seconds kThumbnailerTimeLimit{10};

struct OV_PLATFORM_EXPORT ThumbnailSettings {
    std::chrono::milliseconds timeLimit = kThumbnailerTimeLimit;
};

/// The canonical URI of an absolute path as GLib writes it: "file://" and the path with
/// every byte outside the unreserved characters, the sub-delimiters other than ";", and
/// "/", ":", "@" percent-encoded in upper-case hexadecimal.
[[nodiscard]] OV_PLATFORM_EXPORT std::string thumbnailURIForPath(std::string_view absolutePath);

/// The cache's root folder; none when neither $XDG_CACHE_HOME (absolute) nor a home
/// folder gives one.
[[nodiscard]] OV_PLATFORM_EXPORT std::optional<std::string> thumbnailCacheRoot();

/// A thumbnail of the file at path, at most maxSide by maxSide (shape kept); none when
/// there is none and none can be made.
[[nodiscard]] OV_PLATFORM_EXPORT std::shared_ptr<const Bitmap> thumbnailForFile(const std::string& path,
                                                                                std::uint32_t maxSide,
                                                                                const ThumbnailSettings& settings = {});

}  // namespace ov::platform
