//===- OutputFile.cpp - atomic replacement of a file the user named ---*- C++ -*-===//
#include "platform/system/OutputFile.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>
#include <optional>
#include <utility>

#include "platform/system/Files.h"

namespace ov::platform {
namespace {

// Links nested deeper than this are taken for a loop, as the kernel does.
constexpr int kMaxLinks = 40;

std::string folderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The file a chain of symbolic links ends at (which may not exist yet).
Expected<std::string> followLinks(std::string path) {
    for (int hops = 0; hops <= kMaxLinks; ++hops) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            return path;
        }
        char target[PATH_MAX];
        ssize_t n = ::readlink(path.c_str(), target, sizeof target - 1);
        if (n < 0) {
            return fail(ErrorCode::Io, "cannot read the link " + path + ": " + std::strerror(errno));
        }
        std::string next(target, static_cast<std::size_t>(n));
        path = next.starts_with('/') ? next : folderOf(path) + "/" + next;
    }
    return fail(ErrorCode::Failed, path + ": too many levels of symbolic links");
}

// How many taken names a temporary file tries before it gives up, as mkstemp does.
constexpr int kTemporaryNameAttempts = 100;

// Makes prefix + six random letters, exclusively (a link there is never followed), with
// open(2)'s mode so that the kernel applies the umask: learning the umask means setting
// it, and umask(2) sets it for every thread of the process at once.
int makeTemporaryFile(const std::string& prefix, mode_t mode, std::string& path) {
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    for (int attempt = 0; attempt < kTemporaryNameAttempts; ++attempt) {
        unsigned char random[6];
        if (::getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) {
            const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
            for (std::size_t i = 0; i < sizeof random; ++i) random[i] = static_cast<unsigned char>(now >> (8 * i));
        }
        path = prefix;
        for (unsigned char r : random) path += kLetters[r % (sizeof kLetters - 1)];
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

}  // namespace

OutputFile::~OutputFile() { discard(); }

void OutputFile::discard() {
    if (_fd >= 0 && !_toStandardOutput) ::close(_fd);
    if (!_temporary.empty()) ::unlink(_temporary.c_str());
    _fd = -1;
    _temporary.clear();
}

Expected<void> OutputFile::open(const std::string& target) {
    discard();
    if (target == "-") {
        _destination = "-";
        _toStandardOutput = true;
        _fd = STDOUT_FILENO;
        return succeeded();
    }
    _toStandardOutput = false;
    if (target.empty()) {
        return fail(ErrorCode::NotFound, "no output file named");
    }
    Expected<std::string> resolved = followLinks(target);
    if (!resolved) return fail(resolved.error());
    _destination = std::move(*resolved);

    std::optional<mode_t> replacedMode;
    struct stat st {};
    if (::stat(_destination.c_str(), &st) == 0) {
        // Replacing a pipe or a device with a file would break whatever uses it.
        if (!S_ISREG(st.st_mode)) {
            return fail(ErrorCode::Unsupported, _destination + " is " + std::string(fileKindName(st.st_mode)) +
                                                    ", not a regular file; not replaced");
        }
        replacedMode = st.st_mode & 07777;
    } else if (errno != ENOENT) {
        return fail(ErrorCode::Io, "cannot examine " + _destination + ": " + std::strerror(errno));
    }

    const std::string folder = folderOf(_destination);
    const auto slash = _destination.rfind('/');
    const std::string base = slash == std::string::npos ? _destination : _destination.substr(slash + 1);
    // Private until it has the replaced file's permissions.
    _fd =
        makeTemporaryFile((folder == "/" ? "" : folder) + "/." + base + ".tmp", replacedMode ? 0600 : 0666, _temporary);
    if (_fd < 0) {
        int e = errno;
        _temporary.clear();
        return fail(ErrorCode::Io, "cannot make a temporary file in " + folder + ": " + std::strerror(e));
    }
    if (replacedMode && ::fchmod(_fd, *replacedMode) != 0) {
        Unexpected failure =
            fail(ErrorCode::Io, "cannot set the permissions of " + _temporary + ": " + std::strerror(errno));
        discard();
        return failure;
    }
    return succeeded();
}

Expected<void> OutputFile::write(std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = ::write(_fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            Unexpected failure = fail(
                ErrorCode::Io, "cannot write " + (_toStandardOutput ? std::string("standard output") : _destination) +
                                   ": " + std::strerror(n < 0 ? errno : EIO));
            discard();
            return failure;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return succeeded();
}

Expected<void> OutputFile::commit() {
    if (_fd < 0) return fail(ErrorCode::Failed, "nothing to commit");
    if (_toStandardOutput) return succeeded();
    auto failed = [&](const std::string& what) -> Expected<void> {
        Unexpected failure = fail(ErrorCode::Io, what + ": " + std::strerror(errno));
        discard();
        return failure;
    };
    if (::fsync(_fd) != 0) return failed("cannot sync " + _temporary);
    int fd = std::exchange(_fd, -1);
    if (::close(fd) != 0) return failed("cannot close " + _temporary);
    if (::rename(_temporary.c_str(), _destination.c_str()) != 0) return failed("cannot replace " + _destination);
    _temporary.clear();
    // The rename itself lasts only once the folder is on disk too.
    int folder = ::open(folderOf(_destination).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        (void)::fsync(folder);
        ::close(folder);
    }
    return succeeded();
}

}  // namespace ov::platform
