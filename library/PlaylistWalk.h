//===- PlaylistWalk.h - the library dictionary to the flat list of playlist groups ---*- C++ -*-===//
//
// Owns: the groups pass to the caller; every track's media object is made once and
// shared by the groups that hold it. Threads: the caller's, plus up to three of its own
// while a large library's tracks are converted and its playlists made (the context's
// icon lookup is called from each).
//===----------------------------------------------------------------------------===//
#pragma once

#include <vector>

#include "host/OVMediaGroup.h"
#include "library/LibraryContext.h"
#include "platform/plist/PlistValue.h"

namespace ov::library {

/// Every playlist group of the library, the master playlist first when there is one, the
/// distinguished kinds ordered after it, then folders, smart and other playlists in file
/// order; folders hold their playlists (a link that would close a cycle is left out).
/// Hidden podcasts and Quillo playlists are left out, hidden podcasts' tracks with them.
[[nodiscard]] std::vector<OVMediaGroupPtr> playlistsInDictionary(ov::plist::Value library,
                                                                 const LibraryContext& context);

}  // namespace ov::library
