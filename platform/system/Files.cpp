//===- Files.cpp - existence, folder test and dates of files ---*- C++ -*-===//
#include "platform/system/Files.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

namespace ov::platform {

namespace {

// A path with an embedded NUL cannot name anything; refusing it keeps the C calls honest.
bool statPath(std::string_view path, struct stat& st) {
    if (path.empty() || path.find('\0') != std::string_view::npos) return false;
    return ::stat(std::string(path).c_str(), &st) == 0;
}

}  // namespace

bool fileExists(std::string_view path) {
    struct stat st {};
    return statPath(path, st);
}

bool isDirectory(std::string_view path) {
    struct stat st {};
    return statPath(path, st) && S_ISDIR(st.st_mode);
}

std::optional<Timestamp> modificationDate(std::string_view path) {
    struct stat st {};
    if (!statPath(path, st)) return std::nullopt;
    return Timestamp{static_cast<std::int64_t>(st.st_mtim.tv_sec), static_cast<std::int32_t>(st.st_mtim.tv_nsec)};
}

std::string deletingLastPathComponent(std::string_view path) {
    auto end = path.find_last_not_of('/');
    if (end == std::string_view::npos) return path.empty() ? std::string() : std::string("/");
    path = path.substr(0, end + 1);
    const auto slash = path.rfind('/');
    if (slash == std::string_view::npos) return std::string();
    const auto parentEnd = path.find_last_not_of('/', slash);
    if (parentEnd == std::string_view::npos) return std::string("/");
    return std::string(path.substr(0, parentEnd + 1));
}

std::string homeDirectory() {
    if (const char* home = std::getenv("HOME"); home && *home) return home;
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    struct passwd pw {};
    struct passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &pw, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir)
        return found->pw_dir;
    return "/";
}

std::string expandTilde(std::string_view path) {
    if (path == "~") return homeDirectory();
    if (path.starts_with("~/")) {
        std::string home = homeDirectory();
        if (home.size() > 1 && home.back() == '/') home.pop_back();
        if (home == "/") home.clear();
        return home + std::string(path.substr(1));
    }
    return std::string(path);
}

ReadableFile& ReadableFile::operator=(ReadableFile&& other) noexcept {
    if (this != &other) {
        if (_fd >= 0) ::close(_fd);
        _fd = std::exchange(other._fd, -1);
        _size = other._size;
    }
    return *this;
}

ReadableFile::~ReadableFile() {
    if (_fd >= 0) ::close(_fd);
}

const char* fileKindName(mode_t mode) noexcept {
    if (S_ISFIFO(mode)) return "a named pipe";
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    if (S_ISSOCK(mode)) return "a socket";
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISREG(mode)) return "a regular file";
    return "not a file";
}

namespace {

OpenResult refused(OpenFailure failure, std::string reason) {
    OpenResult r;
    r.failure = failure;
    r.reason = std::move(reason);
    return r;
}

// The first folder on the way to path that may not be searched, or "" when every one
// may (so that the file itself is what is refused).
std::string unsearchableFolderOn(const std::string& path) {
    std::size_t slash = path.find('/', 1);
    while (slash != std::string::npos) {
        const std::string folder = path.substr(0, slash);
        if (::access(folder.c_str(), X_OK) != 0 && errno == EACCES) return folder;
        slash = path.find('/', slash + 1);
    }
    return {};
}

OpenResult refusedBySystem(const std::string& path, int err) {
    switch (err) {
    case ENOENT:
    case ENOTDIR: return refused(OpenFailure::NotFound, "cannot open " + path + ": no such file");
    case EACCES:
    case EPERM: {
        const std::string folder = unsearchableFolderOn(path);
        if (!folder.empty())
            return refused(OpenFailure::NotPermitted,
                           "cannot open " + path + ": permission denied on the folder " + folder);
        return refused(OpenFailure::NotPermitted, "cannot open " + path + ": permission denied");
    }
    case ENOMEM: return refused(OpenFailure::Other, "cannot open " + path + ": out of memory");
    default: return refused(OpenFailure::Other, "cannot open " + path + ": " + std::strerror(err));
    }
}

OpenResult checkedFile(const std::string& path, const struct stat& st, std::uint64_t maxBytes) {
    if (!S_ISREG(st.st_mode))
        return refused(OpenFailure::NotRegularFile,
                       "cannot read " + path + ": not a regular file: " + fileKindName(st.st_mode));
    if (static_cast<std::uint64_t>(st.st_size) > maxBytes)
        return refused(OpenFailure::TooLarge,
                       "cannot read " + path + ": larger than " + std::to_string(maxBytes) + " bytes");
    return {};
}

}  // namespace

OpenResult openForReading(const std::string& path, std::uint64_t maxBytes) {
    if (path.empty() || path.find('\0') != std::string::npos)
        return refused(OpenFailure::NotFound, "cannot open " + path + ": no such file");
    // Judged before the open as well as after it: opening a device or a pipe may itself
    // act on it (a terminal, a tape), and a pipe with a writer is nothing to read whole.
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return refusedBySystem(path, errno);
    if (OpenResult r = checkedFile(path, st, maxBytes); r.failure != OpenFailure::None) return r;
    // The path may have been replaced in between: O_NONBLOCK keeps a pipe put there from
    // holding the open, and fstat judges what was opened.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return refusedBySystem(path, errno);
    if (::fstat(fd, &st) != 0) {
        const int err = errno;
        ::close(fd);
        return refusedBySystem(path, err);
    }
    if (OpenResult bad = checkedFile(path, st, maxBytes); bad.failure != OpenFailure::None) {
        ::close(fd);
        return bad;
    }
    OpenResult r;
    r.file.emplace(fd, static_cast<std::uint64_t>(st.st_size));
    return r;
}

std::optional<std::string> readToEnd(int fd, std::uint64_t maxBytes, int* failure) {
    std::string bytes;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && static_cast<std::uint64_t>(st.st_size) <= maxBytes)
        bytes.reserve(static_cast<std::size_t>(st.st_size));
    char chunk[65536];
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            if (failure) *failure = errno;
            return std::nullopt;
        }
        // Reading on to one byte past the limit tells an input too large where its size is
        // not known beforehand (a pipe), or a file that grows while it is read.
        if (bytes.size() + static_cast<std::uint64_t>(n) > maxBytes) {
            if (failure) *failure = EFBIG;
            return std::nullopt;
        }
        bytes.append(chunk, static_cast<std::size_t>(n));
    }
    return bytes;
}

std::optional<std::string> readWholeFile(const std::string& path, std::uint64_t maxBytes) {
    OpenResult opened = openForReading(path, maxBytes);
    if (!opened) return std::nullopt;
    return readToEnd(opened.file->fd(), maxBytes);
}

namespace {

// The bytes to fd, the whole of them.
bool writeAll(int fd, std::string_view bytes) {
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        written += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

bool writeNewFile(const std::string& path, std::string_view bytes, unsigned mode) {
    if (path.empty() || path.find('\0') != std::string::npos) return false;
    const int fd =
        ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, static_cast<mode_t>(mode));
    if (fd < 0) return false;
    bool ok = writeAll(fd, bytes);
    if (::close(fd) != 0) ok = false;
    if (!ok) ::unlink(path.c_str());
    return ok;
}

bool writeFileAtomically(const std::string& path, std::string_view bytes, std::optional<unsigned> mode) {
    if (path.empty() || path.find('\0') != std::string::npos || path.back() == '/') return false;
    const auto slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string(".") : path.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    std::string temp = (slash == std::string::npos ? std::string() : folder) + "." + base + ".XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) return false;
    // mkstemp makes the file private; keep the mode of the file being replaced, else the
    // usual mode of a file the user makes.
    struct stat old {};
    ::fchmod(fd, mode ? static_cast<mode_t>(*mode) : ::stat(path.c_str(), &old) == 0 ? (old.st_mode & 07777) : 0644);
    bool ok = writeAll(fd, bytes);
    if (ok && ::fsync(fd) != 0) ok = false;
    if (::close(fd) != 0) ok = false;
    if (ok && ::rename(temp.c_str(), path.c_str()) != 0) ok = false;
    if (!ok) ::unlink(temp.c_str());
    return ok;
}

}  // namespace ov::platform
