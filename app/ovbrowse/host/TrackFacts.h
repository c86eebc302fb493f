//===- TrackFacts.h - what a script reads of a track, under the names ovbrowse's JSON gives ---*- C++ -*-===//
//
// The documented JSON of ovbrowse names a track's facts in plain camel case ("albumArtist",
// "dateAdded") beside the host's own keys; each is a fact of TrackKeys, which the JSON
// chooses here in its documented order. One table, so that tree, search, ls, show and
// export name and read them alike.
//
// Owns: nothing; the values are views into the track's document. Threads: any (reads only);
// a TrackFactReader, one thread at a time.
//===----------------------------------------------------------------------------===//
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

#include "app/ovbrowse/host/TrackKeys.h"
#include "host/OVMediaObject.h"
#include "platform/plist/PlistValue.h"

namespace ov::app::browse {

/// The document kinds' version: the first key of every --json document, "ovbrowse/1".
inline constexpr std::string_view kJsonFormat = "ovbrowse/1";

using FactType = TrackValueKind;

struct TrackFact {
    std::string_view name;  // the JSON key
    TrackKey key;
    FactType type;  // the key's own kind

    constexpr TrackFact(std::string_view name, TrackKey key) noexcept
        : name(name), key(key), type(trackKeyInfo(key).kind) {}
};

inline constexpr TrackFact kTrackFacts[] = {
    {"artist", TrackKey::Artist},
    {"albumArtist", TrackKey::AlbumArtist},
    {"album", TrackKey::Album},
    {"genre", TrackKey::Genre},
    {"composer", TrackKey::Composer},
    {"year", TrackKey::Year},
    {"trackNumber", TrackKey::TrackNumber},
    {"discNumber", TrackKey::DiscNumber},
    {"rating", TrackKey::Rating},
    {"playCount", TrackKey::PlayCount},
    {"dateAdded", TrackKey::DateAdded},
    {"size", TrackKey::Size},
    {"kind", TrackKey::Kind},
};
inline constexpr std::size_t kTrackFactCount = std::size(kTrackFacts);

/// The track's value for each fact of kTrackFacts, at the same index; none where the
/// record lacks it or holds another type. One pass over the record.
using TrackFactValues = std::array<ov::plist::Value, kTrackFactCount>;
[[nodiscard]] TrackFactValues trackFacts(const OVMediaObject& object);

/// trackFacts for many tracks in turn, one reader per thread (a TrackKeyReader of the
/// facts' keys).
class TrackFactReader {
public:
    TrackFactReader() noexcept;
    [[nodiscard]] TrackFactValues read(const OVMediaObject& object);

private:
    TrackKeyReader _reader;
};

/// The object's length in seconds: its own, else its duration attribute; none when unknown.
[[nodiscard]] std::optional<double> durationSeconds(const OVMediaObject& object);

/// "audio", "video", or "other" for a media type the plug-in does not make.
[[nodiscard]] std::string_view mediaTypeWord(unsigned mediaType) noexcept;

}  // namespace ov::app::browse
