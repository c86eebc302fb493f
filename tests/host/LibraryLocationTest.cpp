//===- LibraryLocationTest.cpp - the first entry of the shared list, by each reader's rules ---*- C++ -*-===//
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "TestFolder.h"
#include "host/OVConstants.h"
#include "host/OVLibraryLocation.h"
#include "platform/plist/PlistBuilder.h"
#include "platform/services/Preferences.h"

namespace {

using ov::plist::MutableValue;
using Kind = OVLibraryEntry::Kind;
using Path = std::optional<std::string>;
using Answer = OVLibraryPathAnswer;

// Checks how the first entry of a shared preferences list is classified and which library path
// three kinds of reader take from it. Each row stores a list, reads it back once as an entry, and
// puts that entry through the three sets of rules. An answer has two levels: no answer at all, as
// here, or an answer that may itself hold no path.
const Answer kNoAnswer = std::nullopt;
Answer path(const char* p) { return Path(p); }
// The outer level is filled and the inner one empty. Writing std::nullopt instead would give the
// same value as kNoAnswer.
const Answer kNoPath = Path();

MutableValue texts(std::initializer_list<const char*> entries) {
    MutableValue list = MutableValue::array();
    for (const char* e : entries) list.append(MutableValue::string(e));
    return list;
}

struct Case {
    const char* name;
    std::optional<MutableValue> list;  // none: the key is absent
    Kind kind;
    Answer construction, follow, changed;
};

// Construction answers only for a file URL with a path. FollowPreferences always answers, with no
// path when the entry is missing. PreferencesChanged gives no answer for a missing or empty entry.
// Both of the latter pass other texts on unchanged, while file URLs are decoded, so "my%20music"
// becomes "my music".
TEST(OVLibraryLocation, EachReadersRulesOverTheFirstEntry) {
    // A usable URL follows the number, to show that the reader does not move on to the second
    // entry.
    MutableValue numberFirst = MutableValue::array();
    numberFirst.append(MutableValue::integer(7));
    numberFirst.append(MutableValue::string("file:///music/Library.xml"));
    const Case cases[] = {
        {"list missing", std::nullopt, Kind::Missing, kNoAnswer, kNoPath, kNoAnswer},
        {"list empty", texts({}), Kind::Missing, kNoAnswer, kNoPath, kNoAnswer},
        {"list of another type", MutableValue::string("file:///music/Library.xml"), Kind::Missing, kNoAnswer, kNoPath,
         kNoAnswer},
        {"first entry not a text", numberFirst, Kind::Missing, kNoAnswer, kNoPath, kNoAnswer},
        {"empty text", texts({""}), Kind::EmptyText, kNoAnswer, path(""), kNoAnswer},
        {"file URL", texts({"file:///music/Library.xml"}), Kind::FileURL, path("/music/Library.xml"),
         path("/music/Library.xml"), path("/music/Library.xml")},
        {"escaped space", texts({"file:///my%20music/Lib%20rary.xml"}), Kind::FileURL, path("/my music/Lib rary.xml"),
         path("/my music/Lib rary.xml"), path("/my music/Lib rary.xml")},
        {"second entry ignored", texts({"file:///a/First.xml", "file:///b/Second.xml"}), Kind::FileURL,
         path("/a/First.xml"), path("/a/First.xml"), path("/a/First.xml")},
        {"not a file URL", texts({"http://example.org/Library.xml"}), Kind::OtherText, kNoAnswer,
         path("http://example.org/Library.xml"), path("http://example.org/Library.xml")},
        {"no URL at all", texts({"/plain path/Library.xml"}), Kind::OtherText, kNoAnswer,
         path("/plain path/Library.xml"), path("/plain path/Library.xml")},
        {"file URL without a path", texts({"file://host"}), Kind::FileURLWithoutPath, kNoAnswer, kNoPath, kNoPath},
    };
    TestFolder folder;
    // A store of its own in a temporary folder keeps these lists out of the process's standard
    // preferences.
    ov::platform::PreferencesStore store(folder.path());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every row replaces the previous list, and a row without one removes the key.
        ASSERT_TRUE(store.setValueForKey(OVTavrosPrefsMelvanoKey, c.list, OVTavrosPrefsDomainName));
        store.synchronize();
        const OVLibraryEntry entry = OVReadLibraryEntry(store);
        EXPECT_EQ(entry.kind, c.kind);
        EXPECT_EQ(OVLibraryPathForEntry(entry, OVLibraryEntryRules::Construction), c.construction);
        EXPECT_EQ(OVLibraryPathForEntry(entry, OVLibraryEntryRules::FollowPreferences), c.follow);
        EXPECT_EQ(OVLibraryPathForEntry(entry, OVLibraryEntryRules::PreferencesChanged), c.changed);
    }
}

}  // namespace
