//===- MediaGroupSearchTest.cpp - the host's search: folding, words, order, folders ---*- C++ -*-===//
#include <gtest/gtest.h>

#include <thread>

#include "host/OVMediaGroupSearch.h"
#include "platform/plist/PlistBuilder.h"

namespace {

using ov::plist::MutableValue;

// Checks the search over a media group: folding of case, accents and width, matching by word
// beginnings, result order, folders, kept search keys and the reading of search options. Rows of
// plain texts are turned into media objects with source properties and collected in a group; the
// search takes the group, the options and the query, and its results are reduced to their IDs for
// comparison. The first search of a group leaves its prepared keys with the group, where later
// searches with the same fields find them.
struct Track {
    const char* id;
    const char* name;
    const char* artist = "";
    const char* album = "";
    const char* comments = "";
};

// The ID must be a decimal number, as it is stored both as a text and as an integer property;
// std::stoll throws on anything else.
OVMediaObjectPtr object(const Track& t) {
    MutableValue d = MutableValue::dictionary();
    d.set("Track ID", MutableValue::integer(std::stoll(t.id)));
    d.set("Name", MutableValue::string(t.name));
    // An empty text leaves the key out altogether. The test of sorting by artist relies on this to
    // get objects that lack the key.
    if (*t.artist) d.set("Artist", MutableValue::string(t.artist));
    if (*t.album) d.set("Album", MutableValue::string(t.album));
    if (*t.comments) d.set("Comments", MutableValue::string(t.comments));
    auto o = std::make_shared<OVMediaObject>(1, std::string(t.name));
    o->setID(std::string(t.id));
    o->setSourceProperties(ov::plist::buildHandle(d));
    return o;
}

// Objects keep the order of the rows, which is the order unsorted results are expected in. The
// group is given the address of the type identifier, so callers pass the global ones.
OVMediaGroupPtr group(const OVTypeIdentifier& kind, const std::vector<Track>& tracks) {
    auto g = std::make_shared<OVMediaGroup>(&kind);
    std::vector<OVMediaObjectPtr> objects;
    for (const Track& t : tracks) objects.push_back(object(t));
    g->setMediaObjects(std::move(objects));
    return g;
}

// Dereferences each ID without a check, so it is meant for objects made by object(), which sets
// one.
std::vector<std::string> ids(const std::vector<OVMediaObjectPtr>& objects) {
    std::vector<std::string> out;
    for (const auto& o : objects) out.emplace_back(*o->ID());
    return out;
}

const OVSearchOptions kMusic{{"Name", "Artist", "Album"}, "Search music", std::nullopt};
// Leaves out Artist and adds Comments, so one word can give different results under the two sets
// of options.
const OVSearchOptions kPodcasts{{"Name", "Album", "Comments"}, std::nullopt, std::nullopt};

// "Beyoncé" stored composed (NFC) and decomposed (NFD); a full-width title; a ligature.
const std::vector<Track> kMusicTracks = {
    {"1", "Halo", "Beyonc\xC3\xA9", "I Am"},
    {"2", "Déjà Vu", "Beyonce\xCC\x81", "B'Day"},
    {"3", "\xEF\xBC\xA3\xEF\xBC\xA1\xEF\xBC\xA6\xEF\xBC\xA5 Noir", "Trio", "Nights"},  // ＣＡＦＥ
    {"4", "CAFÉ del Mar", "Various", "Chill"},
    {"5", "Don't Stop", "Fleet", "Rumours"},
    {"6", "Strasse",
     "Ra\xEF\xAC\x81"
     "k",
     "Stra\xC3\x9F"
     "e"},  // Raﬁk, Straße
};

struct SearchCase {
    const char* label;
    const char* query;
    std::vector<std::string> expected;
};

// Field texts and queries are folded and cut into words, and each query word must begin some word
// in any searched field. "vu beyonce" finds 2 by its name and its artist, while "alo" does not
// find "Halo". An apostrophe joins, so "don't" becomes "dont"; "dont bday" finds nothing because 5
// has the one word and 2 the other. A hyphen separates, so "deja-vu" is two words, both in 2.
const SearchCase kSearchCases[] = {
    {"case", "HALO", {"1"}},
    {"diacritics in the query or the field", "beyonce", {"1", "2"}},
    {"NFC query finds NFD field", "Beyonc\xC3\xA9", {"1", "2"}},
    {"NFD query finds NFC field", "beyonce\xCC\x81", {"1", "2"}},
    {"width", "cafe", {"3", "4"}},
    {"full-width query", "\xEF\xBD\x83\xEF\xBD\x81\xEF\xBD\x86\xEF\xBD\x85", {"3", "4"}},
    {"several words, any fields", "vu beyonce", {"2"}},
    {"every word must match", "beyonce rumours", {}},
    {"prefix of a word inside a field", "mar", {"4"}},
    {"not the inside of a word", "alo", {}},
    {"apostrophe joins", "dont bday", {}},
    {"apostrophe joins in both", "don't", {"5"}},
    {"ligature and sharp s fold", "rafik strasse", {"6"}},
    {"punctuation separates", "deja-vu", {"2"}},
    {"no match", "zebra", {}},
    {"empty query: every object", "", {"1", "2", "3", "4", "5", "6"}},
    {"only punctuation is empty", " ,; ", {"1", "2", "3", "4", "5", "6"}},
};

TEST(OVMediaGroupSearch, MatchesFoldedWordPrefixesInGroupOrder) {
    // One group serves all rows, so the rows after the first also test searching with kept keys.
    const OVMediaGroupPtr music = group(OVMelvanoMusicPlaylistTypeIdentifier, kMusicTracks);
    for (const SearchCase& c : kSearchCases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(ids(OVMediaGroupSearch::search(*music, kMusic, c.query)), c.expected);
    }
}

// Track 8 has "harbor" only in its artist, which kPodcasts does not search, so it turns up only
// under kMusic. "shanties" stands only in the comments of 7, so there it is the other way round.
TEST(OVMediaGroupSearch, SearchesOnlyTheOptionsFields) {
    const OVMediaGroupPtr podcasts = group(OVMelvanoPodcastPlaylistTypeIdentifier,
                                           {{"7", "Ep. 1: Tides", "Nadia", "The Harbor Hour", "sea shanties"},
                                            {"8", "Ep. 2: Fog", "Harbor Nadia", "Other Show", ""}});
    EXPECT_EQ(ids(OVMediaGroupSearch::search(*podcasts, kPodcasts, "shanties")), (std::vector<std::string>{"7"}));
    EXPECT_EQ(ids(OVMediaGroupSearch::search(*podcasts, kPodcasts, "harbor")), (std::vector<std::string>{"7"}));
    // The same group with other fields: the kept words are made again for them.
    EXPECT_EQ(ids(OVMediaGroupSearch::search(*podcasts, kMusic, "harbor")), (std::vector<std::string>{"7", "8"}));
    EXPECT_EQ(ids(OVMediaGroupSearch::search(*podcasts, kMusic, "shanties")), (std::vector<std::string>{}));
}

// The walk goes depth first: a gives 1 and 2, then b inside the inner folder gives 3 and the
// repeated 1, which is dropped. The way back to the outer folder must not be followed again, or
// the search would not end.
TEST(OVMediaGroupSearch, FolderSearchesItsChildrenOnceEachInOrder) {
    auto folder = std::make_shared<OVMediaGroup>(&OVMelvanoFolderPlaylistTypeIdentifier);
    auto a = group(OVMelvanoPlaylistTypeIdentifier, {{"1", "Alpha"}, {"2", "Beta"}});
    auto inner = std::make_shared<OVMediaGroup>(&OVMelvanoFolderPlaylistTypeIdentifier);
    auto b = group(OVMelvanoPlaylistTypeIdentifier, {{"3", "Alpha Two"}});
    // The very same object is put into both groups, behind "3", so its place in the result must
    // come from the first group visited.
    b->setMediaObjects({b->mediaObjects()[0], a->mediaObjects()[0]});  // a repeat of "1"
    inner->addChildGroup(b);
    inner->addChildGroup(folder);  // a loop in damaged data
    folder->addChildGroup(a);
    folder->addChildGroup(inner);
    EXPECT_EQ(ids(OVMediaGroupSearch::search(*folder, kMusic, "alpha")), (std::vector<std::string>{"1", "3"}));
    EXPECT_EQ(ids(OVMediaGroupSearch::search(*folder, kMusic, "")), (std::vector<std::string>{"1", "2", "3"}));
    inner->setChildGroups({});  // no cycle left for the shared pointers to keep alive
}

TEST(OVMediaGroupSearch, SortKeyOrdersResults) {
    const OVMediaGroupPtr music = group(OVMelvanoMusicPlaylistTypeIdentifier, {{"1", "b"},
                                                                               {"2",
                                                                                "\xC3\x81"
                                                                                "a"},
                                                                               {"3", "c", "x"},
                                                                               {"4", "a"}});
    OVSearchOptions byName = kMusic;
    byName.sort = "Name";
    // Names are compared folded, so "Áa" stands between "a" and "b". By raw bytes its first letter
    // would come after "c".
    EXPECT_EQ(ids(OVMediaGroupSearch::search(*music, byName, "")), (std::vector<std::string>{"4", "2", "1", "3"}));
    OVSearchOptions byArtist = kMusic;
    byArtist.sort = "Artist";  // objects without the key keep their order, last
    EXPECT_EQ(ids(OVMediaGroupSearch::search(*music, byArtist, "")), (std::vector<std::string>{"3", "1", "2", "4"}));
}

TEST(OVMediaGroupSearch, KeysAreKeptWithTheGroup) {
    const OVMediaGroupPtr music = group(OVMelvanoMusicPlaylistTypeIdentifier, kMusicTracks);
    // Keys are made by the first search, not when the group is filled.
    EXPECT_EQ(music->searchKeys(), nullptr);
    (void)OVMediaGroupSearch::search(*music, kMusic, "halo");
    // Holding this pointer keeps the keys alive, so a newly made set could not reappear at the
    // same address and pass the comparison below.
    const auto kept = music->searchKeys();
    ASSERT_NE(kept, nullptr);
    (void)OVMediaGroupSearch::search(*music, kMusic, "cafe");
    EXPECT_EQ(music->searchKeys(), kept);
}

// No search comes before the thread starts, so both searches may find the group without keys and
// make them at the same time. Each side fills its own vector, and a is read only after the join.
TEST(OVMediaGroupSearch, TwoThreadsSearchOneGroupAtOnce) {
    const OVMediaGroupPtr music = group(OVMelvanoMusicPlaylistTypeIdentifier, kMusicTracks);
    std::vector<std::string> a, b;
    std::thread other([&] { a = ids(OVMediaGroupSearch::search(*music, kMusic, "beyonce")); });
    b = ids(OVMediaGroupSearch::search(*music, kMusic, "beyonce"));
    other.join();
    EXPECT_EQ(a, (std::vector<std::string>{"1", "2"}));
    EXPECT_EQ(a, b);
}

TEST(OVSearchOptions, ReadsTheEntry) {
    MutableValue entry = MutableValue::dictionary();
    MutableValue fields = MutableValue::array();
    fields.append(MutableValue::string("Name"));
    fields.append(MutableValue::integer(3));  // not a text: skipped
    entry.set("Fields", std::move(fields));
    entry.set("Placeholder", MutableValue::string("hint"));
    MutableValue options = MutableValue::dictionary();
    options.set("MovieSearch", std::move(entry));
    const auto parsed = OVSearchOptions::fromSearchOptions(options);
    // Stops the test here if nothing was parsed, since the lines below dereference the result.
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->fields, (std::vector<std::string>{"Name"}));
    EXPECT_EQ(parsed->placeholder, "hint");
    EXPECT_EQ(parsed->sort, std::nullopt);
    // No options at all is accepted as input and gives no result.
    EXPECT_FALSE(OVSearchOptions::fromSearchOptions(std::nullopt));
    const auto empty = ov::plist::buildHandle(MutableValue::dictionary());
    EXPECT_FALSE(OVSearchOptions::fromEntry(empty.value()));  // names no field
}

}  // namespace
