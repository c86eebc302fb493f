//===- WalkTest.cpp - the library dictionary to the flat list of playlist groups ---*- C++ -*-===//
#include "tests/library/LibraryFixtures.h"

using fx::boolean;
using fx::Dict;
using fx::integer;
using fx::text;

namespace {

// Checks how a library dictionary becomes a flat list of playlist groups, with tracks shared
// between groups and folders linked to their children. Most tests build a small library with the
// fixtures, pass it through this helper and compare names, track IDs or object identity; the large
// one builds its dictionary directly. The helper's own handle is gone when it returns, so the
// groups are read after that. Later tests cover hidden podcasts, which affect tracks in other
// playlists, and parent links that form loops. Names double as persistent IDs in the folder tests,
// which is how one playlist refers to another as its parent.
std::vector<OVMediaGroupPtr> walk(OVMelvanoPlugin& plugin, const fx::Library& library) {
    const auto h = library.handle();
    return plugin.playlistsInDictionary(h.value());
}

// Adds one boolean entry set to true, which is how most special playlists are recognised.
// Playlists recognised in another way, such as by "Distinguished Kind", are built by hand in the
// tests.
Dict marked(std::string_view name, std::string_view marker) { return fx::playlist(name)(marker, boolean(true)); }

}  // namespace

TEST(PlaylistWalk, PlacementTableAndDisplayOrder) {
    // Empty data is enough here: playlists with both smart entries are placed among the smart ones
    // although the entries hold no bytes.
    const ov::plist::MutableValue data = ov::plist::MutableValue::data({});
    fx::Library lib;
    lib.list(marked("Library", "Master"))
        .list(fx::playlist("Plain 1"))
        .list(marked("Folder 1", "Folder"))
        .list(fx::playlist("Smart 1")("Smart Info", data)("Smart Criteria", data))
        .list(marked("Purchased", "Purchased Music"))
        .list(marked("Music", "Music"))
        .list(marked("Podcasts", "Podcasts"))
        .list(fx::playlist("Quillo")("Distinguished Kind", integer(26)))
        .list(fx::playlist("Saved Quillo")("Quillo Track ID", integer(3)))
        .list(fx::playlist("U")("MelvanoU", boolean(false)))
        .list(marked("Zumo", "Zumo Games"))
        .list(marked("Festrel", "Festrel"))
        .list(marked("TV", "TV Shows"))
        .list(marked("Movies", "Movies"))
        .list(marked("Videos", "Videos"))
        .list(marked("Books", "Audiobooks"))
        .list(marked("Second master", "Master"))
        .list(fx::playlist("Plain 2"))
        .list(marked("Folder 2", "Folder"))
        .list(fx::playlist("Smart 2")("Smart Info", data)("Smart Criteria", data));
    auto plugin = fx::makePlugin();
    // The special kinds come in a fixed order whatever their place in the file, then folders, then
    // smart playlists, then the rest. Within a section the file order holds, as with "Folder 1"
    // and "Folder 2". "Zumo" and the second master have no place of their own and stay among the
    // plain playlists. "U" gets its place although its marker is false, so the presence of that
    // entry counts, not its value.
    EXPECT_EQ(
        fx::names(walk(*plugin, lib)),
        (std::vector<std::string>{"Library",   "Music",   "Movies",  "TV",     "Podcasts",      "Books",    "U",
                                  "Purchased", "Festrel", "Videos",  "Quillo", "Saved Quillo",  "Folder 1", "Folder 2",
                                  "Smart 1",   "Smart 2", "Plain 1", "Zumo",   "Second master", "Plain 2"}));
}

TEST(PlaylistWalk, FirstPlacedGroupAndPurchasedInsertion) {
    // The purchased row shows the insertion: "Purchased 1" goes in after "Library", then
    // "Purchased 2" goes into the same spot and pushes it back, which reverses their file order.
    // For hiding, only a boolean false counts; the integer 0 and the text "NO" leave a playlist
    // visible. A playlist without a persistent ID makes no group even when marked as master, yet
    // an empty ID is accepted.
    const struct {
        const char* what;
        std::vector<ov::plist::MutableValue> playlists;
        std::vector<std::string> expected;
    } cases[] = {
        {"a first playlist without persistent ID is skipped; the next plain one leads the main list",
         {Dict()("Name", text("No ID"))("Master", boolean(true)), fx::playlist("Plain"), marked("Music", "Music"),
          fx::playlist("Other")},
         {"Music", "Plain", "Other"}},
        {"a non-dictionary element makes nothing and takes no place",
         {text("junk"), fx::playlist("Plain"), fx::playlist("Other")},
         {"Plain", "Other"}},
        {"a hidden podcasts playlist listed first stays (first rule)",
         {marked("Podcasts", "Podcasts")("Visible", boolean(false)), fx::playlist("Plain")},
         {"Podcasts", "Plain"}},
        {"each purchased playlist goes right after the first group",
         {marked("Library", "Master"), marked("Purchased 1", "Purchased Music"),
          marked("Purchased 2", "Purchased Music")},
         {"Library", "Purchased 2", "Purchased 1"}},
        {"hidden Quillo is dropped; a saved Quillo playlist stays",
         {marked("Library", "Master"),
          fx::playlist("Quillo")("Distinguished Kind", integer(26))("Visible", boolean(false)),
          fx::playlist("Saved")("Quillo Track ID", integer(1))},
         {"Library", "Saved"}},
        {"Visible 0 or a text does not hide",
         {marked("Library", "Master"), marked("Podcasts", "Podcasts")("Visible", integer(0)),
          fx::playlist("Quillo")("Distinguished Kind", integer(26))("Visible", text("NO"))},
         {"Library", "Podcasts", "Quillo"}},
        {"an empty name and an empty ID still make a group",
         {marked("Library", "Master"), fx::playlist("", {}, "")},
         {"Library", ""}},
    };
    auto plugin = fx::makePlugin();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new library for each row, but the same plug-in, so groups left over from an earlier
        // walk would show up in the names.
        fx::Library lib;
        for (const auto& p : c.playlists) lib.list(p);
        EXPECT_EQ(fx::names(walk(*plugin, lib)), c.expected);
    }
}

TEST(PlaylistWalk, TracksOnceSharedAndLaterDuplicateWins) {
    fx::Library lib;
    // The two tracks with ID 7 need different keys, "a" and "b", or they would not both be in
    // "Tracks". The text and the http track make no object, so ID 9 in the library playlist leads
    // nowhere and is left out.
    lib.add(fx::track(7, "first"), "a")
        .add(fx::track(8, "eight"))
        .add(fx::track(7, "second"), "b")
        .add(text("not a track"))
        .add(Dict()("Track ID", integer(9))("Location", text("http://x/y.mp3")))
        .list(fx::playlist("Library", {7, 8, 9})("Master", boolean(true)))
        .list(fx::playlist("One", {8, 7}))
        .list(fx::playlist("Two", {7}));
    auto plugin = fx::makePlugin();
    const auto list = walk(*plugin, lib);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(fx::ids(list[0]->mediaObjects()), (std::vector<std::string>{"7", "8"}));
    EXPECT_EQ(list[0]->mediaObjects()[0]->name(), "second");
    // These compare pointers, not contents: track 7 is one object in both "One" and "Two", and
    // track 8 is one object in "Library" and "One".
    EXPECT_EQ(list[1]->mediaObjects()[1], list[2]->mediaObjects()[0]);
    EXPECT_EQ(list[1]->mediaObjects()[0], list[0]->mediaObjects()[1]);
}

TEST(PlaylistWalk, ALargeLibraryKeepsFileOrderAcrossItsHalves) {
    // Large enough to be converted on two threads: the repeats at the end of "Tracks"
    // must still replace the earlier tracks, except those the hidden podcasts drop.
    constexpr int kDistinct = 24000;
    // Entries 24000 to 24999 reuse the IDs 0 to 999. Of 25000 entries, the first use of such an ID
    // lies in the first half and the repeat in the second, so the result depends on joining the
    // halves in file order.
    constexpr int kRepeats = 1000;
    for (bool hidePodcasts : {false, true}) {
        SCOPED_TRACE(hidePodcasts ? "podcasts hidden" : "podcasts shown");
        ov::plist::MutableValue tracks = ov::plist::MutableValue::dictionary();
        tracks.reserve(kDistinct + kRepeats);
        for (int j = 0; j < kDistinct + kRepeats; ++j) {
            const int id = j % kDistinct;
            Dict t = fx::track(id, (j < kDistinct ? "first-" : "later-") + std::to_string(id));
            // Only repeats with an odd ID are episodes. When podcasts are hidden, such a repeat
            // must be dropped before it can replace the earlier track.
            if (j >= kDistinct && id % 2 == 1) t("Podcast", boolean(true));
            // Keys come from the running index, not from the ID, so they stay unique although IDs
            // repeat.
            tracks.appendNewEntry("k" + std::to_string(j), std::move(t.value));
        }
        std::vector<std::int64_t> repeated;
        for (int id = 0; id < kRepeats; ++id) repeated.push_back(id);
        Dict podcasts = fx::playlist("Podcasts")("Podcasts", boolean(true));
        if (hidePodcasts) podcasts("Visible", boolean(false));
        ov::plist::MutableValue playlists = ov::plist::MutableValue::array();
        playlists.append(fx::playlist("Library", repeated)("Master", boolean(true)));
        playlists.append(podcasts);
        ov::plist::MutableValue root = ov::plist::MutableValue::dictionary();
        root.set("Tracks", std::move(tracks));
        root.set("Playlists", std::move(playlists));
        const auto library = ov::plist::buildHandle(root);

        auto plugin = fx::makePlugin();
        const auto list = plugin->playlistsInDictionary(library.value());
        ASSERT_FALSE(list.empty());
        const auto& objects = list[0]->mediaObjects();
        // Stops the test on a wrong count, since the loop below indexes up to 999.
        ASSERT_EQ(objects.size(), static_cast<std::size_t>(kRepeats));
        for (int id = 0; id < kRepeats; ++id) {
            // With podcasts hidden, ID 7 keeps "first-7" because its repeat is an episode, while
            // ID 8 becomes "later-8". With podcasts shown, both take the later name.
            const bool keepsFirst = hidePodcasts && id % 2 == 1;
            // An assertion ends the test at the first wrong name instead of reporting up to a
            // thousand of them.
            ASSERT_EQ(objects[id]->name(), (keepsFirst ? "first-" : "later-") + std::to_string(id)) << id;
        }
    }
}

TEST(PlaylistWalk, MissingTracksOrPlaylists) {
    auto plugin = fx::makePlugin();
    fx::Library lib;
    lib.add(fx::track(1, "one"))
        .list(marked("Library", "Master")("Playlist Items", fx::items({1})))
        .list(fx::playlist("P", {1}));

    // Works on a copy, so that the library with both parts is still there for the second variant.
    fx::Library noTracks = lib;
    noTracks.withTracks = false;
    auto list = walk(*plugin, noTracks);
    ASSERT_EQ(fx::names(list), (std::vector<std::string>{"Library", "P"}));
    // The groups are still made when "Tracks" is missing; their items simply find no track.
    EXPECT_TRUE(list[0]->mediaObjects().empty());

    fx::Library noPlaylists = lib;
    noPlaylists.withPlaylists = false;
    EXPECT_TRUE(walk(*plugin, noPlaylists).empty());
    EXPECT_TRUE(plugin->playlistsInDictionary({}).empty());
    // A value that exists but is not a dictionary must give an empty list, like the absent value
    // before it.
    const auto notDict = ov::plist::buildHandle(ov::plist::MutableValue::array());
    EXPECT_TRUE(plugin->playlistsInDictionary(notDict.value()).empty());
}

// Track 2 is an episode and is listed by the library, the podcasts playlist and the mix. Hiding
// the podcasts playlist removes it from all three, not just from the hidden one.
TEST(PlaylistWalk, HiddenPodcastsDropEpisodesEverywhere) {
    fx::Library lib;
    lib.add(fx::track(1, "song"))
        .add(fx::episode(2, "ep", "Show"))
        .list(marked("Library", "Master")("Playlist Items", fx::items({1, 2})))
        .list(marked("Folder", "Folder"))
        .list(marked("Podcasts", "Podcasts")("Visible", boolean(false))("Playlist Items", fx::items({2}))(
            "Parent Persistent ID", text("Folder")))
        .list(fx::playlist("Mix", {2, 1}));
    auto plugin = fx::makePlugin();
    const auto list = walk(*plugin, lib);
    EXPECT_EQ(fx::names(list), (std::vector<std::string>{"Library", "Folder", "Mix"}));
    EXPECT_EQ(fx::ids(list[0]->mediaObjects()), (std::vector<std::string>{"1"}));
    // The mix lists 2 before 1, so the dropped episode leaves no gap at the front.
    EXPECT_EQ(fx::ids(list[2]->mediaObjects()), (std::vector<std::string>{"1"}));
    // Still the folder's child, though not in the list.
    ASSERT_EQ(fx::names(list[1]->childGroups()), (std::vector<std::string>{"Podcasts"}));
    EXPECT_TRUE(list[1]->childGroups()[0]->mediaObjects().empty());

    // Shown, the same episode is everywhere.
    fx::Library shown;
    // There is no podcasts playlist in this library, so nothing hides episodes, and the mix keeps
    // both tracks in its own order.
    shown.add(fx::track(1, "song")).add(fx::episode(2, "ep", "Show")).list(fx::playlist("Mix", {2, 1}));
    EXPECT_EQ(fx::ids(walk(*plugin, shown)[0]->mediaObjects()), (std::vector<std::string>{"2", "1"}));
}

// Nesting does not take a group out of the flat list: "Inner" appears there and also as a child of
// "Outer". A parent ID that matches no folder, as for "Orphan", is ignored and the playlist
// remains in the list.
TEST(PlaylistWalk, FolderNestingFoldersFirst) {
    fx::Library lib;
    lib.list(marked("Library", "Master"))
        .list(marked("Outer", "Folder"))
        .list(fx::playlist("Leaf A")("Parent Persistent ID", text("Outer")))
        .list(marked("Inner", "Folder")("Parent Persistent ID", text("Outer")))
        .list(fx::playlist("Leaf B")("Parent Persistent ID", text("Inner")))
        .list(fx::playlist("Orphan")("Parent Persistent ID", text("Nobody")))
        .list(marked("Empty folder", "Folder"))
        .list(fx::playlist("Leaf C")("Parent Persistent ID", text("Outer")));
    auto plugin = fx::makePlugin();
    const auto list = walk(*plugin, lib);
    EXPECT_EQ(fx::names(list), (std::vector<std::string>{"Library", "Outer", "Inner", "Empty folder", "Leaf A",
                                                         "Leaf B", "Orphan", "Leaf C"}));
    const auto outer = fx::byName(list, "Outer");
    // Children follow the order of the displayed list, so "Inner" comes before "Leaf A" although
    // the file has it later. "Leaf B" is missing because a folder holds its direct children and
    // not those of a nested folder.
    EXPECT_EQ(fx::names(outer->childGroups()), (std::vector<std::string>{"Inner", "Leaf A", "Leaf C"}));
    EXPECT_EQ(fx::names(fx::byName(list, "Inner")->childGroups()), (std::vector<std::string>{"Leaf B"}));
    EXPECT_TRUE(fx::byName(list, "Empty folder")->childGroups().empty());
    EXPECT_TRUE(fx::byName(list, "Orphan")->childGroups().empty());
    // The child is the same object as the list entry, so a change to one is seen through the
    // other.
    EXPECT_EQ(outer->childGroups()[0], fx::byName(list, "Inner"));
}

// A parent link that would close a loop has to be left out while the others stay. In the loops of
// two, three and six, the link missing from the expected result is the one below the folder listed
// last: with A, B, C in a ring, A gets B, B gets C, and C does not get A.
TEST(PlaylistWalk, ParentCyclesAndRepeatedIDsMakeNoCycle) {
    const struct {
        const char* what;
        std::vector<ov::plist::MutableValue> playlists;
        // Pairs a group's name with the names of its children, in order. An empty list states that
        // the group must have none.
        std::vector<std::pair<std::string, std::vector<std::string>>> children;
    } cases[] = {
        {"two folders naming each other",
         {marked("A", "Folder")("Parent Persistent ID", text("B")),
          marked("B", "Folder")("Parent Persistent ID", text("A"))},
         {{"A", {"B"}}, {"B", {}}}},
        {"a folder naming itself", {marked("A", "Folder")("Parent Persistent ID", text("A"))}, {{"A", {}}}},
        {"a loop of three",
         {marked("A", "Folder")("Parent Persistent ID", text("C")),
          marked("B", "Folder")("Parent Persistent ID", text("A")),
          marked("C", "Folder")("Parent Persistent ID", text("B"))},
         {{"A", {"B"}}, {"B", {"C"}}, {"C", {}}}},
        {"a loop of six listed out of order, so that the searches meet between its ends",
         {marked("D", "Folder")("Parent Persistent ID", text("C")),
          marked("A", "Folder")("Parent Persistent ID", text("F")),
          marked("F", "Folder")("Parent Persistent ID", text("E")),
          marked("B", "Folder")("Parent Persistent ID", text("A")),
          marked("E", "Folder")("Parent Persistent ID", text("D")),
          marked("C", "Folder")("Parent Persistent ID", text("B"))},
         {{"D", {"E"}}, {"A", {"B"}}, {"F", {"A"}}, {"B", {"C"}}, {"E", {"F"}}, {"C", {}}}},
        {"a repeated persistent ID",
         {marked("X1", "Folder")("Playlist Persistent ID", text("X")),
          marked("X2", "Folder")("Playlist Persistent ID", text("X"))("Parent Persistent ID", text("X")),
          fx::playlist("P")("Parent Persistent ID", text("X"))},
         {{"X1", {"X2", "P"}}, {"X2", {"P"}}}},
    };
    auto plugin = fx::makePlugin();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fx::Library lib;
        for (const auto& p : c.playlists) lib.list(p);
        const auto list = walk(*plugin, lib);
        // Two folders may share a child without forming a loop: with the repeated ID, "P" belongs
        // to both "X1" and "X2". "X2" names its own ID as parent, yet becomes a child of "X1" and
        // not of itself.
        EXPECT_TRUE(fx::isAcyclic(list));
        for (const auto& [name, expected] : c.children) {
            const auto g = fx::byName(list, name);
            // Stops on a group that was lost while a loop was broken, before its children are read
            // through a null pointer.
            ASSERT_TRUE(g) << name;
            EXPECT_EQ(fx::names(g->childGroups()), expected) << name;
        }
    }
}
