//===- binary_reader_fuzzer.cpp - libFuzzer target: the binary property-list reader ---*- C++ -*-===//
//
// Inputs are read as binary lists (the header is put in front when missing, so the
// fuzzer spends its time on objects, offsets and the trailer). Read in small pieces (a
// size taken from the input), a list must give the same values or the same error at the
// same place. The document holds each object once whatever the sharing; what is read
// must be written as XML that reads back, as binary that reads back equal, and as JSON
// that reads back to the same JSON. The XML written from it reads alike in ranges on
// several threads, split at points taken from it, as on one.
//===----------------------------------------------------------------------------===//
#include "platform/plist/PlistJson.h"
#include "platform/plist/PlistReader.h"
#include "platform/plist/PlistWriter.h"
#include "split_compare.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string in(reinterpret_cast<const char*>(data), size);
    if (in.compare(0, 8, "bplist00") != 0) in.insert(0, "bplist00");
    // A walk of a shared tree is bounded in proportion to the input, so that each run stays short.
    const std::uint64_t limit = 64 * in.size() + 4096;
    ov::plist::ReadOptions small{std::size_t{1} + (size ? data[size / 2] % 29u : 0u), limit};
    ov::plist::ReadResult pieces = ov::plist::readMemory(in, small);
    ov::plist::ReadResult held = ov::plist::readMemory(in, {.maxExpandedBytes = ov::plist::kUnlimitedExpansion});
    ov::plist::ReadResult r = ov::plist::readBuffer(std::string(in), {.maxExpandedBytes = limit});
    if (static_cast<bool>(pieces) != static_cast<bool>(r)) std::abort();
    if (!r && (pieces.error.code != r.error.code || pieces.error.describe() != r.error.describe())) std::abort();
    if (r && !pieces.root().deepEquals(r.root())) std::abort();
    // Only the limit tells the two reads apart, and neither holds more nodes than the input has bytes.
    if (r && !held) std::abort();
    if (!r && r.error.code != ov::plist::ReadErrorCode::ExpandsTooFar && held) std::abort();
    if (held && held.document->nodeCount() > in.size() + 64) std::abort();
    if (held) {
        ov::plist::ReadResult again = ov::plist::readMemory(ov::plist::writeBinary(held.root()),
                                                            {.maxExpandedBytes = ov::plist::kUnlimitedExpansion});
        if (!again || again.document->nodeCount() > held.document->nodeCount()) std::abort();
    }
    if (!r) {
        if (r.error.code == ov::plist::ReadErrorCode::None || !r.error.binary) std::abort();
        return 0;
    }
    const std::string json = ov::plist::toJson(r.root());
    ov::plist::ReadResult fromJson = ov::plist::readMemory(json, {.json = true});
    if (!fromJson || ov::plist::toJson(fromJson.root()) != json) std::abort();
    if (!r.root().deepEquals(ov::plist::readMemory(ov::plist::writeBinary(r.root())).root())) std::abort();
    // Dates may carry fractions the XML form drops, so only readability is checked.
    const std::string xml = ov::plist::writeXml(r.root());
    const ov::plist::ReadResult fromXml = ov::plist::readMemory(xml);
    if (!fromXml) std::abort();
    compareSplitReads(xml, fromXml, std::size_t{1} + (size ? data[0] % 7u : 0u));
    return 0;
}
