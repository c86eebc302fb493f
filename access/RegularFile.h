//===- RegularFile.h - the files a library names, opened carefully, and their identity ---*- C++ -*-===//
//
// A library names files the user or anyone may have replaced by a folder, a pipe or a
// device: these open through the platform's one way to open for reading (regular files
// only, never blocking) and carry the identity that tells one version of a file from the
// next.
//
// Owns: an open RegularFile owns its descriptor. Threads: any (one object per thread).
//===----------------------------------------------------------------------------===//
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "platform/system/Files.h"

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
    /// None when path is missing, not a regular file, larger than maxBytes or cannot be
    /// opened.
    [[nodiscard]] static std::optional<RegularFile> open(
        const std::string& path, std::uint64_t maxBytes = std::numeric_limits<std::uint64_t>::max());

    [[nodiscard]] const FileIdentity& identity() const noexcept { return _identity; }
    /// Reads up to size bytes (fewer only at the end); -1 on an error.
    [[nodiscard]] long read(char* into, std::size_t size) const;
    /// The rest of the file; none when more than limit bytes remain or a read fails.
    [[nodiscard]] std::optional<std::string> readAll(std::uint64_t limit) const;
    /// A second descriptor of the same open file, close-on-exec, for a reader that closes
    /// what it is given; -1 when none can be made.
    [[nodiscard]] int duplicateDescriptor() const noexcept;

private:
    RegularFile(platform::ReadableFile file, FileIdentity identity) : _file(std::move(file)), _identity(identity) {}
    platform::ReadableFile _file;
    FileIdentity _identity;
};

[[nodiscard]] FileIdentity identityOf(const struct stat& status) noexcept;

}  // namespace ov::access
