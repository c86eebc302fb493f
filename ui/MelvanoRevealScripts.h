//===- MelvanoRevealScripts.h - the two scripts that reveal a playlist or a track ---*- C++ -*-===//
//
// The templates are filled only with values that cannot change what the script does: a
// playlist ID that is an integer value or a text of 1 to 19 decimal digits, a persistent
// ID of 1 to 16 hexadecimal digits. Both come from the library file or from pasteboard
// data that anyone can write; any other value counts as none.
//
// Owns: nothing; scripts are returned by value. Threads: any.
//===----------------------------------------------------------------------------===//
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/plist/PlistValue.h"

namespace ov::ui {

/// The playlist ID as it is written into a script, or none when value is not one.
[[nodiscard]] std::optional<std::string> scriptPlaylistID(ov::plist::Value value);
/// The persistent ID as it is written into a script, or none when text is not one.
[[nodiscard]] std::optional<std::string> scriptPersistentID(std::optional<std::string_view> text);

/// The script that brings the browser window forward and reveals the playlist.
[[nodiscard]] std::string playlistRevealScript(std::string_view playlistID);
/// The script that reveals the track of that persistent ID within the playlist.
[[nodiscard]] std::string trackRevealScript(std::string_view playlistID, std::string_view persistentID);

}  // namespace ov::ui
