//===- TrackFacts.cpp - what a script reads of a track ---*- C++ -*-===//
#include "app/ovbrowse/host/TrackFacts.h"

#include <variant>

#include "host/OVConstants.h"

namespace ov::app::browse {
namespace {

// The facts' keys in the facts' order, for the reader.
constexpr auto kFactKeys = [] {
    std::array<TrackKey, kTrackFactCount> keys{};
    // Entry f here matches kTrackFacts[f], so values[f] from the reader belongs to that fact;
    // appendObject pairs name, type and value by this index alone.
    for (std::size_t f = 0; f < kTrackFactCount; ++f) keys[f] = kTrackFacts[f].key;
    return keys;
}();

}  // namespace

// The reader is made anew for each call and so learns the document's key numbers again, a cost
// that a kept TrackFactReader pays once per document.
TrackFactValues trackFacts(const OVMediaObject& object) {
    TrackFactReader reader;
    return reader.read(object);
}

// The reader holds only a span, which stays valid because kFactKeys has static storage.
TrackFactReader::TrackFactReader() noexcept : _reader(kFactKeys) {}

TrackFactValues TrackFactReader::read(const OVMediaObject& object) {
    TrackFactValues values;
    _reader.read(object, values);
    return values;
}

std::optional<double> durationSeconds(const OVMediaObject& object) {
    // Tests presence, not value: a duration of 0.0 is returned and the attribute is not asked.
    if (std::optional<double> duration = object.duration()) return duration;
    OVAttributeValue value = object.attributeForKey(OVMediaObjectDurationKey);
    if (const double* number = std::get_if<double>(&value)) return *number;
    if (const ov::plist::Value* source = std::get_if<ov::plist::Value>(&value)) return source->asNumber();
    return std::nullopt;
}

std::string_view mediaTypeWord(unsigned mediaType) noexcept {
    if (mediaType == OVMediaTypeAudio) return "audio";
    if (mediaType == OVMediaTypeVideo) return "video";
    return "other";
}

}  // namespace ov::app::browse
