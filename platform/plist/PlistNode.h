//===- PlistNode.h - the compact node of a property-list document ---*- C++ -*-===//
//
// Internal to platform/plist. A node is three 32-bit words: a type word (type, flags
// and, for a dictionary's entry, its key's number in the document's key table) and two
// payload words: offset and length of a string or data, first entry and count of a
// container, or the 64-bit bits of a number or date. A dictionary's entry is one node:
// its value with its key's number.
//
// Owns: nothing (plain data). Threads: immutable once a document is made.
//===----------------------------------------------------------------------------===//
#pragma once

#include "platform/plist/PlistValue.h"
#include "platform/system/Export.h"

#include <cstdint>
#include <cstring>

namespace ov::plist::detail {

struct OV_PLATFORM_EXPORT Node {
    std::uint32_t word = 0;
    std::uint32_t a = 0;
    std::uint32_t b = 0;
};
static_assert(sizeof(Node) == 12, "the memory goal depends on 12-byte nodes");

inline constexpr std::uint32_t kTypeMask = 0x7;
/// Set while reading when the node's bytes still need decoding (entities, CDATA,
/// line ends, base64); cleared before the document is handed out.
inline constexpr std::uint32_t kPending = 0x8;
/// An integer above INT64_MAX, payload read as uint64.
inline constexpr std::uint32_t kBigUnsigned = 0x20;
/// The key's number sits above the type and flags.
inline constexpr unsigned kKeyShift = 6;
inline constexpr std::uint32_t kValueBits = (std::uint32_t{1} << kKeyShift) - 1;
inline constexpr std::uint32_t kMaxKeys = std::uint32_t{1} << (32 - kKeyShift);

inline Type nodeType(const Node& n) noexcept { return static_cast<Type>(n.word & kTypeMask); }
inline std::uint32_t entryKey(const Node& n) noexcept { return n.word >> kKeyShift; }
inline Node withKey(const Node& value, std::uint32_t key) noexcept {
    return Node{(value.word & kValueBits) | key << kKeyShift, value.a, value.b};
}

inline std::uint64_t payload(const Node& n) noexcept {
    return static_cast<std::uint64_t>(n.a) | (static_cast<std::uint64_t>(n.b) << 32);
}

inline Node makeScalar(Type t, std::uint64_t bits, std::uint32_t flags = 0) noexcept {
    return Node{static_cast<std::uint32_t>(t) | flags, static_cast<std::uint32_t>(bits),
                static_cast<std::uint32_t>(bits >> 32)};
}

inline Node makeSpan(Type t, std::uint32_t offset, std::uint32_t length, std::uint32_t flags = 0) noexcept {
    return Node{static_cast<std::uint32_t>(t) | flags, offset, length};
}

inline std::uint64_t doubleBits(double d) noexcept {
    std::uint64_t u;
    std::memcpy(&u, &d, sizeof u);
    return u;
}

inline double bitsDouble(std::uint64_t u) noexcept {
    double d;
    std::memcpy(&d, &u, sizeof d);
    return d;
}

}  // namespace ov::plist::detail
