//===- CopyOut.h - what copy writes, for every host command that copies out ---*- C++ -*-===//
//
// Owns: the returned text. Threads: the main thread (the groups belong to the tree).
//===----------------------------------------------------------------------------===//
#pragma once

#include <string>
#include <unordered_set>
#include <vector>

#include "host/OVMediaGroup.h"

namespace ov::app::browse {

/// Appends top, then the groups below it, depth first, each once (seen spans calls).
void appendWithDescendants(const OVMediaGroupPtr& top, std::vector<OVMediaGroupPtr>& out,
                           std::unordered_set<const OVMediaGroup*>& seen);

/// The player's pasteboard flavor made a library file that tree --library opens.
[[nodiscard]] std::string asLibraryFile(const std::string& flavor);

}  // namespace ov::app::browse
