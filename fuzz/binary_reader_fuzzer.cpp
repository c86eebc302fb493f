//===- binary_reader_fuzzer.cpp - libFuzzer target: the binary property-list reader ---*- C++ -*-===//
//
// Inputs are read as binary lists (the header is put in front when missing, so the
// fuzzer spends its time on objects, offsets and the trailer). What is read must be
// written as XML that reads back; read in small pieces (a size taken from the input),
// it must give the same values or the same error at the same place.
//===----------------------------------------------------------------------------===//
#include "platform/plist/PlistJson.h"
#include "platform/plist/PlistReader.h"
#include "platform/plist/PlistWriter.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string in(reinterpret_cast<const char*>(data), size);
    if (in.compare(0, 8, "bplist00") != 0) in.insert(0, "bplist00");
    ov::plist::ReadResult pieces =
        ov::plist::readMemory(in, ov::plist::ReadOptions{std::size_t{1} + (size ? data[size / 2] % 29u : 0u)});
    ov::plist::ReadResult r = ov::plist::readBuffer(std::move(in));
    if (static_cast<bool>(pieces) != static_cast<bool>(r)) std::abort();
    if (!r && (pieces.error.code != r.error.code || pieces.error.describe() != r.error.describe())) std::abort();
    if (r && !pieces.root().deepEquals(r.root())) std::abort();
    if (!r) {
        if (r.error.code == ov::plist::ReadErrorCode::None || !r.error.binary) std::abort();
        return 0;
    }
    (void)ov::plist::toJson(r.root());
    // Dates may carry fractions the XML form drops, so only readability is checked.
    if (!ov::plist::readMemory(ov::plist::writeXml(r.root()))) std::abort();
    return 0;
}
