//===- RegularFile.cpp - the files a library names, opened carefully, and their identity ---*- C++ -*-===//
#include "access/RegularFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace ov::access {

FileIdentity identityOf(const struct stat& status) noexcept {
    return {static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino),
            static_cast<std::uint64_t>(status.st_size),
            static_cast<std::int64_t>(status.st_mtim.tv_sec) * 1'000'000'000 + status.st_mtim.tv_nsec};
}

std::optional<RegularFile> RegularFile::open(const std::string& path, std::uint64_t maxBytes) {
    platform::OpenResult opened = platform::openForReading(path, maxBytes);
    if (!opened) return std::nullopt;
    // The identity is taken from the open descriptor, so it is that of the bytes read.
    struct stat status {};
    if (::fstat(opened.file->fd(), &status) != 0) return std::nullopt;
    return RegularFile(std::move(*opened.file), identityOf(status));
}

long RegularFile::read(char* into, std::size_t size) const {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::read(_file.fd(), into + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return -1;
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    return static_cast<long>(done);
}

std::optional<std::string> RegularFile::readAll(std::uint64_t limit) const {
    if (_identity.size > limit) return std::nullopt;
    // A file that grew since it was opened is read no further than the size it had.
    return platform::readToEnd(_file.fd(), _identity.size);
}

int RegularFile::duplicateDescriptor() const noexcept { return ::fcntl(_file.fd(), F_DUPFD_CLOEXEC, 0); }

}  // namespace ov::access
