//===- PlaylistGroups.h - playlist dictionaries to host groups ---*- C++ -*-===//
//
// Owns: the groups it makes pass to the caller; they share the tracks' media objects.
// Threads: the builder's only.
//===----------------------------------------------------------------------------===//
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>

#include "host/OVMediaGroup.h"
#include "library/LibraryContext.h"
#include "platform/plist/PlistValue.h"

namespace ov::library {

class TrackIndex;

/// Hashes a track ID text of any string type, so that a lookup by a view allocates nothing.
/// Deliberately not noexcept: the standard library then keeps each key's hash in its node,
/// and a lookup among 100,000 tracks compares hashes instead of rehashing chained keys.
struct TrackIDHash {
    using is_transparent = void;
    [[nodiscard]] std::size_t operator()(std::string_view id) const { return std::hash<std::string_view>{}(id); }
};

/// Track ID text → media object.
using TrackTable = std::unordered_map<std::string, OVMediaObjectPtr, TrackIDHash, std::equal_to<>>;

/// The group of a playlist: its kind, name, IDs, icon, the media objects of its items
/// found in tracks, its dictionary as attributes, and for podcasts its subscriptions.
/// None for a playlist without a name.
[[nodiscard]] OVMediaGroupPtr playlistFromDictionary(const ov::plist::Handle& playlist, const TrackTable& tracks,
                                                     const LibraryContext& context);
/// The same over the walk's index of tracks by integer ID.
[[nodiscard]] OVMediaGroupPtr playlistFromDictionary(const ov::plist::Handle& playlist, const TrackIndex& tracks,
                                                     const LibraryContext& context);

}  // namespace ov::library
