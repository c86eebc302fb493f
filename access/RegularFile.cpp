//===- RegularFile.cpp - reading files the library names, carefully ---*- C++ -*-===//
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

std::optional<RegularFile> RegularFile::open(const std::string& path) {
    // O_NONBLOCK: opening a FIFO the library names must not hang the host; the type is
    // then checked on the descriptor itself, so nothing can swap the file in between.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return std::nullopt;
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        return std::nullopt;
    }
    // Regular files never block; plain reads are simpler to reason about.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) (void)::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return RegularFile(fd, identityOf(status));
}

RegularFile::~RegularFile() {
    if (_fd >= 0) ::close(_fd);
}

long RegularFile::read(char* into, std::size_t size) const {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::read(_fd, into + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return -1;
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    return static_cast<long>(done);
}

std::optional<std::string> RegularFile::readAll(std::uint64_t limit) const {
    if (_identity.size > limit) return std::nullopt;
    std::string bytes(static_cast<std::size_t>(_identity.size), '\0');
    const long n = read(bytes.data(), bytes.size());
    if (n < 0) return std::nullopt;
    bytes.resize(static_cast<std::size_t>(n));
    // A file that grew since it was examined is read no further than its limit.
    char extra;
    if (static_cast<std::uint64_t>(n) == _identity.size && read(&extra, 1) == 1) return std::nullopt;
    return bytes;
}

int RegularFile::release() noexcept {
    const int fd = _fd;
    _fd = -1;
    return fd;
}

}  // namespace ov::access
