//===- ItemLookup.h - the groups and tracks a command line names ---*- C++ -*-===//
//
// GROUP is a group's persistent ID, looked for in the tree and then the movie tree, or a
// path of names below the root ("Folder/Playlist"; "" or "/" is the root itself), the
// first child of that name at each level. ID is a track's "Track ID" or its persistent ID.
// Persistent IDs compare without regard to letter case (they are hexadecimal).
//
// Owns: results share the tree's groups and objects. Threads: the main thread; the
// trees must not change meanwhile.
//===----------------------------------------------------------------------------===//
#pragma once

#include <string_view>

#include "app/ovbrowse/TreeOutput.h"

namespace ovbrowse {

[[nodiscard]] OVMediaGroupPtr findGroup(const TreeView& view, std::string_view text);
[[nodiscard]] OVMediaObjectPtr findMediaObject(OVMediaManager& manager, const TreeView& view, std::string_view text);

}  // namespace ovbrowse
