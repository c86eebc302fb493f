//===- TrackFields.h - the values of one track dictionary that the model reads, in one pass ---*- C++ -*-===//
//
// A track dictionary holds some thirty keys and the model reads about ten of them: one
// pass over its entries finds them all, where a lookup per key would scan it ten times,
// and each entry's key is matched by its number in the document's key table.
// Each field is the value as get() would answer it (the first entry under its key), so
// the typed readers of LibraryValues.h apply to it unchanged.
//
// Owns: nothing (views into the track's document). Threads: any; a TrackFieldReader is
// read-only once it has learnt its document.
//===----------------------------------------------------------------------------===//
#pragma once

#include <cstdint>
#include <iterator>
#include <optional>
#include <string_view>
#include <vector>

#include "host/OVConstants.h"
#include "library/LibraryValues.h"
#include "platform/plist/PlistValue.h"

namespace ov::library {

struct TrackFields {
    ov::plist::Value location;
    ov::plist::Value name;
    ov::plist::Value trackID;
    ov::plist::Value movie;
    ov::plist::Value hasVideo;
    ov::plist::Value videoWidth;
    ov::plist::Value videoHeight;
    ov::plist::Value dateModified;
    ov::plist::Value totalTime;
    ov::plist::Value protectedMarker;
    ov::plist::Value podcast;
};

/// Each field's key, with where read() puts its value.
struct TrackFieldKey {
    std::string_view key;
    ov::plist::Value TrackFields::*field;
};
inline constexpr TrackFieldKey kTrackFieldKeys[] = {
    {kLocationKey, &TrackFields::location},
    {OVMelvanoNameKey, &TrackFields::name},
    {OVMelvanoTrackIDKey, &TrackFields::trackID},
    {kMovieKey, &TrackFields::movie},
    {kHasVideoKey, &TrackFields::hasVideo},
    {OVMelvanoVideoWidthKey, &TrackFields::videoWidth},
    {OVMelvanoVideoHeightKey, &TrackFields::videoHeight},
    {OVMelvanoDateModifiedKey, &TrackFields::dateModified},
    {kTotalTimeKey, &TrackFields::totalTime},
    {kProtectedKey, &TrackFields::protectedMarker},
    {OVMelvanoPodcastKey, &TrackFields::podcast},
};

/// The fields' key numbers in one document: a reader of many tracks matches each entry's
/// key by its number, one table look-up, where comparing key texts cost most of the read.
class TrackFieldReader {
public:
    /// Ready for the dictionaries of value's document (none: for no document).
    explicit TrackFieldReader(ov::plist::Value value = {}) { learn(value); }

    /// The document whose dictionaries read() reads.
    [[nodiscard]] const ov::plist::Document* document() const noexcept { return _document; }
    void learn(ov::plist::Value value) {
        _document = value.document();
        _fieldOfKey.clear();
        for (std::size_t f = 0; f < std::size(kTrackFieldKeys); ++f) {
            const std::optional<std::uint32_t> number = value.keyNumber(kTrackFieldKeys[f].key);
            if (!number) continue;
            if (*number >= _fieldOfKey.size()) _fieldOfKey.resize(std::size_t{*number} + 1, 0);
            _fieldOfKey[*number] = static_cast<std::uint8_t>(f + 1);
        }
    }

    /// The fields of a dictionary of the document learnt (all none for any other value).
    [[nodiscard]] TrackFields read(ov::plist::Value dictionary) const noexcept {
        TrackFields f;
        if (dictionary.document() != _document || !dictionary.is(ov::plist::Type::Dictionary)) return f;
        const std::size_t known = _fieldOfKey.size();
        for (std::size_t i = 0, n = dictionary.size(); i < n; ++i) {
            const std::uint32_t number = dictionary.keyNumberAt(i);
            if (number >= known || !_fieldOfKey[number]) continue;
            ov::plist::Value& field = f.*kTrackFieldKeys[_fieldOfKey[number] - 1u].field;
            // The first entry wins, as with get(), should a built dictionary ever repeat a key.
            if (field.isNone()) field = dictionary.valueAt(i);
        }
        return f;
    }

private:
    const ov::plist::Document* _document = nullptr;
    std::vector<std::uint8_t> _fieldOfKey;  // key number -> index in kTrackFieldKeys + 1; 0 none
};

/// The fields of a dictionary (all none for any other value).
[[nodiscard]] inline TrackFields readTrackFields(ov::plist::Value dictionary) {
    return TrackFieldReader(dictionary).read(dictionary);
}

}  // namespace ov::library
