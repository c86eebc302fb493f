//===- TrackColumnsTest.cpp - the page's columns read a track as the JSON does ---*- C++ -*-===//
#include <gtest/gtest.h>

#include <string>

#include "app/ovbrowse/host/TrackFacts.h"
#include "app/ovbrowse/serve/TrackColumns.h"
#include "platform/plist/PlistBuilder.h"

namespace {

using ov::app::browse::FactType;
using ov::app::browse::kTrackFacts;
using ov::app::browse::TrackColumn;
using ov::plist::MutableValue;

// Builds one track whose record mixes good, wrongly typed and missing facts, then checks that each
// listed column reads what trackFacts gives for the matching name. Text columns are compared as
// text, and integer and date facts as doubles, with a missing value expected to be missing on both
// sides. Last come the fallback from album artist to artist and one complete JSON row.
TEST(TrackColumns, ReadEachFactAsTheJsonDoes) {
    // Some facts of the right kind, some of another (none in both), some absent.
    MutableValue d = MutableValue::dictionary();
    d.set("Track ID", MutableValue::integer(5));
    d.set("Artist", MutableValue::string("Nora Sato"));
    // Present but empty: the album artist column itself reads it as empty text, and only the
    // combined column passes over it.
    d.set("Album Artist", MutableValue::string(""));
    // Album as a number, and below it Year as text and Rating as a real, are the wrong kinds, so
    // they end up as null in the row.
    d.set("Album", MutableValue::integer(3));
    d.set("Year", MutableValue::string("1999"));
    d.set("Track Number", MutableValue::integer(2));
    d.set("Rating", MutableValue::real(80.0));
    d.set("Play Count", MutableValue::integer(7));
    d.set("Date Added", MutableValue::date({1420099260.0}));
    d.set("Kind", MutableValue::string("AAC audio file"));
    auto track = std::make_shared<OVMediaObject>(1, OVText(std::string("Little Comet")));
    track->setSourceProperties(ov::plist::buildHandle(d));

    const ov::app::browse::TrackFactValues facts = ov::app::browse::trackFacts(*track);
    // Finds a fact by its name and returns its type with its value. An unknown name records a
    // failure and gives an empty text value, so the loop can go on to the other pairs.
    const auto fact = [&](std::string_view name) {
        for (std::size_t f = 0; f < ov::app::browse::kTrackFactCount; ++f)
            if (kTrackFacts[f].name == name) return std::pair{kTrackFacts[f].type, facts[f]};
        ADD_FAILURE() << "no fact " << name;
        return std::pair{FactType::Text, ov::plist::Value()};
    };
    const std::pair<TrackColumn, std::string_view> pairs[] = {
        {TrackColumn::Artist, "artist"},      {TrackColumn::AlbumArtist, "albumArtist"},
        {TrackColumn::Album, "album"},        {TrackColumn::Genre, "genre"},
        {TrackColumn::Year, "year"},          {TrackColumn::TrackNumber, "trackNumber"},
        {TrackColumn::DiscNumber, "discNumber"}, {TrackColumn::Rating, "rating"},
        {TrackColumn::Plays, "playCount"},    {TrackColumn::Added, "dateAdded"},
        {TrackColumn::Kind, "kind"},
    };
    for (const auto& [column, name] : pairs) {
        SCOPED_TRACE(std::string(ov::app::browse::columnName(column)) + " / " + std::string(name));
        const auto [type, value] = fact(name);
        // The fact's type picks the reader: columnText for text, columnNumber for the rest.
        switch (type) {
        case FactType::Text: EXPECT_EQ(ov::app::browse::columnText(*track, column), value.asString()); break;
        case FactType::Integer: {
            const std::optional<std::int64_t> n = value.asInteger();
            // The count is widened to double because columnNumber gives doubles. Play Count 7 is
            // compared as 7.0, and an absent Disc Number as nullopt.
            EXPECT_EQ(ov::app::browse::columnNumber(*track, column), n ? std::optional<double>(*n) : std::nullopt);
            break;
        }
        case FactType::Date: {
            const std::optional<ov::plist::Date> date = value.asDate();
            // A date column is a number of seconds since 1970, here 1420099260.0.
            EXPECT_EQ(ov::app::browse::columnNumber(*track, column),
                      date ? std::optional<double>(date->secondsSince1970) : std::nullopt);
            break;
        }
        }
    }
    // An empty album artist gives way to the artist.
    EXPECT_EQ(ov::app::browse::columnText(*track, TrackColumn::AlbumArtistOrArtist), "Nora Sato");
    std::string row;
    ov::app::browse::appendRowJson(row, *track);
    // Fixes the order of the columns as well as their form. The 7 is the play count and the 2 the
    // track number, and the date is text here: 1420099260 seconds is 08:01 UTC on the first day of
    // 2015.
    EXPECT_EQ(row, "[null,\"Little Comet\",\"Nora Sato\",null,null,\"AAC audio file\",null,null,null,7,"
                   "\"2015-01-01T08:01:00Z\",\"\",2,null,null,null,null,null]");
}

}  // namespace
