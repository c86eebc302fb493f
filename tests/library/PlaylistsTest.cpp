//===- PlaylistsTest.cpp - playlist kinds, playlist groups, podcast subscriptions ---*- C++ -*-===//
#include "tests/library/LibraryFixtures.h"

using fx::boolean;
using fx::Dict;
using fx::integer;
using fx::real;
using fx::text;

// Rows that carry two markers fix which one wins. Master beats Music, while Folder and Music each
// beat Distinguished Kind 26, which in turn beats the pair of smart keys. Moving a check in the
// plug-in can therefore break a two-marker row while the single-marker rows still pass.
TEST(PlaylistKinds, FirstTestThatHoldsDecides) {
    // Empty data is enough for the smart keys: both must be present, but their content and type do
    // not count, as the row with integer 0 and boolean false shows.
    const ov::plist::MutableValue data = ov::plist::MutableValue::data({});
    const struct {
        const char* what;
        Dict dict;
        // Expected identifier, compared by address and not by its text.
        const OVTypeIdentifier* kind;
    } cases[] = {
        {"nothing", Dict(), &OVMelvanoPlaylistTypeIdentifier},
        {"Master and Music", Dict()("Music", boolean(true))("Master", boolean(true)),
         &OVMelvanoRootGroupTypeIdentifier},
        {"Master as number 2", Dict()("Master", integer(2)), &OVMelvanoRootGroupTypeIdentifier},
        {"Master 0", Dict()("Master", integer(0)), &OVMelvanoPlaylistTypeIdentifier},
        {"Master as text is no marker", Dict()("Master", text("yes")), &OVMelvanoPlaylistTypeIdentifier},
        {"Purchased Music", Dict()("Purchased Music", boolean(true)), &OVMelvanoPurchasedPlaylistTypeIdentifier},
        {"Festrel", Dict()("Festrel", boolean(true)), &OVMelvanoFestrelPlaylistTypeIdentifier},
        {"Podcasts", Dict()("Podcasts", boolean(true)), &OVMelvanoPodcastPlaylistTypeIdentifier},
        {"Videos", Dict()("Videos", boolean(true)), &OVMelvanoVideoPlaylistTypeIdentifier},
        {"Folder and Distinguished Kind 26", Dict()("Folder", boolean(true))("Distinguished Kind", integer(26)),
         &OVMelvanoFolderPlaylistTypeIdentifier},
        {"Movies", Dict()("Movies", boolean(true)), &OVMelvanoMoviesPlaylistTypeIdentifier},
        {"Zumo Games", Dict()("Zumo Games", boolean(true)), &OVMelvanoZumoGamesPlaylistTypeIdentifier},
        {"TV Shows", Dict()("TV Shows", boolean(true)), &OVMelvanoTVShowsPlaylistTypeIdentifier},
        {"Audiobooks", Dict()("Audiobooks", boolean(true)), &OVMelvanoAudioBooksPlaylistTypeIdentifier},
        {"Music and Distinguished Kind 26", Dict()("Distinguished Kind", integer(26))("Music", boolean(true)),
         &OVMelvanoMusicPlaylistTypeIdentifier},
        {"Distinguished Kind 26 and smart keys",
         Dict()("Distinguished Kind", integer(26))("Smart Info", data)("Smart Criteria", data),
         &OVMelvanoQuilloPlaylistTypeIdentifier},
        {"Distinguished Kind 26 as a real", Dict()("Distinguished Kind", real(26.0)),
         &OVMelvanoQuilloPlaylistTypeIdentifier},
        {"Distinguished Kind 25", Dict()("Distinguished Kind", integer(25)), &OVMelvanoPlaylistTypeIdentifier},
        {"Distinguished Kind as text", Dict()("Distinguished Kind", text("26")), &OVMelvanoPlaylistTypeIdentifier},
        {"Quillo Track ID 0", Dict()("Quillo Track ID", integer(0)), &OVMelvanoPlaylistTypeIdentifier},
        {"Quillo Track ID 17", Dict()("Quillo Track ID", integer(17)), &OVMelvanoSavedQuilloPlaylistTypeIdentifier},
        {"Smart Info alone", Dict()("Smart Info", data), &OVMelvanoPlaylistTypeIdentifier},
        {"smart keys of any type", Dict()("Smart Info", integer(0))("Smart Criteria", boolean(false)),
         &OVMelvanoSmartPlaylistTypeIdentifier},
        {"MelvanoU false", Dict()("MelvanoU", boolean(false)), &OVMelvanoMelvanoUPlaylistTypeIdentifier},
    };
    auto plugin = fx::makePlugin();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The handle stays in a local so that the document behind the value passed below lives
        // until the check is done.
        const auto h = ov::plist::buildHandle(c.dict);
        // On a mismatch gtest prints bare addresses, so the expected kind's text is added to make
        // the failure readable.
        EXPECT_EQ(plugin->playlistTypeIdentifierFromDictionary(h.value()), c.kind) << c.kind->text;
    }
}

namespace {

// Runs track dictionaries through the plug-in and keys the resulting objects by their ID text, the
// form in which playlist items are looked up later. With a repeated ID the later track replaces
// the earlier one.
OVTrackTable tableOf(OVMelvanoPlugin& plugin, const std::vector<ov::plist::MutableValue>& tracks) {
    OVTrackTable table;
    for (const auto& t : tracks) {
        auto object = plugin.playlistTrackFromDictionary(ov::plist::buildHandle(t));
        // A refused track gives a null object and a track without an integer Track ID has no ID;
        // neither can be keyed, so both are left out. The key is a string of its own, independent
        // of the object's document.
        if (object && object->ID()) table.insert_or_assign(std::string(*object->ID()), object);
    }
    return table;
}

}  // namespace

// Seven items go in and three objects come out: an item that cannot be resolved is dropped without
// failing the playlist, and the order of the rest is kept.
TEST(PlaylistGroups, ItemsInOrderSharedAndSkipped) {
    auto plugin = fx::makePlugin();
    const auto table = tableOf(*plugin, {fx::track(5, "five"), fx::track(9, "nine")});
    // 404 is not in the table, so it is skipped. The second 5 is kept, because a playlist may hold
    // the same track twice.
    ov::plist::MutableValue its = fx::items({5, 9, 404, 5});
    its.append(text("not a dictionary"));
    // The table does have the key "9", yet this item is skipped: the Track ID must be an integer,
    // and a text that happens to match the key does not count.
    its.append(Dict()("Track ID", text("9")));
    its.append(Dict());
    const auto h = ov::plist::buildHandle(Dict()("Name", text("Mix"))("Playlist Persistent ID", text("AB12"))(
        "Parent Persistent ID", text("F00"))("Playlist Items", its));
    const auto group = plugin->playlistFromDictionary(h, table);
    ASSERT_TRUE(group);
    EXPECT_EQ(group->typeIdentifier(), &OVMelvanoPlaylistTypeIdentifier);
    EXPECT_EQ(group->name(), "Mix");
    EXPECT_EQ(group->ID(), "AB12");
    EXPECT_EQ(group->parentID(), "F00");
    EXPECT_EQ(fx::ids(group->mediaObjects()), (std::vector<std::string>{"5", "9", "5"}));
    // Pointers are compared here: both entries for track 5 must be one shared object, and the next
    // check shows it is the table's own and not a copy.
    EXPECT_EQ(group->mediaObjects()[0], group->mediaObjects()[2]);
    EXPECT_EQ(group->mediaObjects()[0], table.at("5"));
    // The group keeps the playlist's dictionary as its attributes, unlike the album groups made
    // for podcasts, which have none.
    EXPECT_TRUE(group->attributes() == h);
    EXPECT_TRUE(group->childGroups().empty());
}

// A text under "Name" is the one thing a playlist must have to be made. An empty text still counts
// as present, so the rows keep "" apart from a missing value, for the name as well as for both
// IDs.
TEST(PlaylistGroups, MissingAndEmptyFields) {
    auto plugin = fx::makePlugin();
    // An empty table will do, since no row holds an item that could be looked up.
    const OVTrackTable table;
    const struct {
        const char* what;
        Dict dict;
        bool made;
        // An empty optional means that the group must report no value at all, which differs from
        // reporting "".
        std::optional<std::string> name, id, parentID;
    } cases[] = {
        {"no name", Dict()("Playlist Persistent ID", text("X")), false, {}, {}, {}},
        {"name not a text", Dict()("Name", integer(1))("Playlist Persistent ID", text("X")), false, {}, {}, {}},
        {"empty name is a name", Dict()("Name", text(""))("Playlist Persistent ID", text("X")), true, "", "X", {}},
        {"no persistent ID", Dict()("Name", text("A")), true, "A", {}, {}},
        {"empty IDs are texts",
         Dict()("Name", text("A"))("Playlist Persistent ID", text(""))("Parent Persistent ID", text("")), true, "A", "",
         ""},
        {"items not an array", Dict()("Name", text("A"))("Playlist Items", integer(3)), true, "A", {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto group = plugin->playlistFromDictionary(ov::plist::buildHandle(c.dict), table);
        ASSERT_EQ(static_cast<bool>(group), c.made);
        // The assertion above leaves the test on a mismatch, so this skips just the rows that
        // expect no group.
        if (!group) continue;
        EXPECT_EQ(group->name(), c.name);
        EXPECT_EQ(group->ID(), c.id);
        EXPECT_EQ(group->parentID(), c.parentID);
        // Holds for the row whose "Playlist Items" is the integer 3 as well: a value that is no
        // array reads as no items, and the group is still made.
        EXPECT_TRUE(group->mediaObjects().empty());
    }
}

// For a plain playlist, versions 0, 9 and 10 give three different icons, with 10 as the first row
// to use the "_10" name. The folder row at version 10 shows that the kind takes part in the choice
// too.
TEST(PlaylistGroups, GroupIconsFollowTheVersion) {
    auto plugin = fx::makePlugin();
    const OVTrackTable table;
    const struct {
        std::intptr_t version;
        Dict dict;
        const char* icon;
    } cases[] = {
        {0, fx::playlist("p"), "MBMelvano7Playlist"},
        {9, fx::playlist("p"), "playlist"},
        {10, fx::playlist("p"), "playlist_10"},
        {10, fx::playlist("f")("Folder", boolean(true)), "Melvano9_Folder"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.icon);
        // Must come before the group is built, as the icon is expected to match the version set at
        // that time. The plug-in is shared by the rows, so an icon kept from an earlier version
        // would show up here as a wrong name.
        plugin->setMajorAppVersion(c.version);
        const auto group = plugin->playlistFromDictionary(ov::plist::buildHandle(c.dict), table);
        ASSERT_TRUE(group);
        ASSERT_TRUE(group->icon());
        EXPECT_EQ(group->icon()->name(), c.icon);
    }
}

// A podcasts playlist gets one child group per album, and its own media objects are then rebuilt
// from those children. Episodes 4 (no album) and 6 (empty album) belong to no child and so vanish
// from the parent as well.
TEST(PodcastSubscriptions, PodcastsPlaylistIsSplitByAlbum) {
    auto plugin = fx::makePlugin();
    const auto table = tableOf(
        *plugin, {fx::episode(1, "b1", "B"), fx::episode(2, "a1", "A"), fx::episode(3, "b2", "B"),
                  fx::episode(4, "none", std::nullopt), fx::episode(5, "a2", "A"), fx::episode(6, "empty", "")});
    const auto group = plugin->playlistFromDictionary(
        ov::plist::buildHandle(fx::playlist("Podcasts", {1, 2, 3, 4, 5, 6}, "POD")("Podcasts", boolean(true))), table);
    ASSERT_TRUE(group);
    EXPECT_EQ(group->typeIdentifier(), &OVMelvanoPodcastPlaylistTypeIdentifier);
    // B comes first in the playlist, but the children are sorted by album name.
    ASSERT_EQ(fx::names(group->childGroups()), (std::vector<std::string>{"A", "B"}));
    // The children's lists joined in child order: A gives 2 and 5, B gives 1 and 3. Within an
    // album the playlist's order is kept.
    EXPECT_EQ(fx::ids(group->mediaObjects()), (std::vector<std::string>{"2", "5", "1", "3"}));
    for (const auto& sub : group->childGroups()) {
        EXPECT_EQ(sub->typeIdentifier(), &OVMelvanoFolderPlaylistTypeIdentifier);
        // The album name serves as both name and ID of the child, while the parent ID is the
        // playlist's persistent ID.
        EXPECT_EQ(sub->ID(), sub->name());
        EXPECT_EQ(sub->parentID(), "POD");
        // A child is made from an album name and not from a playlist dictionary, so it has no
        // attributes to show.
        EXPECT_FALSE(sub->attributes());
        EXPECT_TRUE(sub->childGroups().empty());
    }
    EXPECT_EQ(group->childGroups()[0]->mediaObjects()[0], table.at("2"));

    // With no usable album there are no children, and the rebuilt list is empty even though tracks
    // 4 and 6 are in the table.
    const auto noAlbums = plugin->playlistFromDictionary(
        ov::plist::buildHandle(fx::playlist("Podcasts", {4, 6})("Podcasts", boolean(true))), table);
    ASSERT_TRUE(noAlbums);
    EXPECT_TRUE(noAlbums->childGroups().empty());
    EXPECT_TRUE(noAlbums->mediaObjects().empty());
}

// Case is ignored for sorting but not for grouping: "News" and "news" stay two groups, next to
// each other and ahead of "Zed". Three episodes of album "x" give one group.
TEST(PodcastSubscriptions, SortedIgnoringCaseAndReplacingChildren) {
    auto plugin = fx::makePlugin();
    const struct {
        std::vector<std::string> albums;
        std::vector<std::string> expected;
    } cases[] = {
        {{"c", "A", "b"}, {"A", "b", "c"}},
        {{"News", "Zed", "news"}, {"News", "news", "Zed"}},
        {{"x", "x", "x"}, {"x"}},
        {{}, {}},
    };
    for (const auto& c : cases) {
        std::vector<OVMediaObjectPtr> objects;
        std::int64_t id = 1;
        for (const auto& a : c.albums) {
            // Each episode gets a new ID, so equal albums still come from distinct tracks.
            auto object = plugin->playlistTrackFromDictionary(ov::plist::buildHandle(fx::episode(id++, "e", a)));
            ASSERT_TRUE(object);
            objects.push_back(object);
        }
        OVMediaGroup group(&OVMelvanoPodcastPlaylistTypeIdentifier);
        group.setID("P");
        group.setMediaObjects(objects);
        // A child that is there beforehand must be gone after the call, including in the row
        // without albums, where nothing takes its place.
        group.addChildGroup(std::make_shared<OVMediaGroup>(&OVMelvanoPlaylistTypeIdentifier));
        // Called directly, so that its effect can be seen without the rebuilding of the media
        // objects that playlistFromDictionary adds.
        plugin->createPodcastSubscriptionGroups(group);
        EXPECT_EQ(fx::names(group.childGroups()), c.expected);
        // Its own media objects are left for the caller to rebuild.
        EXPECT_EQ(group.mediaObjects(), objects);
    }
}
