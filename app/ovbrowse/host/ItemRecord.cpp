//===- ItemRecord.cpp - a track or a group as ls, show and search print them ---*- C++ -*-===//
#include "app/ovbrowse/host/ItemRecord.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "app/common/TerminalText.h"
#include "app/ovbrowse/host/TrackFacts.h"
#include "host/OVConstants.h"
#include "platform/plist/PlistJson.h"

namespace ov::app::browse {
namespace {

// The names that trackRecord and groupRecord push themselves, kept in step by hand. A field pushed
// there but absent here would show in the full JSON, yet parseFieldList would refuse it, unless it
// is a track fact or extraAllowed takes it.
constexpr std::string_view kOwnNames[] = {"entry",     "id",      "persistentID", "name",     "type",
                                          "mediaType", "url",     "duration",     "modified", "kind",
                                          "parentID",  "objects", "groups"};

// A missing value becomes the empty alternative, printed as null in JSON, and so stays distinct
// from an empty string. A present one is copied, so the record does not lean on the object's
// storage.
RecordValue text(std::optional<std::string_view> value) {
    if (!value) return {};
    return std::string(*value);
}

// to_chars gives the shortest text that reads back as the same double: 2 comes out as "2" and
// becomes "2.0", while 0.5 and 1e+30 stay as they are. The value must be finite, or the suffix
// would land on "inf"; appendRecordValueJson checks that first.
std::string realText(double value) {
    char buffer[32];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    std::string out(buffer, ec == std::errc{} ? end : buffer);
    // A real even when whole, as tree --json writes it.
    if (out.find_first_of(".e") == std::string::npos) out += ".0";
    return out;
}

}  // namespace

void appendRecordValueJson(std::string& out, const RecordValue& value) {
    if (const auto* s = std::get_if<std::string>(&value)) ov::plist::appendJsonString(out, *s);
    else if (const auto* i = std::get_if<std::int64_t>(&value)) out += std::to_string(*i);
    else if (const auto* d = std::get_if<double>(&value)) out += std::isfinite(*d) ? realText(*d) : "null";
    else out += "null";
}

// For a single track. The other overload lets a caller with many tracks use one reader for all of
// them.
ItemRecord trackRecord(const OVMediaObject& object) {
    TrackFactReader facts;
    return trackRecord(object, facts);
}

// The order of the pushes is the order of the keys in the full JSON. The nine fields before the
// facts are present for every track, with an empty value where the track has none; a fact the
// track lacks adds no field.
ItemRecord trackRecord(const OVMediaObject& object, TrackFactReader& reader) {
    ItemRecord record;
    record.reserve(9 + kTrackFactCount);
    record.push_back({"entry", std::string("track")});
    record.push_back({"id", text(object.ID())});
    record.push_back(
        {"persistentID", text(object.sourceProperties().value().get(OVMelvanoPersistentIDKey).asString())});
    record.push_back({"name", text(object.name())});
    record.push_back({"type", std::string(mediaTypeWord(object.mediaType()))});
    record.push_back({"mediaType", std::int64_t{object.mediaType()}});
    record.push_back({"url", text(object.URLText())});
    if (std::optional<double> seconds = durationSeconds(object)) record.push_back({"duration", *seconds});
    else record.push_back({"duration", {}});
    if (object.modificationDate())
        record.push_back({"modified", ov::plist::formatDate({object.modificationDate()->secondsSince1970()})});
    else record.push_back({"modified", {}});
    const TrackFactValues facts = reader.read(object);
    for (std::size_t f = 0; f < kTrackFactCount; ++f) {
        const ov::plist::Value& value = facts[f];
        if (!value) continue;
        // Each case dereferences its conversion unchecked, so the reader must hand back values of
        // the type that kTrackFacts declares for that position.
        switch (kTrackFacts[f].type) {
        case FactType::Text: record.push_back({kTrackFacts[f].name, std::string(*value.asString())}); break;
        case FactType::Integer: record.push_back({kTrackFacts[f].name, *value.asInteger()}); break;
        case FactType::Date: record.push_back({kTrackFacts[f].name, ov::plist::formatDate(*value.asDate())}); break;
        }
    }
    return record;
}

// Every field is pushed for every group, empty where the group has no value. The two counts are
// the sizes of the group's own lists; nothing here walks the groups below.
ItemRecord groupRecord(const OVMediaGroup& group) {
    ItemRecord record;
    record.push_back({"entry", std::string("group")});
    record.push_back({"id", text(group.ID())});
    record.push_back({"persistentID", text(group.attributeForKey(OVMelvanoPlaylistPersistentIDKey).asString())});
    record.push_back({"name", text(group.name())});
    const OVGroupType kind = group.typeIdentifier();
    record.push_back({"kind", kind ? RecordValue(std::string(kind->text)) : RecordValue()});
    record.push_back({"parentID", text(group.parentID())});
    record.push_back({"objects", static_cast<std::int64_t>(group.mediaObjects().size())});
    record.push_back({"groups", static_cast<std::int64_t>(group.childGroups().size())});
    return record;
}

// Built on the first call and unchanged afterwards, so the returned span stays good. A fact that
// shares a name with an own field is listed once.
std::span<const std::string_view> recordFieldNames() {
    static const std::vector<std::string_view> names = [] {
        std::vector<std::string_view> all(std::begin(kOwnNames), std::end(kOwnNames));
        for (const TrackFact& fact : kTrackFacts)
            if (std::find(all.begin(), all.end(), fact.name) == all.end()) all.push_back(fact.name);
        return all;
    }();
    return names;
}

// Splits at commas and keeps the order and any repeats. "name,id" is cut at position 4, five
// characters are dropped, and "id" is the last name because no comma follows. An empty text,
// "a,,b" and "a," all fail on an empty name.
ov::platform::Expected<std::vector<std::string>> parseFieldList(std::string_view text,
                                                                bool (*extraAllowed)(std::string_view)) {
    std::vector<std::string> fields;
    const std::span<const std::string_view> known = recordFieldNames();
    while (true) {
        const std::size_t comma = text.find(',');
        const std::string_view name = text.substr(0, comma);
        if (name.empty()) return ov::platform::fail(ov::platform::ErrorCode::Unsupported, "--fields needs names a,b,c");
        // extraAllowed may be null; when given, it admits names beyond the records' own. The error
        // lists the known names only, not those extras.
        if (std::find(known.begin(), known.end(), name) == known.end() && !(extraAllowed && extraAllowed(name))) {
            std::string all;
            for (std::string_view k : known) all += (all.empty() ? "" : ", ") + std::string(k);
            return ov::platform::fail(ov::platform::ErrorCode::Unsupported,
                                      "no field " + ov::app::terminalSafe(name) + " (fields: " + all + ")");
        }
        fields.emplace_back(name);
        if (comma == std::string_view::npos) break;
        text.remove_prefix(comma + 1);
    }
    return fields;
}

// Null means the record has no such field, which differs from a field with an empty value. The
// first match wins, and the pointer is good only while the record is neither changed nor
// destroyed.
const RecordValue* recordField(const ItemRecord& record, std::string_view name) {
    for (const RecordField& field : record)
        if (field.name == name) return &field.value;
    return nullptr;
}

// With fields, exactly those keys are written in the order asked, and one the record lacks becomes
// null, so every item printed with the same list has the same keys. Without, the record's own
// fields are written in its order.
void appendRecordJson(std::string& out, const ItemRecord& record, const std::vector<std::string>* fields,
                      bool withFormat) {
    out += '{';
    bool first = true;
    auto key = [&](std::string_view name) {
        // Puts the comma before every key but the first, so the format key and the fields can
        // follow each other in any combination.
        if (!first) out += ',';
        first = false;
        ov::plist::appendJsonString(out, name);
        out += ':';
    };
    if (withFormat) {
        key("format");
        ov::plist::appendJsonString(out, kJsonFormat);
    }
    if (fields) {
        for (const std::string& name : *fields) {
            key(name);
            const RecordValue* value = recordField(record, name);
            appendRecordValueJson(out, value ? *value : RecordValue{});
        }
    } else {
        for (const RecordField& field : record) {
            key(field.name);
            appendRecordValueJson(out, field.value);
        }
    }
    out += '}';
}

// Unlike the JSON form, a string comes out bare and an empty value as no text. Numbers share the
// JSON spelling, so a duration of 2 seconds reads "2.0".
std::string recordText(const RecordValue& value) {
    if (const auto* s = std::get_if<std::string>(&value)) return *s;
    std::string out;
    if (!std::holds_alternative<std::monostate>(value)) appendRecordValueJson(out, value);
    return out;
}

// A field that is missing or empty still takes its cell, so each line has as many columns as there
// are fields.
void appendRecordLine(std::string& out, const ItemRecord& record, const std::vector<std::string>& fields) {
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i) out += '\t';
        const RecordValue* value = recordField(record, fields[i]);
        std::string cell = value ? recordText(*value) : std::string();
        // Tabs and line ends inside a name would break the columns.
        for (char& c : cell)
            if (c == '\t' || c == '\n' || c == '\r') c = ' ';
        ov::app::appendTerminalSafe(out, cell);
    }
    out += '\n';
}

}  // namespace ov::app::browse
