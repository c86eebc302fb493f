//===- TrackColumns.cpp - the fields of a track the page shows and sorts by ---*- C++ -*-===//
#include "app/ovbrowse/serve/TrackColumns.h"

#include <array>
#include <cmath>

#include "app/ovbrowse/host/TrackKeys.h"
#include "platform/plist/PlistJson.h"

namespace ov::app::browse {
namespace {

// A column is a fact of the track's record (TrackKeys), or else a field of the object
// itself, which has a type of its own.
struct ColumnInfo {
    std::string_view name;
    // None for a field of the object itself, which columnText and columnNumber must then read by a
    // case of their own.
    std::optional<TrackKey> key;
    // Counts only when key is none; otherwise typeOf takes the type from the key's kind.
    ColumnType ownType;
    bool sortable;
};

// The Text given here is a filler that typeOf never reads, since key is set.
constexpr ColumnInfo fact(std::string_view name, TrackKey key, bool sortable) {
    return {name, key, ColumnType::Text, sortable};
}
constexpr ColumnInfo field(std::string_view name, ColumnType type, bool sortable) {
    return {name, std::nullopt, type, sortable};
}

// The order must match TrackColumn, whose value is the index here. The nameless last entry lies
// past kRowColumnCount, so the loops over the row's columns neither write it nor find it by name.
constexpr std::array<ColumnInfo, kRowColumnCount + 1> kColumns{{
    field("id", ColumnType::Text, false),
    field("name", ColumnType::Text, true),
    fact("artist", TrackKey::Artist, true),
    fact("album", TrackKey::Album, true),
    field("time", ColumnType::Number, true),
    fact("kind", TrackKey::Kind, true),
    fact("genre", TrackKey::Genre, true),
    fact("year", TrackKey::Year, true),
    fact("rating", TrackKey::Rating, true),
    fact("plays", TrackKey::PlayCount, true),
    fact("added", TrackKey::DateAdded, true),
    fact("albumArtist", TrackKey::AlbumArtist, false),
    fact("trackNumber", TrackKey::TrackNumber, false),
    fact("discNumber", TrackKey::DiscNumber, false),
    fact("show", TrackKey::Series, true),
    fact("season", TrackKey::Season, true),
    fact("episode", TrackKey::Episode, true),
    fact("director", TrackKey::Director, true),
    field("", ColumnType::Text, false),
}};

const ColumnInfo& info(TrackColumn column) noexcept { return kColumns[static_cast<std::size_t>(column)]; }

constexpr ColumnType typeOf(const ColumnInfo& c) noexcept {
    if (!c.key) return c.ownType;
    switch (trackKeyInfo(*c.key).kind) {
    case TrackValueKind::Text: return ColumnType::Text;
    case TrackValueKind::Integer: return ColumnType::Number;
    case TrackValueKind::Date: return ColumnType::Date;
    }
    return ColumnType::Text;
}

std::optional<std::string_view> text(const OVMediaObject& track, TrackKey key) {
    return trackKeyValue(track, key).asString();
}

}  // namespace

std::string_view columnName(TrackColumn column) noexcept { return info(column).name; }
ColumnType columnType(TrackColumn column) noexcept { return typeOf(info(column)); }

// A column that exists but is not sortable, such as "id", gets the same none as an unknown name.
std::optional<TrackColumn> sortColumnNamed(std::string_view name) noexcept {
    for (std::size_t i = 0; i < kRowColumnCount; ++i)
        if (kColumns[i].sortable && kColumns[i].name == name) return static_cast<TrackColumn>(i);
    return std::nullopt;
}

std::optional<std::string_view> columnText(const OVMediaObject& track, TrackColumn column) {
    switch (column) {
    case TrackColumn::ID: return track.ID();
    case TrackColumn::Name: return track.name();
    // An empty album artist counts as missing, so the track's artist stands in for it.
    case TrackColumn::AlbumArtistOrArtist: {
        std::optional<std::string_view> by = text(track, TrackKey::AlbumArtist);
        return by && !by->empty() ? by : text(track, TrackKey::Artist);
    }
    // The type test guards the dereference of key: Time has no key but is a Number, so it yields
    // none here. A new text column without a key needs its own case above.
    default: return typeOf(info(column)) == ColumnType::Text ? text(track, *info(column).key) : std::nullopt;
    }
}

std::optional<double> columnNumber(const OVMediaObject& track, TrackColumn column) {
    // Must come before the key test, which would answer none for Time.
    if (column == TrackColumn::Time) return track.duration();
    const ColumnInfo& c = info(column);
    if (!c.key) return std::nullopt;
    const ov::plist::Value value = trackKeyValue(track, *c.key);
    switch (typeOf(c)) {
    case ColumnType::Number:
        if (std::optional<std::int64_t> n = value.asInteger()) return static_cast<double>(*n);
        return std::nullopt;
    case ColumnType::Date:
        // A date becomes plain seconds, so it can be handled as a number like the others;
        // appendColumnJson turns it back into text.
        if (std::optional<ov::plist::Date> d = value.asDate()) return d->secondsSince1970;
        return std::nullopt;
    case ColumnType::Text: return std::nullopt;
    }
    return std::nullopt;
}

// Drops the fraction toward zero, so 215.9 is written as 215. Missing, infinite and NaN values
// become null before the cast, which is undefined for them.
void appendJsonNumber(std::string& out, std::optional<double> value) {
    // 2^53: beyond it a double no longer holds every whole number.
    if (!value || !std::isfinite(*value) || std::fabs(*value) > 9007199254740992.0) out += "null";
    else out += std::to_string(static_cast<long long>(*value));
}

// Each type writes exactly one JSON value, null when the track has none, so a row never loses a
// place. Dates go out as formatted strings, not as numbers.
void appendColumnJson(std::string& out, const OVMediaObject& track, TrackColumn column) {
    switch (columnType(column)) {
    case ColumnType::Text: ov::plist::appendJsonTextOrNull(out, columnText(track, column)); break;
    case ColumnType::Number: appendJsonNumber(out, columnNumber(track, column)); break;
    case ColumnType::Date:
        if (std::optional<double> seconds = columnNumber(track, column))
            ov::plist::appendJsonString(out, ov::plist::formatDate(ov::plist::Date{*seconds}));
        else out += "null";
        break;
    }
}

// Writes a bare member without braces or a trailing comma, so the caller must be inside a JSON
// object and separate it from its neighbours.
void appendColumnNamesJson(std::string& out) {
    out += "\"columns\":[";
    for (std::size_t i = 0; i < kRowColumnCount; ++i) {
        if (i) out += ',';
        ov::plist::appendJsonString(out, kColumns[i].name);
    }
    out += ']';
}

// A row is an array without names: the value at place i belongs to the name at place i from
// appendColumnNamesJson. Both loops must therefore keep the same order and bound.
void appendRowJson(std::string& out, const OVMediaObject& track) {
    out += '[';
    for (std::size_t i = 0; i < kRowColumnCount; ++i) {
        if (i) out += ',';
        appendColumnJson(out, track, static_cast<TrackColumn>(i));
    }
    out += ']';
}

}  // namespace ov::app::browse
