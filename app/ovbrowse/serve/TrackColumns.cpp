//===- TrackColumns.cpp - the fields of a track the page shows and sorts by ---*- C++ -*-===//
#include "app/ovbrowse/serve/TrackColumns.h"

#include <array>
#include <cmath>

#include "platform/plist/PlistJson.h"

namespace ov::app::browse {
namespace {

struct ColumnInfo {
    std::string_view name;
    ColumnType type;
    std::string_view key;  // of the track's record; empty for a field of the object itself
    bool sortable;
};

constexpr std::array<ColumnInfo, kRowColumnCount + 1> kColumns{{
    {"id", ColumnType::Text, "", false},
    {"name", ColumnType::Text, "", true},
    {"artist", ColumnType::Text, "Artist", true},
    {"album", ColumnType::Text, "Album", true},
    {"time", ColumnType::Number, "", true},
    {"kind", ColumnType::Text, "Kind", true},
    {"genre", ColumnType::Text, "Genre", true},
    {"year", ColumnType::Number, "Year", true},
    {"rating", ColumnType::Number, "Rating", true},
    {"plays", ColumnType::Number, "Play Count", true},
    {"added", ColumnType::Date, "Date Added", true},
    {"albumArtist", ColumnType::Text, "Album Artist", false},
    {"trackNumber", ColumnType::Number, "Track Number", false},
    {"discNumber", ColumnType::Number, "Disc Number", false},
    {"show", ColumnType::Text, "Series", true},
    {"season", ColumnType::Number, "Season", true},
    {"episode", ColumnType::Text, "Episode", true},
    {"director", ColumnType::Text, "Director", true},
    {"", ColumnType::Text, "", false},
}};

const ColumnInfo& info(TrackColumn column) noexcept { return kColumns[static_cast<std::size_t>(column)]; }

ov::plist::Value recordValue(const OVMediaObject& track, std::string_view key) {
    return track.sourceProperties().value().get(key);
}

}  // namespace

std::string_view columnName(TrackColumn column) noexcept { return info(column).name; }
ColumnType columnType(TrackColumn column) noexcept { return info(column).type; }

std::optional<TrackColumn> sortColumnNamed(std::string_view name) noexcept {
    for (std::size_t i = 0; i < kRowColumnCount; ++i)
        if (kColumns[i].sortable && kColumns[i].name == name) return static_cast<TrackColumn>(i);
    return std::nullopt;
}

std::optional<std::string_view> columnText(const OVMediaObject& track, TrackColumn column) {
    switch (column) {
    case TrackColumn::ID: return track.ID();
    case TrackColumn::Name: return track.name();
    case TrackColumn::AlbumArtistOrArtist: {
        std::optional<std::string_view> by = track.textForKey("Album Artist");
        return by && !by->empty() ? by : track.textForKey("Artist");
    }
    default: return info(column).type == ColumnType::Text ? track.textForKey(info(column).key) : std::nullopt;
    }
}

std::optional<double> columnNumber(const OVMediaObject& track, TrackColumn column) {
    if (column == TrackColumn::Time) return track.duration();
    const ColumnInfo& c = info(column);
    if (c.type == ColumnType::Date) {
        if (std::optional<ov::plist::Date> d = recordValue(track, c.key).asDate()) return d->secondsSince1970;
        return std::nullopt;
    }
    if (c.type != ColumnType::Number) return std::nullopt;
    std::optional<double> n = recordValue(track, c.key).asNumber();
    if (n && std::isnan(*n)) return std::nullopt;
    return n;
}

void appendJsonNumber(std::string& out, std::optional<double> value) {
    // 2^53: beyond it a double no longer holds every whole number.
    if (!value || !std::isfinite(*value) || std::fabs(*value) > 9007199254740992.0) out += "null";
    else out += std::to_string(static_cast<long long>(*value));
}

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

void appendColumnNamesJson(std::string& out) {
    out += "\"columns\":[";
    for (std::size_t i = 0; i < kRowColumnCount; ++i) {
        if (i) out += ',';
        ov::plist::appendJsonString(out, kColumns[i].name);
    }
    out += ']';
}

void appendRowJson(std::string& out, const OVMediaObject& track) {
    out += '[';
    for (std::size_t i = 0; i < kRowColumnCount; ++i) {
        if (i) out += ',';
        appendColumnJson(out, track, static_cast<TrackColumn>(i));
    }
    out += ']';
}

}  // namespace ov::app::browse
