//===- PlistWriter.h - write XML and binary property lists ---*- C++ -*-===//
//
// Writes the XML form a desktop player writes: declaration, DOCTYPE, <plist
// version="1.0">, tab indentation, a dictionary's scalar values on the key's line.
// Reading back what was written gives an equal value, with two limits of the XML
// form: dates are written to the second, and string bytes that are not UTF-8 are
// written as U+FFFD. Control characters, U+FFFE and U+FFFF are written as character
// references (which this layer reads back, and other XML readers refuse).
//
// Owns: returned text passes to the caller. Threads: reentrant.
//===----------------------------------------------------------------------------===//
#pragma once

#include "platform/plist/PlistJson.h"
#include "platform/plist/PlistValue.h"
#include "platform/system/Expected.h"
#include "platform/system/Export.h"

#include <optional>
#include <string>

namespace ov::plist {

/// None writes an empty dictionary.
[[nodiscard]] OV_PLATFORM_EXPORT std::string writeXml(Value root);
/// The same text handed to write in pieces, so that a large value's text never sits
/// whole in memory; false as soon as write refuses a piece.
[[nodiscard]] OV_PLATFORM_EXPORT bool writeXml(Value root, const TextSink& write);

/// The binary form ("bplist00"): every value the readers give reads back equal, dates
/// with their fractions. None writes an empty dictionary.
[[nodiscard]] OV_PLATFORM_EXPORT std::string writeBinary(Value root);

/// The key path ("Tracks.12.Name", "Playlists[3]") of the first key or string that holds
/// a character XML 1.0 cannot carry at all (a control character other than tab, line
/// feed and carriage return, U+FFFE or U+FFFF; binary lists and JSON may hold them); none
/// when every text can be written. writeXml writes such characters as references that
/// XML readers refuse.
[[nodiscard]] OV_PLATFORM_EXPORT std::optional<std::string> findTextXmlCannotCarry(Value root);

/// Writes (in pieces) through platform::OutputFile: a temporary file in the same folder,
/// synced, then renamed over path; a symbolic link is followed (the file it names is
/// replaced, the link kept), permissions kept. On failure path is left as it was and
/// the error says why.
OV_PLATFORM_EXPORT platform::Expected<void> writeXmlFile(Value root, const std::string& path);

}  // namespace ov::plist
