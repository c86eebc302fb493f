//===- index_scan_fuzzer.cpp - libFuzzer target: the artwork library's track scan ---*- C++ -*-===//
//
// Any library text must be indexed or refused without a fault, and alike whatever the
// size of the pieces it is read in.
//===----------------------------------------------------------------------------===//
#include "access/TrackLocationIndex.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

std::optional<ov::access::TrackLocationIndex> indexInPieces(std::string_view text, std::size_t piece) {
    std::size_t at = 0;
    return ov::access::indexXmlLibrary(
        [&](char* buffer, std::size_t size) -> long {
            const std::size_t n = std::min({size, piece, text.size() - at});
            std::memcpy(buffer, text.data() + at, n);
            at += n;
            return static_cast<long>(n);
        },
        piece);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view in(reinterpret_cast<const char*>(data), size);
    const auto whole = indexInPieces(in, 1 << 16);
    const auto cut = indexInPieces(in, 3);  // every element cut somewhere
    if (whole.has_value() != cut.has_value()) std::abort();
    if (whole && whole->size() != cut->size()) std::abort();
    return 0;
}
