//===- PlaylistExport.h - a group's tracks as a playlist file another player reads ---*- C++ -*-===//
//
// M3U8 (#EXTM3U, then #EXTINF:SECONDS,ARTIST - TITLE and the location of each track),
// XSPF 1 (location, title, creator, album, duration in milliseconds, trackNum), or the
// player's own property list (a library file of the group and its tracks, led by a master
// playlist, which the player imports and tree --library opens). A location is the file
// the plug-in finds for the track on this machine (OVFileResolution: the other Unicode
// form, the --map mappings), as a file URI or, given a folder, a path relative to it.
//
// Owns: the texts it returns. Threads: the main thread (the groups belong to the tree).
//===----------------------------------------------------------------------------===//
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/OVMediaGroup.h"
#include "host/OVMediaManager.h"
#include "platform/system/Expected.h"

namespace ov::app::browse {

enum class PlaylistFormat { M3u8, Xspf, Plist };

/// "m3u8", "xspf" or "plist"; none for anything else.
[[nodiscard]] std::optional<PlaylistFormat> playlistFormatNamed(std::string_view name);
/// ".m3u8", ".xspf", ".plist".
[[nodiscard]] std::string_view playlistExtension(PlaylistFormat format);
[[nodiscard]] std::string_view playlistMimeType(PlaylistFormat format);

/// The playlist file of group. relativeTo: an absolute folder the locations are written
/// relative to (a location that cannot be written as a line is a file URI all the same).
[[nodiscard]] ov::platform::Expected<std::string> exportPlaylist(OVMediaManager& manager, const OVMediaGroupPtr& group,
                                                                 PlaylistFormat format,
                                                                 const std::optional<std::string>& relativeTo);

/// The playlists group stands for: itself, or for a folder every playlist below it that is
/// not a folder itself, each once, in the tree's order.
[[nodiscard]] std::vector<OVMediaGroupPtr> playlistsOf(const OVMediaGroupPtr& group);

/// A file name for a playlist's name: no '/', no control character, no leading dot, at
/// most 180 bytes of whole UTF-8 characters before the extension, never empty; taken
/// names (the names given so far, without regard to case or Unicode form, which many file
/// systems ignore) get " (2)", " (3)"... added. taken holds the names' folded forms.
[[nodiscard]] std::string playlistFileName(std::string_view name, std::string_view extension,
                                           std::vector<std::string>& taken);

}  // namespace ov::app::browse
