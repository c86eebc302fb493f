//===- Files.cpp - existence, folder test and dates of files ---*- C++ -*-===//
#include "platform/Files.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace ov::platform {

namespace {

// A path with an embedded NUL cannot name anything; refusing it keeps the C calls honest.
bool statPath(std::string_view path, struct stat& st) {
    if (path.empty() || path.find('\0') != std::string_view::npos) return false;
    // The copy supplies the terminating NUL that a string_view does not promise. stat follows
    // links, so a dangling link counts as missing.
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
    // Trailing slashes are not a component: "/a/b/" is cut to "/a/b" first and gives "/a". A path
    // of slashes alone stays "/".
    auto end = path.find_last_not_of('/');
    if (end == std::string_view::npos) return path.empty() ? std::string() : std::string("/");
    path = path.substr(0, end + 1);
    const auto slash = path.rfind('/');
    if (slash == std::string_view::npos) return std::string();
    // Searching back from the slash skips a run of them: "/a//b" gives "/a". When only slashes
    // precede the last component, as in "/a", the parent is the root.
    const auto parentEnd = path.find_last_not_of('/', slash);
    if (parentEnd == std::string_view::npos) return std::string("/");
    return std::string(path.substr(0, parentEnd + 1));
}

std::string homeDirectory() {
    if (const char* home = std::getenv("HOME"); home && *home) return home;
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf gives -1 when the system states no limit, hence the fallback size.
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    struct passwd pw {};
    struct passwd* found = nullptr;
    // getpwuid_r also returns 0 when the user has no entry, leaving found null. pw_dir points into
    // buffer, so it is copied into the result before buffer goes.
    if (::getpwuid_r(::getuid(), &pw, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir)
        return found->pw_dir;
    return "/";
}

std::string expandTilde(std::string_view path) {
    if (path == "~") return homeDirectory();
    if (path.starts_with("~/")) {
        std::string home = homeDirectory();
        if (home.size() > 1 && home.back() == '/') home.pop_back();
        // With the root as home, "~/x" becomes "/x", not "//x", because substr(1) below keeps the
        // slash.
        if (home == "/") home.clear();
        return home + std::string(path.substr(1));
    }
    // Another user's "~name/x" is returned unchanged, like any other path.
    return std::string(path);
}

std::optional<std::string> readWholeFile(const std::string& path) {
    if (path.empty() || path.find('\0') != std::string::npos) return std::nullopt;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::string bytes;
    struct stat st {};
    // The size only saves reallocations. The loop reads until end of file, so a file that grows or
    // reports size 0 is still read whole.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) bytes.reserve(static_cast<std::size_t>(st.st_size));
    char chunk[65536];
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            ::close(fd);
            return std::nullopt;
        }
        bytes.append(chunk, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return bytes;
}

bool writeFileAtomically(const std::string& path, std::string_view bytes, std::optional<unsigned> mode) {
    if (path.empty() || path.find('\0') != std::string::npos || path.back() == '/') return false;
    const auto slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string(".") : path.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    // For "/a/b.xml" the template is "/a/.b.xml.XXXXXX", whose X's mkstemp overwrites in place.
    // Sharing the folder matters, since rename cannot cross file systems.
    std::string temp = (slash == std::string::npos ? std::string() : folder) + "." + base + ".XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) return false;
    // mkstemp makes the file private; keep the mode of the file being replaced, else the
    // usual mode of a file the user makes.
    struct stat old {};
    ::fchmod(fd, mode ? static_cast<mode_t>(*mode) : ::stat(path.c_str(), &old) == 0 ? (old.st_mode & 07777) : 0644);
    bool ok = true;
    std::size_t written = 0;
    while (ok && written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR) continue;
        // A short write is no failure: the loop goes on from written.
        if (n <= 0) ok = false;
        else written += static_cast<std::size_t>(n);
    }
    // The data must reach the disk before the rename, or a crash could leave path naming an
    // incomplete file.
    if (ok && ::fsync(fd) != 0) ok = false;
    if (::close(fd) != 0) ok = false;
    // Until this succeeds path keeps its old content, so any earlier failure costs only the
    // temporary file, removed below.
    if (ok && ::rename(temp.c_str(), path.c_str()) != 0) ok = false;
    if (!ok) ::unlink(temp.c_str());
    return ok;
}

}  // namespace ov::platform
