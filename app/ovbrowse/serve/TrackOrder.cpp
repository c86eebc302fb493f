//===- TrackOrder.cpp - a list of tracks sorted by any column, and its albums ---*- C++ -*-===//
#include "app/ovbrowse/serve/TrackOrder.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace ov::app::browse {
namespace {

// Turns each column into one vector of doubles, a value per place in the list, so that every sort
// compares plain numbers whatever the column holds. values() fills such a vector on first use;
// sorted() and albums() fetch the vectors they need and compare places through them. Because
// absence is a NaN, compare() settles it before the direction counts, which keeps tracks without a
// value at the end both ways. Columns, recent orders, the place lookup and the albums are cached
// on first use and nothing refreshes them, so the objects must stay as they were.
constexpr double kMissing = std::numeric_limits<double>::quiet_NaN();

// -1, 0 or 1 as x comes before, with or after y; a missing value after any other.
int compare(double x, double y, SortDirection direction) noexcept {
    const bool xMissing = std::isnan(x), yMissing = std::isnan(y);
    // Settled before the direction is looked at: NaN is neither less than nor equal to anything,
    // so letting it reach the tests below would give std::sort an inconsistent order.
    if (xMissing || yMissing) return xMissing == yMissing ? 0 : (xMissing ? 1 : -1);
    if (x == y) return 0;
    const bool less = x < y;
    // For 2 and 5, less is true: ascending gives -1, descending gives 1.
    return (direction == SortDirection::Ascending) == less ? -1 : 1;
}

std::string hexDigest(std::string_view bytes) {
    // FNV-1a: a name for the page, not a secret.
    std::uint64_t h = 14695981039346656037ull;
    for (char c : bytes) {
        // Without the cast, a signed char above 0x7f would be sign-extended and flip the upper
        // bits of h too.
        h ^= static_cast<unsigned char>(c);
        h *= 1099511628211ull;
    }
    // Sixteen digits, padded with zeros, and the terminating null.
    char out[17];
    std::snprintf(out, sizeof out, "%016llx", static_cast<unsigned long long>(h));
    return out;
}

}  // namespace

TrackOrder::TrackOrder(std::vector<OVMediaObjectPtr> objects) : _objects(std::move(objects)) {}

const std::vector<double>& TrackOrder::values(TrackColumn column) {
    const auto c = static_cast<std::size_t>(column);
    std::vector<double>& out = _values[c];
    if (_made[c]) return out;
    _made[c] = true;
    const std::size_t n = _objects.size();
    out.assign(n, kMissing);
    if (columnType(column) != ColumnType::Text) {
        for (std::size_t i = 0; i < n; ++i)
            if (_objects[i]) out[i] = columnNumber(*_objects[i], column).value_or(kMissing);
        return out;
    }
    // Artists, albums and genres repeat over many tracks: each distinct text is keyed once.
    constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();
    std::unordered_map<std::string_view, std::uint32_t> distinct;
    std::vector<std::string_view> texts;
    std::vector<std::uint32_t> textAt(n, kNone);
    for (std::size_t i = 0; i < n; ++i) {
        if (!_objects[i]) continue;
        std::optional<std::string_view> text = columnText(*_objects[i], column);
        // A text with nothing left once withoutArticle has run counts as absent, just as a missing
        // one does.
        if (!text || NaturalOrder::withoutArticle(*text).empty()) continue;
        auto [it, added] = distinct.try_emplace(*text, static_cast<std::uint32_t>(texts.size()));
        if (added) texts.push_back(*text);
        textAt[i] = it->second;
    }
    std::vector<std::string> keys;
    keys.reserve(texts.size());
    for (std::string_view text : texts) keys.push_back(_order.key(text));
    std::vector<std::uint32_t> byKey(texts.size());
    for (std::uint32_t i = 0; i < byKey.size(); ++i) byKey[i] = i;
    std::sort(byKey.begin(), byKey.end(), [&](std::uint32_t a, std::uint32_t b) { return keys[a] < keys[b]; });
    std::vector<double> rank(texts.size());
    double r = 0;
    for (std::size_t k = 0; k < byKey.size(); ++k) {
        // Equal keys share a rank, so texts the natural order holds equal tie and fall to the next
        // criterion. Keys b, a, b sort to a, b, b and give the texts ranks 1, 0, 1.
        if (k && keys[byKey[k]] != keys[byKey[k - 1]]) ++r;
        rank[byKey[k]] = r;
    }
    for (std::size_t i = 0; i < n; ++i)
        if (textAt[i] != kNone) out[i] = rank[textAt[i]];
    return out;
}

// Reads the tie columns straight from _values, so sorted() must have filled them first. The last
// test, on the places themselves, leaves no two different places equal, which makes the result of
// the unstable std::sort fixed.
bool TrackOrder::before(std::uint32_t a, std::uint32_t b, const std::vector<double>& primary, SortDirection direction) {
    if (int c = compare(primary[a], primary[b], direction)) return c < 0;
    for (TrackColumn tie : {TrackColumn::Album, TrackColumn::DiscNumber, TrackColumn::TrackNumber}) {
        const std::vector<double>& v = _values[static_cast<std::size_t>(tie)];
        if (int c = compare(v[a], v[b], SortDirection::Ascending)) return c < 0;
    }
    return a < b;
}

std::vector<std::uint32_t> TrackOrder::sorted(std::vector<std::uint32_t> places, TrackColumn column,
                                              SortDirection direction) {
    const std::vector<double>& primary = values(column);
    for (TrackColumn tie : {TrackColumn::Album, TrackColumn::DiscNumber, TrackColumn::TrackNumber}) (void)values(tie);
    std::sort(places.begin(), places.end(),
              [&](std::uint32_t a, std::uint32_t b) { return before(a, b, primary, direction); });
    return places;
}

const std::vector<std::uint32_t>& TrackOrder::sorted(TrackColumn column, SortDirection direction) {
    auto it = std::find_if(_sorted.begin(), _sorted.end(),
                           [&](const Sorted& s) { return s.column == column && s.direction == direction; });
    if (it != _sorted.end()) {
        _sorted.splice(_sorted.begin(), _sorted, it);
        return it->places;
    }
    std::vector<std::uint32_t> places(_objects.size());
    for (std::uint32_t i = 0; i < places.size(); ++i) places[i] = i;
    places = sorted(std::move(places), column, direction);
    // A fifth distinct order drops the one asked for longest ago, and any reference handed out to
    // its places dies with it.
    if (_sorted.size() >= kOrdersKept) _sorted.pop_back();
    _sorted.push_front(Sorted{column, direction, std::move(places)});
    return _sorted.front().places;
}

std::optional<std::uint32_t> TrackOrder::placeOf(const OVMediaObject* object) {
    if (_places.empty() && !_objects.empty()) {
        _places.reserve(_objects.size());
        for (std::uint32_t i = 0; i < _objects.size(); ++i)
            if (_objects[i]) _places.try_emplace(_objects[i].get(), i);
    }
    auto it = _places.find(object);
    return it == _places.end() ? std::nullopt : std::optional<std::uint32_t>(it->second);
}

const std::vector<TrackAlbum>& TrackOrder::albums() {
    if (_albums) return *_albums;
    const std::vector<double>& by = values(TrackColumn::AlbumArtistOrArtist);
    const std::vector<double>& title = values(TrackColumn::Album);
    // Ranks are whole numbers from 0: an album by nobody sorts after every artist's.
    std::map<std::pair<double, double>, std::vector<std::uint32_t>> grouped;
    // A NaN in the map's key would break its ordering, hence the infinity; tracks without an album
    // title join no group.
    for (std::uint32_t i = 0; i < _objects.size(); ++i)
        if (!std::isnan(title[i]))
            grouped[{std::isnan(by[i]) ? std::numeric_limits<double>::infinity() : by[i], title[i]}].push_back(i);
    const std::vector<double>& disc = values(TrackColumn::DiscNumber);
    const std::vector<double>& track = values(TrackColumn::TrackNumber);
    _albums.emplace();
    _albums->reserve(grouped.size());
    for (auto& [identity, places] : grouped) {
        TrackAlbum album;
        // A grouped place has an album rank, so its object is not null and its title text is
        // present.
        const OVMediaObject& first = *_objects[places.front()];
        // The zero byte marks where the artist's key ends and the title's begins.
        album.key = hexDigest(_order.key(columnText(first, TrackColumn::AlbumArtistOrArtist).value_or("")) + '\0' +
                              _order.key(*columnText(first, TrackColumn::Album)));
        std::sort(places.begin(), places.end(), [&](std::uint32_t a, std::uint32_t b) {
            if (int c = compare(disc[a], disc[b], SortDirection::Ascending)) return c < 0;
            if (int c = compare(track[a], track[b], SortDirection::Ascending)) return c < 0;
            return a < b;
        });
        album.tracks = std::move(places);
        _albums->push_back(std::move(album));
    }
    return *_albums;
}

// Builds the albums on first use; the pointer stays good afterwards because the built vector is
// not changed again.
const TrackAlbum* TrackOrder::album(std::string_view key) {
    for (const TrackAlbum& a : albums())
        if (a.key == key) return &a;
    return nullptr;
}

}  // namespace ov::app::browse
