//===- TrackFacts.cpp - what a script reads of a track ---*- C++ -*-===//
#include "app/ovbrowse/host/TrackFacts.h"

#include <variant>

#include "host/OVConstants.h"

namespace ov::app::browse {
namespace {

bool hasType(const ov::plist::Value& value, FactType type) {
    switch (type) {
    case FactType::Text: return value.is(ov::plist::Type::String);
    case FactType::Integer: return value.asInteger().has_value();
    case FactType::Date: return value.is(ov::plist::Type::Date);
    }
    return false;
}

}  // namespace

TrackFactValues trackFacts(const OVMediaObject& object) noexcept {
    TrackFactValues values{};
    const ov::plist::Value record = object.sourceProperties().value();
    // A record has some thirty keys and the table thirteen: one walk over the record
    // costs less than thirteen lookups, each a walk of its own.
    for (std::size_t i = 0, n = record.size(); i < n; ++i) {
        const std::string_view key = record.keyAt(i);
        for (std::size_t f = 0; f < kTrackFactCount; ++f) {
            if (key != kTrackFacts[f].libraryKey) continue;
            const ov::plist::Value value = record.valueAt(i);
            if (hasType(value, kTrackFacts[f].type)) values[f] = value;
            break;
        }
    }
    return values;
}

std::optional<double> durationSeconds(const OVMediaObject& object) {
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
