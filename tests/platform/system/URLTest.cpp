//===- URLTest.cpp - absolute URIs and file URLs ---*- C++ -*-===//
#include "platform/system/URL.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ov::platform {
namespace {

// Checks URL parsing, the scheme check that builds on an already accepted text, and file URLs made
// from paths. Each row gives a text, whether it is accepted, whether it counts as a file URL, and
// its decoded path. A valid row without a path is a URL that parses but yields none, such as a
// host with nothing after it or an encoded NUL. The rows feed two tests: one parses them, the
// other pairs each accepted text with every text, so a new row is exercised in both.
struct ParseCase {
    std::string_view text;
    bool valid;
    bool fileURL;
    std::optional<std::string_view> path;
};

const ParseCase parseCases[] = {
    {"file:///Users/me/Music/Library.xml", true, true, "/Users/me/Music/Library.xml"},
    {"FILE:///a/b", true, true, "/a/b"},
    {"File://localhost/a%20b/c.xml", true, true, "/a b/c.xml"},
    {"file:///", true, true, "/"},
    {"file://host", true, true, std::nullopt},
    {"file://host?q", true, true, std::nullopt},
    {"file:", true, true, std::nullopt},
    {"file:/a/b", true, true, "/a/b"},
    {"file:///a/b?x=1#frag", true, true, "/a/b"},
    {"file:///a%2Fb", true, true, "/a/b"},
    {"file:///caf%C3%A9", true, true, "/caf\xC3\xA9"},
    {"file:///a%00b", true, true, std::nullopt},
    {"fil:///a", true, false, "/a"},
    {"files:///a", true, false, "/a"},
    {"http://example.org/x%7Ey", true, false, "/x~y"},
    {"mailto:someone@example.org", true, false, "someone@example.org"},
    {"urn:isbn:0451450523", true, false, "isbn:0451450523"},
    {"a+b-c.d:x", true, false, "x"},
    {"x:[::1]!$&'()*+,;=", true, false, "[::1]!$&'()*+,;="},
    {"", false, false, std::nullopt},
    {":///a", false, false, std::nullopt},
    {"1file:///a", false, false, std::nullopt},
    {"/Users/me/Library.xml", false, false, std::nullopt},
    {"Library.xml", false, false, std::nullopt},
    {"file:///a b", false, false, std::nullopt},
    {"file:///a%2", false, false, std::nullopt},
    {"file:///a%", false, false, std::nullopt},
    {"file:///a%zz", false, false, std::nullopt},
    {"file:///caf\xC3\xA9", false, false, std::nullopt},
    {"file:///a\"b", false, false, std::nullopt},
    {"file:///a<b>", false, false, std::nullopt},
    {"file:///a\\b", false, false, std::nullopt},
    {"fi le:///a", false, false, std::nullopt},
    {std::string_view("file:///a\0b", 11), false, false, std::nullopt},
    // Long enough to be checked in runs of eight, with the one bad byte at every kind of place.
    {"file:///Music/Some%20Artist/An%20Album/01%20A%20Song.mp3", true, true,
     "/Music/Some Artist/An Album/01 A Song.mp3"},
    {"file:///Music/abcdefgh/ijklmnop%41", true, true, "/Music/abcdefgh/ijklmnopA"},
    {"file:///Music/abcdefgh/ijklmno p", false, false, std::nullopt},
    {"file:///Music/abcdefgh/ijklmnop%4", false, false, std::nullopt},
    {"file:///Music/abc\x7F/ijklmnop", false, false, std::nullopt},
    {"file:///Music/abcdefgh/ijklmnop\xC3\xA9.mp3", false, false, std::nullopt},
};

TEST(URL, ParseTable) {
    for (const auto& c : parseCases) {
        SCOPED_TRACE(std::string(c.text));
        const auto url = URL::parse(c.text);
        ASSERT_EQ(url.has_value(), c.valid);
        if (!url) continue;
        EXPECT_EQ(url->absoluteString(), c.text);
        EXPECT_EQ(url->isFileURL(), c.fileURL);
        const auto path = url->path();
        // Asserting that both sides agree comes first, so that the expected path is only
        // dereferenced when it is there.
        ASSERT_EQ(path.has_value(), c.path.has_value());
        if (path) {
            EXPECT_EQ(*path, *c.path);
        }
    }
}

// Given any text it accepted, the check answers for every other text exactly as alone,
// however much of the accepted text the other shares (up to a "%" and its digits).
TEST(URL, CheckAfterAnAcceptedTextAgreesWithTheWholeCheck) {
    std::vector<std::string> texts;
    for (const auto& c : parseCases) texts.emplace_back(c.text);
    const std::string base = "file:///Music/Some%20Artist/An%20Album/";
    // Each tail is joined to the base at seven cuts. The long ones share nearly everything with an
    // accepted text; 5 keeps just "file:", 4 loses the colon and 3 leaves "fil", so the scheme
    // itself changes.
    for (const char* tail : {"01%20A.mp3", "01.mp3", "%", "%2", "%2G", "%41", "a b", "\xC3\xA9", "", "x%20y"})
        for (std::size_t cut : {base.size(), base.size() - 1, base.size() - 2, base.size() - 3, std::size_t{5},
                                std::size_t{4}, std::size_t{3}})
            texts.push_back(base.substr(0, cut) + tail);
    texts.push_back("http://example.org/Some%20Artist/");
    texts.push_back("file:/");
    for (const std::string& accepted : texts) {
        const auto acceptedScheme = URL::schemeLengthOf(accepted);
        // Only an accepted text may serve as the earlier one, since its scheme length is an
        // argument of the shorter check.
        if (!acceptedScheme) continue;
        for (const std::string& text : texts) {
            SCOPED_TRACE(accepted + " then " + text);
            // Sharing can end inside an escape. With the base plus "%41" accepted and the base
            // plus "%2G" next, the two agree up to and including the "%". A check that resumed
            // right after it would see only "2G" and miss the broken escape.
            EXPECT_EQ(URL::schemeLengthOf(text, accepted, *acceptedScheme), URL::schemeLengthOf(text));
        }
    }
}

TEST(URL, SchemeKeepsItsCase) {
    const auto url = URL::parse("FiLe:///x");
    ASSERT_TRUE(url);
    // The scheme comes back as written, while the test for a file URL ignores case.
    EXPECT_EQ(url->scheme(), "FiLe");
    EXPECT_TRUE(url->isFileURL());
}

TEST(URL, FileURLWithPathRoundTrips) {
    // The third path holds "%", "#" and "?". Left unencoded, the first would read as a broken
    // escape and the others would cut the path short on reparsing.
    const std::string_view paths[] = {"/a/b.xml", "/Music/My Library/Library.xml", "/caf\xC3\xA9/100%/#?[x]", "/",
                                      "/a+b~c_d-e.f"};
    for (auto path : paths) {
        SCOPED_TRACE(std::string(path));
        const URL url = URL::fileURLWithPath(path);
        // The host is left empty, so the path's own leading slash becomes the third one.
        EXPECT_TRUE(url.absoluteString().starts_with("file:///"));
        const auto reparsed = URL::parse(url.absoluteString());
        ASSERT_TRUE(reparsed);
        EXPECT_EQ(*reparsed, url);
        EXPECT_TRUE(reparsed->isFileURL());
        EXPECT_EQ(reparsed->path(), std::string(path));
    }
    // The round trip would pass with "+" encoded or not, so the exact spelling is pinned here: a
    // space becomes "%20" and a plus "%2B".
    EXPECT_EQ(URL::fileURLWithPath("/a b+c").absoluteString(), "file:///a%20b%2Bc");
}

}  // namespace
}  // namespace ov::platform
