//===- Thumbnailers.h - the desktop's thumbnailer programs and file types ---*- C++ -*-===//
//
// A thumbnailer is a ".thumbnailer" key file in $XDG_DATA_HOME/thumbnailers or
// $XDG_DATA_DIRS/*/thumbnailers (dataFolders(), those earlier in that order win): its "Exec" line, the
// "MimeType"s it serves, and a "TryExec" program that must be installed. File types are
// ContentType.h's.
//
// Owns: results pass to the caller. Threads: any (reentrant; reads files each call).
//===----------------------------------------------------------------------------===//
#pragma once

#include "platform/system/Export.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ov::platform {

/// The Exec line of the first installed thumbnailer for mimeType; none when none is.
[[nodiscard]] OV_PLATFORM_EXPORT std::optional<std::string> thumbnailerCommandFor(std::string_view mimeType);

/// Splits an Exec line into arguments (splitExecLine) and puts the values into %i (input
/// path), %u (input URI), %o (output path), %s (size) and %%; none when the line is malformed (an unclosed quote, an
/// unknown field code) or empty.
[[nodiscard]] OV_PLATFORM_EXPORT std::optional<std::vector<std::string>> thumbnailerArguments(
    std::string_view exec, std::string_view input, std::string_view uri, std::string_view output, unsigned size);

}  // namespace ov::platform
