//===- MediaRangeTest.cpp - the part of a file a Range header asks for ---*- C++ -*-===//
#include <gtest/gtest.h>

#include "app/ovbrowse/serve/ServedMedia.h"

namespace {

using ov::app::browse::byteRangeAsked;
using ov::app::browse::ByteRangeAsked;

// Feeds Range headers and file sizes to byteRangeAsked and checks the answer: the whole file, a
// part, or a range that cannot be met. A header that is malformed, names several ranges or uses
// another unit falls back to the whole file, while a well-formed one that starts at or past the
// end is unsatisfiable.
TEST(MediaRange, RangeHeaders) {
    struct Case {
        const char* header;  // null: none sent
        std::uint64_t size;
        ByteRangeAsked::Kind kind;
        // A range's last byte is inclusive, so 0-99 is 100 bytes from 0, and 5-5 is one byte.
        std::uint64_t first, length;
    };
    constexpr auto Whole = ByteRangeAsked::Whole, Part = ByteRangeAsked::Part, None = ByteRangeAsked::Unsatisfiable;
    const Case cases[] = {
        {nullptr, 1000, Whole, 0, 1000},
        {"bytes=0-99", 1000, Part, 0, 100},
        {"bytes=100-", 1000, Part, 100, 900},
        {"bytes=990-5000", 1000, Part, 990, 10},  // the end beyond the file: to its end
        {"bytes=-10", 1000, Part, 990, 10},       // the last ten
        {"bytes=-5000", 1000, Part, 0, 1000},
        {"Bytes = 5-5", 1000, Part, 5, 1},
        {"bytes=999-999", 1000, Part, 999, 1},
        {"bytes=1000-", 1000, None, 0, 0},
        {"bytes=-0", 1000, None, 0, 0},
        {"bytes=0-", 0, None, 0, 0},
        {"bytes=-1", 0, None, 0, 0},
        // Not served in part: the whole file.
        {"bytes=5-1", 1000, Whole, 0, 1000},
        {"bytes=0-1,5-6", 1000, Whole, 0, 1000},
        {"items=0-1", 1000, Whole, 0, 1000},
        {"bytes=a-b", 1000, Whole, 0, 1000},
        {"bytes=+1-2", 1000, Whole, 0, 1000},
        {"bytes=99999999999999999999999-", 1000, Whole, 0, 1000},
        {"bytes", 1000, Whole, 0, 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.header ? c.header : "(none)");
        // A string_view cannot be made from a null pointer, so a missing header is passed as
        // nullopt.
        const ByteRangeAsked r =
            byteRangeAsked(c.header ? std::optional<std::string_view>(c.header) : std::nullopt, c.size);
        EXPECT_EQ(r.kind, c.kind);
        // For an unsatisfiable range the zeros in the table are only fillers, and first and length
        // are not compared.
        if (c.kind != None) {
            EXPECT_EQ(r.first, c.first);
            EXPECT_EQ(r.length, c.length);
        }
    }
}

}  // namespace
