//===- PlistJson.h - property-list values as JSON ---*- C++ -*-===//
//
// Dictionaries become objects (keys in order), arrays arrays, strings strings,
// integers numbers with all their digits, reals the shortest number that reads back
// exactly, with ".0" when it has neither fraction nor exponent (1000.0, -0.0), so that it
// reads back as a real ({"$real":"nan"|"inf"|"-inf"} when not finite), booleans
// true/false, dates {"$date":"YYYY-MM-DDTHH:MM:SSZ"}, data {"$data":BASE64}; pretty
// output puts a space after each ':', as in its other members. ReadOptions::json reads
// it back.
//
// Owns: nothing; output goes to the caller's string. Threads: reentrant.
//===----------------------------------------------------------------------------===//
#pragma once

#include "platform/plist/PlistValue.h"
#include "platform/system/Export.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace ov::plist {

/// Takes one piece of a text being written; false stops the writer.
using TextSink = std::function<bool(std::string_view piece)>;
/// About the size of the pieces the streaming writers hand over (a longer string or data
/// value makes its piece longer).
inline constexpr std::size_t kTextPieceBytes = std::size_t{1} << 20;

/// None gives "null". Pretty output indents by two spaces.
[[nodiscard]] OV_PLATFORM_EXPORT std::string toJson(Value v, bool pretty = false);
/// The same text as toJson and a line end, handed to write in pieces, so that a large
/// value's text never sits whole in memory; false as soon as write refuses a piece.
[[nodiscard]] OV_PLATFORM_EXPORT bool writeJson(Value v, bool pretty, const TextSink& write);
/// A JSON string literal with quotes; control characters, '"' and '\\' escaped,
/// other UTF-8 kept as is, invalid bytes replaced by U+FFFD.
OV_PLATFORM_EXPORT void appendJsonString(std::string& out, std::string_view utf8);
/// The text as a string literal, or null when there is none; with a key, `"key":` first.
OV_PLATFORM_EXPORT void appendJsonTextOrNull(std::string& out, std::optional<std::string_view> utf8);
OV_PLATFORM_EXPORT void appendJsonKeyText(std::string& out, std::string_view key, std::optional<std::string_view> utf8);
/// "YYYY-MM-DDTHH:MM:SSZ" in UTC, seconds truncated toward minus infinity; dates
/// outside years 1 to 9999 are clamped to that range, a NaN is 1970-01-01.
[[nodiscard]] OV_PLATFORM_EXPORT std::string formatDate(Date d);

}  // namespace ov::plist
