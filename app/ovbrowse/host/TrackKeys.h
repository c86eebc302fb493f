//===- TrackKeys.h - the facts of a library track, under the library's own keys ---*- C++ -*-===//
//
// A track's record in the library holds its artist, album, year, play count, date added
// and the rest under keys of the library's own ("Play Count", "Date Added"), each with a
// value of one kind. Each fact is here once, with its key and kind; the documented JSON
// (TrackFacts) and the page's columns (serve/TrackColumns) each choose the facts they
// give and name them their own way, so that a fact is added in one place and read alike
// everywhere. A record's value of another kind than its fact's is none, as if absent.
//
// Owns: nothing; the values read are views into the track's document. Threads: any
// (reads only); a TrackKeyReader, one thread at a time.
//===----------------------------------------------------------------------------===//
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "host/OVMediaObject.h"
#include "platform/plist/PlistValue.h"

namespace ov::app::browse {

enum class TrackKey : std::uint8_t {
    Artist,
    AlbumArtist,
    Album,
    Genre,
    Composer,
    Year,
    TrackNumber,
    DiscNumber,
    Rating,
    PlayCount,
    DateAdded,
    Size,
    Kind,
    Series,
    Season,
    Episode,
    Director,
};

/// Text: a string. Integer: an integer that fits in int64. Date: a date.
enum class TrackValueKind : std::uint8_t { Text, Integer, Date };

struct TrackKeyInfo {
    TrackKey key;
    std::string_view libraryKey;
    TrackValueKind kind;
};

// In TrackKey's order.
inline constexpr TrackKeyInfo kTrackKeys[] = {
    {TrackKey::Artist, "Artist", TrackValueKind::Text},
    {TrackKey::AlbumArtist, "Album Artist", TrackValueKind::Text},
    {TrackKey::Album, "Album", TrackValueKind::Text},
    {TrackKey::Genre, "Genre", TrackValueKind::Text},
    {TrackKey::Composer, "Composer", TrackValueKind::Text},
    {TrackKey::Year, "Year", TrackValueKind::Integer},
    {TrackKey::TrackNumber, "Track Number", TrackValueKind::Integer},
    {TrackKey::DiscNumber, "Disc Number", TrackValueKind::Integer},
    {TrackKey::Rating, "Rating", TrackValueKind::Integer},
    {TrackKey::PlayCount, "Play Count", TrackValueKind::Integer},
    {TrackKey::DateAdded, "Date Added", TrackValueKind::Date},
    {TrackKey::Size, "Size", TrackValueKind::Integer},
    {TrackKey::Kind, "Kind", TrackValueKind::Text},
    {TrackKey::Series, "Series", TrackValueKind::Text},
    {TrackKey::Season, "Season", TrackValueKind::Integer},
    {TrackKey::Episode, "Episode", TrackValueKind::Text},
    {TrackKey::Director, "Director", TrackValueKind::Text},
};
inline constexpr std::size_t kTrackKeyCount = std::size(kTrackKeys);
static_assert([] {
    for (std::size_t i = 0; i < kTrackKeyCount; ++i)
        if (static_cast<std::size_t>(kTrackKeys[i].key) != i) return false;
    return true;
}());

[[nodiscard]] constexpr const TrackKeyInfo& trackKeyInfo(TrackKey key) noexcept {
    return kTrackKeys[static_cast<std::size_t>(key)];
}

/// The value under the key in the track's record; none when it lacks it or holds a value
/// of another kind. One lookup: for a fact or two of a track.
[[nodiscard]] ov::plist::Value trackKeyValue(const OVMediaObject& object, TrackKey key) noexcept;

/// Reads a choice of many facts from many tracks in turn: the keys' numbers are looked up
/// once per document, and each record is walked once, its keys matched by number. For one
/// or two facts, trackKeyValue's lookup costs less than the walk.
class TrackKeyReader {
public:
    /// The facts read, in the order their values are given; at most 255. The span must
    /// outlive the reader.
    explicit TrackKeyReader(std::span<const TrackKey> keys) noexcept : _keys(keys) {}

    /// values[i] for keys[i] (values holds as many), each none where the record lacks it.
    void read(const OVMediaObject& object, std::span<ov::plist::Value> values);

private:
    void learn(const ov::plist::Handle& record);
    std::span<const TrackKey> _keys;
    std::shared_ptr<const ov::plist::Document> _document;  // kept, so its address stays its own
    std::vector<std::uint8_t> _choiceOfKey;                // key number -> index in _keys + 1; 0 none
};

}  // namespace ov::app::browse
