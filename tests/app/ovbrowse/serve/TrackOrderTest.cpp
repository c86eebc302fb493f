//===- TrackOrderTest.cpp - the natural order, sorting by a column, albums ---*- C++ -*-===//
#include <gtest/gtest.h>

#include "app/ovbrowse/serve/NaturalOrder.h"
#include "app/ovbrowse/serve/TrackOrder.h"
#include "platform/plist/PlistBuilder.h"

namespace {

using ov::app::browse::NaturalOrder;
using ov::app::browse::SortDirection;
using ov::app::browse::TrackColumn;
using ov::app::browse::TrackOrder;
using ov::plist::MutableValue;

struct Track {
    const char* id;
    const char* name = nullptr;
    const char* artist = nullptr;
    const char* album = nullptr;
    int disc = 0;  // 0: absent
    int number = 0;
    int year = 0;
    const char* albumArtist = nullptr;
};

OVMediaObjectPtr object(const Track& t) {
    MutableValue d = MutableValue::dictionary();
    d.set("Track ID", MutableValue::integer(std::stoll(t.id)));
    if (t.name) d.set("Name", MutableValue::string(t.name));
    if (t.artist) d.set("Artist", MutableValue::string(t.artist));
    if (t.albumArtist) d.set("Album Artist", MutableValue::string(t.albumArtist));
    if (t.album) d.set("Album", MutableValue::string(t.album));
    if (t.disc) d.set("Disc Number", MutableValue::integer(t.disc));
    if (t.number) d.set("Track Number", MutableValue::integer(t.number));
    if (t.year) d.set("Year", MutableValue::integer(t.year));
    auto o = std::make_shared<OVMediaObject>(1, t.name ? OVText(std::string(t.name)) : OVText());
    o->setID(std::string(t.id));
    o->setSourceProperties(ov::plist::buildHandle(d));
    return o;
}

std::vector<OVMediaObjectPtr> objects(const std::vector<Track>& tracks) {
    std::vector<OVMediaObjectPtr> out;
    for (const Track& t : tracks) out.push_back(object(t));
    return out;
}

std::vector<std::string> ids(const TrackOrder& order, const std::vector<std::uint32_t>& places) {
    std::vector<std::string> out;
    for (std::uint32_t p : places) out.emplace_back(*order.objects()[p]->ID());
    return out;
}

TEST(NaturalOrder, KeysCompareAsPeopleRead) {
    // Each pair: the first sorts before the second, or (equal) with it.
    struct Case {
        const char* a;
        const char* b;
        bool equal;
    };
    const Case cases[] = {
        {"Émile", "emile", true},  // diacritics
        {"EMILE", "emile", true},  // case
        {"Émile", "Eva", false},   // the accent does not put it after Z
        {"Eva", "Zoë", false},
        {"The Beatles", "Beatles", true},  // the article goes
        {"Bach", "The Beatles", false},    // so it stands among the B's
        {"The Beatles", "Björk", false},
        {"the who", "Who", true},
        {"Theremin", "Thin Lizzy", false},  // a word that begins with "the" keeps it
        {"The", "Thin Lizzy", false},       // an article alone is a name
        {"Track 2", "Track 10", false},     // numbers by value
        {"Track 9", "Track 09", true},
        {"Symphony No. 5", "Symphony No. 40", false},
        {"ＣＡＦＥ", "cafe", true},  // width
    };
    NaturalOrder order;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " / " + c.b);
        const std::string a = order.key(c.a), b = order.key(c.b);
        if (c.equal) EXPECT_EQ(a, b);
        else EXPECT_LT(a, b);
    }
}

TEST(TrackOrder, SortsByAColumnWithMissingLastAndTiesByAlbumDiscTrack) {
    const std::vector<Track> tracks{
        {.id = "1", .name = "Track 10", .artist = "Émile", .album = "B", .disc = 1, .number = 2},
        {.id = "2", .name = "track 2", .artist = "emile", .album = "B", .disc = 1, .number = 1},
        {.id = "3", .name = "The Answer", .artist = "Zoë", .album = "A", .disc = 2, .number = 1},
        {.id = "4", .name = "Bridge", .artist = nullptr, .album = "A", .disc = 1, .number = 5},
        {.id = "5", .name = nullptr, .artist = "The Beatles", .album = "A", .disc = 1, .number = 3},
        {.id = "6", .name = "answer", .artist = "Eva", .album = nullptr},
        {.id = "7", .name = "Answer", .artist = "Eva", .album = "Z"},
    };
    struct Case {
        TrackColumn column;
        SortDirection direction;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        // "The Answer" is "Answer": the three tie, and ties go by album (absent last).
        {TrackColumn::Name, SortDirection::Ascending, {"3", "7", "6", "4", "2", "1", "5"}},
        // Reversed, but the nameless track stays last and ties keep their order.
        {TrackColumn::Name, SortDirection::Descending, {"1", "2", "4", "3", "7", "6", "5"}},
        // Émile and emile are one artist: by album, then disc and track.
        {TrackColumn::Artist, SortDirection::Ascending, {"5", "2", "1", "7", "6", "3", "4"}},
        {TrackColumn::Artist, SortDirection::Descending, {"3", "7", "6", "2", "1", "5", "4"}},
        // One album: disc 1 before disc 2, then by track number.
        {TrackColumn::Album, SortDirection::Ascending, {"5", "4", "3", "2", "1", "7", "6"}},
    };
    TrackOrder order(objects(tracks));
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(ov::app::browse::columnName(c.column)) +
                     (c.direction == SortDirection::Ascending ? " asc" : " desc"));
        EXPECT_EQ(ids(order, order.sorted(c.column, c.direction)), c.expected);
    }
    // A subset (a search's results) sorts the same way.
    EXPECT_EQ(ids(order, order.sorted({6, 0, 2, 1}, TrackColumn::Name, SortDirection::Ascending)),
              (std::vector<std::string>{"3", "7", "2", "1"}));
}

TEST(TrackOrder, NumbersSortByValueWithMissingLast) {
    const std::vector<Track> tracks{
        {.id = "1", .year = 2001}, {.id = "2"}, {.id = "3", .year = 1999}, {.id = "4", .year = 2010}};
    TrackOrder order(objects(tracks));
    EXPECT_EQ(ids(order, order.sorted(TrackColumn::Year, SortDirection::Ascending)),
              (std::vector<std::string>{"3", "1", "4", "2"}));
    EXPECT_EQ(ids(order, order.sorted(TrackColumn::Year, SortDirection::Descending)),
              (std::vector<std::string>{"4", "1", "3", "2"}));
}

TEST(TrackOrder, AlbumsByArtistThenTitleTheirTracksByDiscAndNumber) {
    const std::vector<Track> tracks{
        {.id = "1", .artist = "Guest", .album = "Live", .disc = 2, .number = 1, .albumArtist = "The Band"},
        {.id = "2", .artist = "band", .album = "live", .disc = 1, .number = 2},
        {.id = "3", .artist = "Band", .album = "Live", .disc = 1, .number = 1, .year = 1977},
        {.id = "4", .artist = "Aster", .album = "Zenith"},
        {.id = "5", .artist = "Aster"},  // no album: in none
        {.id = "6", .album = "Nobody's"},
    };
    TrackOrder order(objects(tracks));
    const auto& albums = order.albums();
    ASSERT_EQ(albums.size(), 3u);
    EXPECT_EQ(ids(order, albums[0].tracks), (std::vector<std::string>{"4"}));
    EXPECT_EQ(ids(order, albums[1].tracks), (std::vector<std::string>{"3", "2", "1"}));
    EXPECT_EQ(ids(order, albums[2].tracks), (std::vector<std::string>{"6"}));
    EXPECT_EQ(albums[1].key.size(), 16u);
    ASSERT_NE(order.album(albums[1].key), nullptr);
    EXPECT_EQ(order.album("0000000000000000"), nullptr);

    // The same album in another list has the same key.
    TrackOrder other(objects({tracks[1]}));
    ASSERT_EQ(other.albums().size(), 1u);
    EXPECT_EQ(other.albums()[0].key, albums[1].key);
}

}  // namespace
