//===- PasteboardTest.cpp - groups and tracks on the pasteboard in the player's shape ---*- C++ -*-===//
#include "tests/library/LibraryFixtures.h"

#include "platform/services/Pasteboard.h"

namespace {

using ov::platform::Pasteboard;

const std::string kFlavor(OVMelvanoPasteboardFlavorType);

// Two playlists of two and three tracks; "A" and "B" share track 2.
struct Fixture {
    std::shared_ptr<OVMelvanoPlugin> plugin = fx::makePlugin();
    std::vector<OVMediaGroupPtr> groups;
    // The in-class initializer makes the plug-in before this body runs, so the body can call it.
    // Tracks 1 to 4 are named "t1" to "t4"; groups[0] becomes "A" with tracks 1 and 2, groups[1]
    // becomes "B" with tracks 2, 3 and 4.
    Fixture() {
        fx::Library lib;
        for (int id = 1; id <= 4; ++id) lib.add(fx::track(id, "t" + std::to_string(id)));
        lib.list(fx::playlist("A", {1, 2})).list(fx::playlist("B", {2, 3, 4}));
        groups = plugin->playlistsInDictionary(lib.handle().value());
    }
};

std::vector<std::string> types(const Pasteboard& pb) { return pb.types(); }

}  // namespace

TEST(Pasteboard, SupportedTypesAreTheFlavorAsAFlatList) {
    EXPECT_EQ(OVMelvanoPlugin::supportedPasteboardTypes(),
              (std::vector<std::string>{"CorePasteboardFlavorType 0x6D6C7678"}));
}

TEST(Pasteboard, EmptyListLeavesTheBaseClassResult) {
    Fixture f;
    Pasteboard pb("test"), base("base");
    // An old type is declared first, so that a writer which cleared or redeclared the pasteboard
    // for an empty list would show in the last check.
    pb.declareTypes({"text/old"}, nullptr);
    // Naming the base class in the call runs its own writer rather than the plug-in's, which gives
    // the result to compare with.
    const bool baseGroups = f.plugin->OVMelvanoMediaManager::writeMediaGroups({}, base);
    EXPECT_EQ(f.plugin->writeMediaGroups({}, pb), baseGroups);
    const bool baseObjects = f.plugin->OVMelvanoMediaManager::writeMediaObjects({}, base);
    EXPECT_EQ(f.plugin->writeMediaObjects({}, pb), baseObjects);
    // This host's base writes nothing for nothing: false, the pasteboard as it was.
    EXPECT_FALSE(baseGroups);
    EXPECT_EQ(types(pb), (std::vector<std::string>{"text/old"}));
}

TEST(Pasteboard, WritersAddTheFlavorToTheBaseTypes) {
    Fixture f;
    struct Case {
        const char* label;
        bool groups;
        bool emptyGroup;  // the base has nothing to write and returns false
        std::vector<std::string> expectedTypes;
    };
    const Case cases[] = {
        {"groups", true, false, {"text/uri-list", "text/plain;charset=utf-8", kFlavor}},
        {"objects", false, false, {"text/uri-list", "text/plain;charset=utf-8", kFlavor}},
        {"a group without tracks", true, true, {kFlavor}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Pasteboard pb("test");
        // The stale type does not appear in any row's expectedTypes, so a write must replace the
        // old declaration, not add to it. The returned change count is the mark that the count
        // after the write has to pass.
        const auto count = pb.declareTypes({"text/stale"}, nullptr);
        // This group has the attributes of a playlist "E" but no media objects: the base finds no
        // file to list, while the flavor still has a group to describe.
        auto emptyGroup = std::make_shared<OVMediaGroup>(&OVMelvanoPlaylistTypeIdentifier);
        emptyGroup->setAttributes(ov::plist::buildHandle(fx::playlist("E")));
        const std::vector<OVMediaGroupPtr> groups = c.emptyGroup ? std::vector{emptyGroup} : std::vector{f.groups[0]};
        Pasteboard base("base");
        // The same input goes through the base class into its own pasteboard, first to confirm
        // that it fails for the group without tracks, then to supply the plain text that the
        // plug-in's output must match.
        const bool baseResult =
            c.groups ? f.plugin->OVMelvanoMediaManager::writeMediaGroups(groups, base)
                     : f.plugin->OVMelvanoMediaManager::writeMediaObjects(groups[0]->mediaObjects(), base);
        EXPECT_EQ(baseResult, !c.emptyGroup);
        const bool result = c.groups ? f.plugin->writeMediaGroups(groups, pb)
                                     : f.plugin->writeMediaObjects(groups[0]->mediaObjects(), pb);
        // The plug-in reports success in all three rows, also where the base returned false,
        // because the flavor alone counts as something written.
        EXPECT_TRUE(result);
        EXPECT_EQ(types(pb), c.expectedTypes);
        EXPECT_GT(pb.changeCount(), count);
        EXPECT_EQ(pb.ownerForType(kFlavor), f.plugin.get());
        if (!c.emptyGroup) {
            EXPECT_EQ(pb.dataForType("text/plain;charset=utf-8"), base.dataForType("text/plain;charset=utf-8"));
        }
        EXPECT_TRUE(pb.propertyListForType(kFlavor));
    }
}

TEST(Pasteboard, EachFileIsListedOnceAndTheFlavorKeepsEveryGroupWhole) {
    Fixture f;
    // A third track at the place of track 1's file: one file, two tracks.
    fx::Library lib;
    for (int id = 1; id <= 4; ++id) lib.add(fx::track(id, "t" + std::to_string(id)));
    lib.add(fx::track(5, "t5")("Location", fx::text("file:///music/t1.m4a")));
    lib.list(fx::playlist("A", {1, 2})).list(fx::playlist("B", {2, 3, 4, 5}));
    const std::vector<OVMediaGroupPtr> groups = f.plugin->playlistsInDictionary(lib.handle().value());
    Pasteboard pb("test");
    // "B" is passed twice with "A" between them. Files are taken in the order met: "B" gives t2,
    // t3, t4 and, through track 5, t1; "A" then adds nothing, since the files of tracks 1 and 2
    // are listed already. The plain text follows the same rule, so track 5 supplies "t5" and "t1"
    // does not appear.
    ASSERT_TRUE(f.plugin->writeMediaGroups({groups[1], groups[0], groups[1]}, pb));
    EXPECT_EQ(pb.dataForType("text/uri-list"),
              "file:///music/t2.m4a\r\nfile:///music/t3.m4a\r\nfile:///music/t4.m4a\r\nfile:///music/t1.m4a\r\n");
    EXPECT_EQ(pb.dataForType("text/plain;charset=utf-8"), "t2\nt3\nt4\nt5\n");
    const auto back = f.plugin->mediaGroupsFromPasteboard(pb);
    ASSERT_TRUE(back);
    // The repeat is dropped from the file list but not from the flavor: three groups went in and
    // three come back, in the order given.
    ASSERT_EQ(back->size(), 3u);
    EXPECT_EQ(fx::ids((*back)[0]->mediaObjects()), (std::vector<std::string>{"2", "3", "4", "5"}));
    EXPECT_EQ(fx::ids((*back)[1]->mediaObjects()), (std::vector<std::string>{"1", "2"}));
}

TEST(Pasteboard, ReadBackGivesTheWalksGroupsAndTheirObjectsInOrder) {
    Fixture f;
    Pasteboard pb("test");
    ASSERT_TRUE(f.plugin->writeMediaGroups(f.groups, pb));
    const auto groups = f.plugin->mediaGroupsFromPasteboard(pb);
    ASSERT_TRUE(groups);
    EXPECT_EQ(fx::names(*groups), (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ((*groups)[1]->typeIdentifier(), &OVMelvanoPlaylistTypeIdentifier);
    EXPECT_TRUE((*groups)[0]->attributes().value().deepEquals(f.groups[0]->attributes().value()));
    const auto objects = f.plugin->mediaObjectsFromPasteboard(pb);
    ASSERT_TRUE(objects);
    // Two and three tracks: five objects, the shared track 2 once in each group.
    EXPECT_EQ(fx::ids(*objects), (std::vector<std::string>{"1", "2", "2", "3", "4"}));
    EXPECT_EQ((*objects)[1], (*objects)[2]);  // one walk converted the shared track once

    Pasteboard songs("songs");
    // Indexes 3 and 0 are tracks 3 and 1. Writing them against their ID order shows that the order
    // of the list is what survives the trip.
    ASSERT_TRUE(f.plugin->writeMediaObjects({(*objects)[3], (*objects)[0]}, songs));
    EXPECT_EQ(fx::ids(*f.plugin->mediaObjectsFromPasteboard(songs)), (std::vector<std::string>{"3", "1"}));
}

TEST(Pasteboard, WithoutTheFlavorOrWithDamagedDataNothingIsRead) {
    Fixture f;
    struct Case {
        const char* label;
        // No value means that the flavor is not declared at all; an empty string means that it is
        // declared but gets no data.
        std::optional<std::string> flavorData;
        bool groups;  // read gives a list (possibly empty) rather than none
    };
    const Case cases[] = {
        {.label = "no flavor", .flavorData = std::nullopt, .groups = false},
        {.label = "flavor declared without data", .flavorData = std::string(), .groups = false},
        {.label = "not a property list", .flavorData = std::string("<plist><dict><key>Playlists"), .groups = false},
        {.label = "a property list of another shape",
         .flavorData = std::string("<plist version=\"1.0\"><array><integer>1</integer></array></plist>"),
         .groups = true},
        {.label = "a playlist that is its own parent",
         .flavorData = std::string(
             "<plist version=\"1.0\"><dict><key>Playlists</key><array><dict><key>Name</key><string>F</string>"
             "<key>Folder</key><true/><key>Playlist Persistent ID</key><string>F1</string>"
             "<key>Parent Persistent ID</key><string>F1</string></dict></array></dict></plist>"),
         .groups = true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Pasteboard pb("test");
        // Plain text is present in every row, so a read that fell back on another type would be
        // noticed in the rows that expect none.
        pb.declareTypes({"text/plain;charset=utf-8"}, nullptr);
        pb.setData("t1\n", "text/plain;charset=utf-8");
        if (c.flavorData) {
            pb.addTypes({kFlavor}, nullptr);
            if (!c.flavorData->empty()) pb.setData(*c.flavorData, kFlavor);
        }
        const auto groups = f.plugin->mediaGroupsFromPasteboard(pb);
        const auto objects = f.plugin->mediaObjectsFromPasteboard(pb);
        EXPECT_EQ(groups.has_value(), c.groups);
        EXPECT_EQ(objects.has_value(), c.groups);
        if (groups) {
            // In the last row "F1" names itself as parent; the groups read back must not contain
            // themselves, or code that descends through child groups would not end.
            EXPECT_TRUE(fx::isAcyclic(*groups));
        }
    }
}
