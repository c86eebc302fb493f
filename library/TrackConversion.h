//===- TrackConversion.h - track dictionaries to media objects ---*- C++ -*-===//
//
// Owns: the objects it makes pass to the caller; a converter keeps the icons it has
// looked up. Threads: one converter per thread; several may share one context.
//===----------------------------------------------------------------------------===//
#pragma once

#include "host/OVMediaObject.h"
#include "library/LibraryContext.h"
#include "platform/plist/PlistValue.h"

namespace ov::library {

/// Converts the tracks of one load: what they all share (the identifier, the four
/// icons) is looked up once rather than once per track.
class TrackConverter {
public:
    explicit TrackConverter(const LibraryContext& context) : _context(context) {}

    /// The media object of a track dictionary; none for a track the host cannot show
    /// (no file URL, an audio book or the player's own video format).
    [[nodiscard]] OVMediaObjectPtr playlistTrackFromDictionary(const ov::plist::Handle& track);

private:
    const LibraryContext& _context;
    std::shared_ptr<const OVMediaObjectCommon> _common[2];  // [protected], made with the first of each
};

}  // namespace ov::library
