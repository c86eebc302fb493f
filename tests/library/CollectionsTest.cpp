//===- CollectionsTest.cpp - the movie list and the library-shaped dictionaries ---*- C++ -*-===//
#include "tests/library/LibraryFixtures.h"

using fx::boolean;
using fx::text;

namespace {

// The object is built from a track dictionary by the plug-in, so it carries source properties as
// well as an ID; id 12 gives a track named "t12".
OVMediaObjectPtr object(OVMelvanoPlugin& plugin, std::int64_t id) {
    return plugin.playlistTrackFromDictionary(ov::plist::buildHandle(fx::track(id, "t" + std::to_string(id))));
}

// Keys come back in the dictionary's own order, so comparing the result with a list checks order
// as well as content.
std::vector<std::string> keys(ov::plist::Value dict) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < dict.size(); ++i) out.emplace_back(dict.keyAt(i));
    return out;
}

}  // namespace

// The observer logs each phase with its key, and three calls of four notices each must give twelve
// entries in a fixed order.
TEST(PublishedCollections, MovieListAnnouncesEveryChangeInOrder) {
    auto plugin = fx::makePlugin();
    std::vector<std::string> seen;
    plugin->addObserver([&](std::string_view key, ov::platform::ChangePhase phase) {
        seen.push_back(std::string(phase == ov::platform::ChangePhase::Will ? "will " : "did ") + std::string(key));
    });
    // The address is kept to show that both accessors return one list object, and that later
    // changes alter it in place instead of replacing it.
    const auto* list = &plugin->moviePlaylists();
    EXPECT_EQ(list, &plugin->movieGroups());
    auto movieRoot = std::make_shared<OVMediaGroup>(&OVMelvanoPlaylistTypeIdentifier);
    plugin->_finishedMoviePlaylistLoading(movieRoot);
    ASSERT_EQ(plugin->moviePlaylists().size(), 1u);
    EXPECT_EQ(plugin->moviePlaylists()[0], movieRoot);
    plugin->_finishedMoviePlaylistLoading(nullptr);
    // The list is already empty here, yet the call must still send its four notices.
    plugin->_finishedMoviePlaylistLoading(nullptr);
    EXPECT_TRUE(plugin->moviePlaylists().empty());
    EXPECT_EQ(list, &plugin->moviePlaylists());
    // The two keys nest: movieGroups opens first and closes last, with the moviePlaylists pair
    // inside it.
    const std::vector<std::string> once = {"will movieGroups", "will moviePlaylists", "did moviePlaylists",
                                           "did movieGroups"};
    std::vector<std::string> thrice;
    for (int i = 0; i < 3; ++i) thrice.insert(thrice.end(), once.begin(), once.end());
    EXPECT_EQ(seen, thrice);
}

// Songs are wrapped in a single playlist; what gets in depends on each object having both source
// properties and an ID.
TEST(PublishedCollections, SongDictionary) {
    auto plugin = fx::makePlugin();
    const auto twelve = object(*plugin, 12);
    const auto seven = object(*plugin, 7);
    // Made directly instead of from a dictionary, this object has an ID but no source properties,
    // the reverse of noID below.
    auto noProperties = std::make_shared<OVMediaObject>(1, "bare");
    noProperties->setID("3");
    auto noID = object(*plugin, 4);
    noID->setID(std::nullopt);

    // Of six entries, three are dropped: the one without properties, the one without an ID and the
    // null. That leaves items 12, 7, 12.
    const auto h = plugin->dictionaryWithSongs({twelve, seven, noProperties, twelve, noID, nullptr});
    const auto d = h.value();
    EXPECT_EQ(keys(d), (std::vector<std::string>{"Playlists", "Tracks", "Major Version", "Minor Version", "Features"}));
    const auto playlist = d.get("Playlists").at(0);
    EXPECT_EQ(d.get("Playlists").size(), 1u);
    EXPECT_EQ(playlist.get("Name").asString(), "Melvano");
    EXPECT_EQ(playlist.get("Playlist Persistent ID").asString(), "Melvano");
    const auto its = playlist.get("Playlist Items");
    ASSERT_EQ(its.size(), 3u);
    EXPECT_EQ(its.at(0).get("Track ID").asInteger(), 12);
    EXPECT_EQ(its.at(1).get("Track ID").asInteger(), 7);
    EXPECT_EQ(its.at(2).get("Track ID").asInteger(), 12);
    // The repeated song keeps both places among the items but has one entry in Tracks, which is
    // keyed by the ID as text.
    EXPECT_EQ(keys(d.get("Tracks")), (std::vector<std::string>{"12", "7"}));
    EXPECT_TRUE(d.get("Tracks").get("7").deepEquals(seven->sourceProperties().value()));
    EXPECT_EQ(d.get("Major Version").asInteger(), 1);
    EXPECT_EQ(d.get("Features").asInteger(), 1);

    // With no songs the wrapping playlist is still written, with empty items.
    const auto emptyHandle = plugin->dictionaryWithSongs({});
    const auto empty = emptyHandle.value();
    EXPECT_EQ(empty.get("Playlists").at(0).get("Playlist Items").size(), 0u);
    EXPECT_EQ(empty.get("Tracks").size(), 0u);
}

// Playlists are written out from groups, then read back with playlistsInDictionary to see what
// survives.
TEST(PublishedCollections, PlaylistDictionaryReadsBackThroughTheWalk) {
    auto plugin = fx::makePlugin();
    fx::Library lib;
    // The builder files these tracks under k0, k1 and k2, while the dictionary written below keys
    // them by track ID.
    lib.add(fx::track(1, "one")).add(fx::videoTrack(2, "two")).add(fx::track(3, "three"));
    lib.list(fx::playlist("A", {1, 2})).list(fx::playlist("B", {2, 3}));
    const auto list = plugin->playlistsInDictionary(lib.handle().value());
    ASSERT_EQ(list.size(), 2u);
    // This group has tracks but no attributes, so it has no playlist dictionary to write and is
    // left out.
    auto bare = std::make_shared<OVMediaGroup>(&OVMelvanoFolderPlaylistTypeIdentifier);
    bare->setMediaObjects(list[0]->mediaObjects());
    // A movie-group-like copy of B holding only its video.
    auto videoOnly = std::make_shared<OVMediaGroup>(&OVMelvanoPlaylistTypeIdentifier);
    videoOnly->setAttributes(list[1]->attributes());
    videoOnly->setMediaObjects({list[1]->mediaObjects()[0]});

    const auto h = plugin->dictionaryWithPlaylists({list[0], bare, videoOnly});
    const auto d = h.value();
    EXPECT_EQ(d.get("Playlists").size(), 2u);
    EXPECT_EQ(keys(d.get("Tracks")), (std::vector<std::string>{"1", "2"}));
    // The attributes are written unchanged, so B's items still name track 3 although Tracks holds
    // only 1 and 2. Reading back skips the item that has no track.
    EXPECT_TRUE(d.get("Playlists").at(1).deepEquals(list[1]->attributes().value()));
    EXPECT_FALSE(d.get("Application Version"));

    const auto back = plugin->playlistsInDictionary(d);
    ASSERT_EQ(fx::names(back), (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(fx::ids(back[1]->mediaObjects()), (std::vector<std::string>{"2"}));  // track 3 did not travel

    // On its own, the bare group shows that its tracks are left out too; above, A would have
    // supplied the same ones.
    const auto onlyBareHandle = plugin->dictionaryWithPlaylists({bare});
    const auto onlyBare = onlyBareHandle.value();
    EXPECT_EQ(onlyBare.get("Playlists").size(), 0u);
    EXPECT_EQ(onlyBare.get("Tracks").size(), 0u);
}

TEST(PublishedCollections, PlaylistDictionaryKeepsTheLaterOfTwoTracksWithOneID) {
    // Two pastes, say, each with its own track 5: the later one's properties stand.
    auto plugin = fx::makePlugin();
    const auto earlier = plugin->playlistTrackFromDictionary(ov::plist::buildHandle(fx::track(5, "earlier")));
    const auto later = plugin->playlistTrackFromDictionary(ov::plist::buildHandle(fx::track(5, "later")));
    const auto other = object(*plugin, 6);
    std::vector<OVMediaGroupPtr> groups;
    for (const auto& [name, objects] :
         {std::pair<const char*, std::vector<OVMediaObjectPtr>>{"A", {earlier, other}}, {"B", {later}}}) {
        auto group = std::make_shared<OVMediaGroup>(&OVMelvanoPlaylistTypeIdentifier);
        // Both playlists list only track 5, yet group A also holds track 6. Its appearance in
        // Tracks shows that the tracks come from the groups' media objects, not from the listed
        // items.
        group->setAttributes(ov::plist::buildHandle(fx::playlist(name, {5})));
        group->setMediaObjects(objects);
        groups.push_back(group);
    }
    const auto h = plugin->dictionaryWithPlaylists(groups);
    const auto tracks = h.value().get("Tracks");
    // Track 5 is entered first, then 6, and the later 5 replaces the value without moving the key;
    // removing and adding it again would give 6, 5.
    EXPECT_EQ(keys(tracks), (std::vector<std::string>{"5", "6"})) << "in order of first appearance";
    EXPECT_EQ(tracks.get("5").get("Name").asString(), "later");
    EXPECT_TRUE(tracks.get("5").deepEquals(later->sourceProperties().value()));
}

// Version and music folder come from the loaded library, not from the songs or playlists passed
// in, so empty input is enough to check them before and after a load.
TEST(PublishedCollections, VersionAndMusicFolderOnceALibraryWasRead) {
    fx::TempDir dir;
    auto plugin = fx::makePlugin();
    EXPECT_FALSE(plugin->dictionaryWithSongs({}).value().get("Application Version"));
    EXPECT_FALSE(plugin->dictionaryWithPlaylists({}).value().get("Music Folder"));
    fx::Library lib;
    lib.version = "11.2";
    lib.musicFolder = "file:///m/";
    lib.list(fx::playlist("Library")("Master", boolean(true)));
    lib.writeTo(dir.file("L.xml"));
    // The path must be set before the load, which takes no path argument.
    plugin->setDBasePath(dir.file("L.xml"));
    ASSERT_TRUE(fx::runLoad(*plugin));
    for (const auto& h : {plugin->dictionaryWithSongs({}), plugin->dictionaryWithPlaylists({})}) {
        EXPECT_EQ(h.value().get("Application Version").asString(), "11.2");
        EXPECT_EQ(h.value().get("Music Folder").asString(), "file:///m/");
    }
}
