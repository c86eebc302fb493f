//===- PlistPieceTest.cpp - the XML reader read in pieces of every size ---*- C++ -*-===//
//
// The reader sees its input a piece at a time; whatever a piece boundary cuts (a tag,
// a text, an entity, a character reference, a UTF-8 sequence, a comment, the end of the
// input) must read exactly as the whole input read at once: the same values, or the
// same error at the same line and column.
//===----------------------------------------------------------------------------===//
#include "platform/plist/PlistJson.h"
#include "platform/plist/PlistReader.h"

#include <gtest/gtest.h>

#include <unistd.h>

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
