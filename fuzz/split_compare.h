//===- split_compare.h - the XML read in ranges against the one-thread read ---*- C++ -*-===//
//
// Shared by the property-list fuzz targets: an XML input read in ranges split at points
// taken from it (each alone, then all at once) must give what the one-thread read gave:
// the same values, key table and node count, or the same error at the same place.
//
// Owns: nothing. Threads: the ranges are read one after another, for the fuzzer's pace
// (the tests run them on threads).
//===----------------------------------------------------------------------------===//
#pragma once

#include "platform/plist/PlistReader.h"
#include "platform/plist/PlistXmlRangesInternal.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

inline void compareSplitReads(std::string_view xml, const ov::plist::ReadResult& whole, std::size_t pieceBytes) {
    auto same = [&](const ov::plist::ReadResult& split) {
        if (static_cast<bool>(split) != static_cast<bool>(whole)) return false;
        if (!whole) return split.error.code == whole.error.code && split.error.describe() == whole.error.describe();
        const auto& a = split.document->keys();
        const auto& b = whole.document->keys();
        if (a.size() != b.size() || split.document->nodeCount() != whole.document->nodeCount()) return false;
        for (std::uint32_t i = 0; i < a.size(); ++i)
            if (a.text(i) != b.text(i)) return false;
        return split.root().deepEquals(whole.root());
    };
    std::vector<std::uint64_t> all;
    constexpr std::size_t kPoints = 8;
    for (std::size_t j = 1; j <= kPoints; ++j) {
        const std::uint64_t at = xml.size() * j / (kPoints + 1);
        all.push_back(at);
        const std::uint64_t one[] = {at};
        if (!same(ov::plist::detail::readXmlSplitForTesting(xml, one, pieceBytes, 1).result)) std::abort();
    }
    if (!same(ov::plist::detail::readXmlSplitForTesting(xml, all, pieceBytes, 1).result)) std::abort();
}
