//===- TrackKeysTest.cpp - a track's facts, each read with its kind ---*- C++ -*-===//
#include <gtest/gtest.h>

#include <string>

#include "app/ovbrowse/host/TrackKeys.h"
#include "platform/plist/PlistBuilder.h"

namespace {

using ov::app::browse::kTrackKeyCount;
using ov::app::browse::kTrackKeys;
using ov::app::browse::TrackKey;
using ov::app::browse::TrackKeyReader;
using ov::app::browse::trackKeyValue;
using ov::plist::MutableValue;

// Checks that a track's facts come out the same by two routes: trackKeyValue, which looks up one
// key, and TrackKeyReader, which fills an array for a chosen set of keys. The tests build property
// lists, attach them to media objects and compare the routes value by value. A fact stored with
// the wrong kind must count as absent in both. One reader is also taken across several documents,
// to show that nothing it learned from one is wrongly applied to the next.
OVMediaObjectPtr track(const MutableValue& record) {
    auto o = std::make_shared<OVMediaObject>(1, OVText(std::string("t")));
    o->setSourceProperties(ov::plist::buildHandle(record));
    return o;
}

// The result is in the order of the keys the reader was made with, so its size fits only a reader
// over kTrackKeyCount keys.
std::array<ov::plist::Value, kTrackKeyCount> readAll(TrackKeyReader& reader, const OVMediaObject& object) {
    std::array<ov::plist::Value, kTrackKeyCount> values;
    reader.read(object, values);
    return values;
}

// Lists the keys in table order. The test below finds a value by the key's enum number, which
// works only while kTrackKeys stands in the same order as the enum.
constexpr auto kAllKeys = [] {
    std::array<TrackKey, kTrackKeyCount> keys{};
    for (std::size_t i = 0; i < kTrackKeyCount; ++i) keys[i] = kTrackKeys[i].key;
    return keys;
}();

TEST(TrackKeys, AValueOfAnotherKindIsNoneInEitherRead) {
    struct Case {
        TrackKey key;
        MutableValue value;
        bool kept;
    };
    // An empty string and a negative number are kept, since only the kind decides. A real is
    // refused where an integer belongs, even the whole number 80.0.
    const Case cases[] = {
        {TrackKey::Artist, MutableValue::string("Nora Sato"), true},
        {TrackKey::Album, MutableValue::integer(7), false},
        {TrackKey::Year, MutableValue::integer(1999), true},
        {TrackKey::TrackNumber, MutableValue::string("3"), false},
        {TrackKey::Rating, MutableValue::real(80.0), false},
        {TrackKey::PlayCount, MutableValue::unsignedInteger(~0ull), false},  // past int64
        {TrackKey::DateAdded, MutableValue::date({1420099260.0}), true},
        {TrackKey::Size, MutableValue::date({0.0}), false},
        {TrackKey::Season, MutableValue::integer(-2), true},
        {TrackKey::Episode, MutableValue::string(""), true},
        {TrackKey::Director, MutableValue::boolean(true), false},
    };
    MutableValue record = MutableValue::dictionary();
    record.set("Track ID", MutableValue::integer(1));
    // All cases go into one record, so each key may appear only once in the table: a second value
    // would replace the first.
    for (const Case& c : cases) record.set(ov::app::browse::trackKeyInfo(c.key).libraryKey, c.value);
    const OVMediaObjectPtr object = track(record);
    TrackKeyReader reader(kAllKeys);
    const auto all = readAll(reader, *object);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(ov::app::browse::trackKeyInfo(c.key).libraryKey));
        // Compares against the expectation in the table, while the next check only asks that both
        // routes agree. Without this one, two equal mistakes would pass.
        EXPECT_EQ(static_cast<bool>(trackKeyValue(*object, c.key)), c.kept);
        EXPECT_EQ(all[static_cast<std::size_t>(c.key)], trackKeyValue(*object, c.key));
    }
    // Keys the record lacks.
    EXPECT_FALSE(all[static_cast<std::size_t>(TrackKey::Genre)]);
    EXPECT_FALSE(trackKeyValue(*object, TrackKey::Composer));
}

TEST(TrackKeys, OneReaderFollowsEachTracksDocument) {
    // The documents number their keys apart: the second names others before the facts.
    MutableValue first = MutableValue::dictionary();
    first.set("Year", MutableValue::integer(2001));
    first.set("Artist", MutableValue::string("Aster"));
    MutableValue second = MutableValue::dictionary();
    second.set("Comments", MutableValue::string("x"));
    second.set("Artist", MutableValue::string("Band"));
    second.set("Play Count", MutableValue::integer(4));
    second.set("Year", MutableValue::integer(1977));
    MutableValue none = MutableValue::dictionary();
    none.set("Comments", MutableValue::string("no facts"));
    // The first record returns after the second and after one with no facts, so the reader has to
    // change documents in both directions.
    const OVMediaObjectPtr tracks[] = {track(first), track(second), track(none), track(first),
                                       std::make_shared<OVMediaObject>(1, OVText())};  // no record at all

    // Neither the order of the enum nor that of the records, so that values must be placed by the
    // order asked for.
    const TrackKey keys[] = {TrackKey::Year, TrackKey::PlayCount, TrackKey::Artist};
    TrackKeyReader reader(keys);
    for (std::size_t t = 0; t < std::size(tracks); ++t) {
        SCOPED_TRACE("track " + std::to_string(t));
        std::array<ov::plist::Value, std::size(keys)> values;
        reader.read(*tracks[t], values);
        for (std::size_t k = 0; k < std::size(keys); ++k) EXPECT_EQ(values[k], trackKeyValue(*tracks[t], keys[k]));
    }
    // The loop ended on an object without a record. Reading track 1 again shows that the reader
    // recovers from it, and this time the values are compared with literals.
    std::array<ov::plist::Value, std::size(keys)> values;
    reader.read(*tracks[1], values);
    EXPECT_EQ(values[0].asInteger(), 1977);
    EXPECT_EQ(values[1].asInteger(), 4);
    EXPECT_EQ(values[2].asString(), "Band");
}

}  // namespace
