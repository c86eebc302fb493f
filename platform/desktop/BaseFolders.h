//===- BaseFolders.h - the desktop's base folders for data and configuration ---*- C++ -*-===//
//
// The XDG_* variables name them; a relative value is invalid and the default stands in.
//
// Owns: results pass to the caller. Threads: any (reads the environment each call).
//===----------------------------------------------------------------------------===//
#pragma once

#include "platform/system/Export.h"

#include <string>
#include <string_view>
#include <vector>

namespace ov::platform {

/// A single base folder: variable's value when absolute, else homeRelative below the home
/// folder ("XDG_CONFIG_HOME", ".config").
[[nodiscard]] OV_PLATFORM_EXPORT std::string baseFolder(const char* variable, std::string_view homeRelative);

/// A base folder search list: the absolute entries of variable's ':'-separated value, or
/// of fallback when it is unset or empty ("XDG_CONFIG_DIRS", "/etc/xdg").
[[nodiscard]] OV_PLATFORM_EXPORT std::vector<std::string> baseFolderList(const char* variable,
                                                                         std::string_view fallback);

/// The data folders in the order they are searched: $XDG_DATA_HOME (else
/// ~/.local/share), then $XDG_DATA_DIRS (else /usr/local/share:/usr/share). Callers append
/// their own subfolder ("applications", "thumbnailers", "mime").
[[nodiscard]] OV_PLATFORM_EXPORT std::vector<std::string> dataFolders();

}  // namespace ov::platform
