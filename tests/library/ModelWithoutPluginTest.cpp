//===- ModelWithoutPluginTest.cpp - the library layer on its own: walk, movie tree, dictionaries ---*- C++ -*-===//
//
// This program links the library layer, the host and the platform only: no plug-in
// object exists, and everything the model depends on is the context given here.
#include <gtest/gtest.h>

#include <map>
#include <mutex>

#include "library/LibraryDictionaries.h"
#include "library/LibraryRoot.h"
#include "library/MovieTree.h"
#include "library/PlaylistWalk.h"
#include "platform/image/Image.h"
#include "tests/library/LibraryBuilders.h"

using fx::boolean;
using fx::text;

namespace {

/// Icons named after what was asked: "kind@version", "track@version", "root".
class NamingIcons final : public ov::library::IconLookup {
public:
    OVImagePtr groupIcon(OVGroupType kind, std::intptr_t version) const override {
        return image(std::string(kind->text) + "@" + std::to_string(version));
    }
    OVImagePtr trackIcon(bool isProtected, std::intptr_t version) const override {
        return image(std::string(isProtected ? "protected" : "track") + "@" + std::to_string(version));
    }
    OVImagePtr rootIcon() const override { return image("root"); }

private:
    // The same name gives the same image object, since the map keeps the first one made. The
    // lookup is const for its callers, so the lock and the map are mutable; the result is copied
    // out while the lock is still held.
    OVImagePtr image(std::string name) const {
        std::lock_guard guard(_lock);  // the walk converts a large library on two threads
        auto& slot = _images[name];
        if (!slot) slot = std::make_shared<ov::platform::Image>(name, nullptr);
        return slot;
    }
    mutable std::mutex _lock;
    mutable std::map<std::string, OVImagePtr> _images;
};

std::string iconName(const OVImagePtr& icon) { return icon ? icon->name() : "<none>"; }

/// A version 8 library: master, a folder holding a video playlist marked "Videos" (which
/// makes it a videos playlist), and a podcasts playlist whose two video episodes belong
/// to two shows.
fx::Library videoLibrary() {
    // The episodes stand in the file as B, then A, against the order of the show names, so a test
    // can see the sorting. Track 1 is the one without video.
    fx::Library lib;
    lib.version = "8.2";
    lib.musicFolder = "file:///music/";
    lib.add(fx::track(1, "Song")).add(fx::videoTrack(2, "Film")).add(fx::videoTrack(3, "Clip"));
    lib.add(fx::episode(4, "EpisodeB", "Show B", true)).add(fx::episode(5, "EpisodeA", "Show A", true));
    lib.list(fx::playlist("Library", {1, 2, 3, 4, 5})("Master", boolean(true)))
        .list(fx::playlist("Folder", {2})("Folder", boolean(true)))
        .list(fx::playlist("Clips", {3, 2})("Parent Persistent ID", text("Folder"))("Videos", boolean(true)))
        .list(fx::playlist("Podcasts", {4, 5})("Podcasts", boolean(true)));
    return lib;
}

// Holds the results of one run. library keeps the property list, from which the walk reads, alive
// as long as the groups made from it.
struct Model {
    ov::plist::Handle library;
    std::vector<OVMediaGroupPtr> list;
    OVMediaGroupPtr movieRoot;
};

// Runs the layer's three steps in their order: the walk gives a flat list, shapeRoot() puts the
// root for the given version at its front, and makeMovieTree() works on the shaped list. An empty
// list has no master playlist to shape, so that step is left out and makeMovieTree() gets the list
// as it is.
Model build(const fx::Library& lib, const ov::library::LibraryContext& context) {
    Model m{lib.handle(), {}, nullptr};
    m.list = ov::library::playlistsInDictionary(m.library.value(), context);
    if (!m.list.empty()) ov::library::shapeRoot(m.list, context.majorVersion, context.rootIcon(), {});
    m.movieRoot = ov::library::makeMovieTree(m.list, context);
    return m;
}

TEST(LibraryLayer, WalkTakesVersionIdentifierAndIconsFromItsContext) {
    const NamingIcons icons;
    const auto identifier = std::make_shared<const std::string>("org.example.model");
    // Both versions are above 6, so the master playlist is the root in either run; just the
    // version suffix of the icons differs.
    for (const std::intptr_t version : {8, 10}) {
        SCOPED_TRACE(version);
        const Model m = build(videoLibrary(), {version, identifier, &icons});
        // The list is flat: "Clips" stands in it as well as under "Folder", where its parent ID
        // puts it.
        ASSERT_EQ(fx::names(m.list), (std::vector<std::string>{"Melvano", "Podcasts", "Clips", "Folder"}));
        const std::string v = "@" + std::to_string(version);
        EXPECT_EQ(iconName(m.list[0]->icon()), "root");
        EXPECT_EQ(iconName(m.list[2]->icon()), std::string(OVMelvanoVideoPlaylistTypeIdentifier.text) + v);
        EXPECT_EQ(iconName(m.list[3]->icon()), std::string(OVMelvanoFolderPlaylistTypeIdentifier.text) + v);
        EXPECT_EQ(fx::names(m.list[3]->childGroups()), (std::vector<std::string>{"Clips"}));
        // The podcasts group holds its shows, sorted, each with the folder icon.
        const auto& shows = m.list[1]->childGroups();
        ASSERT_EQ(fx::names(shows), (std::vector<std::string>{"Show A", "Show B"}));
        EXPECT_EQ(iconName(shows[0]->icon()), std::string(OVMelvanoFolderPlaylistTypeIdentifier.text) + v);
        for (const auto& object : m.list[0]->mediaObjects()) {
            // This compares shared pointers, not texts: the objects share the context's one string
            // instead of holding copies.
            EXPECT_EQ(object->sourcePluginIdentifier(), identifier);
            EXPECT_EQ(iconName(object->icon()), "track" + v);
        }
    }
}

TEST(LibraryLayer, WithoutAnIconLookupNothingHasAnIcon) {
    // build() calls context.rootIcon() also with a null lookup, so the context has to answer with
    // no icon rather than call through the pointer.
    const Model m = build(videoLibrary(), {10, nullptr, nullptr});
    ASSERT_FALSE(m.list.empty());
    EXPECT_FALSE(m.list[0]->icon());
    EXPECT_FALSE(m.list[0]->mediaObjects().at(0)->icon());
    ASSERT_TRUE(m.movieRoot);
    EXPECT_FALSE(m.movieRoot->icon());
}

TEST(LibraryLayer, MovieTreeFromTheContextsVersion) {
    const NamingIcons icons;
    // From version 8 the playlist marked "Videos" leads the movie tree, and it also stays
    // nested in its folder; before, it stands only in its folder.
    const struct {
        std::intptr_t version;
        std::vector<std::string> top;
    } cases[] = {{8, {"Clips", "Podcasts", "Folder"}}, {7, {"Podcasts", "Folder"}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        const Model m = build(videoLibrary(), {c.version, nullptr, &icons});
        ASSERT_TRUE(m.movieRoot);
        EXPECT_EQ(*m.movieRoot->ID(), std::string(OVMelvanoMovies));
        EXPECT_EQ(iconName(m.movieRoot->icon()), "root");
        // The order of the objects follows the walk's list, not the top groups: "Podcasts" gives 5
        // and 4, "Clips" gives 3 and 2, and "Folder" adds nothing new. It is therefore the same
        // for both versions, though in version 8 "Clips" leads the groups. Track 1 is no video and
        // is missing.
        EXPECT_EQ(fx::ids(m.movieRoot->mediaObjects()), (std::vector<std::string>{"5", "4", "3", "2"}));
        const auto& top = m.movieRoot->childGroups();
        EXPECT_EQ(fx::names(top), c.top);
        const OVMediaGroupPtr folder = fx::byName(top, "Folder");
        ASSERT_TRUE(folder);
        EXPECT_EQ(fx::names(folder->childGroups()), (std::vector<std::string>{"Clips"}));
        EXPECT_EQ(fx::ids(folder->childGroups()[0]->mediaObjects()), (std::vector<std::string>{"3", "2"}));
        const OVMediaGroupPtr podcasts = fx::byName(top, "Podcasts");
        ASSERT_TRUE(podcasts);
        EXPECT_EQ(fx::names(podcasts->childGroups()), (std::vector<std::string>{"Show A", "Show B"}));
        EXPECT_EQ(fx::ids(podcasts->mediaObjects()), (std::vector<std::string>{"5", "4"}));
    }
}

TEST(LibraryLayer, BothDictionariesCarryTheGivenVersionKeys) {
    const Model m = build(videoLibrary(), {8, nullptr, nullptr});
    const ov::library::LibraryVersionKeys version{"8.2", "file:///music/"};
    // The order here fixes the results below: "Folder" brings track 2, then "Clips" brings 3 and
    // repeats 2, so the track keys are "2" and "3" and the second playlist is "Clips".
    const std::vector<OVMediaGroupPtr> groups{fx::byName(m.list, "Folder"), fx::byName(m.list, "Clips")};

    const ov::plist::Handle playlists = ov::library::dictionaryWithPlaylists(groups, version);
    const ov::plist::Value p = playlists.value();
    EXPECT_EQ(p.get("Application Version").asString(), "8.2");
    EXPECT_EQ(p.get("Music Folder").asString(), "file:///music/");
    ASSERT_EQ(p.get("Playlists").size(), 2u);
    EXPECT_EQ(p.get("Playlists").at(1).get("Name").asString(), "Clips");
    const ov::plist::Value tracks = p.get("Tracks");
    ASSERT_EQ(tracks.size(), 2u) << "track 2 stands in both groups and is listed once";
    EXPECT_EQ(tracks.keyAt(0), "2");
    EXPECT_EQ(tracks.keyAt(1), "3");
    EXPECT_EQ(tracks.valueAt(1).get("Name").asString(), "Clip");

    // Two absent values leave their keys out of the dictionary instead of writing empty texts. The
    // songs also get a playlist of their own, whose items keep the order passed in: the fifth
    // entry is track 5.
    const ov::plist::Handle songs =
        ov::library::dictionaryWithSongs(m.list[0]->mediaObjects(), {std::nullopt, std::nullopt});
    const ov::plist::Value s = songs.value();
    EXPECT_TRUE(s.get("Application Version").isNone());
    EXPECT_TRUE(s.get("Music Folder").isNone());
    EXPECT_EQ(s.get("Tracks").size(), 5u);
    const ov::plist::Value items = s.get("Playlists").at(0).get("Playlist Items");
    ASSERT_EQ(items.size(), 5u);
    EXPECT_EQ(items.at(4).get("Track ID").asInteger(), 5);
}

}  // namespace
