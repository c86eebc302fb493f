//===- LibraryDictionaries.h - groups and media objects back in the library's own shape ---*- C++ -*-===//
//
// Owns: the dictionaries pass to the caller (documents of their own; the values are
// copied out of the groups' and objects' dictionaries). Threads: any; the groups and
// objects must not change during the call.
//===----------------------------------------------------------------------------===//
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "host/OVMediaGroup.h"
#include "platform/plist/PlistValue.h"

namespace ov::library {

/// What a library dictionary says of the player that wrote the tracks it holds.
struct LibraryVersionKeys {
    std::optional<std::string> applicationVersion;
    std::optional<std::string> musicFolder;
};

/// A library holding the groups' playlist dictionaries and, once by ID, their tracks.
[[nodiscard]] ov::plist::Handle dictionaryWithPlaylists(const std::vector<OVMediaGroupPtr>& groups,
                                                        const LibraryVersionKeys& version);
/// A library holding the objects' tracks and one playlist that lists them in order.
[[nodiscard]] ov::plist::Handle dictionaryWithSongs(const std::vector<OVMediaObjectPtr>& objects,
                                                    const LibraryVersionKeys& version);

}  // namespace ov::library
