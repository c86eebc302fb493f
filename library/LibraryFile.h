//===- LibraryFile.h - the library file's date, its reading and what it says of itself ---*- C++ -*-===//
//
// Owns: a read library keeps its document alive. Threads: any; no shared state.
//===----------------------------------------------------------------------------===//
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/plist/PlistReader.h"
#include "platform/system/Timestamp.h"

namespace ov::library {

/// The version assumed for a library that does not say which player wrote it.
inline constexpr std::intptr_t kVersionOfUnversionedLibrary = 3;

/// The file's modification date; the distant past when it cannot be examined (or there
/// is no path), so that it never equals the date of a completed read.
[[nodiscard]] ov::platform::Timestamp libraryFileDate(const std::optional<std::string>& path);

/// The whole file read as a property list; only a dictionary with at least one key is a library.
struct LibraryFile {
    ov::plist::ReadResult read;
    /// Why the file is no library, "" when it is one: the read's own reason ("cannot read
    /// /a/x.xml: not a regular file: a named pipe"), or what the file holds instead.
    std::string failure;
    [[nodiscard]] explicit operator bool() const noexcept { return failure.empty(); }
    [[nodiscard]] ov::plist::Value dictionary() const noexcept { return read.root(); }
};
[[nodiscard]] LibraryFile readLibraryFile(const std::optional<std::string>& path);

/// What a library says of the player that wrote it.
struct LibraryVersion {
    std::intptr_t major = kVersionOfUnversionedLibrary;
    std::optional<std::string> text;         ///< "Application Version"
    std::optional<std::string> musicFolder;  ///< the media folder it names
};
[[nodiscard]] LibraryVersion libraryVersion(ov::plist::Value library);

/// The major version of a version text: the leading decimal integer of its first
/// "."-separated piece (white space and a sign allowed; no digits give 0).
[[nodiscard]] std::intptr_t majorVersionOf(std::string_view versionText) noexcept;

}  // namespace ov::library
