//===- xml_reader_fuzzer.cpp - libFuzzer target: the XML property-list reader ---*- C++ -*-===//
//
// Any input must be read or refused without a fault; what is read must survive a
// round trip through the writer unchanged; read in small pieces (a size taken from the
// input), it must give the same values or the same error at the same place; so must it
// read in ranges on several threads, split at points taken from it.
//===----------------------------------------------------------------------------===//
#include "platform/plist/PlistJson.h"
#include "platform/plist/PlistReader.h"
#include "platform/plist/PlistWriter.h"
#include "split_compare.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view in(reinterpret_cast<const char*>(data), size);
    if (in.substr(0, 6) == "bplist") return 0;  // the binary target's input
    ov::plist::ReadResult r = ov::plist::readMemory(in);
    ov::plist::ReadResult pieces =
        ov::plist::readMemory(in, ov::plist::ReadOptions{std::size_t{1} + (size ? data[size / 2] % 29u : 0u)});
    if (static_cast<bool>(pieces) != static_cast<bool>(r)) std::abort();
    if (!r && (pieces.error.code != r.error.code || pieces.error.describe() != r.error.describe())) std::abort();
    if (r && !pieces.root().deepEquals(r.root())) std::abort();
    compareSplitReads(in, r, std::size_t{1} + (size ? data[0] % 7u : 0u));
    if (!r) {
        if (r.error.code == ov::plist::ReadErrorCode::None || r.error.byteOffset > size) std::abort();
        (void)r.error.describe();
        return 0;
    }
    (void)ov::plist::toJson(r.root(), true);
    ov::plist::ReadResult back = ov::plist::readMemory(ov::plist::writeXml(r.root()));
    if (!back || !back.root().deepEquals(r.root())) std::abort();
    return 0;
}
