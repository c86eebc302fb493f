//===- TrackKeys.cpp - the facts of a library track ---*- C++ -*-===//
#include "app/ovbrowse/host/TrackKeys.h"

#include <algorithm>

namespace ov::app::browse {
namespace {

bool hasKind(const ov::plist::Value& value, TrackValueKind kind) noexcept {
    switch (kind) {
    case TrackValueKind::Text: return value.is(ov::plist::Type::String);
    case TrackValueKind::Integer: return value.asInteger().has_value();
    case TrackValueKind::Date: return value.is(ov::plist::Type::Date);
    }
    return false;
}

}  // namespace

ov::plist::Value trackKeyValue(const OVMediaObject& object, TrackKey key) noexcept {
    const TrackKeyInfo& info = trackKeyInfo(key);
    ov::plist::Value value = object.sourceProperties().value().get(info.libraryKey);
    return hasKind(value, info.kind) ? value : ov::plist::Value();
}

void TrackKeyReader::learn(const ov::plist::Handle& record) {
    _document = record.document();
    _choiceOfKey.clear();
    for (std::size_t i = 0; i < _keys.size(); ++i) {
        const std::optional<std::uint32_t> number = record->keyNumber(trackKeyInfo(_keys[i]).libraryKey);
        if (!number) continue;
        if (*number >= _choiceOfKey.size()) _choiceOfKey.resize(*number + 1, 0);
        _choiceOfKey[*number] = static_cast<std::uint8_t>(i + 1);
    }
}

void TrackKeyReader::read(const OVMediaObject& object, std::span<ov::plist::Value> values) {
    std::fill(values.begin(), values.end(), ov::plist::Value());
    const ov::plist::Handle& handle = object.sourceProperties();
    const ov::plist::Value record = handle.value();
    if (!record) return;
    if (handle.document() != _document) learn(handle);
    // A record has some thirty keys and the choice a dozen or so: one walk over the record,
    // each key matched by its number, costs less than a lookup for each.
    for (std::size_t i = 0, n = record.size(); i < n; ++i) {
        const std::uint32_t number = record.keyNumberAt(i);
        if (number >= _choiceOfKey.size() || !_choiceOfKey[number]) continue;
        const std::size_t c = _choiceOfKey[number] - 1u;
        const ov::plist::Value value = record.valueAt(i);
        if (hasKind(value, trackKeyInfo(_keys[c]).kind)) values[c] = value;
    }
}

}  // namespace ov::app::browse
