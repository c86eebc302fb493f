//===- PlistReaderTest.cpp - the XML and binary readers, as tables of cases ---*- C++ -*-===//
#include "platform/plist/PlistJson.h"
#include "platform/plist/PlistReader.h"
#include "tests/platform/plist/BinaryLists.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>

namespace ov::plist {
namespace {

std::string wrap(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n" + body + "\n</plist>\n";
}

// Reads the file's bytes unchanged, without newline translation. A file that cannot be opened
// gives an empty string rather than a failure here, so a wrong name shows up later, as a list that
// does not read.
std::string fixture(const std::string& name) {
    std::ifstream f(std::string(OV_PLIST_FIXTURES) + "/" + name, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// The expected text is compared with the output of toJson as a whole string, so spacing, the order
// of members and the form of numbers all belong to the expectation.
struct ValueCase {
    const char* name;
    std::string xml;  // inside <plist>
    const char* json;
};

const ValueCase kValues[] = {
    {"string", "<string>hello</string>", R"("hello")"},
    {"string keeps white space", "<string>  a\n\tb  </string>", R"("  a\n\tb  ")"},
    {"string UTF-8", "<string>Noël 春 🎵</string>", R"("Noël 春 🎵")"},
    {"predefined entities", "<string>&amp;&lt;&gt;&quot;&apos;</string>", R"("&<>\"'")"},
    {"character references", "<string>&#65;&#x42;&#x20AC;&#128512;&#9;</string>", R"("AB€😀\t")"},
    {"CDATA", "<string>a<![CDATA[<b> & c]]>d</string>", R"("a<b> & cd")"},
    {"comment and PI inside string", "<string>a<!-- x -->b<?pi y?>c</string>", R"("abc")"},
    {"CRLF and CR become LF", "<string>a\r\nb\rc</string>", R"("a\nb\nc")"},
    {"empty forms", "<array><string/><string></string><dict/><array/><data/><data></data></array>",
     R"(["","",{},[],{"$data":""},{"$data":""}])"},
    {"booleans", "<array><true/><false/><true /><true></true></array>", "[true,false,true,true]"},
    {"integers", "<array><integer>0</integer><integer>-17</integer><integer>+5</integer><integer>007</integer></array>",
     "[0,-17,5,7]"},
    {"64-bit extremes",
     "<array><integer>9223372036854775807</integer><integer>-9223372036854775808</integer>"
     "<integer>18446744073709551615</integer><integer>-0</integer></array>",
     "[9223372036854775807,-9223372036854775808,18446744073709551615,0]"},
    {"reals",
     "<array><real>1.5</real><real>-2e-3</real><real>1E10</real><real>.25</real><real>3</real><real>0.1</real></array>",
     "[1.5,-0.002,1e+10,0.25,3.0,0.1]"},
    {"non-finite reals", "<array><real>nan</real><real>inf</real><real>-inf</real><real>-0.0</real></array>",
     R"([{"$real":"nan"},{"$real":"inf"},{"$real":"-inf"},-0.0])"},
    {"dates",
     "<array><date>2021-07-15T01:00:07Z</date><date>1969-12-31T23:59:59Z</date><date>2000-02-29T12:00:00Z</date></"
     "array>",
     R"([{"$date":"2021-07-15T01:00:07Z"},{"$date":"1969-12-31T23:59:59Z"},{"$date":"2000-02-29T12:00:00Z"}])"},
    {"base64 with white space", "<data>\n\tSGVs\n\tbG8=\n</data>", R"({"$data":"SGVsbG8="})"},
    {"base64 without padding", "<data>SGVsbG8</data>", R"({"$data":"SGVsbG8="})"},
    {"dict in file order", "<dict><key>b</key><integer>1</integer><key>a</key><integer>2</integer></dict>",
     R"({"b":1,"a":2})"},
    {"repeated key replaces, keeps position",
     "<dict><key>a</key><integer>1</integer><key>b</key><integer>2</integer><key>a</key><integer>3</integer></dict>",
     R"({"a":3,"b":2})"},
    {"repeated key spelled with an entity", "<dict><key>a&amp;b</key><true/><key>a&#38;b</key><false/></dict>",
     R"({"a&b":false})"},
    {"empty key", "<dict><key/><integer>1</integer><key></key><integer>2</integer></dict>", R"({"":2})"},
    {"comments between elements", "<!-- c --><array><!-- d --><true/><?pi?></array><!-- e -->", "[true]"},
    {"scalar root", "<integer>5</integer>", "5"},
    {"nested", "<dict><key>a</key><array><dict><key>b</key><array/></dict></array></dict>", R"({"a":[{"b":[]}]})"},
};

TEST(PlistXmlReader, ReadsEveryValue) {
    for (const auto& c : kValues) {
        SCOPED_TRACE(c.name);
        ReadResult r = readMemory(wrap(c.xml));
        // ASSERT leaves the test at the first case that is refused, because there is then no value
        // to convert; the EXPECT below lets the remaining cases run.
        ASSERT_TRUE(r) << r.error.describe();
        EXPECT_EQ(toJson(r.root()), c.json);
    }
}

TEST(PlistXmlReader, RepeatedKeysInALargeDictionary) {
    // Past the pairwise check, keys are merged through a table.
    std::string body = "<dict>";
    // Each of the 100 keys comes three times. Key k7, for example, gets 7, then 107, then 207.
    for (int i = 0; i < 300; ++i) {
        body.append("<key>k").append(std::to_string(i % 100)).append("</key><integer>");
        body.append(std::to_string(i)).append("</integer>");
    }
    body += "</dict>";
    ReadResult r = readMemory(wrap(body));
    ASSERT_TRUE(r) << r.error.describe();
    Value d = r.root();
    // The last value wins but the first position stays: k0 to k99 in that order, each holding 200
    // + i from the third round. A merge that kept the first value would give i, and one that moved
    // a repeated key would need more than this small table to notice only if it kept the order of
    // rounds, so both value and key are checked at every index.
    ASSERT_EQ(d.size(), 100u);
    for (int i = 0; i < 100; ++i) {
        std::string key = "k";
        key += std::to_string(i);
        EXPECT_EQ(d.keyAt(static_cast<std::size_t>(i)), key);
        EXPECT_EQ(d.valueAt(static_cast<std::size_t>(i)).asInteger(), 200 + i);
    }
}

// Every form holds the same single value, so only what surrounds it is under test. In the internal
// subset case a comment contains "]>", the very characters that close a DOCTYPE; a reader that
// merely searched for them would stop inside the comment and take the rest for content.
TEST(PlistXmlReader, PrologForms) {
    const struct {
        const char* name;
        std::string text;
    } cases[] = {
        {"BOM", "\xEF\xBB\xBF<plist><true/></plist>"},
        {"no declaration, bare value", "<true/>"},
        {"DOCTYPE with internal subset",
         "<?xml version=\"1.0\"?><!DOCTYPE plist [<!ENTITY e \"x\"> <!-- ]> -->]><plist><true/></plist>"},
        {"DOCTYPE with public id",
         "<!DOCTYPE plist PUBLIC \"-//OV//DTD PLIST 1.0//EN\" "
         "\"http://www.ovbrowse.example/DTDs/PropertyList-1.0.dtd\"><plist "
         "version='1.0'><true/></plist>"},
        {"comments and PIs around", "<!-- a --><?pi x?>\n<plist><true/></plist>\n<!-- b -->\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ReadResult r = readMemory(c.text);
        ASSERT_TRUE(r) << r.error.describe();
        EXPECT_EQ(r.root().asBoolean(), true);
    }
}

// Line and column start at 1, and the column counts bytes, not characters. In the last row "é"
// fills columns 23 and 24, so after the nine bytes of </string> the tag <bar/> begins at column
// 34.
struct ErrorCase {
    const char* name;
    std::string text;
    ReadErrorCode code;
    std::uint32_t line, column;
};

// The position depends on the kind of error. A wrong character is reported where it stands: in
// <integer>12a the "a" is at column 19. A value wrong as a whole, such as a date or a number out
// of range, is reported where its text begins. Truncated input is reported where the innermost
// unfinished element or markup began, not at the end. Rows with NUL bytes give std::string an
// explicit length, since a plain literal would stop at the first NUL.
const ErrorCase kErrors[] = {
    {"empty input", "", ReadErrorCode::Empty, 1, 1},
    {"U+FFFE in a string", "<plist>\n<string>a\xEF\xBF\xBE</string></plist>", ReadErrorCode::Syntax, 2, 10},
    {"U+FFFF in a key", "<plist><dict>\n <key>\xEF\xBF\xBF</key><true/></dict></plist>", ReadErrorCode::Syntax, 2, 7},
    {"U+FFFE in a comment", "<!-- \xEF\xBF\xBE -->\n<plist><true/></plist>", ReadErrorCode::Syntax, 1, 6},
    {"only a prolog", "<?xml version=\"1.0\"?>\n", ReadErrorCode::Empty, 2, 1},
    {"empty plist", "<plist>\n</plist>", ReadErrorCode::Empty, 2, 1},
    {"truncated in string", "<plist>\n<string>abc", ReadErrorCode::Truncated, 2, 1},
    {"truncated in dict", "<plist>\n<dict>\n<key>a</key><true/>\n", ReadErrorCode::Truncated, 2, 1},
    {"truncated in tag", "<plist><dict", ReadErrorCode::Truncated, 1, 8},
    {"unknown tag", "<plist>\n  <dict><key>a</key><foo/></dict></plist>", ReadErrorCode::UnknownTag, 2, 21},
    {"unbalanced", "<plist>\n<array>\n</dict>", ReadErrorCode::UnbalancedTag, 3, 1},
    {"mismatched close of scalar", "<plist><string>a</key></plist>", ReadErrorCode::UnbalancedTag, 1, 17},
    {"key without value at close", "<plist><dict>\n<key>a</key>\n</dict></plist>", ReadErrorCode::KeyWithoutValue, 3,
     1},
    {"key without value before key", "<plist><dict><key>a</key><key>b</key><true/></dict></plist>",
     ReadErrorCode::KeyWithoutValue, 1, 26},
    {"value without key", "<plist><dict><true/></dict></plist>", ReadErrorCode::Syntax, 1, 14},
    {"key in array", "<plist><array><key>a</key></array></plist>", ReadErrorCode::Syntax, 1, 15},
    {"text between elements", "<plist><array>x<true/></array></plist>", ReadErrorCode::Syntax, 1, 15},
    {"element inside string", "<plist><string>a<b/></string></plist>", ReadErrorCode::Syntax, 1, 17},
    {"two values in plist", "<plist><true/><false/></plist>", ReadErrorCode::Syntax, 1, 15},
    {"trailing element", "<plist><true/></plist>\n<true/>", ReadErrorCode::TrailingData, 2, 1},
    {"trailing text after bare value", "<true/> x", ReadErrorCode::TrailingData, 1, 9},
    {"bad base64 character", "<plist><data>SGV*</data></plist>", ReadErrorCode::BadBase64, 1, 17},
    {"bad base64 length", "<plist><data>SGVsb</data></plist>", ReadErrorCode::BadBase64, 1, 19},
    {"base64 data after padding", "<plist><data>SG==SG==</data></plist>", ReadErrorCode::BadBase64, 1, 18},
    {"bad date", "<plist><date>2021-13-01T00:00:00Z</date></plist>", ReadErrorCode::BadDate, 1, 14},
    {"date without Z", "<plist><date>2021-01-01T00:00:00</date></plist>", ReadErrorCode::BadDate, 1, 14},
    {"February 29 of a common year", "<plist><date>2023-02-29T00:00:00Z</date></plist>", ReadErrorCode::BadDate, 1, 14},
    {"integer with letters", "<plist><integer>12a</integer></plist>", ReadErrorCode::BadNumber, 1, 19},
    {"integer above uint64", "<plist><integer>18446744073709551616</integer></plist>", ReadErrorCode::BadNumber, 1, 17},
    {"integer below int64", "<plist><integer>-9223372036854775809</integer></plist>", ReadErrorCode::BadNumber, 1, 17},
    {"empty integer", "<plist><integer></integer></plist>", ReadErrorCode::BadNumber, 1, 17},
    {"integer with spaces", "<plist><integer> 1</integer></plist>", ReadErrorCode::BadNumber, 1, 17},
    {"bad real", "<plist><real>1.2.3</real></plist>", ReadErrorCode::BadNumber, 1, 14},
    {"upper-case hex reference", "<plist><string>&#X41;</string></plist>", ReadErrorCode::BadEntity, 1, 16},
    {"invalid UTF-8", "<plist><string>a\xC3\x28</string></plist>", ReadErrorCode::BadUtf8, 1, 17},
    {"overlong UTF-8", "<plist><string>\xC0\xAF</string></plist>", ReadErrorCode::BadUtf8, 1, 16},
    {"UTF-8 surrogate", "<plist><string>\xED\xA0\x80</string></plist>", ReadErrorCode::BadUtf8, 1, 16},
    {"UTF-16 input", std::string("\xFF\xFE<\0p\0", 6), ReadErrorCode::BadUtf8, 1, 1},
    {"undeclared entity", "<plist><string>&nbsp;</string></plist>", ReadErrorCode::BadEntity, 1, 16},
    {"declared entity is not expanded", "<!DOCTYPE plist [<!ENTITY e \"x\">]><plist><string>&e;</string></plist>",
     ReadErrorCode::BadEntity, 1, 50},
    {"reference to a surrogate", "<plist><string>&#xD800;</string></plist>", ReadErrorCode::BadEntity, 1, 16},
    {"reference beyond Unicode", "<plist><string>&#x110000;</string></plist>", ReadErrorCode::BadEntity, 1, 16},
    {"unterminated comment", "<plist><!-- ", ReadErrorCode::Truncated, 1, 8},
    {"cut comment opener", "<plist>\n  <!-", ReadErrorCode::Truncated, 2, 3},
    {"cut entity", "<plist><string>a&am", ReadErrorCode::Truncated, 1, 8},
    {"NUL byte", std::string("<plist><array>\0</array></plist>", 31), ReadErrorCode::Syntax, 1, 15},
    {"control character in string", "<plist><string>a\x01</string></plist>", ReadErrorCode::Syntax, 1, 17},
    {"unsupported encoding", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><plist/>", ReadErrorCode::Syntax, 1, 31},
    {"plist inside a value", "<plist><array><plist/></array></plist>", ReadErrorCode::Syntax, 1, 15},
    {"CRLF counted as one line", "<plist>\r\n<array>\r\n<foo/>", ReadErrorCode::UnknownTag, 3, 1},
    {"column counts bytes", "<plist><array><string>é</string><bar/>", ReadErrorCode::UnknownTag, 1, 34},
};

TEST(PlistXmlReader, RefusesMalformedInputWithPosition) {
    for (const auto& c : kErrors) {
        SCOPED_TRACE(c.name);
        ReadResult r = readMemory(c.text);
        ASSERT_FALSE(r);
        EXPECT_FALSE(r.root());
        // Comparing names instead of enum values makes a failure print readable codes. One side is
        // a std::string so that the characters are compared and not two pointers.
        EXPECT_EQ(readErrorCodeName(r.error.code), std::string(readErrorCodeName(c.code))) << r.error.describe();
        EXPECT_EQ(r.error.line, c.line) << r.error.describe();
        EXPECT_EQ(r.error.column, c.column) << r.error.describe();
        // XML errors are located by line and column. The binary tests below expect the flag set
        // and use byteOffset instead.
        EXPECT_FALSE(r.error.binary);
    }
}

// The example library cut at every byte of a few of its tags and values: each cut says
// what it ends inside, where that began.
struct CutRange {
    // Several rows may share a context and divide its length among them. In the Track ID row, n =
    // 13 keeps <key>Track ID and ends inside <key>, while n = 14 also keeps the "<" of the closing
    // tag, so the report moves to offset 13. The length 19 is in no row: it keeps </key> whole,
    // and the input then ends between elements.
    const char* context;   // its first occurrence in the file
    std::size_t from, to;  // cuts keep [0, start + n) for n in [from, to)
    const char* message;   // the message begins so
    // Offset from the start of the context to where the unfinished markup or element begins. It is
    // the same for every cut of a row.
    std::size_t reportedAt;
};

const CutRange kCuts[] = {
    {"<?xml version", 2, 38, "input ends inside a processing instruction", 0},
    {"<!DOCTYPE plist", 3, 106, "input ends inside the DOCTYPE", 0},
    {"<plist version=\"1.0\">", 1, 21, "input ends inside a tag", 0},
    {"<key>Track ID</key><integer>1001</integer>", 1, 5, "input ends inside a tag", 0},
    {"<key>Track ID</key><integer>1001</integer>", 5, 14, "input ends inside <key>", 0},
    {"<key>Track ID</key><integer>1001</integer>", 14, 19, "input ends inside a tag", 13},
    {"<key>Track ID</key><integer>1001</integer>", 20, 28, "input ends inside a tag", 19},
    {"<key>Track ID</key><integer>1001</integer>", 28, 33, "input ends inside <integer>", 19},
    {"<key>Track ID</key><integer>1001</integer>", 33, 42, "input ends inside a tag", 32},
    {"<true/>", 1, 7, "input ends inside a tag", 0},
    {"<date>2015-01-01T08:01:00Z</date>", 6, 27, "input ends inside <date>", 0},
    {"</dict>", 1, 7, "input ends inside a tag", 0},
};

TEST(PlistXmlReader, ExampleLibraryCutInsideMarkup) {
    std::ifstream f(OV_EXAMPLE_LIBRARY, std::ios::binary);
    std::stringstream buffer;
    buffer << f.rdbuf();
    const std::string library = buffer.str();
    // The whole library must read first; otherwise a failure below could come from the file and
    // not from the cut.
    ASSERT_TRUE(readMemory(library));
    for (const CutRange& c : kCuts) {
        const std::size_t start = library.find(c.context);
        ASSERT_NE(start, std::string::npos) << c.context;
        const std::size_t at = start + c.reportedAt;
        // The expected line is one more than the number of newlines before the reported byte. It
        // is worked out from the file, so the table stays right when lines are added above a
        // context.
        const auto line = static_cast<std::uint32_t>(
            1 + std::count(library.begin(), library.begin() + static_cast<std::ptrdiff_t>(at), '\n'));
        // The test for 0 keeps at - 1 from wrapping to the largest size, which would make rfind
        // search the whole file and find its last newline. For "ab\ncd" and at = 4, rfind gives 2,
        // the line starts at 3 and the column is 2.
        const std::size_t lineStart = at == 0 ? 0 : library.rfind('\n', at - 1) + 1;  // npos + 1 is 0
        const auto column = static_cast<std::uint32_t>(at - lineStart + 1);
        for (std::size_t n = c.from; n < c.to; ++n) {
            SCOPED_TRACE(std::string(c.context) + " cut after " + std::to_string(n) + " bytes");
            ReadResult r = readMemory(std::string_view(library.data(), start + n));
            ASSERT_FALSE(r);
            EXPECT_EQ(r.error.code, ReadErrorCode::Truncated) << r.error.describe();
            // rfind with position 0 can match only at the start, so this checks a prefix and
            // leaves the rest of the message free.
            EXPECT_EQ(r.error.message.rfind(c.message, 0), 0u) << r.error.describe();
            EXPECT_EQ(r.error.line, line) << r.error.describe();
            EXPECT_EQ(r.error.column, column) << r.error.describe();
        }
    }
}

// Checks both sides of the limit: 512 arrays inside <plist> are read, one more is refused as too
// deep. The innermost array is empty, so nothing but the arrays adds depth.
TEST(PlistXmlReader, NestingLimit) {
    auto nested = [](int n) {
        std::string s;
        for (int i = 0; i < n; ++i) s += "<array>";
        for (int i = 0; i < n; ++i) s += "</array>";
        return s;
    };
    EXPECT_TRUE(readMemory(wrap(nested(512))));
    ReadResult r = readMemory(wrap(nested(513)));
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error.code, ReadErrorCode::TooDeep);
}

TEST(PlistXmlReader, EveryPrefixOfAValidFileFailsCleanly) {
    std::string text = fixture("valid/entities.xml");
    ASSERT_TRUE(readMemory(text));
    // The bound leaves out the prefix that lacks only the last byte, since the list is still
    // complete without its final newline.
    for (std::size_t n = 0; n + 1 < text.size(); ++n) {
        std::string_view prefix(text.data(), n);
        // The trailing newline alone may go; anything shorter ends inside a value.
        if (n == text.size() - 1) continue;
        // The prefix is a view into the full text, so the missing bytes still follow it in memory.
        // A reader that ran past the given length would find a valid file and succeed.
        ReadResult r = readMemory(prefix);
        EXPECT_FALSE(r) << "prefix of " << n << " bytes";
    }
}

TEST(PlistReader, DescribesErrors) {
    ReadResult r = readMemory("<plist>\n  <foo/>");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error.describe(), "line 2, column 3: unknown tag <foo>");
    // An error in opening the file has no position, so its description starts with the message and
    // not with a line or byte.
    ReadResult io = readFile("/nonexistent/dir/file.plist");
    ASSERT_FALSE(io);
    EXPECT_EQ(io.error.code, ReadErrorCode::Io);
    EXPECT_EQ(io.error.describe(), "cannot open /nonexistent/dir/file.plist: no such file");
}

TEST(PlistReader, ReadBufferAndReadFileAgree) {
    std::string text = fixture("valid/library.xml");
    // Hands over a copy, because the size of the original text is compared with inputBytes below.
    ReadResult a = readBuffer(std::string(text));
    ReadResult b = readFile(std::string(OV_PLIST_FIXTURES) + "/valid/library.xml");
    ASSERT_TRUE(a && b);
    EXPECT_TRUE(a.root().deepEquals(b.root()));
    EXPECT_EQ(a.document->inputBytes(), text.size());
    EXPECT_GT(a.document->nodeCount(), 100u);
    // 8 bytes a value, and a head for each container of more than 6 children.
    std::size_t containers = 0;
    // The lambda receives itself as its first argument, since it has no name to call itself by. It
    // counts a container each time it is reached, which is right here because every element of an
    // XML list is reached once; with the shared objects of a binary list it would count too many.
    auto walk = [&](auto& self, Value v) -> void {
        if (!v.is(Type::Array) && !v.is(Type::Dictionary)) return;
        containers += v.size() > 6;
        for (std::size_t i = 0; i < v.size(); ++i) self(self, v.is(Type::Array) ? v.at(i) : v.valueAt(i));
    };
    walk(walk, a.root());
    // With 100 nodes and 3 containers of more than 6 children, the expected size is (100 + 3) * 8
    // = 824 bytes. A change to the layout of nodes, or to the threshold of 6, must be made here
    // and in the walk above.
    EXPECT_EQ(a.document->nodeBytes(), (a.document->nodeCount() + containers) * 8);
}

// ---- binary ----

TEST(PlistBinaryReader, MatchesTheXmlOfTheSameValue) {
    // Each name stands for a pair of fixtures, one binary and one XML, that must hold equal
    // values. A change to one file of a pair needs the same change in the other.
    for (const char* name : {"every-type", "library"}) {
        SCOPED_TRACE(name);
        ReadResult bin = readMemory(fixture(std::string("valid/") + name + ".bplist"));
        ReadResult xml = readMemory(fixture(std::string("valid/") + name + ".xml"));
        ASSERT_TRUE(bin) << bin.error.describe();
        ASSERT_TRUE(xml) << xml.error.describe();
        EXPECT_TRUE(bin.root().deepEquals(xml.root())) << toJson(bin.root()) << "\n" << toJson(xml.root());
    }
}

TEST(PlistBinaryReader, ReadsEveryObjectType) {
    ReadResult r = readMemory(fixture("valid/every-type.bplist"));
    ASSERT_TRUE(r) << r.error.describe();
    Value v = r.root();
    EXPECT_EQ(v.get("unicode").asString(), "Noël — 春天旋律 🎵");  // a UTF-16 string object
    EXPECT_EQ(v.get("uint max").asUnsigned(), UINT64_MAX);
    EXPECT_TRUE(v.get("uint max").isBigUnsigned());
    EXPECT_EQ(v.get("int min").asInteger(), INT64_MIN);
    EXPECT_EQ(v.get("int max").asInteger(), INT64_MAX);
    // The shift is done in 64 bits; a plain int could not hold the result.
    EXPECT_EQ(v.get("int 2^32").asInteger(), std::int64_t{1} << 32);
    // The smallest positive double, a subnormal: it becomes zero if the bits pass through a
    // narrower type.
    EXPECT_EQ(v.get("real tiny").asReal(), 5e-324);
    EXPECT_EQ(toJson(v.get("date")), R"({"$date":"2021-07-15T01:00:07Z"})");
    // A length of 15 or more does not fit in the marker byte of a binary object and follows as an
    // integer of its own; 256 also needs more than one byte there.
    EXPECT_EQ(v.get("data").asData()->size(), 256u);
    EXPECT_EQ(v.get("nested").get("a").get("b").get("c").at(0).at(0).at(0).asString(), "deep");
}

// Mutations of a small, known file: {"a": [1, 2], "b": "text"} as plistlib writes it.
struct BinaryCase {
    const char* name;
    // With fromEnd set, this counts forward from the start of the 32-byte trailer, not backward
    // from the end: 6 means byte size - 26, which holds the size of an offset.
    std::size_t at;  // offset from the start (or, when fromEnd, from the end)
    bool fromEnd;
    std::string bytes;
    ReadErrorCode code;
};

// The header takes 8 bytes, so object 0, the dictionary, has its marker at byte 8, its key
// references at 9 and 10 and its value references at 11 and 12. Writing 3 at byte 9 thus makes the
// array a key, and writing 0 at byte 11 makes the dictionary its own value, which is the cycle.
// Regenerating the fixture with another layout would break these offsets.
TEST(PlistBinaryReader, RefusesMalformedLists) {
    std::string good = fixture("valid/small.bplist");
    ASSERT_TRUE(readMemory(good));
    // Layout: header, objects 0..5 (dict, "a", "b", array, 1, 2, "text"), offset table, trailer.
    const BinaryCase cases[] = {
        {"offset size 0", 6, true, std::string("\x00", 1), ReadErrorCode::BadBinary},
        {"reference size 9", 7, true, "\x09", ReadErrorCode::BadBinary},
        {"object count 0", 8, true, std::string(8, '\0'), ReadErrorCode::BadBinary},
        {"huge object count", 8, true, std::string("\x7F\xFF\xFF\xFF\xFF\xFF\xFF\xFF"), ReadErrorCode::BadBinary},
        {"object offset past the table", 0, false, "", ReadErrorCode::BadBinary},  // patched below
        {"dict count past the end", 8, false, "\xDF\x13\x7F\xFF\xFF\xFF\xFF\xFF\xFF\xFF", ReadErrorCode::BadBinary},
        {"reference out of range", 9, false, "\x7F", ReadErrorCode::BadBinary},
        {"key that is not a string", 9, false, "\x03", ReadErrorCode::BadBinary},
        {"self reference", 11, false, std::string("\x00", 1), ReadErrorCode::BinaryCycle},
        {"null object", 8, false, std::string("\x00", 1), ReadErrorCode::BadBinary},
        {"UID object", 8, false, "\x80", ReadErrorCode::BadBinary},
        {"bad integer size", 8, false, "\x17", ReadErrorCode::BadBinary},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string bad = good;
        if (std::string(c.name) == "object offset past the table") {
            // Entry 0 of the offset table (1-byte offsets) points at the table itself.
            std::size_t table = static_cast<unsigned char>(bad[bad.size() - 1]);
            // The trailer ends with the table's offset in big-endian order, so its last byte is
            // the whole offset as long as the file is under 256 bytes. The cast to unsigned char
            // above keeps a value over 127 from turning negative.
            bad[table] = static_cast<char>(table);
        } else {
            std::size_t pos = c.fromEnd ? bad.size() - 32 + c.at : c.at;
            // Overwrites as many bytes as it inserts, so the length stays the same and the trailer
            // and the other offsets remain where they were.
            bad.replace(pos, c.bytes.size(), c.bytes);
        }
        ReadResult r = readMemory(bad);
        ASSERT_FALSE(r) << toJson(r.root());
        EXPECT_EQ(readErrorCodeName(r.error.code), std::string(readErrorCodeName(c.code))) << r.error.describe();
        EXPECT_TRUE(r.error.binary);
        // The reported offset must lie inside the file, even when the damaged field itself names a
        // place far beyond it.
        EXPECT_LT(r.error.byteOffset, bad.size());
        EXPECT_EQ(r.error.describe().rfind("byte ", 0), 0u);
    }
}

TEST(PlistBinaryReader, EveryTruncationFailsCleanly) {
    std::string good = fixture("valid/every-type.bplist");
    // Runs up to size - 1, unlike the XML prefixes: the trailer is the last 32 bytes, so losing
    // even one byte shifts every field read from the end.
    for (std::size_t n = 0; n < good.size(); ++n) EXPECT_FALSE(readMemory(std::string_view(good.data(), n))) << n;
}

TEST(PlistBinaryReader, SharedObjectsAreHeldOnceAndBoundedWhereTheyExpand) {
    // One string of 1,000 bytes a hundred times, as writers share it: 1,151 bytes.
    const std::string hundred = testing::sharedStringList(100, 1000);
    ReadResult r = readMemory(hundred, {.maxExpandedBytes = kUnlimitedExpansion});
    ASSERT_TRUE(r) << r.error.describe();
    ASSERT_EQ(r.root().size(), 100u);
    EXPECT_EQ(*r.root().at(99).asString(), std::string(1000, 'x'));
    // A copy for each reference would take at least 100,000 bytes.
    EXPECT_LT(r.document->arenaBytes(), 8192u) << "the text is held once";
    EXPECT_TRUE(readMemory(hundred)) << "well within the default limit";

    // A walk meets the root's node and, per reference, a node and the text.
    const std::uint64_t met = 12 + 100 * (12 + 1000);
    // The limit is inclusive. Here met is 12 + 100 * 1,012 = 101,212 bytes: a limit of exactly
    // that passes, and one byte less is refused.
    EXPECT_TRUE(readMemory(hundred, {.maxExpandedBytes = met}));
    ReadResult over = readMemory(hundred, {.maxExpandedBytes = met - 1});
    ASSERT_FALSE(over);
    EXPECT_EQ(over.error.code, ReadErrorCode::ExpandsTooFar);
    EXPECT_EQ(over.error.describe().rfind("byte ", 0), 0u) << over.error.describe();
    // What a consumer measures of a value is what the read counted.
    EXPECT_EQ(expandedBytes(r.root(), kUnlimitedExpansion), met);
    // Past its limit the measure gives no number at all, so a caller cannot take a partial count
    // for the size.
    EXPECT_EQ(expandedBytes(r.root(), met - 1), std::nullopt);
    EXPECT_EQ(expandedBytes(r.root().at(3), 1012), 1012u);

    // Ten arrays, each holding the next one 200 times: 200^10 values from ~4 KB. The
    // document holds each array once; a walk would not end.
    const std::string fan = testing::fanList(10, 200);
    ReadResult bomb = readMemory(fan);
    ASSERT_FALSE(bomb);
    EXPECT_EQ(bomb.error.code, ReadErrorCode::ExpandsTooFar) << bomb.error.describe();
    ReadResult held = readMemory(fan, {.maxExpandedBytes = kUnlimitedExpansion});
    ASSERT_TRUE(held) << held.error.describe();
    // Ten arrays of 200 references and the root make 2,001 nodes, however often an array is
    // referred to.
    EXPECT_LE(held.document->nodeCount(), 10u * 200 + 1);
    Value v = held.root();
    for (int i = 0; i < 10; ++i) v = v.at(199);
    EXPECT_EQ(v.asBoolean(), true);
    // 200^10 is about 10^23, more than 64 bits can count. The result must be empty even with no
    // limit set, and not a sum that has wrapped round.
    EXPECT_EQ(expandedBytes(held.root(), kUnlimitedExpansion), std::nullopt) << "past any count";
    // Eight steps down from the first array lead to the ninth. It holds the tenth 200 times, and
    // that holds 200 booleans: 12 + 200 * 2,412 = 482,412 bytes, small enough to count exactly.
    EXPECT_EQ(expandedBytes(held.root().at(0).at(0).at(0).at(0).at(0).at(0).at(0).at(0), kUnlimitedExpansion),
              12 + 200 * (12 + 200 * 12));
}

TEST(PlistBinaryReader, ASharedContainerCountsItsDepthWhereverItIsReached) {
    // Object 1 heads a chain 300 deep; reached again under a chain of 220, it lies past
    // the nesting limit there.
    std::vector<std::string> objects{"\xA2" + testing::bigEndian(1, 2) + testing::bigEndian(301, 2)};
    // Objects 1 to 299 are arrays of one element, each pointing to the next; object 300, a string
    // of one character, ends the chain. References take two bytes because the indexes go past 255.
    for (unsigned i = 1; i < 300; ++i) objects.push_back("\xA1" + testing::bigEndian(i + 1, 2));
    objects.push_back("\x51x");
    // Objects 301 to 520 form the second chain, and the last of them points back to object 1. By
    // that way there are 1 + 220 + 299 = 520 arrays, over the limit of 512, while the root's
    // direct reference to object 1 stays within it. A reader that noted object 1 as fine on the
    // first visit would miss this.
    for (unsigned i = 301; i < 521; ++i) objects.push_back("\xA1" + testing::bigEndian(i + 1 < 521 ? i + 1 : 1, 2));
    // Expansion is left unlimited so that depth is the only limit this list can meet.
    ReadResult r = readMemory(testing::binaryList(objects, 2), {.maxExpandedBytes = kUnlimitedExpansion});
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error.code, ReadErrorCode::TooDeep) << r.error.describe();
    objects.resize(441);  // the second chain 140 deep: within the limit
    // Object 440 pointed to 441, which the resize removed, so it is made the end of the chain and
    // refers to object 1. The deepest path now has 1 + 140 + 299 = 440 arrays.
    objects.back() = "\xA1" + testing::bigEndian(1, 2);
    EXPECT_TRUE(readMemory(testing::binaryList(objects, 2)));
}

}  // namespace
}  // namespace ov::plist
