//===- PasteboardFile.h - pasteboard content at the system's edge ---*- C++ -*-===//
//
// Outside the process a pasteboard type travels under a MIME type: the player's library
// flavor as application/x-melvano-library+xml (an XML property list), types that are MIME
// types already as named. A pasteboard file carries several types together: an XML
// property list whose top-level dictionary maps each MIME type to its data.
//
// Pasteboard files come from outside and are read as untrusted input: at most
// kPasteboardFileSizeLimit bytes, regular files only, through the strict reader.
//
// Owns: returned texts pass to the caller. Threads: any.
//===----------------------------------------------------------------------------===//
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/plist/PlistValue.h"
#include "platform/services/Pasteboard.h"
#include "platform/system/Expected.h"
#include "platform/system/Export.h"

namespace ov::platform {

inline constexpr std::uint64_t kPasteboardFileSizeLimit = std::uint64_t{1} << 30;

/// The MIME type a pasteboard type travels under.
[[nodiscard]] OV_PLATFORM_EXPORT std::string mimeTypeForPasteboardType(std::string_view type);
/// The pasteboard type of a MIME type (the inverse of mimeTypeForPasteboardType).
[[nodiscard]] OV_PLATFORM_EXPORT std::string pasteboardTypeForMimeType(std::string_view mime);

/// The pasteboard file of the content: every type that holds data, in declared order.
[[nodiscard]] OV_PLATFORM_EXPORT std::string encodePasteboardFile(const Pasteboard& pasteboard);
/// Declares the file's types on pasteboard (new content owned by owner) with their data.
/// A one-line reason, the pasteboard untouched, when the bytes are not a pasteboard file.
OV_PLATFORM_EXPORT Expected<void> decodePasteboardFile(std::string&& bytes, Pasteboard& pasteboard, const void* owner);
/// decodePasteboardFile of a file read already: root is its top level.
OV_PLATFORM_EXPORT Expected<void> decodePasteboardFile(const plist::Value& root, Pasteboard& pasteboard,
                                                       const void* owner);

/// The bytes of a regular file ("-": standard input) of at most limit bytes, or a one-line
/// reason.
OV_PLATFORM_EXPORT Expected<std::string> readBoundedInput(const std::string& path, std::uint64_t limit);

}  // namespace ov::platform
