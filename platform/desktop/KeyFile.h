//===- KeyFile.h - the desktop's key files: groups of Key=Value lines ---*- C++ -*-===//
//
// The format shared by desktop entries, thumbnailers and mimeapps.list: "[Group]" headers,
// "Key=Value" lines with blanks around the '=' ignored, '#' comments, and the string
// escapes \s \n \t \r \\ in values. Keys with a locale ("Name[fr]") are keys of their own.
//
// Owns: nothing; values pass to the visitor. Threads: any.
//===----------------------------------------------------------------------------===//
#pragma once

#include "platform/system/Export.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace ov::platform {

/// Calls visit(key, value) for each entry of the named group of a key file's text, the
/// value with its escapes undone; false when the text has no such group.
OV_PLATFORM_EXPORT bool forEachKeyFileEntry(std::string_view text, std::string_view group,
                                            const std::function<void(std::string_view, const std::string&)>& visit);

/// Undoes the string escapes of a key file value (\s \n \t \r \\); any other backslash
/// stands with the character after it.
[[nodiscard]] OV_PLATFORM_EXPORT std::string unescapeKeyFileValue(std::string_view value);

/// The items of a list value or search path, split at separator; empty items are dropped.
[[nodiscard]] OV_PLATFORM_EXPORT std::vector<std::string> splitList(std::string_view value, char separator);

}  // namespace ov::platform
