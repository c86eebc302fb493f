//===- TrackOrder.h - a list of tracks sorted by any column, and its albums ---*- C++ -*-===//
//
// Sorting by a column puts the tracks lacking it last, whichever the direction, and
// breaks ties by album, disc number, track number and then the list's own order, so that
// an album keeps together and in order under any column. Each column's values are read
// once, a text column's as the rank of its text in the natural order (NaturalOrder; each
// distinct text keyed once), and the last kOrdersKept orders asked for are kept: the next
// page of a sorted list, or the same order again, costs no sorting.
//
// An album is the tracks with one album title by one album artist (else artist), as the
// natural order compares them; albums are listed by artist and then title, their tracks by
// disc and track number. An album's key is a digest of those two texts' natural keys, so
// that it names the same album in every list and tree.
//
// Owns: shares the list's objects; the columns' values, the orders and albums made.
// Threads: one thread; the objects must not change.
//===----------------------------------------------------------------------------===//
#pragma once

#include <array>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "app/ovbrowse/serve/NaturalOrder.h"
#include "app/ovbrowse/serve/TrackColumns.h"

namespace ov::app::browse {

enum class SortDirection : std::uint8_t { Ascending, Descending };

inline constexpr std::size_t kOrdersKept = 4;

struct TrackAlbum {
    std::string key;                    // 16 hex digits
    std::vector<std::uint32_t> tracks;  // places in the list, by disc and track number
};

class TrackOrder {
public:
    /// Null objects in the list are kept in their places and sort last.
    explicit TrackOrder(std::vector<OVMediaObjectPtr> objects);

    [[nodiscard]] const std::vector<OVMediaObjectPtr>& objects() const noexcept { return _objects; }

    /// Every place of the list, in the column's order; valid until the next call.
    [[nodiscard]] const std::vector<std::uint32_t>& sorted(TrackColumn column, SortDirection direction);
    /// The places given, in the column's order.
    [[nodiscard]] std::vector<std::uint32_t> sorted(std::vector<std::uint32_t> places, TrackColumn column,
                                                    SortDirection direction);
    /// The object's place in the list; none when it is not in it.
    [[nodiscard]] std::optional<std::uint32_t> placeOf(const OVMediaObject* object);

    /// The albums of the list, by artist and then title.
    [[nodiscard]] const std::vector<TrackAlbum>& albums();
    /// The album of that key; none when the list has none such.
    [[nodiscard]] const TrackAlbum* album(std::string_view key);

private:
    // A column's value at each place: a number, a date's seconds, or a text's rank; NaN
    // when the track lacks it.
    const std::vector<double>& values(TrackColumn column);
    bool before(std::uint32_t a, std::uint32_t b, const std::vector<double>& primary, SortDirection direction);

    std::vector<OVMediaObjectPtr> _objects;
    NaturalOrder _order;
    std::array<std::vector<double>, static_cast<std::size_t>(TrackColumn::AlbumArtistOrArtist) + 1> _values;
    std::array<bool, static_cast<std::size_t>(TrackColumn::AlbumArtistOrArtist) + 1> _made{};
    struct Sorted {
        TrackColumn column;
        SortDirection direction;
        std::vector<std::uint32_t> places;
    };
    std::list<Sorted> _sorted;  // the one asked for last first
    std::unordered_map<const OVMediaObject*, std::uint32_t> _places;
    std::optional<std::vector<TrackAlbum>> _albums;
};

}  // namespace ov::app::browse
