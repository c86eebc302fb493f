//===- Files.h - existence, folder test and dates of files; opening for reading ---*- C++ -*-===//
//
// Owns: a ReadableFile owns its descriptor. Threads: any.
//===----------------------------------------------------------------------------===//
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/system/Export.h"
#include "platform/system/Timestamp.h"

namespace ov::platform {

/// True when a file, folder or anything else exists at path (symbolic links followed).
[[nodiscard]] OV_PLATFORM_EXPORT bool fileExists(std::string_view path);
/// True when path names an existing folder; a missing path or a file is not a folder.
[[nodiscard]] OV_PLATFORM_EXPORT bool isDirectory(std::string_view path);
/// The modification date at full file-system precision; none when the file cannot be
/// examined.
[[nodiscard]] OV_PLATFORM_EXPORT std::optional<Timestamp> modificationDate(std::string_view path);
/// The path without its last component ("/a/b.xml" → "/a"; "b.xml" → ""; "/" → "/").
[[nodiscard]] OV_PLATFORM_EXPORT std::string deletingLastPathComponent(std::string_view path);
/// A leading "~" or "~/" replaced by the current user's home folder.
[[nodiscard]] OV_PLATFORM_EXPORT std::string expandTilde(std::string_view path);
/// The current user's home folder ($HOME, else the password database).
[[nodiscard]] OV_PLATFORM_EXPORT std::string homeDirectory();
/// A file opened by openForReading: its descriptor, closed with the object, and its size
/// as fstat gave it when it was opened.
class OV_PLATFORM_EXPORT ReadableFile {
public:
    ReadableFile(int fd, std::uint64_t size) noexcept : _fd(fd), _size(size) {}
    ReadableFile(ReadableFile&& other) noexcept : _fd(other._fd), _size(other._size) { other._fd = -1; }
    ReadableFile& operator=(ReadableFile&& other) noexcept;
    ReadableFile(const ReadableFile&) = delete;
    ReadableFile& operator=(const ReadableFile&) = delete;
    ~ReadableFile();

    [[nodiscard]] int fd() const noexcept { return _fd; }
    [[nodiscard]] std::uint64_t size() const noexcept { return _size; }

private:
    int _fd;
    std::uint64_t _size;
};

/// Why openForReading refused a path.
enum class OpenFailure {
    None,
    NotFound,        ///< nothing at the path, or a folder on the way is missing
    NotPermitted,    ///< the file may not be read, or a folder on its path not searched
    NotRegularFile,  ///< a named pipe, device, socket or folder
    TooLarge,        ///< larger than the caller's limit
    Other,           ///< any other refusal of the system's (the reason names it)
};

struct OV_PLATFORM_EXPORT OpenResult {
    std::optional<ReadableFile> file;
    OpenFailure failure = OpenFailure::None;
    /// The whole reason, path included: "cannot read /a/x.xml: not a regular file: a named
    /// pipe", "cannot open /a/x.xml: permission denied on the folder /a".
    std::string reason;

    [[nodiscard]] explicit operator bool() const noexcept { return file.has_value(); }
};

/// What kind of file a mode names, for messages: "a named pipe", "a character device", "a
/// block device", "a socket", "a folder", "a regular file", else "not a file".
[[nodiscard]] OV_PLATFORM_EXPORT const char* fileKindName(mode_t mode) noexcept;

/// The one way to open a file for reading: without blocking (a named pipe with no
/// writer, or a device, never holds the caller) and close-on-exec; checked with fstat to
/// be a regular file of at most maxBytes before any byte is read. Symbolic links are
/// followed, so a link is judged by what it leads to.
[[nodiscard]] OV_PLATFORM_EXPORT OpenResult openForReading(const std::string& path, std::uint64_t maxBytes);

/// Reads fd (a file, a pipe) to its end; none when a read fails, *failure then holding its
/// errno, or when more than maxBytes come, *failure then EFBIG.
[[nodiscard]] OV_PLATFORM_EXPORT std::optional<std::string> readToEnd(int fd, std::uint64_t maxBytes,
                                                                      int* failure = nullptr);
/// Reads a whole regular file (see openForReading) of at most maxBytes; none when it
/// cannot be read.
[[nodiscard]] OV_PLATFORM_EXPORT std::optional<std::string> readWholeFile(const std::string& path,
                                                                          std::uint64_t maxBytes = std::uint64_t{1}
                                                                                                   << 30);
/// Writes a file by writing a temporary file in the same folder and renaming it over path.
/// The file gets mode when given, else the mode of the file it replaces, else 0644.
[[nodiscard]] OV_PLATFORM_EXPORT bool writeFileAtomically(const std::string& path, std::string_view bytes,
                                                          std::optional<unsigned> mode = std::nullopt);
/// Makes a file that did not exist (a link there is not followed) with bytes and mode,
/// and does not wait for the disk: for a file that lives no longer than the process, in a
/// folder of its own. On failure nothing is left at path.
[[nodiscard]] OV_PLATFORM_EXPORT bool writeNewFile(const std::string& path, std::string_view bytes, unsigned mode);

}  // namespace ov::platform
