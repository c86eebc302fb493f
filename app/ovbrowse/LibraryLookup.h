//===- LibraryLookup.h - groups and tracks of the published tree, as a user names them ---*- C++ -*-===//
//
// GROUP: a playlist's persistent ID, or a path of names below the root ("Mixtapes/Summer"),
// the first group of that name at each level; the root's own name is the root.
// ID: a Track ID or a track's persistent ID.
//
// Owns: nothing; what is found is shared with the tree. Threads: the main thread.
//===----------------------------------------------------------------------------===//
#pragma once

#include <string_view>

#include "host/OVMediaManager.h"

namespace ovbrowse {

[[nodiscard]] OVMediaGroupPtr findGroup(const OVMediaManager& manager, std::string_view group);
[[nodiscard]] OVMediaObjectPtr findTrack(const OVMediaManager& manager, std::string_view id);

}  // namespace ovbrowse
