//===- json_reader_fuzzer.cpp - libFuzzer target: the JSON property-list reader ---*- C++ -*-===//
//
// Any input must be read or refused, with a line and column inside it, without a fault;
// what is read must be written as JSON that reads back to the same JSON, in either
// layout, and as a binary list that reads back equal.
//===----------------------------------------------------------------------------===//
#include "platform/plist/PlistJson.h"
#include "platform/plist/PlistReader.h"
#include "platform/plist/PlistWriter.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view in(reinterpret_cast<const char*>(data), size);
    if (in.substr(0, 6) == "bplist") return 0;  // the binary target's input
    ov::plist::ReadResult r = ov::plist::readMemory(in, {.json = true});
    if (!r) {
        if (r.error.code == ov::plist::ReadErrorCode::None || r.error.byteOffset > size) std::abort();
        (void)r.error.describe();
        return 0;
    }
    for (bool pretty : {false, true}) {
        const std::string json = ov::plist::toJson(r.root(), pretty);
        ov::plist::ReadResult back = ov::plist::readMemory(json, {.json = true});
        if (!back || ov::plist::toJson(back.root(), pretty) != json) std::abort();
    }
    if (!r.root().deepEquals(ov::plist::readMemory(ov::plist::writeBinary(r.root())).root())) std::abort();
    return 0;
}
