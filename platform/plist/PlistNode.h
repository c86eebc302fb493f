//===- PlistNode.h - the compact node of a property-list document ---*- C++ -*-===//
//
// Internal to platform/plist. A node is two 32-bit words: a type word (type, flags
// and, for a dictionary's entry, its key's number in the document's key table) and a
// payload: a Boolean, an integer that fits in 32 bits, a date of whole seconds within
// 32 bits, a real a float holds exactly; else the offset in the text arena of the 8
// bytes of a number or date, or of a string's or data's length (a varint) and bytes;
// or, for a container, the index of its first child; a container of more than a few
// children has a head node there instead, its count, the children after it (a small
// count rides in the type word). A dictionary's entry is one node: its value with its
// key's number.
//
// Owns: nothing (plain data). Threads: immutable once a document is made.
//===----------------------------------------------------------------------------===//
#pragma once

#include "platform/plist/PlistValue.h"
#include "platform/system/Export.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace ov::plist::detail {

struct OV_PLATFORM_EXPORT Node {
    std::uint32_t word = 0;
    std::uint32_t a = 0;
};
static_assert(sizeof(Node) == 8, "the memory goal depends on 8-byte nodes");

inline constexpr std::uint32_t kTypeMask = 0x7;
/// An integer, real or date held in the payload itself.
inline constexpr std::uint32_t kInline = 0x8;
/// Marks a key node a dictionary's merge drops (a key node is never inline).
inline constexpr std::uint32_t kDropped = 0x8;
/// An integer above INT64_MAX, its 8 bytes read as uint64.
inline constexpr std::uint32_t kBigUnsigned = 0x20;
/// An inline integer above INT32_MAX, its payload read as uint32 (a date in seconds
/// since 1904 is one).
inline constexpr std::uint32_t kUnsigned32 = 0x10;
/// A container's count + 1 when it is at most kMaxInlineCount; 0: a head holds it.
inline constexpr unsigned kCountShift = 3;
inline constexpr std::uint32_t kCountBits = std::uint32_t{7} << kCountShift;
inline constexpr std::uint32_t kMaxInlineCount = 6;
/// The key's number sits above the type and flags.
inline constexpr unsigned kKeyShift = 6;
inline constexpr std::uint32_t kValueBits = (std::uint32_t{1} << kKeyShift) - 1;
inline constexpr std::uint32_t kMaxKeys = std::uint32_t{1} << (32 - kKeyShift);
/// What a walk of a value counts for its node against an expansion limit: fixed, so
/// that a limit refuses the same lists whatever a node's size.
inline constexpr std::uint64_t kWalkValueBytes = 12;
/// The most bytes a text's length takes in front of it.
inline constexpr std::size_t kMaxLengthBytes = 5;

inline Type nodeType(const Node& n) noexcept { return static_cast<Type>(n.word & kTypeMask); }
inline std::uint32_t entryKey(const Node& n) noexcept { return n.word >> kKeyShift; }
inline Node withKey(const Node& value, std::uint32_t key) noexcept {
    return Node{(value.word & kValueBits) | key << kKeyShift, value.a};
}
inline bool isContainer(const Node& n) noexcept {
    const Type t = nodeType(n);
    return t == Type::Array || t == Type::Dictionary;
}
/// Whether the payload is an offset into the text arena (moved with the text).
inline bool inText(const Node& n) noexcept {
    switch (nodeType(n)) {
    case Type::String:
    case Type::Data: return true;
    case Type::Integer:
    case Type::Real:
    case Type::Date: return !(n.word & kInline);
    default: return false;
    }
}

inline Node makeNode(Type t, std::uint32_t payload, std::uint32_t flags = 0) noexcept {
    return Node{static_cast<std::uint32_t>(t) | flags, payload};
}
/// The index of a container's first child, and its count, in `nodes`.
inline std::uint32_t firstChild(const Node& n) noexcept { return n.a + ((n.word & kCountBits) ? 0 : 1); }
inline std::uint32_t childCount(const Node* nodes, const Node& n) noexcept {
    const std::uint32_t c = (n.word & kCountBits) >> kCountShift;
    return c ? c - 1 : nodes[n.a].a;
}
/// What names a container's run of children: two places that share it share this.
inline std::uint64_t runOf(const Node* nodes, const Node& n) noexcept {
    return std::uint64_t{firstChild(n)} << 32 | childCount(nodes, n);
}
/// Writes the head of a container of `count` children at out (index `at`) when it needs
/// one (it reads as a Boolean to what moves nodes: neither text nor container), its
/// children to follow; returns the nodes written; `container` is its node.
inline std::size_t placeHead(Node* out, std::uint32_t at, Type t, std::size_t count, Node& container) noexcept {
    if (count <= kMaxInlineCount) {
        container = makeNode(t, at, static_cast<std::uint32_t>(count + 1) << kCountShift);
        return 0;
    }
    container = makeNode(t, at);
    out[0] = makeNode(Type::Boolean, static_cast<std::uint32_t>(count));
    return 1;
}
/// Writes a container of `count` children at out (index `at`): its head, then the children.
inline std::size_t placeContainer(Node* out, std::uint32_t at, Type t, const Node* children, std::size_t count,
                                  Node& container) noexcept {
    const std::size_t head = placeHead(out, at, t, count, container);
    if (count) std::memcpy(out + head, children, count * sizeof(Node));
    return head + count;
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

/// The inline node of an integer, real or date of these 64 bits (as the wide form
/// holds them), when the payload holds them exactly.
inline bool inlineScalar(Type t, std::uint64_t bits, std::uint32_t flags, Node& out) noexcept {
    std::uint32_t payload;
    switch (t) {
    case Type::Integer: {
        const auto v = static_cast<std::int64_t>(bits);
        if (flags & kBigUnsigned || v < INT32_MIN || v > UINT32_MAX) return false;
        payload = static_cast<std::uint32_t>(v);
        if (v > INT32_MAX) flags |= kUnsigned32;
        break;
    }
    case Type::Date: {
        const double d = bitsDouble(bits);
        if (!(d >= INT32_MIN && d <= INT32_MAX)) return false;
        const auto s = static_cast<std::int32_t>(d);
        if (doubleBits(static_cast<double>(s)) != bits) return false;  // a fraction, or -0
        payload = static_cast<std::uint32_t>(s);
        break;
    }
    case Type::Real: {
        const double d = bitsDouble(bits);
        const auto f = static_cast<float>(d);
        if (doubleBits(static_cast<double>(f)) != bits) return false;
        std::memcpy(&payload, &f, sizeof payload);
        break;
    }
    default: return false;
    }
    out = makeNode(t, payload, flags | kInline);
    return true;
}

/// The 64 bits of an inline integer, real or date.
inline std::uint64_t inlineBits(const Node& n) noexcept {
    switch (nodeType(n)) {
    case Type::Integer:
        if (n.word & kUnsigned32) return n.a;
        return static_cast<std::uint64_t>(static_cast<std::int64_t>(static_cast<std::int32_t>(n.a)));
    case Type::Date: return doubleBits(static_cast<double>(static_cast<std::int32_t>(n.a)));
    case Type::Real: {
        float f;
        std::memcpy(&f, &n.a, sizeof f);
        return doubleBits(static_cast<double>(f));
    }
    default: return n.a;
    }
}

/// Bytes a text of n bytes takes with its length in front.
inline std::size_t lengthBytes(std::size_t n) noexcept {
    std::size_t k = 1;
    for (; n >= 0x80; n >>= 7) ++k;
    return k;
}
/// Writes n's varint at out; returns its size.
inline std::size_t putLength(char* out, std::size_t n) noexcept {
    std::size_t k = 0;
    for (; n >= 0x80; n >>= 7) out[k++] = static_cast<char>(n | 0x80);
    out[k++] = static_cast<char>(n);
    return k;
}
/// The text whose length starts at p.
inline std::string_view textAt(const char* p) noexcept {
    auto* u = reinterpret_cast<const unsigned char*>(p);
    std::uint32_t n = u[0];
    if (n < 0x80) [[likely]]
        return {p + 1, n};
    n &= 0x7F;
    std::size_t k = 1;
    for (unsigned shift = 7;; shift += 7) {
        const std::uint32_t b = u[k++];
        n |= (b & 0x7F) << shift;
        if (b < 0x80) break;
    }
    return {p + k, n};
}
/// Puts the length of the `length` bytes written at `out + lengthBytes(bound)` in front
/// of them (moving them down when it is shorter); returns the bytes the whole takes.
inline std::size_t frameText(char* out, std::size_t length, std::size_t bound) noexcept {
    const std::size_t room = lengthBytes(bound), k = lengthBytes(length);
    if (k < room) std::memmove(out + k, out + room, length);
    putLength(out, length);
    return k + length;
}

}  // namespace ov::plist::detail
