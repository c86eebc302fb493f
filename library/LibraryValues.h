//===- LibraryValues.h - how the library model reads values of the library file ---*- C++ -*-===//
//
// Every reader of track and playlist dictionaries goes through these few functions, so
// that a value of an unexpected type means the same everywhere: it counts as absent.
// A boolean is never a number, and a real is never an integer.
//
// Owns: nothing (views into documents). Threads: any; pure functions.
//===----------------------------------------------------------------------------===//
#pragma once

#include <charconv>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "platform/plist/PlistValue.h"

namespace ov::library {

// Keys of the library file that the host has no constant for.
inline constexpr std::string_view kLocationKey = "Location";
inline constexpr std::string_view kMovieKey = "Movie";
inline constexpr std::string_view kHasVideoKey = "Has Video";
inline constexpr std::string_view kTotalTimeKey = "Total Time";
inline constexpr std::string_view kAlbumKey = "Album";
inline constexpr std::string_view kDistinguishedKindKey = "Distinguished Kind";
inline constexpr std::string_view kProtectedKey = "Protected";

/// A truth value: the boolean true, or a number other than 0.
[[nodiscard]] inline bool isMarkerValue(ov::plist::Value v) noexcept {
    if (const auto flag = v.asBoolean()) return *flag;
    if (const auto number = v.asNumber()) return *number != 0.0;
    return false;
}

[[nodiscard]] inline bool isMarkerSet(ov::plist::Value dictionary, std::string_view key) noexcept {
    return isMarkerValue(dictionary.get(key));
}

/// Only presence counts, whatever the value.
[[nodiscard]] inline bool hasKey(ov::plist::Value dictionary, std::string_view key) noexcept {
    return !dictionary.get(key).isNone();
}

/// An integer or a real; none for a boolean or any other type.
[[nodiscard]] inline std::optional<double> numberFor(ov::plist::Value dictionary, std::string_view key) noexcept {
    return dictionary.get(key).asNumber();
}

[[nodiscard]] inline std::optional<std::string_view> textFor(ov::plist::Value dictionary,
                                                             std::string_view key) noexcept {
    return dictionary.get(key).asString();
}

/// The text as an owned field value (the host's records keep their own strings).
[[nodiscard]] inline std::optional<std::string> ownedTextFor(ov::plist::Value dictionary, std::string_view key) {
    if (const auto text = textFor(dictionary, key)) return std::string(*text);
    return std::nullopt;
}

/// Room for the decimal text of any 64-bit integer, sign included.
using IntegerTextBuffer = char[24];

/// The decimal text of an integer value, written into buf; none for any other type.
[[nodiscard]] inline std::optional<std::string_view> integerText(ov::plist::Value v, IntegerTextBuffer& buf) noexcept {
    if (!v.is(ov::plist::Type::Integer)) return std::nullopt;
    std::to_chars_result r{};
    if (v.isBigUnsigned()) r = std::to_chars(buf, buf + sizeof buf, v.asUnsigned().value_or(0));
    else r = std::to_chars(buf, buf + sizeof buf, v.asInteger().value_or(0));
    return std::string_view(buf, static_cast<std::size_t>(r.ptr - buf));
}

/// The leading decimal integer of a text as the C library reads one in the C locale:
/// white space, an optional sign, ASCII digits up to the first other character; no
/// digits give 0; too large a value stops at the 64-bit limit of its sign.
[[nodiscard]] inline std::int64_t leadingInteger(std::string_view text) noexcept {
    std::size_t i = 0;
    auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; };
    while (i < text.size() && isSpace(text[i])) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    // Accumulated as a magnitude, so that the most negative value is reachable.
    constexpr std::uint64_t limitPositive = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    const std::uint64_t limit = negative ? limitPositive + 1 : limitPositive;
    std::uint64_t magnitude = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        const auto digit = static_cast<std::uint64_t>(text[i] - '0');
        if (magnitude > (limit - digit) / 10) {
            magnitude = limit;
            break;
        }
        magnitude = magnitude * 10 + digit;
    }
    if (!negative) return static_cast<std::int64_t>(magnitude);
    return magnitude == limitPositive + 1 ? std::numeric_limits<std::int64_t>::min()
                                          : -static_cast<std::int64_t>(magnitude);
}

/// The same reading, stopping at the 32-bit limits.
[[nodiscard]] inline std::int32_t leadingInteger32(std::string_view text) noexcept {
    const std::int64_t v = leadingInteger(text);
    if (v > std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
    if (v < std::numeric_limits<std::int32_t>::min()) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(v);
}

}  // namespace ov::library
