//===- PlistPieceTest.cpp - the XML reader read in pieces of every size ---*- C++ -*-===//
//
// The reader sees its input a piece at a time; whatever a piece boundary cuts (a tag,
// a text, an entity, a character reference, a UTF-8 sequence, a comment, the end of the
// input) must read exactly as the whole input read at once: the same values, or the
// same error at the same line and column. So must a large input read in ranges on
// several threads, wherever a range begins.
//===----------------------------------------------------------------------------===//
#include "platform/plist/PlistJson.h"
#include "platform/plist/PlistReader.h"
#include "platform/plist/PlistXmlRangesInternal.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace ov::plist {
namespace {

std::string outcome(const ReadResult& r) {
    if (!r) return std::string("error ") + readErrorCodeName(r.error.code) + ": " + r.error.describe();
    return toJson(r.root());
}

// The values, the key table's order and the node count: a join that numbered keys or
// placed nodes differently shows here.
std::string fullOutcome(const ReadResult& r) {
    if (!r) return outcome(r);
    std::string keys;
    for (std::uint32_t i = 0; i < r.document->keys().size(); ++i) keys += std::string(r.document->keys().text(i)) + "|";
    return outcome(r) + "\nkeys " + keys + "\nnodes " + std::to_string(r.document->nodeCount());
}

std::string splitOutcome(const std::string& text, std::vector<std::uint64_t> points, std::size_t piece,
                         bool* joined = nullptr, std::size_t threads = 64) {
    detail::RangesOutcome o = detail::readXmlSplitForTesting(text, points, piece, threads);
    if (joined) *joined = o.joined;
    return fullOutcome(o.result);
}

const std::size_t kPieces[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 13, 16, 17, 31, 64, 100, 4096};

// A window grows to hold the longest step it met, so white space in front shifts
// every boundary across every byte of the document.
std::vector<std::string> shifted(const std::string& text) {
    std::vector<std::string> out;
    if (text.starts_with("\xEF\xBB\xBF")) return {text};  // a byte-order mark comes first or not at all
    for (std::size_t pad = 0; pad < 24; ++pad) out.push_back(std::string(pad, pad % 3 ? ' ' : '\n') + text);
    return out;
}

const std::string kWellFormed[] = {
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE plist PUBLIC \"-//A//DTD PLIST 1.0//EN\" "
    "\"http://example.com/x.dtd\">\n<plist version=\"1.0\">\n<dict>\n\t<key>Name</key><string>Caf\xC3\xA9 "
    "&#38; Bar &amp; &lt;Grill&gt; &quot;&apos;</string>\n\t<key>Emoji</key><string>&#x1F600; \xF0\x9F\x98\x80 "
    "&#233;</string>\n\t<key>Size</key><integer>-1234567890123</integer>\n\t<key>Big</"
    "key><integer>18446744073709551615</integer>\n"
    "\t<key>Added</key><date>2021-07-15T07:00:49Z</date>\n\t<key>Rate</key><real>-1.5e-3</real>\n"
    "\t<key>On</key><true/><key>Off</key><false/>\n\t<key>Blob</key><data>\n\tSGVs\n\tbG8g\n\td29y\n\tbGQ=\n\t</data>\n"
    "</dict>\n</plist>\n<!-- trailer -->\n",
    "\xEF\xBB\xBF<plist><array><string>a<!-- inside -->b<![CDATA[<c> & ]]>d<?pi x?>e</string>"
    "<string>line\r\nend\rlone</string><string/><dict/><array/></array></plist>",
    "<!DOCTYPE plist [ <!ENTITY x \"y\"> ]><plist><dict><key>k&amp;</key><string>1</string>"
    "<key>k&#38;</key><string>2</string><key>k</key><string>3</string></dict></plist>",
    "  <string>a bare value with a long text that spans many small pieces of the read, "
    "again and again and again, with &#x3C;references&#62; here and there</string>  ",
    "<plist>\n<dict><key>Tracks</key><dict><key>1</key><dict><key>Track ID</key><integer>1</integer>"
    "<key>Name</key><string>One</string></dict><key>2</key><dict><key>Track ID</key><integer>2</integer>"
    "<key>Name</key><string>Two</string></dict></dict></dict>\n</plist>",
    // Keys matched against the predicted ones, dates taken whole, runs of white space
    // longer than one 16-byte load.
    "<array>\n<dict>\n\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t<key>Track ID</key><integer>1</integer>"
    "<key>Date</key><date>2021-07-15T07:00:49Z</date><key>R&amp;B</key><string>x</string></dict>\n"
    "<dict><key>Track ID</key><integer>2</integer><key>Date</key><date>2021-07-15T07:00:50Z</date>"
    "<key>R&amp;B</key><string>x</string><key>Track</key><true/></dict>\n<dict><key>Track ID</key >"
    "<integer>3</integer><key>Track</key><false/><key>Date</key><date>2021-07-15T07:00:51Z</date></dict></array>",
};

// Texts longer than a step's room ahead, so that pieces cut inside them too.
std::string longText(const std::string& unit, int times) {
    std::string t = "<plist><array><string>";
    for (int i = 0; i < times; ++i) t += unit;
    return t + "</string><data>" + std::string(300, 'A') + "</data></array></plist>";
}

// Each fails somewhere a small piece may cut: the error must not move.
const std::string kMalformed[] = {
    "<array><dict><key>Name</key><true/></dict><dict><key>Name</key<true/></dict></array>",
    "<array><dict><key>Date</key><date>2021-07-15T07:00:49Z</date></dict>"
    "<dict><key>Date</key><date>2021-07-15T07:00:4Z</date></dict></array>",
    "<plist><dict><key>a</key><string>x &unknown; y</string></dict></plist>",
    "<plist><dict><key>a</key><string>x &#xD800; y</string></dict></plist>",
    "<plist><dict><key>a</key><string>x &amp y</string></dict></plist>",
    "<plist><dict><key>a</key><string>x \xC3 y</string></dict></plist>",
    "<plist>\n<dict>\n<key>a</key>\n<string>x</strin>\n</dict></plist>",
    "<plist>\n<dict>\n<key>a</key>\n<key>b</key></dict></plist>",
    "<plist><array><foo/></array></plist>",
    "<plist><array><integer>12x</integer></array></plist>",
    "<plist><array><integer>99999999999999999999999</integer></array></plist>",
    "<plist><array><date>2021-13-15T07:00:49Z</date></array></plist>",
    "<plist><array><data>SGVs!bG8=</data></array></plist>",
    "<plist><array><string>a<b/>c</string></array></plist>",
    "<plist><array><string>a <!-- never closed </string></array></plist>",
    "<plist><array><string>a <![CDATA[ never closed </string></array></plist>",
    "<plist><array><string>x</string></array></plist>\ntrailing",
    "<plist><array><string>x</string></array></plist><!DOCTYPE late>",
    "<?xml version=\"1.0\" encoding=\"latin-1\"?><plist/>",
    "<!DOCTYPE plist [ never closed",
    "\r\n\r\n\r<plist>\r\n<array>\r<string>\x01</string></array></plist>",
    "<plist><array><string>x</string>",
    "<string>a</string><string>b</string>",
    "",
    "   \n  ",
};

std::string cutDocument() {
    return "<?xml version=\"1.0\"?>\n<plist version=\"1.0\">\n<dict>\n\t<key>Name &amp; co</key><string>A &#233; "
           "\xC3\xA9 <![CDATA[x]]> z</string>\n\t<key>N</key><integer>42</integer>\n\t<key>D</key>"
           "<date>2021-07-15T07:00:49Z</date>\n\t<key>B</key><data>SGVsbG8=</data>\n\t<key>T</key><true/>\n"
           "</dict>\n</plist>\n";
}

TEST(PlistPieces, WellFormedInputReadsAlikeInPiecesOfEverySize) {
    std::vector<std::string> documents(std::begin(kWellFormed), std::end(kWellFormed));
    documents.push_back(longText("\xC3\xA9 &amp; &#x1F600; \xF0\x9F\x98\x80\r\n<!-- c --><![CDATA[&]]>", 40));
    for (std::size_t d = 0; d < documents.size(); ++d) {
        for (const std::string& text : shifted(documents[d])) {
            const ReadResult whole = readMemory(text);
            ASSERT_TRUE(whole) << "document " << d << ": " << whole.error.describe();
            const std::string expected = outcome(whole);
            for (std::size_t piece : kPieces) {
                SCOPED_TRACE("document " + std::to_string(d) + ", pieces of " + std::to_string(piece) + ": " + text);
                EXPECT_EQ(outcome(readMemory(text, ReadOptions{piece})), expected);
            }
        }
    }
}

TEST(PlistPieces, MalformedInputFailsAlikeInPiecesOfEverySize) {
    std::vector<std::string> documents(std::begin(kMalformed), std::end(kMalformed));
    documents.push_back(longText("\xC3\xA9 &amp; &#x1F600; ", 40) + "<oops/>");
    documents.push_back(longText("\xC3\xA9 &amp; &#x1F600; ", 40).replace(300, 1, "&bad;"));
    documents.push_back(longText("\xC3\xA9 &amp; &#x1F600; ", 40).replace(301, 1, "\xC3("));
    for (std::size_t d = 0; d < documents.size(); ++d) {
        for (const std::string& text : shifted(documents[d])) {
            const ReadResult whole = readMemory(text);
            ASSERT_FALSE(whole) << "document " << d;
            const std::string expected = outcome(whole);
            for (std::size_t piece : kPieces) {
                SCOPED_TRACE("document " + std::to_string(d) + ", pieces of " + std::to_string(piece) + ": " + text);
                EXPECT_EQ(outcome(readMemory(text, ReadOptions{piece})), expected);
            }
        }
    }
}

// Every document of the tables split at every byte, alone and with a second split
// further on: the same values or the same error. A split that lands where no step
// begins falls back to the one-thread read; a well-formed document must also have
// been joined from its ranges somewhere, or the ranges' path was never taken. The
// ranges are read one after another here (the same result; the tests below run them
// on threads).
TEST(PlistPieces, EveryDocumentSplitAtEveryByteReadsAsWhole) {
    std::vector<std::string> documents(std::begin(kWellFormed), std::end(kWellFormed));
    const std::size_t wellFormed = documents.size();
    documents.insert(documents.end(), std::begin(kMalformed), std::end(kMalformed));
    for (std::size_t d = 0; d < documents.size(); ++d) {
        const std::string& text = documents[d];
        const std::string expected = fullOutcome(readMemory(text));
        std::size_t joins = 0;
        for (std::uint64_t at = 0; at <= text.size(); ++at) {
            for (std::size_t piece : {std::size_t{1}, std::size_t{7}, kDefaultPieceBytes}) {
                SCOPED_TRACE("document " + std::to_string(d) + " split at " + std::to_string(at) + ", pieces of " +
                             std::to_string(piece) + ": " + text);
                bool joined = false;
                EXPECT_EQ(splitOutcome(text, {at}, piece, &joined, 1), expected);
                joins += joined;
                EXPECT_EQ(splitOutcome(text, {at, at + 1 + (at * 7) % 37}, piece, nullptr, 1), expected);
            }
        }
        if (d < wellFormed) {
            EXPECT_GT(joins, 0u) << text;
        }
    }
}

// Where a range may begin by mistake: the split lies inside each of these, and the
// range begins at the next '<' after it.
struct SplitRow {
    const char* what;
    const char* document;
    const char* at;  // the split is just after the first occurrence of this
};

const SplitRow kSplitRows[] = {
    {"inside a comment",
     "<plist><dict><key>a</key><!-- <key>b</key><string>x</string> --><string>1</string></dict></plist>", "<!-- "},
    {"inside a comment of a text", "<plist><array><string>a<!-- <string>b</string> -->c</string></array></plist>",
     "a<!-"},
    {"inside CDATA", "<plist><array><string><![CDATA[ <string>no</string> ]]></string><true/></array></plist>",
     "CDATA[ "},
    {"inside a CDATA opener", "<plist><array><string>x<![CDATA[<integer>1</integer>]]></string></array></plist>",
     "<![CD"},
    {"inside a processing instruction", "<plist><array><?pi <string>x</string> ?><integer>1</integer></array></plist>",
     "<?p"},
    {"inside a string", "<plist><array><string>one <two> three</string><string>x</string></array></plist>", "one"},
    {"inside an entity", "<plist><array><string>a &#60;b&gt; c</string><string>&lt;x</string></array></plist>", "&#6"},
    {"inside a key", "<plist><dict><key>Track<</key><string>1</string></dict></plist>", "<key>Tr"},
    {"between '<' and the name", "<plist><array><string>a</string><string>b</string></array></plist>", "</string><"},
    {"at a multi-byte character", "<plist><array><string>Ã©<x</string><string>â¬</string></array></plist>",
     "<string>Ã"},
    {"before a repeated key",
     "<plist><dict><key>a</key><string>1</string><key>b</key><true/><key>a</key><string>2</string></dict></plist>",
     "<true/>"},
    {"inside the DOCTYPE", "<!DOCTYPE plist [ <!ENTITY x \"<string>\"> ]><plist><string>x</string></plist>", "ENTITY"},
    {"after the value", "<plist><string>x</string></plist><!-- <string>y</string> -->", "</plist>"},
    {"inside a bare value's trailer", "<string>x</string><!-- c --><string>y</string>", "<!-- c -->"},
};

TEST(PlistPieces, SplitInsideMarkupReadsAsWhole) {
    for (const SplitRow& row : kSplitRows) {
        const std::string text = row.document;
        const std::size_t found = text.find(row.at);
        ASSERT_NE(found, std::string::npos) << row.what;
        const std::uint64_t at = found + std::string_view(row.at).size();
        const std::string expected = fullOutcome(readMemory(text));
        for (std::size_t piece : {std::size_t{1}, std::size_t{3}, std::size_t{16}, kDefaultPieceBytes}) {
            SCOPED_TRACE(std::string(row.what) + ", pieces of " + std::to_string(piece));
            EXPECT_EQ(splitOutcome(text, {at}, piece), expected);
            EXPECT_EQ(splitOutcome(text, {at - 1, at, at + 2}, piece), expected);
        }
    }
}

// A library-like list cut into many ranges: containers that span several of them (the
// tracks dictionary, playlists, a dictionary whose key repeats), keys met first in a
// later range, texts that repeat, nesting as deep as the reader allows and one deeper.
std::string manyTracks(int tracks) {
    std::string t = "<?xml version=\"1.0\"?>\n<plist version=\"1.0\">\n<dict>\n\t<key>Tracks</key>\n\t<dict>\n";
    for (int i = 1; i <= tracks; ++i) {
        const std::string id = std::to_string(i);
        t += "\t\t<key>" + id + "</key>\n\t\t<dict>\n\t\t\t<key>Track ID</key><integer>" + id +
             "</integer>\n\t\t\t<key>Name</key><string>Song &#38; " + id +
             "</string>\n\t\t\t<key>Kind</key><string>MPEG</string>\n";
        if (i % 7 == 0) t += "\t\t\t<key>Rare " + std::to_string(i % 3) + "</key><true/>\n";
        if (i % 11 == 0) t += "\t\t\t<key>Name</key><string>Renamed \xC3\xA9</string>\n";
        t += "\t\t\t<key>Added</key><date>2021-07-15T07:00:49Z</date>\n\t\t</dict>\n";
    }
    t += "\t</dict>\n\t<key>Playlists</key>\n\t<array>\n\t\t<dict>\n\t\t\t<key>Playlist Items</key>\n\t\t\t<array>\n";
    for (int i = 1; i <= tracks; ++i)
        t += "\t\t\t\t<dict>\n\t\t\t\t\t<key>Track ID</key><integer>" + std::to_string(i) +
             "</integer>\n\t\t\t\t</dict>\n";
    t += "\t\t\t</array>\n\t\t</dict>\n\t</array>\n\t<key>Tracks</key><string>replaced</string>\n</dict>\n</plist>\n";
    return t;
}

std::string nested(std::size_t depth) {
    std::string t = "<plist>\n";
    for (std::size_t i = 0; i < depth; ++i) t += "<array>\n";
    t += "<string>deep</string>\n";
    for (std::size_t i = 0; i < depth; ++i) t += "</array>\n";
    return t + "</plist>\n";
}

TEST(PlistPieces, ManyRangesJoinAsOneDocument) {
    const std::string library = manyTracks(300);
    struct Case {
        std::string what, text;
        bool joins;
    };
    const Case cases[] = {
        {"library", library, true},
        {"library with an error late",
         library.substr(0, library.size() - 200) + "<oops/>" + library.substr(library.size() - 200), false},
        {"library cut short", library.substr(0, library.size() * 3 / 4), false},
        {"nesting at the limit", nested(detail::kMaxDepth - 2), false},
        {"nesting past the limit", nested(detail::kMaxDepth + 1), false},
    };
    for (const Case& c : cases) {
        const std::string expected = fullOutcome(readMemory(c.text));
        for (std::size_t ranges : {2, 3, 8, 33}) {
            std::vector<std::uint64_t> points;
            // At line starts, as a large input is split: the '<' there begins a step.
            for (std::size_t i = 1; i < ranges; ++i) points.push_back(c.text.find('\n', c.text.size() / ranges * i));
            for (std::size_t piece : {std::size_t{5}, kDefaultPieceBytes}) {
                SCOPED_TRACE(c.what + " in " + std::to_string(ranges) + " ranges, pieces of " + std::to_string(piece));
                bool joined = false;
                EXPECT_EQ(splitOutcome(c.text, points, piece, &joined), expected);
                if (c.joins) {
                    EXPECT_TRUE(joined);
                }
            }
        }
    }
}

// Large enough that readMemory and readFile take the ranges' path of their own accord.
TEST(PlistPieces, LargeInputReadOnSeveralThreadsAsOnOne) {
    std::string library = manyTracks(1);
    std::string tracks;
    for (int i = 0; tracks.size() < detail::kParallelXmlBytes + (1 << 20); ++i)
        tracks += "\t\t<key>" + std::to_string(i) + "</key>\n\t\t<dict><key>Name</key><string>Track " +
                  std::to_string(i) + " &amp; more</string><key>Size</key><integer>" + std::to_string(i * 977) +
                  "</integer></dict>\n";
    library.insert(library.find("\t</dict>\n\t<key>Playlists"), tracks);
    const std::string expected = splitOutcome(library, {}, kDefaultPieceBytes);
    EXPECT_EQ(fullOutcome(readMemory(library)), expected);
    char dir[] = "/tmp/plist_ranges_XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string path = std::string(dir) + "/large.xml";
    std::ofstream(path, std::ios::binary) << library;
    EXPECT_EQ(fullOutcome(readFile(path)), expected);
    std::remove(path.c_str());
    rmdir(dir);
}

// A file that ends anywhere, inside a piece or at its end.
TEST(PlistPieces, InputCutAnywhereFailsAlikeInSmallPieces) {
    const std::string text = cutDocument();
    for (std::size_t n = 0; n <= text.size(); ++n) {
        const std::string cut = text.substr(0, n);
        const std::string expected = outcome(readMemory(cut));
        for (std::size_t piece : {1, 3, 7, 16}) {
            SCOPED_TRACE("cut at " + std::to_string(n) + ", pieces of " + std::to_string(piece));
            EXPECT_EQ(outcome(readMemory(cut, ReadOptions{piece})), expected);
        }
    }
}

// From a file the pieces are read at offsets, and an error's line is counted on the file.
TEST(PlistPieces, FilesReadInPiecesAsInMemory) {
    std::ifstream in(OV_EXAMPLE_LIBRARY, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    const std::string library = ss.str();
    const std::string broken = library.substr(0, library.size() / 2) + "<oops/>" + library.substr(library.size() / 2);
    char dir[] = "/tmp/plist_pieces_XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string path = std::string(dir) + "/broken.xml";
    std::ofstream(path, std::ios::binary) << broken;
    for (std::size_t piece : {std::size_t{5}, std::size_t{4096}, kDefaultPieceBytes}) {
        SCOPED_TRACE("pieces of " + std::to_string(piece));
        EXPECT_EQ(outcome(readFile(OV_EXAMPLE_LIBRARY, ReadOptions{piece})), outcome(readMemory(library)));
        const ReadResult r = readFile(path, ReadOptions{piece});
        EXPECT_EQ(outcome(r), outcome(readMemory(broken)));
        EXPECT_GT(r.error.line, 1u);
    }
    std::remove(path.c_str());
    rmdir(dir);
}

}  // namespace
}  // namespace ov::plist
