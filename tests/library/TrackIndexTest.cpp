//===- TrackIndexTest.cpp - the one-pass track reader and the walk's index by integer ID ---*- C++ -*-===//
#include <cstdint>
#include <limits>
#include <vector>

#include "library/LibraryValues.h"
#include "library/TrackFields.h"
#include "library/TrackIndex.h"
#include "tests/library/LibraryFixtures.h"

using fx::boolean;
using fx::Dict;
using fx::integer;
using fx::real;
using fx::text;
using ov::plist::MutableValue;

namespace {

/// Every key the one-pass reader knows, with the per-key lookup it replaces.
struct FieldOf {
    std::string_view key;
    // A pointer to member, so that one loop can compare each field with the lookup of its key.
    ov::plist::Value ov::library::TrackFields::*field;
};
// A key added to the reader needs a row here as well, or its field goes unchecked.
const FieldOf kFields[] = {
    {"Location", &ov::library::TrackFields::location},
    {"Name", &ov::library::TrackFields::name},
    {"Track ID", &ov::library::TrackFields::trackID},
    {"Movie", &ov::library::TrackFields::movie},
    {"Has Video", &ov::library::TrackFields::hasVideo},
    {"Video Width", &ov::library::TrackFields::videoWidth},
    {"Video Height", &ov::library::TrackFields::videoHeight},
    {"Date Modified", &ov::library::TrackFields::dateModified},
    {"Total Time", &ov::library::TrackFields::totalTime},
    {"Protected", &ov::library::TrackFields::protectedMarker},
    {"Podcast", &ov::library::TrackFields::podcast},
};

}  // namespace

// Each field must be the very node get() finds, whatever its type, so the typed readers
// answer exactly as before; near-miss keys (same length, other case, a space) find nothing.
TEST(TrackFields, OnePassFindsWhatGetFinds) {
    // Includes an empty text, zero, false and empty containers: such values are present, and a
    // reader that took them for missing would fail.
    const MutableValue values[] = {text("t"),
                                   text(""),
                                   integer(0),
                                   integer(-7),
                                   real(1.5),
                                   boolean(true),
                                   boolean(false),
                                   MutableValue::date({1.0e9}),
                                   MutableValue::array(),
                                   MutableValue::dictionary()};
    for (const MutableValue& v : values) {
        Dict d;
        // Near misses go in ahead of the real keys, so the reader has to pass over them first.
        // "Track  ID" has two spaces, and "Protectee" is as long as "Protected" and differs only
        // in its last letter.
        d("Album", text("a"))("name", text("lower case"))("Track  ID", integer(1))("Protectee", boolean(true));
        for (const FieldOf& f : kFields) d(f.key, v);
        const auto h = ov::plist::buildHandle(d);
        const ov::library::TrackFields fields = ov::library::readTrackFields(h.value());
        for (const FieldOf& f : kFields) {
            SCOPED_TRACE(std::string(f.key));
            // All the keys hold equal content here, so comparing content could not reveal a field
            // filled from the wrong key; comparing nodes can.
            EXPECT_TRUE(fields.*f.field == h->get(f.key));
            // Without this, two failed lookups would compare equal and pass.
            EXPECT_FALSE((fields.*f.field).isNone());
        }
    }
    // No real key is present this time, so a field that is set must have come from a near miss
    // such as "Locatio", which is one letter short.
    const auto nearMisses = ov::plist::buildHandle(Dict()("name", text("x"))("Track  ID", integer(1))(
        "Locatio", text("f"))("Protectee", boolean(true))("Video width", integer(3)));
    const ov::library::TrackFields none = ov::library::readTrackFields(nearMisses.value());
    for (const FieldOf& f : kFields) EXPECT_TRUE((none.*f.field).isNone()) << f.key;
    // Not a dictionary: nothing, no crash.
    const auto array = ov::plist::buildHandle(MutableValue::array());
    EXPECT_TRUE(ov::library::readTrackFields(array.value()).location.isNone());
    EXPECT_TRUE(ov::library::readTrackFields(ov::plist::Value{}).name.isNone());
}

namespace {

// Wraps the value in an array of one item, so that it is read back as an element of a built
// document, the way trackKey gets its values.
ov::plist::Handle idValue(MutableValue v) {
    MutableValue a = MutableValue::array();
    a.append(std::move(v));
    return ov::plist::buildHandle(a);
}

// The handle must outlive the trackKey call, which reads from its document. The key is returned by
// value and needs no document afterwards.
std::optional<ov::library::TrackKey> keyOf(MutableValue v) {
    const auto h = idValue(std::move(v));
    return ov::library::trackKey(h->at(0));
}

/// An index of objects named after their position, built from the given keys in order.
struct Built {
    ov::library::TrackIndex index;
    std::vector<ov::library::TrackKey> keys;
    // Shows the order of calls the index needs: reserve, then add for each key, then finish, and
    // only then find.
    explicit Built(const std::vector<ov::library::TrackKey>& k) : keys(k) {
        index.reserve(k.size());
        // The object's name is its position in the key list, so with repeated keys the name found
        // tells which add won.
        for (std::size_t i = 0; i < k.size(); ++i)
            index.add(k[i], std::make_shared<OVMediaObject>(1, std::to_string(i)));
        index.finish();
    }
    // Gives nothing for a key that is not in the index. The view returned points into an object
    // the index holds, so it must not be used after this Built is gone.
    [[nodiscard]] std::optional<std::string_view> nameAt(ov::library::TrackKey key) const {
        const OVMediaObjectPtr* o = index.find(key);
        return o ? (*o)->name() : std::nullopt;
    }
};

// The cast keeps the bits, so -1 becomes 2^64 - 1 with the flag false. The flag alone separates it
// from the unsigned number with the same bits.
ov::library::TrackKey signedKey(std::int64_t v) { return {static_cast<std::uint64_t>(v), false}; }

}  // namespace

// Equal keys exactly when the decimal texts the old table keyed were equal.
TEST(TrackIndex, KeysAreTheIntegersOfTheTexts) {
    // 2^63 is the first value above the signed range, where a key needs its flag set.
    const std::uint64_t big = std::uint64_t{1} << 63;
    EXPECT_EQ(keyOf(integer(42)), signedKey(42));
    EXPECT_EQ(keyOf(integer(-1)), signedKey(-1));
    EXPECT_EQ(keyOf(MutableValue::unsignedInteger(big)), (ov::library::TrackKey{big, true}));
    // Both have all 64 bits set, but their texts are "18446744073709551615" and "-1", so the keys
    // must differ.
    EXPECT_NE(keyOf(MutableValue::unsignedInteger(~std::uint64_t{0})), keyOf(integer(-1)));
    EXPECT_EQ(keyOf(MutableValue::unsignedInteger(42)), signedKey(42));  // the same text "42"
    // A real, a boolean or a text gives no key, even when it could be read as 42.
    EXPECT_EQ(keyOf(real(42.0)), std::nullopt);
    EXPECT_EQ(keyOf(boolean(true)), std::nullopt);
    EXPECT_EQ(keyOf(text("42")), std::nullopt);
    EXPECT_EQ(ov::library::trackKey(ov::plist::Value{}), std::nullopt);
}

// Dense IDs take the direct array, scattered or extreme ones the hashed table; both must
// answer the same, a later duplicate winning.
TEST(TrackIndex, DenseAndScatteredIDs) {
    // From min to max the distance is 2^64 - 1, which does not fit a signed 64-bit integer, so the
    // index must not measure the spread with signed arithmetic.
    const std::int64_t min = std::numeric_limits<std::int64_t>::min();
    const std::int64_t max = std::numeric_limits<std::int64_t>::max();
    const std::uint64_t big = ~std::uint64_t{0};
    struct Case {
        const char* what;
        std::vector<ov::library::TrackKey> keys;
    };
    const Case cases[] = {
        {"dense", {signedKey(100), signedKey(101), signedKey(103), signedKey(102)}},
        {"dense with negatives", {signedKey(-2), signedKey(0), signedKey(1)}},
        {"one", {signedKey(7)}},
        {"scattered", {signedKey(1), signedKey(1'000'000), signedKey(5), signedKey(-1'000'000'000)}},
        {"the whole signed range", {signedKey(min), signedKey(max), signedKey(0)}},
        {"big unsigned beside its signed twin", {{big, true}, signedKey(-1), signedKey(3)}},
        {"many in a stride",
         [] {
             std::vector<ov::library::TrackKey> k;
             // A thousand keys 2^20 apart: their low 20 bits are all zero, so a table that picked
             // its slot from those bits alone would put them all in one place.
             for (std::int64_t i = 0; i < 1000; ++i) k.push_back(signedKey(i << 20));
             return k;
         }()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Built built(c.keys);
        // No key repeats within a case, so each must lead to the object added at its own position.
        for (std::size_t i = 0; i < c.keys.size(); ++i) EXPECT_EQ(built.nameAt(c.keys[i]), std::to_string(i));
        // These three keys are in none of the cases. 2 lies just past the dense run from -2 to 1
        // and 104 just past the run from 100 to 103, which tests the upper bound of a direct
        // array.
        EXPECT_EQ(built.nameAt(signedKey(2)), std::nullopt);
        EXPECT_EQ(built.nameAt(signedKey(104)), std::nullopt);
        // The scattered case has a signed 5, so just the flag keeps this lookup from finding it.
        EXPECT_EQ(built.nameAt({5, true}), std::nullopt);
    }

    // 2^30 is far from 8 and 9, which makes these IDs scattered. Key 9 is added at positions 0 and
    // 2 and 2^30 at 3 and 4, so the names "2" and "4" are the later ones.
    const Built duplicates({signedKey(9), signedKey(8), signedKey(9), signedKey(1u << 30), signedKey(1u << 30)});
    EXPECT_EQ(duplicates.nameAt(signedKey(9)), "2");
    EXPECT_EQ(duplicates.nameAt(signedKey(8)), "1");
    EXPECT_EQ(duplicates.nameAt(signedKey(1u << 30)), "4");

    // The same rule for a dense run: key 1 is added at positions 0 and 2, and "2" must win.
    const Built denseDuplicates({signedKey(1), signedKey(2), signedKey(1)});
    EXPECT_EQ(denseDuplicates.nameAt(signedKey(1)), "2");
    EXPECT_EQ(denseDuplicates.nameAt(signedKey(2)), "1");

    // With no keys there is no smallest or largest ID to work from; finish and find must still
    // cope.
    const Built empty({});
    EXPECT_EQ(empty.nameAt(signedKey(0)), std::nullopt);
}
