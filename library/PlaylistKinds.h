//===- PlaylistKinds.h - the kind of a playlist dictionary ---*- C++ -*-===//
//
// Owns: nothing. Threads: any; a pure function.
//===----------------------------------------------------------------------------===//
#pragma once

#include "host/OVConstants.h"
#include "platform/plist/PlistValue.h"

namespace ov::library {

/// The "Distinguished Kind" of the player's Quillo playlist.
inline constexpr double kQuilloDistinguishedKind = 26.0;

/// The group kind of a playlist, by its markers, its distinguished kind and its keys.
[[nodiscard]] OVGroupType playlistTypeIdentifierFromDictionary(ov::plist::Value playlist);

}  // namespace ov::library
