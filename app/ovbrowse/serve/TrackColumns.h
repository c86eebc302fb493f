//===- TrackColumns.h - the fields of a track the page shows and sorts by ---*- C++ -*-===//
//
// A row of the page's track table is an array whose positions are these columns, in this
// order; the page is told their names with every page of rows. Each column but the
// object's own fields (id, name, time) is a fact of TrackKeys, read from the track's record
// as the JSON reads it, and is none when the track lacks it (or holds a value of another
// kind there).
//
// Owns: nothing. Threads: any; the objects read must not change.
//===----------------------------------------------------------------------------===//
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "host/OVMediaObject.h"

namespace ov::app::browse {

enum class TrackColumn : std::uint8_t {
    ID,
    Name,
    Artist,
    Album,
    Time,
    Kind,
    Genre,
    Year,
    Rating,
    Plays,
    Added,
    AlbumArtist,
    TrackNumber,
    DiscNumber,
    Show,
    Season,
    Episode,
    Director,
    // Not a position of a row: who an album is by, its album artist or else its artist.
    AlbumArtistOrArtist,
};
/// The columns of a row: ID to Director.
inline constexpr std::size_t kRowColumnCount = static_cast<std::size_t>(TrackColumn::Director) + 1;

enum class ColumnType : std::uint8_t { Text, Number, Date };

[[nodiscard]] std::string_view columnName(TrackColumn column) noexcept;
[[nodiscard]] ColumnType columnType(TrackColumn column) noexcept;
/// The column a page may sort by under that name; none for any other name.
[[nodiscard]] std::optional<TrackColumn> sortColumnNamed(std::string_view name) noexcept;

/// The text of a Text column; none when absent.
[[nodiscard]] std::optional<std::string_view> columnText(const OVMediaObject& track, TrackColumn column);
/// The value of a Number column, or a Date column's seconds since 1970; none when absent.
[[nodiscard]] std::optional<double> columnNumber(const OVMediaObject& track, TrackColumn column);

/// A whole number as JSON (its integer part), null when it is none or not finite or too
/// large to be exact.
void appendJsonNumber(std::string& out, std::optional<double> value);
/// The column's value as JSON: a string, a number, an ISO 8601 date text, or null.
void appendColumnJson(std::string& out, const OVMediaObject& track, TrackColumn column);
/// `"columns":[names of the row's positions]`.
void appendColumnNamesJson(std::string& out);
/// The track as a row: `[id,name,…,director]`.
void appendRowJson(std::string& out, const OVMediaObject& track);

}  // namespace ov::app::browse
