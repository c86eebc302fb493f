//===- ItemRecord.h - a track or a group as ls, show and search print them ---*- C++ -*-===//
//
// A record is the item's fields in a fixed order, each named as the JSON documents name
// it; --fields chooses some of them, and the same record is written as a JSON object or
// as one tab-separated line. A track's record: entry ("track"), id, persistentID, name,
// type, mediaType, url, duration, modified, then the facts of kTrackFacts it has. A
// group's: entry ("group"), id, persistentID, name, kind, parentID, objects (how many),
// groups (how many child groups).
//
// Owns: its texts. Threads: any (reads the tree only).
//===----------------------------------------------------------------------------===//
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "app/ovbrowse/host/TrackFacts.h"
#include "host/OVMediaGroup.h"
#include "host/OVMediaObject.h"
#include "platform/system/Expected.h"

namespace ov::app::browse {

/// None is written as null in JSON and as nothing in a line.
using RecordValue = std::variant<std::monostate, std::string, std::int64_t, double>;

struct RecordField {
    std::string_view name;
    RecordValue value;
};

using ItemRecord = std::vector<RecordField>;

[[nodiscard]] ItemRecord trackRecord(const OVMediaObject& object);
/// The same for many tracks in turn: the reader learns each document's keys once.
[[nodiscard]] ItemRecord trackRecord(const OVMediaObject& object, TrackFactReader& facts);
[[nodiscard]] ItemRecord groupRecord(const OVMediaGroup& group);

/// Every name a record may have, tracks' first, for --fields and its error line.
[[nodiscard]] std::span<const std::string_view> recordFieldNames();

/// --fields a,b,c: the names in the order given; a usage message for an empty list or a
/// name no record has (unless extraAllowed says the command knows it).
[[nodiscard]] ov::platform::Expected<std::vector<std::string>> parseFieldList(
    std::string_view text, bool (*extraAllowed)(std::string_view) = nullptr);

/// The record as a JSON object: every field it has, or only those of fields (in their
/// order, null for one it lacks); format first when withFormat.
void appendRecordJson(std::string& out, const ItemRecord& record, const std::vector<std::string>* fields,
                      bool withFormat);
/// The values of fields, tab-separated and safe to show on a terminal, and a line end.
void appendRecordLine(std::string& out, const ItemRecord& record, const std::vector<std::string>& fields);
/// One field's value as appendRecordJson writes it.
void appendRecordValueJson(std::string& out, const RecordValue& value);
/// The value of one field as text: "" for none, numbers as JSON writes them.
[[nodiscard]] std::string recordText(const RecordValue& value);
/// The field of record named name; none when it has no such field.
[[nodiscard]] const RecordValue* recordField(const ItemRecord& record, std::string_view name);

}  // namespace ov::app::browse
