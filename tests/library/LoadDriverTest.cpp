//===- LoadDriverTest.cpp - the library file to the published tree and the movie tree ---*- C++ -*-===//
#include <fcntl.h>
#include <sys/stat.h>

#include <fstream>
#include <limits>

#include "TestManagers.h"
#include "host/OVPluginManager.h"
#include "platform/system/Files.h"
#include "tests/library/LibraryFixtures.h"

using fx::boolean;
using fx::Dict;
using fx::integer;
using fx::text;

namespace {

// Records the plug-in's change announcements as text, "will " or "did " plus the key, in the order
// they arrive. The observer captures this object's address, so the object has to stay where it is
// while attached, and its destructor must take the observer off before the memory goes.
struct Announcements {
    std::vector<std::string> seen;
    OVMelvanoPlugin* plugin = nullptr;
    std::uint64_t token = 0;
    void attach(OVMelvanoPlugin& p) {
        plugin = &p;
        token = p.addObserver([this](std::string_view key, ov::platform::ChangePhase phase) {
            seen.push_back(std::string(phase == ov::platform::ChangePhase::Will ? "will " : "did ") + std::string(key));
        });
    }
    ~Announcements() {
        if (plugin) plugin->removeObserver(token);
    }
};

// One change of the movie list is announced under two keys, nested: movieGroups opens first and
// closes last. A test that compares seen with this list therefore also checks that exactly one
// change took place.
const std::vector<std::string> kMovieAnnouncements = {"will movieGroups", "will moviePlaylists", "did moviePlaylists",
                                                      "did movieGroups"};

// Each test gets its own directory and its own plug-in. path is built from dir, so dir has to be
// declared before it.
class LoadDriver : public ::testing::Test {
protected:
    fx::TempDir dir;
    std::string path = dir.file("Library.xml");
    std::shared_ptr<OVMelvanoPlugin> plugin = fx::makePlugin();

    // Writes the library, runs a load on it and returns the resulting root; a test that needs it
    // as the plug-in's current root calls setRootMediaGroup() itself. Resetting the date to the
    // distant past forces a read: two writes in quick succession could carry the same file date,
    // and an unchanged date makes the load skip the file.
    OVMediaGroupPtr load(const fx::Library& lib) {
        lib.writeTo(path);
        plugin->setDBasePath(path);
        plugin->setModificationDate(ov::platform::Timestamp::distantPast());
        return fx::runLoad(*plugin);
    }
    OVMediaGroupPtr movieRoot() const {
        return plugin->moviePlaylists().empty() ? nullptr : plugin->moviePlaylists().front();
    }
};

fx::Library versioned(std::optional<std::string> version) {
    fx::Library lib;
    lib.version = std::move(version);
    return lib;
}

}  // namespace

TEST_F(LoadDriver, Version7RootIsTheMasterPlaylist) {
    fx::Library lib = versioned("7.1");
    lib.musicFolder = "file:///music/";
    lib.add(fx::track(1, "one"))
        .add(fx::track(2, "two"))
        .list(fx::playlist("Library", {1, 2})("Master", boolean(true)))
        .list(fx::playlist("Plain", {2}))
        .list(fx::playlist("Folder")("Folder", boolean(true)))
        .list(fx::playlist("Inside", {1})("Parent Persistent ID", text("Folder")));
    const auto root = load(lib);
    ASSERT_TRUE(root);
    EXPECT_EQ(plugin->majorAppVersion(), 7);
    EXPECT_EQ(plugin->MelvanoApplicationVersion(), "7.1");
    EXPECT_EQ(plugin->musicFolderPath(), "file:///music/");
    EXPECT_EQ(root->typeIdentifier(), &OVMelvanoRootGroupTypeIdentifier);
    EXPECT_EQ(root->name(), "Melvano");
    EXPECT_EQ(root->ID(), "Melvano");
    EXPECT_EQ(fx::ids(root->mediaObjects()), (std::vector<std::string>{"1", "2"}));
    ASSERT_TRUE(root->attributes());
    EXPECT_EQ(root->attributes().value().get("Name").asString(), "Library");
    // "Inside" is missing because it belongs to "Folder", which its parent ID names; here a
    // playlist's persistent ID is its name unless a third argument gives another. "Folder" comes
    // ahead of "Plain" although the file lists it later.
    EXPECT_EQ(fx::names(root->childGroups()), (std::vector<std::string>{"Folder", "Plain"}));
    EXPECT_EQ(root->modificationDate(), ov::platform::modificationDate(path));
    EXPECT_EQ(plugin->modificationDate(), *ov::platform::modificationDate(path));
    ASSERT_TRUE(root->icon());
    EXPECT_EQ(root->icon(), plugin->rootMediaGroupIcon());
    EXPECT_TRUE(plugin->moviePlaylists().empty());  // no video anywhere
}

TEST_F(LoadDriver, Version6RootIsNewAndHoldsTheMasterPlaylist) {
    fx::Library lib = versioned("6.0.5");
    lib.add(fx::videoTrack(1, "clip"))
        .add(fx::track(2, "song"))
        .list(fx::playlist("Library", {1, 2})("Master", boolean(true)))
        .list(fx::playlist("Plain", {2}));
    const auto root = load(lib);
    ASSERT_TRUE(root);
    EXPECT_EQ(plugin->majorAppVersion(), 6);
    EXPECT_EQ(root->typeIdentifier(), &OVMelvanoRootGroupTypeIdentifier);
    EXPECT_EQ(root->name(), "Melvano");
    // Version 6 puts a new group on top: it has no dictionary and no media objects of its own, and
    // the master playlist is its first child.
    EXPECT_FALSE(root->attributes());
    EXPECT_TRUE(root->mediaObjects().empty());
    ASSERT_EQ(fx::names(root->childGroups()), (std::vector<std::string>{"Library", "Plain"}));
    EXPECT_EQ(root->childGroups()[0]->ID(), "Library");  // the master playlist keeps its own

    const auto movies = movieRoot();
    ASSERT_TRUE(movies);
    EXPECT_EQ(movies->typeIdentifier(), &OVMelvanoPlaylistTypeIdentifier);
    EXPECT_EQ(movies->name(), "Melvano");
    EXPECT_EQ(movies->ID(), "Melvano Movies");
    EXPECT_FALSE(movies->attributes());  // those of the new root
    ASSERT_EQ(fx::names(movies->childGroups()), (std::vector<std::string>{"Library"}));
    EXPECT_EQ(fx::ids(movies->childGroups()[0]->mediaObjects()), (std::vector<std::string>{"1"}));
    // The movie group is a filtered group of its own, but its entry is the same object as in the
    // published tree, compared here by pointer.
    EXPECT_EQ(movies->childGroups()[0]->mediaObjects()[0], root->childGroups()[0]->mediaObjects()[0]);
}

// The major version is the number at the start of the text, read after blanks and a sign and up to
// the first other character: " \t+12x" gives 12 and "-8.1" gives -8. Text without a number gives
// 0, a number too large stops at the maximum, and a missing version counts as 3. From 7 upwards
// the master playlist becomes the root.
TEST_F(LoadDriver, VersionTextTable) {
    const struct {
        std::optional<std::string> version;
        std::intptr_t major;
        bool masterIsRoot;
    } cases[] = {
        {.version = "9.2.1", .major = 9, .masterIsRoot = true},
        {.version = "10.0.1", .major = 10, .masterIsRoot = true},
        {.version = "7", .major = 7, .masterIsRoot = true},
        {.version = "abc", .major = 0, .masterIsRoot = false},
        {.version = " \t+12x", .major = 12, .masterIsRoot = true},
        {.version = "-8.1", .major = -8, .masterIsRoot = false},
        {.version = "99999999999999999999.1", .major = std::numeric_limits<std::intptr_t>::max(), .masterIsRoot = true},
        {.version = std::nullopt, .major = 3, .masterIsRoot = false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version.value_or("<absent>"));
        // One plug-in serves the whole table, so each load must replace the version left by the
        // row before; the absent version comes last and has to clear a stored text.
        fx::Library lib = versioned(c.version);
        lib.list(fx::playlist("Library")("Master", boolean(true))).list(fx::playlist("Plain"));
        const auto root = load(lib);
        ASSERT_TRUE(root);
        EXPECT_EQ(plugin->majorAppVersion(), c.major);
        EXPECT_EQ(plugin->MelvanoApplicationVersion(), c.version);
        EXPECT_EQ(root->attributes() ? root->attributes().value().get("Name").asString() : std::nullopt,
                  c.masterIsRoot ? std::optional<std::string_view>("Library") : std::nullopt);
    }
}

TEST_F(LoadDriver, WrongTypesAtTheTopLevelCountAsAbsent) {
    fx::Library lib;
    lib.list(fx::playlist("Library")("Master", boolean(true)));
    // The wrong types are put in after building, in place of what the builder wrote. An integer 12
    // must not be read as version 12: the result is 3, as for a missing version.
    auto built = lib.build();
    built.set("Application Version", integer(12));
    built.set("Music Folder", integer(1));
    ASSERT_TRUE(ov::plist::writeXmlFile(ov::plist::buildHandle(built).value(), path));
    plugin->setDBasePath(path);
    ASSERT_TRUE(fx::runLoad(*plugin));
    EXPECT_EQ(plugin->majorAppVersion(), 3);
    EXPECT_FALSE(plugin->MelvanoApplicationVersion());
    EXPECT_FALSE(plugin->musicFolderPath());
}

TEST_F(LoadDriver, NoLibraryPublishesNothingButEmptiesTheMovieList) {
    const struct {
        const char* what;
        std::optional<std::string> content;  // none: no file
    } cases[] = {
        {"no file", std::nullopt},
        {"malformed", "<plist><dict><key>Tracks</key>"},
        {"not a dictionary", "<plist><array><string>x</string></array></plist>"},
        {"empty dictionary", "<plist><dict/></plist>"},
        {"no playlist", "<plist><dict><key>Application Version</key><string>11.0</string></dict></plist>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A first load with a movie tree, so that emptying shows.
        fx::Library lib = versioned("8.0");
        lib.musicFolder = "kept";
        lib.add(fx::videoTrack(1, "clip"))
            .list(fx::playlist("Library", {1})("Master", boolean(true)))
            .list(fx::playlist("V", {1}));
        ASSERT_TRUE(load(lib));
        ASSERT_EQ(plugin->moviePlaylists().size(), 1u);

        std::filesystem::remove(path);
        if (c.content) std::ofstream(path) << *c.content;
        Announcements a;
        a.attach(*plugin);
        plugin->setModificationDate(ov::platform::Timestamp::distantPast());
        EXPECT_FALSE(fx::runLoad(*plugin));
        EXPECT_TRUE(plugin->moviePlaylists().empty());
        EXPECT_EQ(a.seen, kMovieAnnouncements);
        // The load records the date of the file even when the content is useless; with no file,
        // the date stays at the distant past set above.
        const auto fileDate = ov::platform::modificationDate(path).value_or(ov::platform::Timestamp::distantPast());
        EXPECT_EQ(plugin->modificationDate(), fileDate);
        // A dictionary that is not empty counts as a library, so its version is taken over and its
        // missing music folder clears the old one. In the other rows, the empty dictionary
        // included, version 8 and "kept" survive.
        if (std::string_view(c.what) == "no playlist") {
            EXPECT_EQ(plugin->majorAppVersion(), 11);
            EXPECT_FALSE(plugin->musicFolderPath());
        } else {
            EXPECT_EQ(plugin->majorAppVersion(), 8);
            EXPECT_EQ(plugin->musicFolderPath(), "kept");
        }
    }
}

TEST_F(LoadDriver, UnchangedFileIsNeitherReadNorWalked) {
    fx::Library lib = versioned("9.0");
    lib.add(fx::videoTrack(1, "clip"))
        .list(fx::playlist("Library", {1})("Master", boolean(true)))
        .list(fx::playlist("V", {1}));
    const auto root = load(lib);
    ASSERT_TRUE(root);
    // The skipped load is expected to hand back the current root, so the plug-in must have one
    // first.
    plugin->setRootMediaGroup(root);
    const auto movies = movieRoot();
    ASSERT_TRUE(movies);

    // Garbage with the old date: only the date is looked at.
    struct stat before {};
    ASSERT_EQ(::stat(path.c_str(), &before), 0);
    // The temporary stream closes at the end of this statement, which hands the text to the file
    // before utimensat() sets the old times again; a later write would change the date once more.
    std::ofstream(path, std::ios::trunc) << "garbage, not a property list";
    const timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    Announcements a;
    a.attach(*plugin);
    // 42 does not come from the file. If it is still there after the run, the version was not read
    // again.
    plugin->setMajorAppVersion(42);
    EXPECT_EQ(fx::runLoad(*plugin), root);
    EXPECT_TRUE(a.seen.empty());
    EXPECT_EQ(movieRoot(), movies);
    EXPECT_EQ(plugin->majorAppVersion(), 42);

    // A new date: read again, and the garbage gives nothing.
    const timespec later[2] = {before.st_atim, {before.st_mtim.tv_sec + 5, before.st_mtim.tv_nsec}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), later, 0), 0);
    EXPECT_FALSE(fx::runLoad(*plugin));
    EXPECT_EQ(a.seen, kMovieAnnouncements);
    EXPECT_TRUE(plugin->moviePlaylists().empty());
    EXPECT_EQ(plugin->modificationDate(), *ov::platform::modificationDate(path));
}

TEST_F(LoadDriver, CancelledRunPublishesNothingAndKeepsTheDate) {
    fx::Library lib = versioned("10.1");
    lib.add(fx::videoTrack(1, "clip"))
        .list(fx::playlist("Library", {1})("Master", boolean(true)))
        .list(fx::playlist("V", {1}));
    lib.writeTo(path);
    plugin->setDBasePath(path);
    Announcements a;
    a.attach(*plugin);
    // The flag is set before the run starts. The file is still read, as the version check below
    // shows, but the run ends before the movie list changes.
    ovtest::LoadState::setCancelLoadData(*plugin, true);
    EXPECT_FALSE(fx::runLoad(*plugin));
    EXPECT_TRUE(a.seen.empty());
    EXPECT_TRUE(plugin->moviePlaylists().empty());
    // Because the date is not recorded, the second run below finds the file changed and reads it,
    // without a reset by the test.
    EXPECT_EQ(plugin->modificationDate(), ov::platform::Timestamp::distantPast());
    EXPECT_EQ(plugin->majorAppVersion(), 10);  // the fields keep what was read

    ovtest::LoadState::setCancelLoadData(*plugin, false);
    EXPECT_TRUE(fx::runLoad(*plugin));
    EXPECT_EQ(plugin->moviePlaylists().size(), 1u);
}

TEST_F(LoadDriver, VideosFlagOrdersTheMovieTreeFromVersion8) {
    // The two flagged playlists stand first in both versions, but from version 8 they appear in
    // reverse, as when each in turn is put at the front. "Audio only" has no video and is missing
    // from both orders.
    const struct {
        std::string version;
        std::vector<std::string> order;
    } cases[] = {
        {"8.0", {"Videos 2", "Videos 1", "P1", "P3"}},
        {"7.0", {"Videos 1", "Videos 2", "P1", "P3"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        fx::Library lib = versioned(c.version);
        lib.add(fx::videoTrack(1, "v1"))
            .add(fx::videoTrack(2, "v2"))
            .add(fx::videoTrack(3, "v3"))
            .add(fx::videoTrack(4, "only in master"))
            .add(fx::track(5, "audio"))
            .list(fx::playlist("Library", {1, 2, 3, 4, 5})("Master", boolean(true)))
            .list(fx::playlist("P1", {1, 5}))
            // "Videos" is also the videos kind's marker: these two sort into the main list.
            .list(fx::playlist("Videos 1", {2, 1})("Videos", integer(1)))
            .list(fx::playlist("Audio only", {5}))
            .list(fx::playlist("Videos 2", {2})("Videos", boolean(true)))
            .list(fx::playlist("P3", {3, 1}));
        ASSERT_TRUE(load(lib));
        const auto movies = movieRoot();
        ASSERT_TRUE(movies);
        EXPECT_EQ(fx::names(movies->childGroups()), c.order);
        // Each video once, in the order first met; the master playlist is not scanned.
        EXPECT_EQ(fx::ids(movies->mediaObjects()), (std::vector<std::string>{"2", "1", "3"}));
        const auto p3 = fx::byName(movies->childGroups(), "P3");
        EXPECT_EQ(fx::ids(p3->mediaObjects()), (std::vector<std::string>{"3", "1"}));
        EXPECT_EQ(p3->typeIdentifier(), &OVMelvanoPlaylistTypeIdentifier);
        EXPECT_EQ(p3->ID(), "P3");
        ASSERT_TRUE(p3->attributes());
        EXPECT_EQ(p3->attributes().value().get("Name").asString(), "P3");
        EXPECT_EQ(movies->attributes().value().get("Name").asString(), "Library");
    }
}

TEST_F(LoadDriver, PodcastMovieGroupIsSplitToo) {
    fx::Library lib = versioned("9.1");
    lib.add(fx::episode(1, "b", "B", true))
        .add(fx::episode(2, "a", "A", true))
        .add(fx::episode(3, "loose", std::nullopt, true))
        .add(fx::episode(4, "audio", "A"))
        .list(fx::playlist("Library", {1, 2, 3, 4})("Master", boolean(true)))
        .list(fx::playlist("Podcasts", {1, 2, 3, 4})("Podcasts", boolean(true)))
        .list(fx::playlist("Loose", {3}));
    ASSERT_TRUE(load(lib));
    const auto movies = movieRoot();
    ASSERT_TRUE(movies);
    const auto podcasts = fx::byName(movies->childGroups(), "Podcasts");
    ASSERT_TRUE(podcasts);
    EXPECT_EQ(fx::names(podcasts->childGroups()), (std::vector<std::string>{"A", "B"}));
    // The episodes follow the sorted shows, A before B, so track 2 precedes track 1 despite the
    // file order. Track 3 has no show and track 4 is audio, so neither is in the group.
    EXPECT_EQ(fx::ids(podcasts->mediaObjects()), (std::vector<std::string>{"2", "1"}));
    EXPECT_EQ(fx::ids(podcasts->childGroups()[0]->mediaObjects()), (std::vector<std::string>{"2"}));
    EXPECT_EQ(fx::ids(movies->mediaObjects()), (std::vector<std::string>{"2", "1", "3"}));
}

TEST_F(LoadDriver, FolderNestingInTheMovieTree) {
    fx::Library lib = versioned("9.0");
    lib.add(fx::videoTrack(1, "v1"))
        .add(fx::videoTrack(2, "v2"))
        .add(fx::track(3, "audio"))
        .list(fx::playlist("Library", {1, 2, 3})("Master", boolean(true)))
        .list(fx::playlist("Folder", {1, 2})("Folder", boolean(true)))
        .list(fx::playlist("Inside", {2})("Parent Persistent ID", text("Folder")))
        .list(fx::playlist("Audio folder", {3})("Folder", boolean(true)))
        .list(fx::playlist("Lost", {1})("Parent Persistent ID", text("Audio folder")))
        .list(fx::playlist("Empty parent", {1})("Parent Persistent ID", text("")));
    const auto root = load(lib);
    ASSERT_TRUE(root);
    // An empty parent ID still counts as a parent here, and no group has it, so "Empty parent" is
    // not a child of the root. The movie tree below treats the same ID as none and lists the
    // playlist at the top.
    EXPECT_EQ(fx::names(root->childGroups()), (std::vector<std::string>{"Folder", "Audio folder"}));
    const auto movies = movieRoot();
    ASSERT_TRUE(movies);
    // "Audio folder" has no video and gets no movie group, and "Lost", whose parent it is, is not
    // moved up to the top in its place.
    EXPECT_EQ(fx::names(movies->childGroups()), (std::vector<std::string>{"Folder", "Empty parent"}));
    const auto folder = movies->childGroups()[0];
    ASSERT_EQ(fx::names(folder->childGroups()), (std::vector<std::string>{"Inside"}));
    EXPECT_EQ(folder->childGroups()[0]->parentID(), "Folder");
    EXPECT_FALSE(folder->parentID());
    // The published groups are not the movie groups.
    EXPECT_NE(folder, fx::byName(root->childGroups(), "Folder"));
}

TEST_F(LoadDriver, DamagedParentLinksTerminateInBothTrees) {
    fx::Library lib = versioned("9.0");
    // "A" and "B" name each other as parent, "Self" names itself, and the twins share the
    // persistent ID "T", which "Twin 2" also names as its parent. A walk that followed these links
    // without a check would not end.
    lib.add(fx::videoTrack(1, "v1"))
        .list(fx::playlist("Library", {1})("Master", boolean(true))("Parent Persistent ID", text("Top")))
        .list(fx::playlist("Top", {1})("Folder", boolean(true)))
        .list(fx::playlist("A", {1})("Folder", boolean(true))("Parent Persistent ID", text("B")))
        .list(fx::playlist("B", {1})("Folder", boolean(true))("Parent Persistent ID", text("A")))
        .list(fx::playlist("Self", {1})("Parent Persistent ID", text("Self")))
        .list(fx::playlist("Twin 1", {1}, "T")("Folder", boolean(true)))
        .list(fx::playlist("Twin 2", {1}, "T")("Folder", boolean(true))("Parent Persistent ID", text("T")));
    const auto root = load(lib);
    ASSERT_TRUE(root);
    // The root names "Top" as its parent: Top leads to it and is left out of its children.
    EXPECT_EQ(fx::names(root->childGroups()), (std::vector<std::string>{"Twin 1"}));
    EXPECT_TRUE(fx::isAcyclic({root}));
    const auto movies = movieRoot();
    ASSERT_TRUE(movies);
    EXPECT_TRUE(fx::isAcyclic({movies}));
    // "Top" is listed here, unlike in the published tree, while "A", "B" and "Self", caught in
    // loops of parents, stand at the top of neither.
    EXPECT_EQ(fx::names(movies->childGroups()), (std::vector<std::string>{"Top", "Twin 1"}));
    // The two calls below gather from the published root, so they show that those walks come to an
    // end on the damaged input as well.
    plugin->setRootMediaGroup(root);
    EXPECT_FALSE(plugin->playlists().empty());
    EXPECT_FALSE(plugin->allSongs().empty());
}

TEST_F(LoadDriver, WholeLoadThroughLoadData) {
    fx::Library lib = versioned("12.1");
    lib.add(fx::videoTrack(1, "clip")).add(fx::track(2, "song"));
    lib.list(fx::playlist("Library", {1, 2})("Master", boolean(true))).list(fx::playlist("Mix", {2, 1}));
    lib.writeTo(path);
    plugin->setDBasePath(path);
    // Any announcement (the published root among them) makes the loop look again.
    plugin->addObserver(
        [](std::string_view, ov::platform::ChangePhase) { ov::platform::MainRunLoop::standard().wakeUp(); });
    // A host's own manager: registered, so that loading is enabled for it.
    OVPluginManager::sharedPluginManager().addPlugin(plugin);
    plugin->loadData();
    // All three conditions are needed: a root alone may be there while the run is still finishing,
    // or while another load waits in the queue. After 30 seconds the wait gives up and the test
    // fails.
    ASSERT_TRUE(ov::platform::MainRunLoop::standard().runUntil(
        [&] { return plugin->rootMediaGroup() && !plugin->isLoading() && !plugin->_isLoadDataQueued(); },
        std::chrono::seconds(30)));
    const auto root = plugin->rootMediaGroup();
    EXPECT_EQ(root->name(), "Melvano");
    EXPECT_EQ(fx::names(root->childGroups()), (std::vector<std::string>{"Mix"}));
    EXPECT_EQ(plugin->moviePlaylists().size(), 1u);
    EXPECT_EQ(&plugin->moviePlaylists(), &plugin->movieGroups());
    EXPECT_EQ(plugin->playlists().size(), 2u);
    // The songs come in the master playlist's order, 1 then 2, not in that of "Mix", which holds 2
    // before 1.
    EXPECT_EQ(fx::ids(plugin->allSongs()), (std::vector<std::string>{"1", "2"}));
    OVPluginManager::sharedPluginManager().removePlugin(plugin.get());
}
