//===- RegularFile.h - reading files the library names, carefully ---*- C++ -*-===//
//
// A library names files the user or anyone may have replaced by a folder, a pipe or a
// device: these open without blocking, read regular files only and stop at a limit.
//
// Owns: an open RegularFile owns its descriptor. Threads: any (one object per thread).
//===----------------------------------------------------------------------------===//
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace ov::access {

/// What identifies one version of a file: replaced or rewritten, one of these changes.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t size = 0;
    std::int64_t modifiedNanoseconds = 0;
    friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

class RegularFile {
public:
    /// None when path is missing, not a regular file, or cannot be opened.
    [[nodiscard]] static std::optional<RegularFile> open(const std::string& path);
    RegularFile(RegularFile&& other) noexcept : _fd(other._fd), _identity(other._identity) { other._fd = -1; }
    RegularFile& operator=(RegularFile&&) = delete;
    RegularFile(const RegularFile&) = delete;
    ~RegularFile();

    [[nodiscard]] int descriptor() const noexcept { return _fd; }
    [[nodiscard]] const FileIdentity& identity() const noexcept { return _identity; }
    /// Reads up to size bytes (fewer only at the end); -1 on an error.
    [[nodiscard]] long read(char* into, std::size_t size) const;
    /// The whole file; none when it is larger than limit or a read fails.
    [[nodiscard]] std::optional<std::string> readAll(std::uint64_t limit) const;
    /// Gives the descriptor away (to a reader that closes it).
    [[nodiscard]] int release() noexcept;

private:
    RegularFile(int fd, FileIdentity identity) : _fd(fd), _identity(identity) {}
    int _fd;
    FileIdentity _identity;
};

[[nodiscard]] FileIdentity identityOf(const struct stat& status) noexcept;

}  // namespace ov::access
