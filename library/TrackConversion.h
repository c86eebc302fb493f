//===- TrackConversion.h - track dictionaries to media objects ---*- C++ -*-===//
//
// Owns: the objects it makes pass to the caller; a converter keeps the icons it has
// looked up, its document's key numbers and a share of the document. Threads: one
// converter per thread; several may share one context.
//===----------------------------------------------------------------------------===//
#pragma once

#include <memory>
#include <optional>
#include <string_view>

#include "host/OVMediaObject.h"
#include "library/LibraryContext.h"
#include "library/TrackFields.h"
#include "library/TrackIndex.h"
#include "platform/plist/PlistValue.h"

namespace ov::library {

/// A track as the walk keeps it: its object, the key of its "Track ID" (the integer
/// whose decimal text is the object's ID), and whether it is a podcast episode.
struct ConvertedTrack {
    OVMediaObjectPtr object;  // none: a track the host cannot show
    std::optional<TrackKey> key;
    bool podcast = false;
};

/// Converts the tracks of one load: what they all share (the identifier, the four
/// icons, the document's key numbers) is looked up once rather than once per track.
class TrackConverter {
public:
    explicit TrackConverter(const LibraryContext& context) : _context(context) {}

    /// The media object of a track dictionary; none for a track the host cannot show
    /// (no file URL, an audio book or the player's own video format).
    [[nodiscard]] OVMediaObjectPtr playlistTrackFromDictionary(const ov::plist::Handle& track);
    /// The same with what the walk reads of the track besides, in the one pass.
    [[nodiscard]] ConvertedTrack convert(ov::plist::Value track);

private:
    /// A share of the track's document for its object to keep.
    const std::shared_ptr<const ov::plist::Document>& shareOf(ov::plist::Value track);

    const LibraryContext& _context;
    std::shared_ptr<const OVMediaObjectCommon> _common[2];  // [protected], made with the first of each
    TrackFieldReader _fields;
    // The objects share the document through a count of this converter's own: one count
    // for a whole load, raised by every thread for every track, kept a cache line
    // passing between the cores.
    std::shared_ptr<const ov::plist::Document> _share;
    // The last location accepted, in _share's document: the next track's location shares
    // its folders, which need no second check.
    std::string_view _lastLocation;
    std::size_t _lastSchemeLength = 0;
};

}  // namespace ov::library
