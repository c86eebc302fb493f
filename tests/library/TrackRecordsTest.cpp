//===- TrackRecordsTest.cpp - track dictionaries to media objects ---*- C++ -*-===//
#include <cmath>
#include <limits>

#include "platform/plist/PlistReader.h"
#include "tests/library/LibraryFixtures.h"

using fx::boolean;
using fx::Dict;
using fx::integer;
using fx::real;
using fx::text;

namespace {

// Checks how the plug-in turns track dictionaries into media objects: which tracks it refuses, and
// what type, ID, size, duration, name, date and icon the others get. The main test runs a table in
// which this struct's defaults describe a plain audio file, so a row states little beyond what
// differs. Later tests cover icons by application version and how long an object's texts stay
// readable. The last test sends a whole library through one walk, because there the check of a
// location may build on the location accepted before it.
struct TrackCase {
    const char* what;
    Dict dict;
    // When set, the conversion must return no object, and the remaining expectations of the row
    // are not looked at.
    bool refused = false;
    // The rows expect 1 for audio and 3 for a track that "Movie" or "Has Video" marks as video.
    unsigned mediaType = 1;
    // Matches the "Track ID" of 5 that located() writes. A row expecting no ID has to say so with
    // nullopt.
    std::optional<std::string> id = "5";
    std::optional<ov::platform::Size> resolution = std::nullopt;
    // In seconds, while "Total Time" is in milliseconds: 500 becomes 0.5. Zero is what a track
    // without a usable "Total Time" must report.
    double duration = 0.0;
};

// Gives an otherwise complete track, so that a refusal can be put down to the location alone.
Dict located(std::string_view location) {
    return Dict()("Track ID", integer(5))("Name", text("n"))("Location", text(location));
}
Dict base() { return located("file:///music/a.m4a"); }

// An attribute that holds something other than a size gives nullopt, which lets the table compare
// present and absent resolutions with one check.
std::optional<ov::platform::Size> resolutionOf(const OVMediaObject& o) {
    const auto v = o.attributeForKey(OVMediaObjectResolutionKey);
    if (const auto* s = std::get_if<ov::platform::Size>(&v)) return *s;
    return std::nullopt;
}

// Keeps an absent duration apart from a duration of zero. The table needs this, since an accepted
// track without "Total Time" must still carry 0.0.
std::optional<double> durationOf(const OVMediaObject& o) {
    const auto v = o.attributeForKey(OVMediaObjectDurationKey);
    if (const auto* d = std::get_if<double>(&v)) return *d;
    return std::nullopt;
}

}  // namespace

TEST(TrackRecords, TableOfTracks) {
    // Several rows sit at an edge. The ending check is case-sensitive and looks at the end of the
    // location: "a.aa" is refused, while "a.AA" and "x.aa/b.aac" are read. A real width of 0.1 is
    // expected as the nearest 32-bit float, about 0.10000000149, whereas 2.5 is exact in that
    // format. A boolean does not count as a number for sizes, times or IDs. The largest unsigned
    // ID, 18446744073709551615, would print as -1 if it went through a signed 64-bit integer.
    const TrackCase cases[] = {
        {.what = "plain audio file", .dict = base()},
        {.what = "no location", .dict = Dict()("Track ID", integer(5)), .refused = true},
        {.what = "location is not a text",
         .dict = Dict()("Track ID", integer(5))("Location", integer(3)),
         .refused = true},
        {.what = "location is not a URL", .dict = located("not a url"), .refused = true},
        {.what = "http URL", .dict = located("http://example.org/a.mp3"), .refused = true},
        {.what = ".aa ending", .dict = located("file:///books/a.aa"), .refused = true},
        {.what = ".AA ending is read", .dict = located("file:///books/a.AA")},
        {.what = ".nvf ending", .dict = located("file:///videos/a.nvf"), .refused = true},
        {.what = ".aa elsewhere is read", .dict = located("file:///x.aa/b.aac")},
        {.what = "Movie true", .dict = base()("Movie", boolean(true)), .refused = false, .mediaType = 3},
        {.what = "Movie false, Has Video true",
         .dict = base()("Movie", boolean(false))("Has Video", boolean(true)),
         .refused = false,
         .mediaType = 3},
        {.what = "Has Video as number 1", .dict = base()("Has Video", integer(1)), .refused = false, .mediaType = 3},
        {.what = "Has Video 0 is audio", .dict = base()("Has Video", integer(0))},
        {.what = "video with size",
         .dict = base()("Movie", boolean(true))("Video Width", integer(640))("Video Height", integer(480)),
         .refused = false,
         .mediaType = 3,
         .id = "5",
         .resolution = ov::platform::Size{640, 480}},
        {.what = "video with width only",
         .dict = base()("Movie", boolean(true))("Video Width", integer(640)),
         .refused = false,
         .mediaType = 3},
        {.what = "video size as 32-bit reals",
         .dict = base()("Movie", boolean(true))("Video Width", real(0.1))("Video Height", real(2.5)),
         .refused = false,
         .mediaType = 3,
         .id = "5",
         .resolution = ov::platform::Size{static_cast<float>(0.1), 2.5}},
        {.what = "boolean video size is absent",
         .dict = base()("Movie", boolean(true))("Video Width", boolean(true))("Video Height", integer(4)),
         .refused = false,
         .mediaType = 3},
        {.what = "audio with size keys has no resolution",
         .dict = base()("Video Width", integer(640))("Video Height", integer(480))},
        {.what = "Total Time 500",
         .dict = base()("Total Time", integer(500)),
         .refused = false,
         .mediaType = 1,
         .id = "5",
         .resolution = {},
         .duration = 0.5},
        {.what = "Total Time real",
         .dict = base()("Total Time", real(1500.5)),
         .refused = false,
         .mediaType = 1,
         .id = "5",
         .resolution = {},
         .duration = 1.5005},
        {.what = "boolean Total Time is absent", .dict = base()("Total Time", boolean(true))},
        {.what = "no Track ID: made, without ID",
         .dict = Dict()("Location", text("file:///a.mp3")),
         .refused = false,
         .mediaType = 1,
         .id = std::nullopt},
        {.what = "real Track ID is absent",
         .dict = Dict()("Track ID", real(5))("Location", text("file:///a.mp3")),
         .refused = false,
         .mediaType = 1,
         .id = std::nullopt},
        {.what = "boolean Track ID is absent",
         .dict = Dict()("Track ID", boolean(true))("Location", text("file:///a.mp3")),
         .refused = false,
         .mediaType = 1,
         .id = std::nullopt},
        {.what = "negative Track ID",
         .dict = Dict()("Track ID", integer(-12))("Location", text("file:///a.mp3")),
         .refused = false,
         .mediaType = 1,
         .id = "-12"},
        {.what = "unsigned Track ID above the signed range",
         .dict = Dict()("Track ID", ov::plist::MutableValue::unsignedInteger(18446744073709551615ull))(
             "Location", text("file:///a.mp3")),
         .refused = false,
         .mediaType = 1,
         .id = "18446744073709551615"},
    };
    auto plugin = fx::makePlugin();
    ASSERT_TRUE(plugin);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The handle stays in a variable because the checks at the end of the loop compare the
        // object's source properties with it.
        const auto handle = ov::plist::buildHandle(c.dict);
        const auto object = plugin->playlistTrackFromDictionary(handle);
        if (c.refused) {
            EXPECT_FALSE(object);
            continue;
        }
        ASSERT_TRUE(object);
        EXPECT_EQ(object->mediaType(), c.mediaType);
        EXPECT_EQ(object->mediaSourceType(), 256u);
        EXPECT_EQ(object->ID(), c.id);
        EXPECT_EQ(resolutionOf(*object), c.resolution);
        // Asserted first because the next line dereferences the result. A missing duration should
        // fail the test, not read an empty optional.
        ASSERT_TRUE(durationOf(*object));
        EXPECT_DOUBLE_EQ(*durationOf(*object), c.duration);
        // The track dictionary itself, not a copy.
        EXPECT_TRUE(object->sourceProperties() == handle);
        // Equal content in a second document would not be enough: the object has to refer to the
        // very document it was made from.
        EXPECT_EQ(object->sourceProperties().document(), handle.document());
        ASSERT_TRUE(object->URL());
        EXPECT_TRUE(object->URL()->isFileURL());
    }
}

TEST(TrackRecords, NameDateAndIdentity) {
    auto plugin = fx::makePlugin();
    // Set before the conversion, so that the object made below can report it as its source.
    plugin->setPluginIdentifier("org.example.test");
    const auto withDate =
        ov::plist::buildHandle(fx::track(9, "Song")("Date Modified", ov::plist::MutableValue::date({1420099260.0})));
    const auto object = plugin->playlistTrackFromDictionary(withDate);
    ASSERT_TRUE(object);
    EXPECT_EQ(object->name(), "Song");
    ASSERT_TRUE(object->modificationDate());
    // The number of seconds comes out as it went in, so no shift between two epochs takes place on
    // the way.
    EXPECT_EQ(object->modificationDate()->seconds, 1420099260);
    ASSERT_TRUE(object->sourcePluginIdentifier());
    EXPECT_EQ(*object->sourcePluginIdentifier(), "org.example.test");
    EXPECT_EQ(object->URL()->absoluteString(), "file:///music/Song.m4a");

    // A "Name" that is a number is treated like a missing one: the track is still made, but
    // without a name. A missing "Date Modified" likewise leaves the date empty.
    const auto nameless = plugin->playlistTrackFromDictionary(
        ov::plist::buildHandle(Dict()("Track ID", integer(1))("Name", integer(4))("Location", text("file:///a.mp3"))));
    ASSERT_TRUE(nameless);
    EXPECT_FALSE(nameless->name());
    EXPECT_FALSE(nameless->modificationDate());
}

// The suffix "_10" starts at version 10: 9, 0 and -3 give the plain name, 10 and 12 the suffixed
// one. Protection selects the other base name and combines with the suffix, so 12 with protection
// gives "MBMelvanoProtectedSong_10".
TEST(TrackRecords, IconsByVersionAndProtection) {
    struct IconCase {
        std::intptr_t version;
        bool isProtected;
        const char* name;
    } cases[] = {
        {0, false, "MBMelvanoSong"},  {9, false, "MBMelvanoSong"},         {10, false, "MBMelvanoSong_10"},
        {-3, false, "MBMelvanoSong"}, {9, true, "MBMelvanoProtectedSong"}, {12, true, "MBMelvanoProtectedSong_10"},
    };
    auto plugin = fx::makePlugin();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.version) + (c.isProtected ? " protected" : ""));
        // One plug-in serves all the rows, so an icon kept from an earlier version would give the
        // wrong name in a later row.
        plugin->setMajorAppVersion(c.version);
        auto dict = fx::track(1, "a");
        if (c.isProtected) dict("Protected", boolean(true));
        const auto object = plugin->playlistTrackFromDictionary(ov::plist::buildHandle(dict));
        ASSERT_TRUE(object);
        ASSERT_TRUE(object->icon());
        EXPECT_EQ(object->icon()->name(), c.name);
    }
}

// The object's name, ID and location are views into the track's document: its source
// properties alone must keep them readable once every other holder has let go.
TEST(TrackRecords, TextsOutliveTheLibrarysOtherHolders) {
    // The name contains an entity, so its text differs from the bytes in the XML. The ID has 18
    // digits and must come back digit for digit.
    const std::string xml = R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict><key>Track ID</key><integer>123456789012345678</integer>
<key>Name</key><string>A name longer than sixteen bytes &amp; an entity</string>
<key>Artist</key><string>Someone</string>
<key>Location</key><string>file:///music/A%20Song%20With%20A%20Long%20Name.m4a</string></dict></plist>)";
    auto plugin = fx::makePlugin();
    ASSERT_TRUE(plugin);
    auto read = ov::plist::readMemory(xml);
    ASSERT_TRUE(read);
    auto handle = read.document ? ov::plist::Handle(read.document, read.root()) : ov::plist::Handle();
    OVMediaObjectPtr object = plugin->playlistTrackFromDictionary(handle);
    ASSERT_TRUE(object);
    // Copied while the other holders are still alive. The copy has to keep the document alive by
    // itself, as the last check shows.
    const OVMediaObject copy = *object;
    // Clears the read result and the handle. From here on, the document lives only through the two
    // objects.
    read = {};
    handle = {};

    // The cast gives both pointers the same type; a braced list with mixed pointer types could not
    // be deduced in this loop.
    for (const OVMediaObject* o : {static_cast<const OVMediaObject*>(object.get()), &copy}) {
        EXPECT_EQ(o->name(), "A name longer than sixteen bytes & an entity");
        EXPECT_EQ(o->ID(), "123456789012345678");
        EXPECT_EQ(o->URLText(), "file:///music/A%20Song%20With%20A%20Long%20Name.m4a");
        ASSERT_TRUE(o->URL());
        // The URL text keeps its "%20" escapes, while the path has them decoded to spaces.
        EXPECT_EQ(o->URL()->path(), "/music/A Song With A Long Name.m4a");
        EXPECT_EQ(o->textForKey("Artist"), "Someone");
    }
    // With the first object gone, the copy alone must keep the name readable.
    object.reset();
    EXPECT_EQ(copy.name(), "A name longer than sixteen bytes & an entity");
}

// One walk checks each location after the one accepted before it: what the two share is
// not checked again, so a bad byte or a cut "%" just past the shared folders must still
// keep a track out, and a good location after a refused one must still come in.
TEST(TrackRecords, EachLocationCheckedWholeAfterTheLastAccepted) {
    const std::pair<const char*, bool> locations[] = {
        {"file:///music/Some%20Artist/a.m4a", true},
        {"file:///music/Some%20Artist/b c.m4a", false},
        {"file:///music/Some%20Artist/b%2", false},
        {"file:///music/Some%2", false},
        {"file:///music/Some%20Artist/b.m4a", true},
        {"http://music/Some%20Artist/b.m4a", false},
        {"file:///music/Some%20Artist/b.m4a%zz", false},
        {"file:///music/Some%20Artist/c.m4a", true},
    };
    auto plugin = fx::makePlugin();
    ASSERT_TRUE(plugin);
    fx::Library lib;
    std::vector<std::int64_t> all;
    std::vector<std::string> kept;
    for (std::size_t i = 0; i < std::size(locations); ++i) {
        const auto id = static_cast<std::int64_t>(i + 1);
        lib.add(Dict()("Track ID", integer(id))("Name", text("t"))("Location", text(locations[i].first)),
                "t" + std::to_string(id));
        // The playlist names the refused tracks too. Their absence from the result must come from
        // the location check, not from the list.
        all.push_back(id);
        if (locations[i].second) kept.push_back(std::to_string(id));
    }
    lib.list(fx::playlist("All", all));
    const auto list = plugin->playlistsInDictionary(lib.handle().value());
    ASSERT_EQ(list.size(), 1u);
    std::vector<std::string> ids;
    for (const auto& object : list[0]->mediaObjects()) ids.emplace_back(*object->ID());
    // With the table above, this expects "1", "5" and "8", in playlist order and without gaps for
    // the refused tracks.
    EXPECT_EQ(ids, kept);
}
