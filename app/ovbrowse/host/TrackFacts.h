//===- TrackFacts.h - what a script reads of a track, under the names ovbrowse's JSON gives ---*- C++ -*-===//
//
// The documented JSON of ovbrowse names a track's facts in plain camel case ("albumArtist",
// "dateAdded") beside the host's own keys; each is a key of the track's library record.
// One table, so that tree, search, ls, show and export name and read them alike.
//
// Owns: nothing; the values are views into the track's document. Threads: any (reads only);
// a TrackFactReader, one thread at a time.
//===----------------------------------------------------------------------------===//
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "host/OVMediaObject.h"
#include "platform/plist/PlistValue.h"

namespace ov::app::browse {

/// The document kinds' version: the first key of every --json document, "ovbrowse/1".
inline constexpr std::string_view kJsonFormat = "ovbrowse/1";

enum class FactType { Text, Integer, Date };

struct TrackFact {
    std::string_view name;        // the JSON key
    std::string_view libraryKey;  // the key of the track's record
    FactType type;
};

inline constexpr TrackFact kTrackFacts[] = {
    {"artist", "Artist", FactType::Text},
    {"albumArtist", "Album Artist", FactType::Text},
    {"album", "Album", FactType::Text},
    {"genre", "Genre", FactType::Text},
    {"composer", "Composer", FactType::Text},
    {"year", "Year", FactType::Integer},
    {"trackNumber", "Track Number", FactType::Integer},
    {"discNumber", "Disc Number", FactType::Integer},
    {"rating", "Rating", FactType::Integer},
    {"playCount", "Play Count", FactType::Integer},
    {"dateAdded", "Date Added", FactType::Date},
    {"size", "Size", FactType::Integer},
    {"kind", "Kind", FactType::Text},
};
inline constexpr std::size_t kTrackFactCount = std::size(kTrackFacts);

/// The track's value for each fact of kTrackFacts, at the same index; none where the
/// record lacks it or holds another type. One pass over the record.
using TrackFactValues = std::array<ov::plist::Value, kTrackFactCount>;
[[nodiscard]] TrackFactValues trackFacts(const OVMediaObject& object);

/// trackFacts for many tracks in turn, one reader per thread: the facts' key numbers are
/// looked up once per document, so that a record's keys are matched by number.
class TrackFactReader {
public:
    [[nodiscard]] TrackFactValues read(const OVMediaObject& object);

private:
    void learn(const ov::plist::Handle& record);
    std::shared_ptr<const ov::plist::Document> _document;  // kept, so its address stays its own
    std::vector<std::uint8_t> _factOfKey;                  // key number -> fact index + 1; 0 none
};

/// The object's length in seconds: its own, else its duration attribute; none when unknown.
[[nodiscard]] std::optional<double> durationSeconds(const OVMediaObject& object);

/// "audio", "video", or "other" for a media type the plug-in does not make.
[[nodiscard]] std::string_view mediaTypeWord(unsigned mediaType) noexcept;

}  // namespace ov::app::browse
