//===- PlistBinaryPieceTest.cpp - binary lists read in pieces of every size ---*- C++ -*-===//
//
// The binary reader sees its input through a few small pieces: an object, a run of
// references, the offset table or the trailer cut by a piece's end must read exactly
// as the whole input read at once: the same values, or the same error at the same byte.
//===----------------------------------------------------------------------------===//
#include "platform/plist/PlistJson.h"
#include "platform/plist/PlistReader.h"
#include "tests/platform/plist/BinaryLists.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace ov::plist {
namespace {

using testing::bigEndian;
using testing::binaryList;

// Reads each list whole and again in pieces of many sizes, and requires both readings to end
// alike. Every reading is boiled down to one string, the JSON text of the tree or the error's name
// and description, so one comparison covers success and failure. Two case tables feed a shared
// checker in memory; the later tests do the same for a list cut at each length and for files,
// which take their cases from the tables by index.
std::string outcome(const ReadResult& r) {
    if (!r) return std::string("error ") + readErrorCodeName(r.error.code) + ": " + r.error.describe();
    return toJson(r.root());
}

std::string fixture(const std::string& name) {
    std::ifstream f(std::string(OV_PLIST_FIXTURES) + "/" + name, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// A size of 1 puts each byte in a piece of its own; even 4096 cuts the 5000-byte text and the
// 6000-byte data below.
const std::size_t kPieces[] = {1, 2, 3, 4, 5, 7, 8, 9, 13, 16, 31, 64, 100, 4096};

std::string utf16(const std::u16string& s) {
    std::string out;
    // A character beyond U+FFFF goes out as two units, and an object's count is in units: the key
    // below has 3 + 2 = 5, hence its marker 0x65.
    for (char16_t c : s) out += bigEndian(c, 2);
    return out;
}

struct PieceCase {
    const char* name;
    std::string list;
};

// Shared keys and values across dictionaries, a repeated key, a UTF-16 key, texts and
// data longer than a piece, and a string object shared far more often than it is held.
std::vector<PieceCase> wellFormed() {
    const std::u16string longUnicode = u"Noël — 春天旋律 \U0001F3B5 " + std::u16string(300, u'é');
    // Four entries: the key references 2, 3, 4, 2 come first, then the values 5, 6, 7, 8. Object
    // 2, "Name", is thus a key twice, with object 5 and then object 8.
    const std::string dict =
        "\xD4"
        "\x02\x03\x04\x02"
        "\x05\x06\x07\x08";
    // The file test takes entry 1 by index, so keep its place. A count too large for the marker
    // follows it: 0x11 0x13 0x88 is a two-byte 0x1388 = 5000.
    return {
        {"every type", fixture("valid/every-type.bplist")},
        {"library", fixture("valid/library.bplist")},
        {"shared", fixture("valid/shared.bplist")},
        {"wide references", fixture("valid/wide-refs.bplist")},
        {"array root", fixture("valid/array-root.bplist")},
        {"scalar root", fixture("valid/scalar-root.bplist")},
        {"nested 500 deep", testing::deepList(500)},
        {"shared string", testing::sharedStringList(60, 300)},
        {"keys shared by dictionaries",
         binaryList({"\xA3\x01\x01\x08", dict,
                     "\x54"
                     "Name",
                     "\x65" + utf16(u"Clé\U0001F3B5"),
                     "\x52"
                     "ID",
                     "\x54"
                     "Same",
                     "\x6F\x11" + bigEndian(longUnicode.size(), 2) + utf16(longUnicode), "\x10\x07", "\x10\x08"},
                    1)},
        {"long text and data", binaryList({"\xA3\x01\x02\x01", "\x5F\x11\x13\x88" + std::string(5000, 'a'),
                                           "\x4F\x11\x17\x70" + std::string(6000, '\xFE')},
                                          1)},
    };
}

std::vector<PieceCase> malformed() {
    std::string pastTheTable = fixture("valid/small.bplist");
    // The trailer ends with the table's offset, high byte first, so its last byte alone gives an
    // offset below 256.
    const std::size_t table = static_cast<unsigned char>(pastTheTable.back());
    pastTheTable[table] = static_cast<char>(table);
    // 500 levels read and 513 fail, so the nesting limit lies between. In the deep self reference
    // object 0 leads to 1, 1 to 2 and 2 back to 0. The string past the table claims 0x7F = 127
    // bytes and brings two.
    return {
        {"cycle", fixture("invalid/cycle.bplist")},
        {"table out of range", fixture("invalid/table-out-of-range.bplist")},
        {"top out of range", fixture("invalid/top-out-of-range.bplist")},
        {"truncated", fixture("invalid/truncated.bplist")},
        {"bad version", fixture("invalid/bad-version.bplist")},
        {"offset past the table", pastTheTable},
        {"offset past the end", binaryList({"\xA1\x01", "\x09"}, 1).replace(8 + 3 + 3, 4, bigEndian(1u << 30, 4))},
        {"reference out of range", binaryList({"\xA2\x01\x07", "\x09"}, 1)},
        {"self reference deep down", binaryList({"\xA1\x01", "\xA2\x02\x02", "\xA1" + bigEndian(0, 1)}, 1)},
        {"expands too far", testing::fanList(10, 200)},
        {"nested too deep", testing::deepList(513)},
        {"key that is not a string", binaryList({"\xD1\x01\x02", "\x10\x01", "\x09"}, 1)},
        {"unpaired surrogate", binaryList({"\xA1\x01", "\x62" + bigEndian(0x0041, 2) + bigEndian(0xD800, 2)}, 1)},
        {"non-ASCII byte", binaryList({"\xA1\x01",
                                       "\x53"
                                       "ab\xE9"},
                                      1)},
        {"string past the table", binaryList({"\xA1\x01",
                                              "\x5F\x10\x7F"
                                              "ab"},
                                             1)},
    };
}

void expectAlikeInPieces(const std::vector<PieceCase>& cases, bool valid) {
    for (const PieceCase& c : cases) {
        const ReadResult whole = readMemory(c.list);
        // Without this, a case that fails both ways would match itself and pass as well formed. A
        // failed assertion leaves the function, so later cases are not run.
        ASSERT_EQ(static_cast<bool>(whole), valid) << c.name << ": " << outcome(whole);
        const std::string expected = outcome(whole);
        for (std::size_t piece : kPieces) {
            SCOPED_TRACE(std::string(c.name) + ", pieces of " + std::to_string(piece));
            EXPECT_EQ(outcome(readMemory(c.list, ReadOptions{piece})), expected);
        }
    }
}

TEST(PlistBinaryPieces, WellFormedListsReadAlikeInPiecesOfEverySize) { expectAlikeInPieces(wellFormed(), true); }

TEST(PlistBinaryPieces, MalformedListsFailAlikeInPiecesOfEverySize) { expectAlikeInPieces(malformed(), false); }

TEST(PlistBinaryPieces, ListCutAnywhereFailsAlikeInSmallPieces) {
    const std::string list = fixture("valid/every-type.bplist");
    // n = 0 is empty input, and each cut loses at least the trailer's last byte.
    for (std::size_t n = 0; n < list.size(); ++n) {
        const std::string cut = list.substr(0, n);
        const std::string expected = outcome(readMemory(cut));
        for (std::size_t piece : {1, 3, 7, 16}) {
            SCOPED_TRACE("cut at " + std::to_string(n) + ", pieces of " + std::to_string(piece));
            EXPECT_EQ(outcome(readMemory(cut, ReadOptions{piece})), expected);
        }
    }
}

// From a file the pieces are read at offsets.
TEST(PlistBinaryPieces, FilesReadInPiecesAsInMemory) {
    // mkdtemp writes the real name over the X's, so this must be a writable array.
    char dir[] = "/tmp/plist_binary_pieces_XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const PieceCase cases[] = {wellFormed()[1], malformed()[0]};
    for (const PieceCase& c : cases) {
        const std::string path = std::string(dir) + "/list.bplist";
        // The temporary stream closes at the end of this statement, so the bytes are in the file
        // before readFile opens it.
        std::ofstream(path, std::ios::binary) << c.list;
        for (std::size_t piece : {std::size_t{5}, std::size_t{4096}, kDefaultPieceBytes}) {
            SCOPED_TRACE(std::string(c.name) + ", pieces of " + std::to_string(piece));
            EXPECT_EQ(outcome(readFile(path, ReadOptions{piece})), outcome(readMemory(c.list)));
        }
        // rmdir takes only an empty folder, so each case removes its list.
        std::remove(path.c_str());
    }
    rmdir(dir);
}

}  // namespace
}  // namespace ov::plist
