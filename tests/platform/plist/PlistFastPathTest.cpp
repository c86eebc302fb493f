//===- PlistFastPathTest.cpp - the XML reader's short cuts against its general path ---*- C++ -*-===//
#include "platform/plist/PlistJson.h"
#include "platform/plist/PlistReader.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

namespace ov::plist {
namespace {

std::string json(const ReadResult& r) { return r ? toJson(r.root()) : "error: " + r.error.describe(); }

// The same value written in the common form (one-compare tags) and in forms that only
// the general path takes (attributes, white space inside tags, long numbers).
TEST(PlistXmlFastPath, CommonAndGeneralFormsReadAlike) {
    const struct {
        const char* name;
        std::string common, general;
    } cases[] = {
        {"dict of scalars",
         "<dict><key>a</key><integer>5</integer><key>b</key><string>x</string><key>c</key><true/></dict>",
         "<dict ><key >a</key ><integer\t>5</integer\n><key id='1'>b</key><string >x</string ><key>c</key><true "
         "/></dict\n>"},
        {"booleans", "<array><true/><false/></array>", "<array ><true></true><false ></false></array >"},
        {"date", "<date>2021-07-15T07:00:49Z</date>", "<date >2021-07-15T07:00:49Z</date >"},
        {"data and real", "<array><data>SGVsbG8=</data><real>1.5</real></array>",
         "<array><data >SGVsbG8=</data><real >1.5</real></array>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ReadResult a = readMemory(c.common), b = readMemory(c.general);
        ASSERT_TRUE(a) << a.error.describe();
        EXPECT_EQ(json(a), json(b));
    }
}

TEST(PlistXmlFastPath, IntegersOnEitherSideOfTheShortCut) {
    const struct {
        const char* text;
        const char* json;
    } cases[] = {
        {"0", "0"},
        {"+0", "0"},
        {"-0", "0"},
        {"999999999999999999", "999999999999999999"},  // 18 digits: decoded on the spot
        {"-999999999999999999", "-999999999999999999"},
        {"1000000000000000000", "1000000000000000000"},  // 19 digits: the full check
        {"9223372036854775807", "9223372036854775807"},
        {"9223372036854775808", "9223372036854775808"},
        {"-9223372036854775808", "-9223372036854775808"},
        {"18446744073709551615", "18446744073709551615"},
        {"000000000000000000000042", "42"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        ReadResult r = readMemory(std::string("<integer>") + c.text + "</integer>");
        EXPECT_EQ(json(r), c.json);
    }
}

// Every stop of the 16-byte text scan (entity, line end, tab, non-ASCII, end of text)
// at every position around a block boundary.
TEST(PlistXmlFastPath, TextStopsAtEveryOffset) {
    const struct {
        const char* raw;
        const char* decoded;
    } stops[] = {{"&amp;", "&"}, {"\r\n", "\n"}, {"\t", "\t"}, {"\n", "\n"}, {"\xC5\x81", "\xC5\x81"}, {"", ""}};
    for (const auto& s : stops) {
        for (std::size_t at = 0; at < 40; ++at) {
            SCOPED_TRACE(std::to_string(at) + " " + s.decoded);
            std::string before(at, 'a'), after(37 - at % 37, 'b');
            ReadResult r = readMemory("<dict><key>" + before + s.raw + after + "</key><string>" + before + s.raw +
                                      "</string></dict>");
            ASSERT_TRUE(r) << r.error.describe();
            EXPECT_EQ(r.root().keyAt(0), before + s.decoded + after);
            EXPECT_EQ(r.root().valueAt(0).asString(), before + s.decoded);
        }
    }
}

TEST(PlistXmlFastPath, ErrorsBeyondTheShortCutKeepTheirPosition) {
    const struct {
        const char* name;
        std::string text;
        ReadErrorCode code;
        std::uint32_t line, column;
    } cases[] = {
        {"letter after 18 digits", "<integer>123456789012345678x</integer>", ReadErrorCode::BadNumber, 1, 28},
        {"comment inside an integer", "<integer>12<!-- c --></integer>", ReadErrorCode::Syntax, 1, 12},
        {"comment after a date", "<date>2021-07-15T07:00:49Z<!-- c --></date>", ReadErrorCode::Syntax, 1, 27},
        {"date one byte short", "<date>2021-07-15T07:00:4Z</date>", ReadErrorCode::BadDate, 1, 7},
        {"integer closed as string", "<integer>5</string>", ReadErrorCode::UnbalancedTag, 1, 11},
        {"key closed by a prefix of its name", "<dict><key>a</ke></dict>", ReadErrorCode::UnbalancedTag, 1, 13},
        {"string ends at the close's last byte", "<string>abc</string", ReadErrorCode::Truncated, 1, 12},
        {"tab then control character", "<string>aaaaaaaaaaaaaaaaaaaa\t\x02</string>", ReadErrorCode::Syntax, 1, 30},
        {"dict closed while a key waits", "<dict><key>a</key></dict>", ReadErrorCode::KeyWithoutValue, 1, 19},
        {"array closed as dict", "<array><true/></dict>", ReadErrorCode::UnbalancedTag, 1, 15},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ReadResult r = readMemory(c.text);
        ASSERT_FALSE(r);
        EXPECT_EQ(readErrorCodeName(r.error.code), std::string(readErrorCodeName(c.code))) << r.error.describe();
        EXPECT_EQ(r.error.line, c.line) << r.error.describe();
        EXPECT_EQ(r.error.column, c.column) << r.error.describe();
    }
}

// A date is checked a word at a time: each byte put wrong, digit or mark, is a bad date
// where the date begins; the calendar's edges stay what they were.
TEST(PlistXmlFastPath, DatesWithOneByteWrong) {
    const std::string good = "2016-04-10T03:43:12Z";
    for (std::size_t at = 0; at < good.size(); ++at) {
        const bool digit = good[at] >= '0' && good[at] <= '9';
        // Each digit's neighbours in ASCII and far off; a mark's stand-ins.
        const std::string wrong = digit ? std::string("/:A \x80\x7F") + '\0' : std::string("0-:TZ t");
        for (char w : wrong) {
            if (w == good[at]) continue;
            std::string date = good;
            date[at] = w;
            SCOPED_TRACE(std::to_string(at) + " " + std::to_string(static_cast<unsigned char>(w)));
            ReadResult r = readMemory("<date>" + date + "</date>");
            ASSERT_FALSE(r);
            EXPECT_EQ(r.error.code, ReadErrorCode::BadDate) << r.error.describe();
            EXPECT_EQ(r.error.column, 7u) << r.error.describe();
        }
    }
    const struct {
        const char* date;
        bool good;
    } edges[] = {
        {.date = "0001-01-01T00:00:00Z", .good = true},  {.date = "0000-12-31T23:59:59Z", .good = false},
        {.date = "9999-12-31T23:59:59Z", .good = true},  {.date = "2000-02-29T00:00:00Z", .good = true},
        {.date = "1900-02-29T00:00:00Z", .good = false}, {.date = "2024-02-29T00:00:00Z", .good = true},
        {.date = "2021-00-01T00:00:00Z", .good = false}, {.date = "2021-13-01T00:00:00Z", .good = false},
        {.date = "2021-04-31T00:00:00Z", .good = false}, {.date = "2021-01-00T00:00:00Z", .good = false},
        {.date = "2021-01-31T00:00:00Z", .good = true},  {.date = "2021-01-01T24:00:00Z", .good = false},
        {.date = "2021-01-01T23:60:00Z", .good = false}, {.date = "2021-01-01T23:59:60Z", .good = false},
        {.date = "2021-01-01T23:59:59z", .good = false},
    };
    for (const auto& e : edges) {
        SCOPED_TRACE(e.date);
        ReadResult r = readMemory(std::string("<date>") + e.date + "</date>");
        if (e.good) EXPECT_EQ(json(r), std::string(R"({"$date":")") + e.date + "\"}");
        else EXPECT_EQ(r.error.code, ReadErrorCode::BadDate) << json(r);
    }
}

// Keys are matched in place against the two that followed the previous key lately, when
// they were once written with nothing to decode; every other form reads as before.
TEST(PlistXmlFastPath, PredictedKeysReadAsWritten) {
    const struct {
        const char* name;
        std::string text, json;  // json empty: the error the general path gives
    } cases[] = {
        {"first seen with an entity, then plain",
         "<array><dict><key>a&amp;b</key><true/></dict><dict><key>a&amp;b</key><true/></dict></array>",
         R"([{"a&b":true},{"a&b":true}])"},
        {"a decoded key's text written raw is no key",
         "<array><dict><key>a&amp;b</key><true/></dict><dict><key>a&b</key><true/></dict></array>", ""},
        {"first seen with a comment, then plain",
         "<array><dict><key>N<!-- c -->ame</key><true/></dict><dict><key>Name</key><false/></dict></array>",
         R"([{"Name":true},{"Name":false}])"},
        {"a predicted key that is a prefix of the key read",
         "<array><dict><key>a</key><true/><key>b</key><true/></dict>"
         "<dict><key>a</key><true/><key>bc</key><true/></dict></array>",
         R"([{"a":true,"b":true},{"a":true,"bc":true}])"},
        {"a predicted key closed with white space",
         "<array><dict><key>a</key><true/></dict><dict><key>a</key ><true/></dict></array>",
         R"([{"a":true},{"a":true}])"},
        {"keys left out and back in",
         "<array><dict><key>a</key><true/><key>b</key><true/><key>c</key><true/></dict>"
         "<dict><key>a</key><true/><key>c</key><true/></dict>"
         "<dict><key>a</key><true/><key>b</key><true/><key>c</key><true/></dict></array>",
         R"([{"a":true,"b":true,"c":true},{"a":true,"c":true},{"a":true,"b":true,"c":true}])"},
        {"empty key", "<array><dict><key></key><true/></dict><dict><key></key><false/></dict></array>",
         R"([{"":true},{"":false}])"},
        {"repeated text shared under a key, decoded or not",
         "<array><dict><key>k</key><string>x&amp;y</string></dict><dict><key>k</key><string>x&amp;y</string></dict>"
         "<dict><key>k</key><string>x&amp;</string></dict></array>",
         R"([{"k":"x&y"},{"k":"x&y"},{"k":"x&"}])"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ReadResult r = readMemory(c.text);
        if (c.json.empty()) {
            ASSERT_FALSE(r);
            // A bare '&' with no ';' after it reads as a cut entity.
            EXPECT_EQ(r.error.code, ReadErrorCode::Truncated) << r.error.describe();
            EXPECT_EQ(r.error.column, 52u) << r.error.describe();
        } else {
            EXPECT_EQ(json(r), c.json);
        }
    }
}

// Decimal keys are numbered through a hash that keeps their order in small blocks: equal numbers written
// differently stay distinct keys, repeats still merge, and a large dictionary of them
// finds each.
TEST(PlistXmlFastPath, DecimalKeys) {
    ReadResult r = readMemory(
        "<dict><key>7</key><integer>1</integer><key>007</key><integer>2</integer><key>0</key><integer>3</integer>"
        "<key>999999999</key><integer>4</integer><key>1000000000</key><integer>5</integer><key>7</key><integer>6</"
        "integer><key>1024</key><integer>7</integer><key>0000000007</key><integer>8</integer></dict>");
    EXPECT_EQ(json(r), R"({"7":6,"007":2,"0":3,"999999999":4,"1000000000":5,"1024":7,"0000000007":8})");
    std::string big = "<dict>";
    for (int i = 0; i < 5000; ++i)
        big += "<key>" + std::to_string(i * 15) + "</key><integer>" + std::to_string(i) + "</integer>";
    r = readMemory(big + "</dict>");
    ASSERT_TRUE(r) << r.error.describe();
    ASSERT_EQ(r.root().size(), 5000u);
    for (int i = 0; i < 5000; i += 97)
        EXPECT_EQ(r.root().get(std::to_string(i * 15)).asInteger(), std::optional<std::int64_t>(i));
}

// A container large enough that the child stack gives its pages back when it closes;
// the values after it reuse those pages.
TEST(PlistXmlFastPath, ValuesAfterALargeContainer) {
    std::string text = "<array><array>";
    for (int i = 0; i < 200000; ++i) text.append("<integer>").append(std::to_string(i)).append("</integer>");
    text += "</array><array>";
    for (int i = 0; i < 200000; ++i) text.append("<integer>").append(std::to_string(-i)).append("</integer>");
    text += "</array><string>end</string></array>";
    ReadResult r = readMemory(text);
    ASSERT_TRUE(r) << r.error.describe();
    Value outer = r.root();
    ASSERT_EQ(outer.size(), 3u);
    ASSERT_EQ(outer.at(0).size(), 200000u);
    ASSERT_EQ(outer.at(1).size(), 200000u);
    for (std::size_t i = 0; i < 200000; i += 997) {
        EXPECT_EQ(outer.at(0).at(i).asInteger(), static_cast<std::int64_t>(i));
        EXPECT_EQ(outer.at(1).at(i).asInteger(), -static_cast<std::int64_t>(i));
    }
    EXPECT_EQ(outer.at(2).asString(), "end");
}

// Files are read into a mapping whose zero fill is the reader's sentinel: sizes on and
// around page boundaries must read exactly like the same bytes from memory.
class PlistFileSizes : public ::testing::Test {
protected:
    void TearDown() override { std::remove(_path.c_str()); }
    std::string write(const std::string& bytes) {
        std::ofstream(_path, std::ios::binary) << bytes;
        return _path;
    }
    std::string _path = ::testing::TempDir() + "plist-size-" + std::to_string(::getpid()) + ".plist";
};

TEST_F(PlistFileSizes, PageBoundariesAndMissingNewline) {
    auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    for (std::size_t size : {page - 1, page, page + 1, 2 * page, std::size_t{4096}, std::size_t{4095}}) {
        for (bool newline : {true, false}) {
            std::string head = "<plist><dict><key>k</key><string>";
            std::string tail = newline ? "</string></dict></plist>\n" : "</string></dict></plist>";
            ASSERT_GT(size, head.size() + tail.size());
            std::string text = head + std::string(size - head.size() - tail.size(), 'x') + tail;
            SCOPED_TRACE(std::to_string(size) + (newline ? " with newline" : " without newline"));
            ASSERT_EQ(text.size(), size);
            ReadResult f = readFile(write(text));
            ASSERT_TRUE(f) << f.error.describe();
            EXPECT_EQ(f.document->inputBytes(), size);
            EXPECT_EQ(json(f), json(readMemory(text)));
            // Cut inside the string: read to the file's end, reported where the string began.
            std::string cut = text.substr(0, head.size() + 10);
            cut.resize(size, 'y');
            ReadResult e = readFile(write(cut));
            ASSERT_FALSE(e);
            EXPECT_EQ(e.error.code, ReadErrorCode::Truncated);
            EXPECT_EQ(e.error.byteOffset, head.size() - 8);
            EXPECT_EQ(e.error.message, "input ends inside <string>");
            EXPECT_EQ(e.error.describe(), readMemory(cut).error.describe());
        }
    }
}

TEST_F(PlistFileSizes, ALargeFileReadInPiecesIsWhole) {
    // Many pieces of the default size and the pages faulted in ahead, with a distinct
    // value on both sides of every possible seam so that a lost or doubled byte shows.
    std::string text = "<plist><array>";
    for (int i = 0; text.size() < (std::size_t{33} << 20); ++i) text += "<integer>" + std::to_string(i) + "</integer>";
    text += "</array></plist>";
    ReadResult f = readFile(write(text));
    ASSERT_TRUE(f) << f.error.describe();
    EXPECT_EQ(f.document->inputBytes(), text.size());
    ReadResult m = readMemory(text);
    ASSERT_TRUE(m);
    EXPECT_TRUE(f.root().deepEquals(m.root()));
}

TEST_F(PlistFileSizes, EmptyAndNewlineOnlyFiles) {
    EXPECT_EQ(readFile(write("")).error.code, ReadErrorCode::Empty);
    EXPECT_EQ(readFile(write("\n")).error.code, ReadErrorCode::Empty);
    ReadResult r = readFile(write("<true/>"));
    ASSERT_TRUE(r) << r.error.describe();
    EXPECT_EQ(r.root().asBoolean(), true);
}

}  // namespace
}  // namespace ov::plist
