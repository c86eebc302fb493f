//===- MediaGroupTest.cpp - group sort values, name order, attributes ---*- C++ -*-===//
#include <gtest/gtest.h>

#include "host/OVMediaGroup.h"
#include "platform/plist/PlistBuilder.h"

namespace {

// Leaving out the name makes a group with no name, which is not the same state as an empty name
// even though the two compare as equal.
OVMediaGroupPtr group(const OVTypeIdentifier& kind, std::optional<std::string> name = std::nullopt) {
    auto g = std::make_shared<OVMediaGroup>(&kind);
    g->setName(std::move(name));
    return g;
}

std::vector<std::string> names(const std::vector<OVMediaGroupPtr>& groups) {
    std::vector<std::string> out;
    for (const auto& g : groups) out.push_back(g ? g->name().value_or("<none>") : "<null>");
    return out;
}

// The expected sort values of one kind, where a lower value sorts first.
struct KindRank {
    const OVTypeIdentifier* kind;
    int displayOrder;
    int foldersFirst;
};

// The last four kinds share display order 12, which is also the value for an unknown or null kind.
// Only the folder kind has 0 in the last column, so the folders-first sort knows just two ranks.
const KindRank kKindRanks[] = {
    {&OVMelvanoRootGroupTypeIdentifier, 0, 1},          {&OVMelvanoMusicPlaylistTypeIdentifier, 1, 1},
    {&OVMelvanoMoviesPlaylistTypeIdentifier, 2, 1},     {&OVMelvanoTVShowsPlaylistTypeIdentifier, 3, 1},
    {&OVMelvanoPodcastPlaylistTypeIdentifier, 4, 1},    {&OVMelvanoAudioBooksPlaylistTypeIdentifier, 5, 1},
    {&OVMelvanoMelvanoUPlaylistTypeIdentifier, 6, 1},   {&OVMelvanoPurchasedPlaylistTypeIdentifier, 7, 1},
    {&OVMelvanoFestrelPlaylistTypeIdentifier, 8, 1},    {&OVMelvanoVideoPlaylistTypeIdentifier, 9, 1},
    {&OVMelvanoQuilloPlaylistTypeIdentifier, 10, 1},    {&OVMelvanoSavedQuilloPlaylistTypeIdentifier, 11, 1},
    {&OVMelvanoPlaylistTypeIdentifier, 12, 1},          {&OVMelvanoSmartPlaylistTypeIdentifier, 12, 1},
    {&OVMelvanoZumoGamesPlaylistTypeIdentifier, 12, 1}, {&OVMelvanoFolderPlaylistTypeIdentifier, 12, 0},
};

TEST(OVMediaGroupSort, EveryKindHasItsRank) {
    for (const KindRank& c : kKindRanks) {
        SCOPED_TRACE(std::string(c.kind->text));
        OVMediaGroup g(c.kind);
        // This compares pointers: the group must hand back the very identifier it was made with.
        EXPECT_EQ(g.typeIdentifier(), c.kind);
        EXPECT_EQ(g.MelvanoPlaylistDisplayOrder(), c.displayOrder);
        EXPECT_EQ(g.MelvanoFoldersBeforePlaylistsDisplayOrder(), c.foldersFirst);
    }
}

TEST(OVMediaGroupSort, KindsAreComparedByIdentityNotText) {
    // These identifiers live at their own addresses, so they get the fallback values 12 and 1,
    // where the real root and folder kinds have 0 and 0. Kinds must therefore be passed as the
    // shared globals, never as copies.
    const OVTypeIdentifier lookalikeRoot{"MelvanoRootGroup"};
    const OVTypeIdentifier lookalikeFolder{"MelvanoFolderPlaylist"};
    EXPECT_EQ(OVMediaGroup(&lookalikeRoot).MelvanoPlaylistDisplayOrder(), 12);
    EXPECT_EQ(OVMediaGroup(&lookalikeFolder).MelvanoFoldersBeforePlaylistsDisplayOrder(), 1);
    // A group without a kind is allowed and takes the fallback rank.
    EXPECT_EQ(OVMediaGroup(nullptr).MelvanoPlaylistDisplayOrder(), 12);
}

TEST(OVMediaGroupSort, DisplayOrderIsStableWithinARank) {
    std::vector<OVMediaGroupPtr> groups = {
        group(OVMelvanoPlaylistTypeIdentifier, "p1"),       group(OVMelvanoMusicPlaylistTypeIdentifier, "music"),
        group(OVMelvanoFolderPlaylistTypeIdentifier, "f1"), group(OVMelvanoPodcastPlaylistTypeIdentifier, "pod"),
        group(OVMelvanoSmartPlaylistTypeIdentifier, "s1"),  group(OVMelvanoRootGroupTypeIdentifier, "root"),
        group(OVMelvanoPlaylistTypeIdentifier, "p2"),       group(OVMelvanoMoviesPlaylistTypeIdentifier, "movies"),
    };
    OVMediaGroup::sortByMelvanoPlaylistDisplayOrder(groups);
    // The ranks are root 0, music 1, movies 2 and podcasts 4. The other four all have 12, so p1,
    // f1, s1 and p2 must stay in the order they came in; a sort that is not stable could mix them.
    EXPECT_EQ(names(groups), (std::vector<std::string>{"root", "music", "movies", "pod", "p1", "f1", "s1", "p2"}));
}

TEST(OVMediaGroupSort, FoldersComeFirstAndKeepTheirOrder) {
    std::vector<OVMediaGroupPtr> groups = {
        group(OVMelvanoPlaylistTypeIdentifier, "p1"),
        group(OVMelvanoFolderPlaylistTypeIdentifier, "f1"),
        group(OVMelvanoMusicPlaylistTypeIdentifier, "m"),
        group(OVMelvanoFolderPlaylistTypeIdentifier, "f2"),
        nullptr,
        group(OVMelvanoPlaylistTypeIdentifier, "p2"),
    };
    OVMediaGroup::sortByMelvanoFoldersBeforePlaylistsDisplayOrder(groups);
    // Both folders have 0 and the other groups 1, so "m" stays between p1 and p2 although its
    // display order is lower than theirs. The null entry goes last and is never dereferenced.
    EXPECT_EQ(names(groups), (std::vector<std::string>{"f1", "f2", "p1", "m", "p2", "<null>"}));
}

TEST(OVMediaGroupCompare, UnicodeCaseFolding) {
    // The expected value is for a compared with b. The loop also checks the reverse, so each pair
    // is listed once, except where both directions are spelled out.
    struct Case {
        std::optional<std::string> a, b;
        int expected;
    };
    // "Straße" is split after the escape because the "e" is a hex digit and would join it. The
    // avocado and Banana pairs tell folding from a byte compare, which would put the capital B
    // first. A missing name counts as empty: equal to "" and less than "a". "abc" is less than
    // "ABCD" because it is a prefix after folding.
    const Case cases[] = {
        {"News", "news", 0},
        {"\xC3\x89t\xC3\xA9", "\xC3\xA9T\xC3\x89", 0},  // Été / éTÉ
        {"Stra\xC3\x9F"
         "e",
         "STRASSE", 0},  // ß folds to ss
        {std::nullopt, "", 0},
        {std::nullopt, std::nullopt, 0},
        {"avocado", "Banana", -1},
        {"Banana", "avocado", 1},
        {std::nullopt, "a", -1},
        {"abc", "ABCD", -1},
        {"\xFF\xFE", "\xFF\xFE", 0},  // not UTF-8: no crash, still equal to itself
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.a.value_or("<none>") + " vs " + c.b.value_or("<none>"));
        OVMediaGroup a(&OVMelvanoPlaylistTypeIdentifier), b(&OVMelvanoPlaylistTypeIdentifier);
        a.setName(c.a);
        b.setName(c.b);
        EXPECT_EQ(a.caseInsensitiveCompare(b), c.expected);
        // Swapping the sides must flip the sign exactly, so the compare has to return -1, 0 or 1
        // and not just some negative or positive number. A sort needs this symmetry to have a
        // well-defined order.
        EXPECT_EQ(b.caseInsensitiveCompare(a), -c.expected);
    }
}

TEST(OVMediaGroupCompare, NameSortFollowsTheCompareAndIsStable) {
    std::vector<OVMediaGroupPtr> groups = {
        group(OVMelvanoPodcastPlaylistTypeIdentifier, "news"),
        group(OVMelvanoPodcastPlaylistTypeIdentifier, "Zebra"),
        group(OVMelvanoPodcastPlaylistTypeIdentifier, "avocado"),
        group(OVMelvanoPodcastPlaylistTypeIdentifier, "NEWS"),
        group(OVMelvanoPodcastPlaylistTypeIdentifier),
        group(OVMelvanoPodcastPlaylistTypeIdentifier, "News"),
        group(OVMelvanoPodcastPlaylistTypeIdentifier, "Banana"),
    };
    // The three spellings of "news" compare as equal and must keep their input order: news, NEWS,
    // News. The nameless group compares as empty and so comes first.
    OVMediaGroup::sortByCaseInsensitiveName(groups);
    EXPECT_EQ(names(groups),
              (std::vector<std::string>{"<none>", "avocado", "Banana", "news", "NEWS", "News", "Zebra"}));
    // Checks the sorted list against the compare itself, neighbour by neighbour. Both sides are
    // dereferenced, so this list may hold no null groups.
    for (std::size_t i = 1; i < groups.size(); ++i) EXPECT_LE(groups[i - 1]->caseInsensitiveCompare(*groups[i]), 0);
}

TEST(OVMediaGroup, AttributeForKeyReadsTheAttributesDictionary) {
    OVMediaGroup g(&OVMelvanoPlaylistTypeIdentifier);
    // With no attributes set yet, a lookup gives a none value instead of failing.
    EXPECT_TRUE(g.attributeForKey("Name").isNone());
    ov::plist::MutableValue dict = ov::plist::MutableValue::dictionary();
    dict.set("Name", ov::plist::MutableValue::string("Road trip"));
    dict.set("Playlist ID", ov::plist::MutableValue::integer(42));
    g.setAttributes(ov::plist::buildHandle(dict));
    EXPECT_EQ(g.attributeForKey("Name").asString(), "Road trip");
    EXPECT_EQ(g.attributeForKey("Playlist ID").asInteger(), 42);
    EXPECT_TRUE(g.attributeForKey("Missing").isNone());

    // The new attributes replace the old ones even though they are no dictionary, so "Name" must
    // now be none and not the earlier "Road trip".
    g.setAttributes(ov::plist::buildHandle(ov::plist::MutableValue::string("not a dictionary")));
    EXPECT_TRUE(g.attributeForKey("Name").isNone());
}

}  // namespace
