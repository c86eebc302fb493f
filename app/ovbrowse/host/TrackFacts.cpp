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

TrackFactValues trackFacts(const OVMediaObject& object) {
    TrackFactReader reader;
    return reader.read(object);
}

void TrackFactReader::learn(const ov::plist::Handle& record) {
    _document = record.document();
    _factOfKey.clear();
    for (std::size_t f = 0; f < kTrackFactCount; ++f) {
        const std::optional<std::uint32_t> number = record->keyNumber(kTrackFacts[f].libraryKey);
        if (!number) continue;
        if (*number >= _factOfKey.size()) _factOfKey.resize(*number + 1, 0);
        _factOfKey[*number] = static_cast<std::uint8_t>(f + 1);
    }
}

TrackFactValues TrackFactReader::read(const OVMediaObject& object) {
    TrackFactValues values{};
    const ov::plist::Handle& handle = object.sourceProperties();
    const ov::plist::Value record = handle.value();
    if (!record) return values;
    if (handle.document() != _document) learn(handle);
    // A record has some thirty keys and the table thirteen: one walk over the record,
    // each key matched by its number, costs less than thirteen lookups.
    for (std::size_t i = 0, n = record.size(); i < n; ++i) {
        const std::uint32_t number = record.keyNumberAt(i);
        if (number >= _factOfKey.size() || !_factOfKey[number]) continue;
        const std::size_t f = _factOfKey[number] - 1u;
        const ov::plist::Value value = record.valueAt(i);
        if (hasType(value, kTrackFacts[f].type)) values[f] = value;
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
