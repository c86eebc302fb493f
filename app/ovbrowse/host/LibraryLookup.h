//===- LibraryLookup.h - groups and tracks of the published tree, as a user names them ---*- C++ -*-===//
//
// GROUP: a playlist's persistent ID, or a path of names below the root ("Mixtapes/Summer"),
// the first group of that name at each level; the root's own name is the root.
// ID: a Track ID or a track's persistent ID.
//
// Owns: nothing; what is found is shared with the tree. Threads: the main thread.
//===----------------------------------------------------------------------------===//
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "host/OVMediaManager.h"

namespace ov::app::browse {

[[nodiscard]] OVMediaGroupPtr findGroup(const OVMediaManager& manager, std::string_view group);
[[nodiscard]] OVMediaObjectPtr findTrack(const OVMediaManager& manager, std::string_view id);
/// Whether group, or a group below it, lists object.
[[nodiscard]] bool groupHolds(const OVMediaGroup& group, const OVMediaObject& object);

/// "no track ID", and why when the library file at libraryPath holds that track but the
/// plug-in leaves it out ("an audiobook in a protected format is not shown"). Reads the
/// file again: only for a track that was not found.
[[nodiscard]] std::string noTrack(const std::optional<std::string>& libraryPath, std::string_view id);

}  // namespace ov::app::browse
