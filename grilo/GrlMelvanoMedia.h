//===- GrlMelvanoMedia.h - the host's groups and objects as Grilo media ---*- C++ -*-===//
//
// Media IDs: "g:ID" a group of the library's tree, "m:ID" a group of the movie tree,
// "movies" the movie tree's root, "t:ID" a track; the root container has none.
// Only the keys asked for are filled; the picture (GRL_METADATA_KEY_THUMBNAIL) is slow
// and filled by fillThumbnail alone.
//
// Owns: returned media pass to the caller (transfer full). Threads: the thread that
// iterates Grilo's main context.
//===----------------------------------------------------------------------------===//
#pragma once

#include <grilo.h>

#include <optional>
#include <string>
#include <string_view>

#include "host/OVMediaGroup.h"

namespace grlmelvano {

inline constexpr std::string_view kGroupPrefix = "g:";
inline constexpr std::string_view kMovieGroupPrefix = "m:";
inline constexpr std::string_view kMovieRootID = "movies";
inline constexpr std::string_view kTrackPrefix = "t:";

/// A container for group under the ID given, with its child count (child groups, then
/// objects).
[[nodiscard]] GrlMedia* containerForGroup(const OVMediaGroup& group, const std::string& id, const GList* keys,
                                          std::size_t extraChildren = 0);
/// Audio or video by the object's media type (without an ID when the object has none).
[[nodiscard]] GrlMedia* mediaForObject(const OVMediaObject& object, const GList* keys);
/// Fills the keys asked for into media (the fast ones).
void fillObjectKeys(GrlMedia* media, const OVMediaObject& object, const GList* keys);
/// The file's path as the plug-in resolves the object's URL; none for another URL.
[[nodiscard]] std::optional<std::string> resolvedPath(const OVMediaObject& object);

}  // namespace grlmelvano
