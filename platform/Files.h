//===- Files.h - existence, folder test and dates of files ---*- C++ -*-===//
//
// Owns: nothing. Threads: any.
//===----------------------------------------------------------------------------===//
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/Timestamp.h"

namespace ov::platform {

/// True when a file, folder or anything else exists at path (symbolic links followed).
[[nodiscard]] bool fileExists(std::string_view path);
/// True when path names an existing folder; a missing path or a file is not a folder.
[[nodiscard]] bool isDirectory(std::string_view path);
/// The modification date at full file-system precision; none when the file cannot be
/// examined.
[[nodiscard]] std::optional<Timestamp> modificationDate(std::string_view path);
/// The path without its last component ("/a/b.xml" → "/a"; "b.xml" → ""; "/" → "/").
[[nodiscard]] std::string deletingLastPathComponent(std::string_view path);
/// A leading "~" or "~/" replaced by the current user's home folder.
[[nodiscard]] std::string expandTilde(std::string_view path);
/// The current user's home folder ($HOME, else the password database).
[[nodiscard]] std::string homeDirectory();
/// Reads a whole file; none when it cannot be read.
[[nodiscard]] std::optional<std::string> readWholeFile(const std::string& path);
/// Writes a file by writing a temporary file in the same folder and renaming it over path.
/// The file gets mode when given, else the mode of the file it replaces, else 0644.
[[nodiscard]] bool writeFileAtomically(const std::string& path, std::string_view bytes,
                                       std::optional<unsigned> mode = std::nullopt);

}  // namespace ov::platform
