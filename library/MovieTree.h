//===- MovieTree.h - the separate tree of the library's videos ---*- C++ -*-===//
//
// Owns: the movie root and its groups pass to the caller; they share the media objects
// of the published tree. Threads: the builder's, plus up to three of its own that read a
// large library's groups (nothing may change them meanwhile).
//===----------------------------------------------------------------------------===//
#pragma once

#include <cstdint>
#include <vector>

#include "host/OVMediaGroup.h"
#include "library/LibraryContext.h"

namespace ov::library {

/// From version 8 on a playlist marked as holding videos leads the movie tree.
inline constexpr std::intptr_t kLastVersionWithoutVideosFirst = 7;

/// The movie root of a list whose element 0 is the published root: one movie group for
/// each later group that holds videos (its videos only; podcasts split by subscription),
/// nested by the playlists' parent links, under a root that holds every video once.
/// None when the list has fewer than two groups or no group holds a video at the top.
[[nodiscard]] OVMediaGroupPtr makeMovieTree(const std::vector<OVMediaGroupPtr>& list, const LibraryContext& context);

}  // namespace ov::library
