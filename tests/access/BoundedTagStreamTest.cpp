//===- BoundedTagStreamTest.cpp - reads that claim too much are skipped, and all reads stop at a budget ---*- C++ -*-===//
#include <gtest/gtest.h>

#include <taglib/tbytevectorstream.h>

#include <memory>
#include <vector>

#include "access/BoundedTagStream.h"

namespace {

// Reads an in-memory file of 300 KiB through a BoundedTagStream and checks, after each read, both
// the bytes returned and the position left behind. Each case gets a new stream, so its budget
// starts full, while the reads inside a case share one stream and use that budget up together. The
// stream is built with 160 KiB as its largest single read and 400 KiB as its budget.
constexpr long kFile = 300 * 1024;

struct Read {
    long from;
    unsigned long length;
    unsigned int got;  // bytes returned
    long after;        // the position after the read
};

TEST(BoundedTagStream, ClaimsBeyondTheLimitOrTheFileAreSkippedAndTheBudgetEndsTheReading) {
    const struct {
        const char* what;
        std::vector<Read> reads;
    } cases[] = {
        {"reads within bounds", {{0, 10, 10, 10}, {1000, 100 * 1024, 100 * 1024, 1000 + 100 * 1024}}},
        {"a claim over the largest read is skipped as if read", {{10, 200 * 1024, 0, 10 + 200 * 1024}}},
        {"a claim past the file's end leaves the position at the end", {{kFile - 100, 2UL << 30, 0, kFile}}},
        {"a large claim longer than what is left is skipped", {{kFile - 100 * 1024, 100 * 1024 + 1, 0, kFile}}},
        {"a small read near the end gets what is left", {{kFile - 10, 1024, 10, kFile}}},
        {"reading goes on after a skipped claim", {{0, 200 * 1024, 0, 200 * 1024}, {0, 16, 16, 16}}},
        {"past the budget nothing more is read",
         {{0, 150 * 1024, 150 * 1024, 150 * 1024}, {0, 150 * 1024, 150 * 1024, 150 * 1024},
          {0, 150 * 1024, 0, kFile}, {0, 10, 0, kFile}}},
    };
    const TagLib::ByteVector file(static_cast<unsigned int>(kFile), 'x');
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // With these limits the last case gets 150 + 150 = 300 KiB. A third 150 KiB would make
        // 450, over 400, so it yields nothing, and so does the 10-byte read after it.
        ov::access::BoundedTagStream stream(std::make_unique<TagLib::ByteVectorStream>(file), 160 * 1024,
                                            400 * 1024);
        for (const Read& r : c.reads) {
            stream.seek(r.from);
            EXPECT_EQ(stream.readBlock(r.length).size(), r.got) << "from " << r.from << " for " << r.length;
            EXPECT_EQ(stream.tell(), r.after);
        }
    }
}

}  // namespace
