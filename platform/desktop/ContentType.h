//===- ContentType.h - a file's MIME type, as the desktop guesses it ---*- C++ -*-===//
//
// GIO's content-type guess (g_content_type_guess), the one every GNOME program makes: the
// shared MIME database's globs by weight (a case-sensitive glob such as "*.C" only in its
// case; a user's glob weighed against the system's, not taken first) and, where they are
// ambiguous or no glob matches, its magic rules on the file's first bytes. The database
// is that of the data folders (dataFolders()) at the time of the call.
//
// Owns: results pass to the caller. Threads: any (the calls into GIO, whose database is
// the process's, take one lock).
//===----------------------------------------------------------------------------===//
#pragma once

#include "platform/system/Export.h"

#include <optional>
#include <string>
#include <string_view>

namespace ov::platform {

/// How many of a file's first bytes the guess reads, as GIO's own file information does.
inline constexpr std::size_t kContentSniffLength = 4096;

/// The MIME type of a file named name whose first bytes are data (none: by its name
/// alone); "application/octet-stream" when nothing tells.
[[nodiscard]] OV_PLATFORM_EXPORT std::string mimeTypeForData(std::string_view name,
                                                             std::optional<std::string_view> data);

/// The MIME type of the file at path from its name and its first kContentSniffLength
/// bytes (its name alone when it cannot be read).
[[nodiscard]] OV_PLATFORM_EXPORT std::string mimeTypeForFile(const std::string& path);

}  // namespace ov::platform
