//===- SearchOptionsTest.cpp - the search options the plug-in gives each kind of group ---*- C++ -*-===//
#include "tests/library/LibraryFixtures.h"

#include "platform/plist/PlistReader.h"

namespace {

struct KindCase {
    const OVTypeIdentifier* kind;  // nullptr: no group
    const char* movieSearchFrom;   // the resource's entry that "MovieSearch" must equal
};

const KindCase kKinds[] = {
    {&OVMelvanoRootGroupTypeIdentifier, "MusicLibrarySearch"},
    {&OVMelvanoMusicPlaylistTypeIdentifier, "MusicLibrarySearch"},
    {&OVMelvanoAudioBooksPlaylistTypeIdentifier, "PodcastsSearch"},
    {&OVMelvanoPodcastPlaylistTypeIdentifier, "PodcastsSearch"},
    {&OVMelvanoPlaylistTypeIdentifier, nullptr},
    {&OVMelvanoSmartPlaylistTypeIdentifier, nullptr},
    {&OVMelvanoMoviesPlaylistTypeIdentifier, nullptr},
    {&OVMelvanoTVShowsPlaylistTypeIdentifier, nullptr},
    {&OVMelvanoVideoPlaylistTypeIdentifier, nullptr},
    {&OVMelvanoFolderPlaylistTypeIdentifier, nullptr},
    {&OVMelvanoPurchasedPlaylistTypeIdentifier, nullptr},
    {&OVMelvanoFestrelPlaylistTypeIdentifier, nullptr},
    {&OVMelvanoZumoGamesPlaylistTypeIdentifier, nullptr},
    {&OVMelvanoQuilloPlaylistTypeIdentifier, nullptr},
    {&OVMelvanoSavedQuilloPlaylistTypeIdentifier, nullptr},
    {&OVMelvanoMelvanoUPlaylistTypeIdentifier, nullptr},
    {nullptr, nullptr},
};

// The root is retained because the read result is a local: the returned handle has to keep the
// document readable after this function ends.
ov::plist::Handle resource() {
    ov::plist::ReadResult r = ov::plist::readFile(std::string(OV_TEST_BUNDLE_DIR) + "/Resources/SearchOptions.plist");
    return r.root().retain();
}

/// The plug-in's answer, built to be read; empty when it gave none.
ov::plist::Handle read(const std::optional<ov::plist::MutableValue>& options) {
    return options ? ov::plist::buildHandle(*options) : ov::plist::Handle{};
}

// The temporary folder acts as the bundle, so a test decides what the plug-in finds by writing
// under "Resources/". The folder has to outlive the calls made on the plug-in.
std::shared_ptr<OVMelvanoPlugin> pluginWithResources(const fx::TempDir& dir) {
    auto plugin = OVMelvanoPlugin::create();
    plugin->setPluginBundle(ov::platform::Bundle::atPath(dir.path()));
    return plugin;
}

}  // namespace

TEST(SearchOptions, EveryKindAndNone) {
    auto plugin = fx::makePlugin();
    const ov::plist::Handle written = resource();
    ASSERT_TRUE(written);
    ASSERT_TRUE(written->get("MusicLibrarySearch").is(ov::plist::Type::Dictionary));
    // If the two entries were equal in the file, the comparisons below would pass even when the
    // plug-in replaced nothing.
    ASSERT_FALSE(written->get("MovieSearch").deepEquals(written->get("MusicLibrarySearch")));
    for (const KindCase& c : kKinds) {
        SCOPED_TRACE(c.kind ? std::string(c.kind->text) : "no group");
        std::optional<OVMediaGroup> group;
        // The group is built in an optional so that the row without a kind passes a null pointer,
        // not a group of some default kind.
        if (c.kind) group.emplace(c.kind);
        const ov::plist::Handle options = read(plugin->searchOptions(group ? &*group : nullptr));
        ASSERT_TRUE(options);
        if (!c.movieSearchFrom) {
            EXPECT_TRUE(options.value().deepEquals(written.value()));
            continue;
        }
        EXPECT_TRUE(options->get("MovieSearch").deepEquals(written->get(c.movieSearchFrom)));
        // The source entry must still be there: its value is copied to "MovieSearch", not moved.
        EXPECT_TRUE(options->get(c.movieSearchFrom).deepEquals(written->get(c.movieSearchFrom)));
        // Every other entry as written, in the resource's order.
        ASSERT_EQ(options->size(), written->size());
        // Going by index checks the order of the keys as well as their values. The value of
        // "MovieSearch" is left out because it was compared above.
        for (std::size_t i = 0; i < written->size(); ++i) {
            EXPECT_EQ(options->keyAt(i), written->keyAt(i));
            if (written->keyAt(i) != "MovieSearch") {
                EXPECT_TRUE(options->valueAt(i).deepEquals(written->valueAt(i)));
            }
        }
    }
}

TEST(SearchOptions, EachCallGetsADictionaryOfItsOwnToChange) {
    auto plugin = fx::makePlugin();
    const ov::plist::Handle written = resource();
    OVMediaGroup music(&OVMelvanoMusicPlaylistTypeIdentifier);
    std::optional<ov::plist::MutableValue> first = plugin->searchOptions(&music);
    const std::optional<ov::plist::MutableValue> second = plugin->searchOptions(&music);
    ASSERT_TRUE(first && second);
    // The caller changes its own dictionary in place: an entry replaced, one added.
    first->set("MovieSearch", ov::plist::MutableValue::string("changed"));
    first->set("Added", ov::plist::MutableValue::integer(1));
    const ov::plist::Handle mine = read(first);
    EXPECT_EQ(mine->get("MovieSearch").asString(), "changed");
    EXPECT_EQ(mine->get("Added").asInteger(), 1);
    // Replacing "MovieSearch" keeps the count and "Added" raises it by one, so a duplicate key
    // would show here.
    EXPECT_EQ(mine->size(), written->size() + 1);
    // Neither the other caller's dictionary nor the next call sees the change.
    for (const ov::plist::Handle& other : {read(second), read(plugin->searchOptions(&music))}) {
        EXPECT_TRUE(other->get("MovieSearch").deepEquals(written->get("MusicLibrarySearch")));
        EXPECT_FALSE(other->get("Added"));
    }
}

TEST(SearchOptions, MissingOrDamagedResourceGivesNone) {
    OVMediaGroup music(&OVMelvanoMusicPlaylistTypeIdentifier);
    fx::TempDir dir;
    auto plugin = pluginWithResources(dir);
    EXPECT_FALSE(plugin->searchOptions(&music));
    EXPECT_FALSE(plugin->searchOptions(nullptr));
    // The text stops after a key, with no value and no closing tags, so it cannot be parsed.
    dir.write("Resources/SearchOptions.plist", "<plist><dict><key>MovieSearch</key>");
    EXPECT_FALSE(plugin->searchOptions(&music));
    // This one is well formed, but its root is an array, which has no entries to search by key.
    dir.write("Resources/SearchOptions.plist", "<plist version=\"1.0\"><array/></plist>");
    EXPECT_FALSE(plugin->searchOptions(&music));
    // Nothing was remembered: a good resource is read at the next call.
    dir.write("Resources/SearchOptions.plist",
              "<plist version=\"1.0\"><dict><key>MovieSearch</key><string>m</string></dict></plist>");
    const ov::plist::Handle options = read(plugin->searchOptions(&music));
    ASSERT_TRUE(options);
    // Without "MusicLibrarySearch" the entry stays as written.
    EXPECT_EQ(options->get("MovieSearch").asString(), "m");
    // A size of one shows that no placeholder was added for the absent "MusicLibrarySearch".
    EXPECT_EQ(options->size(), 1u);
}
