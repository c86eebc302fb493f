//===- FileResolutionTest.cpp - finding a library's file on this machine ---*- C++ -*-===//
#include <gtest/gtest.h>

#include "TestFolder.h"
#include "host/OVFileResolution.h"
#include "host/OVMediaObject.h"
#include "platform/plist/PlistBuilder.h"
#include "platform/services/Preferences.h"

namespace {

// "café" composed (NFC) and decomposed (NFD).
constexpr std::string_view kCafeNFC = "caf\xc3\xa9";
// Five bytes in the composed form and six here for the same visible name, so a lookup by bytes
// with one form misses a file stored under the other.
constexpr std::string_view kCafeNFD = "cafe\xcc\x81";

// The views are copied into strings because two string views cannot be joined with a plus sign.
std::string cat(std::string_view a, std::string_view b) { return std::string(a) + std::string(b); }

// One row of the table. Mappings are pairs of old and new prefix, tried in the order given, and
// "@" may stand in these texts too.
struct ResolutionCase {
    const char* name;
    std::string asked;  // below the folder's "@" (replaced by the folder's path)
    std::vector<std::pair<std::string, std::string>> mappings;
    // Equal to the asked path when nothing is found, since the resolver then hands its input back.
    std::string expected;
};

// Puts the folder's path in for each "@". The rows need this because the temporary folder's path
// is known only at run time.
std::string expand(const std::string& text, const std::string& root) {
    std::string out;
    for (char c : text) out += c == '@' ? root : std::string(1, c);
    return out;
}

// The path as asked comes first, in either normal form; only when no such file exists are the
// mappings tried. The first mapping whose old prefix covers the path decides: "/old/Music/a.mp3"
// keeps its rest "/a.mp3" and becomes "@/new/Music/a.mp3". If that file is missing too, the asked
// path is returned unchanged.
TEST(OVFileResolution, ResolvesExactNormalisedAndMappedPaths) {
    TestFolder folder;
    folder.write("here/exact.mp3", "x");
    folder.write(cat("here/", cat(kCafeNFC, ".mp3")), "x");  // held composed
    folder.write(cat("here/decomposed ", cat(kCafeNFD, ".mp3")), "x");
    folder.write("new/Music/a.mp3", "x");
    folder.write(cat("new/Music/", cat(kCafeNFC, "/b.mp3")), "x");
    folder.write("new/Music2/c.mp3", "x");  // what a plain text prefix would wrongly find
    folder.write("second/Music/d.mp3", "x");

    const std::pair<std::string, std::string> toNew{"/old/Music", "@/new/Music"};
    // In "first covering mapping wins", d.mp3 exists only under second/Music, yet the second
    // mapping is not tried because the first already covered the path. A prefix has to end at a
    // slash or at the end of the path, so "/old/Music" does not cover "/old/Music2".
    const ResolutionCase cases[] = {
        {"exact", "@/here/exact.mp3", {}, "@/here/exact.mp3"},
        {"NFD asked, NFC on disk", cat("@/here/", cat(kCafeNFD, ".mp3")), {}, cat("@/here/", cat(kCafeNFC, ".mp3"))},
        {"NFC asked, NFD on disk",
         cat("@/here/decomposed ", cat(kCafeNFC, ".mp3")),
         {},
         cat("@/here/decomposed ", cat(kCafeNFD, ".mp3"))},
        {"mapped", "/old/Music/a.mp3", {toNew}, "@/new/Music/a.mp3"},
        {"mapped with a trailing slash", "/old/Music/a.mp3", {{"/old/Music/", "@/new/Music/"}}, "@/new/Music/a.mp3"},
        {"mapped plus NFD",
         cat("/old/Music/", cat(kCafeNFD, "/b.mp3")),
         {toNew},
         cat("@/new/Music/", cat(kCafeNFC, "/b.mp3"))},
        {"no match", "/elsewhere/a.mp3", {toNew}, "/elsewhere/a.mp3"},
        {"missing, no mappings", "@/here/missing.mp3", {}, "@/here/missing.mp3"},
        {"prefix not on a component boundary",
         "/old/Music2/c.mp3",
         {{"/old/Music", "@/new/Music"}},
         "/old/Music2/c.mp3"},
        {"first covering mapping wins",
         "/old/Music/d.mp3",
         {toNew, {"/old/Music", "@/second/Music"}},
         "/old/Music/d.mp3"},
        {"later mapping when the first does not cover",
         "/old/Music/d.mp3",
         {{"/other", "@/new"}, {"/old/Music", "@/second/Music"}},
         "@/second/Music/d.mp3"},
        {"an existing path is not mapped",
         "@/new/Music/a.mp3",
         {{"@/new/Music", "@/second/Music"}},
         "@/new/Music/a.mp3"},
    };
    for (const ResolutionCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<OVPathMapping> mappings;
        for (const auto& [from, to] : c.mappings)
            mappings.push_back({expand(from, folder.path()), expand(to, folder.path())});
        EXPECT_EQ(OVResolveFilePath(expand(c.asked, folder.path()), mappings), expand(c.expected, folder.path()));
    }
}

// The text is split at its first "=", so the new prefix may contain that sign but the old one
// cannot: "/a=/b=c" gives "/a" and "/b=c".
TEST(OVFileResolution, ParsesCommandLineMappings) {
    EXPECT_EQ(OVPathMappingFromText("/a=/b"), (OVPathMapping{"/a", "/b"}));
    EXPECT_EQ(OVPathMappingFromText("/a=/b=c"), (OVPathMapping{"/a", "/b=c"}));
    // Both sides must be present and not empty.
    for (std::string_view bad : {"", "/a", "=/b", "/a="}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(OVPathMappingFromText(bad));
    }
}

TEST(OVFileResolution, MediaObjectsUseTheRunsMappingsThenTheHostsPreference) {
    TestFolder folder;
    const std::string target = folder.write("run/a.mp3", "x");
    folder.write("prefs/b.mp3", "x");
    auto& store = ov::platform::PreferencesStore::standard();
    store.setApplicationDomain("org.ovbrowse.test.resolution");
    using ov::plist::MutableValue;
    // The list starts with a damaged entry, whose From is a number and whose To is absent. It must
    // be passed over without losing the good entry behind it.
    MutableValue list = MutableValue::array();
    MutableValue bad = MutableValue::dictionary();
    bad.set("From", MutableValue::integer(3));
    list.append(bad);
    MutableValue good = MutableValue::dictionary();
    good.set("From", MutableValue::string("/old"));
    good.set("To", MutableValue::string(folder.path() + "/prefs"));
    list.append(good);
    ASSERT_TRUE(store.setValueForKey(OVPathMappingsKey, list, "org.ovbrowse.test.resolution"));
    store.synchronize();

    // This old prefix is a whole file path, so it covers a.mp3 alone. The preference also covers
    // "/old/a.mp3", but prefs holds no such file, so finding the target shows that the run's
    // mapping came first.
    OVFileResolution::shared().setRunMappings({{"/old/a.mp3", folder.path() + "/run/a.mp3"}});
    OVMediaObject object(1, "Song");
    object.setURL(ov::platform::URL::parse("file:///old/a.mp3"));
    EXPECT_EQ(object.aliasResolvedPath(), target);
    // "%2E" is decoded to a dot before the lookup. The run's mapping does not cover "/old/b.mp3",
    // so the preference supplies the folder.
    object.setURL(ov::platform::URL::parse("file:///old/b%2Emp3"));
    EXPECT_EQ(object.aliasResolvedPath(), folder.path() + "/prefs/b.mp3");
    // The path part would match the preference, but only file URLs lead to a local path.
    object.setURL(ov::platform::URL::parse("http://example.org/old/b.mp3"));
    EXPECT_FALSE(object.aliasResolvedPath());

    // Both the run's mappings and the preferences outlive this test, so they are cleared; storing
    // no value removes the key.
    OVFileResolution::shared().setRunMappings({});
    ASSERT_TRUE(store.setValueForKey(OVPathMappingsKey, std::nullopt, "org.ovbrowse.test.resolution"));
    store.synchronize();
}

// A location is a file on this machine only by an absolute path: a relative one would name
// a file below whatever folder the host happens to run in.
TEST(OVFileResolution, OnlyAnAbsolutePathIsAFile) {
    // An empty host and "localhost" both mean this machine. "%00" would decode to a zero byte,
    // which ends a path early in system calls.
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"file:///music/a.mp3", "/music/a.mp3"}, {"file://localhost/music/a.mp3", "/music/a.mp3"},
        {"file:relative.mp3", std::nullopt},     {"file:../up.mp3", std::nullopt},
        {"file:///a%00b.mp3", std::nullopt},     {"http://example.org/a.mp3", std::nullopt},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        const std::optional<ov::platform::URL> url = ov::platform::URL::parse(text);
        // Each text has to parse, so that a missing path below is the resolver's refusal and not
        // the parser's.
        ASSERT_TRUE(url);
        EXPECT_EQ(OVFileResolution::shared().resolvedPathForURL(*url), expected);
    }
}

}  // namespace
