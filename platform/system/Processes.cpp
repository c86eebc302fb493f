//===- Processes.cpp - starting programs by argument vector, never through a shell ---*- C++ -*-===//
#include "platform/system/Processes.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/system/Files.h"

// Resolves a program name to an executable path and starts it through two forks, in a session
// apart from the caller's. startDetached finds the program, picks the folder and builds the
// argument array before the first fork, and the children work from their copies. The outcome comes
// back in two ways: the middle child's exit status tells whether the second fork worked, and a
// close-on-exec pipe carries the errno of a failed exec. The caller therefore blocks until the
// exec has succeeded or failed, but not while the program runs.
extern char** environ;

namespace ov::platform {
namespace {

// The regular-file test is needed because a folder with search permission also passes X_OK; stat
// follows links, so a link to a program counts.
bool isExecutableFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

void closeFrom(int first) {
#ifdef SYS_close_range
    if (::syscall(SYS_close_range, static_cast<unsigned>(first), ~0U, 0) == 0) return;
#endif
    for (int fd = first; fd < 65536; ++fd) ::close(fd);
}

}  // namespace

std::optional<std::string> findExecutable(std::string_view name) {
    if (name.empty()) return std::nullopt;
    if (name.find('/') != std::string_view::npos) {
        std::string path(name);
        return isExecutableFile(path) ? std::optional(path) : std::nullopt;
    }
    const char* search = std::getenv("PATH");
    std::string_view dirs = search && *search ? search : "/usr/local/bin:/usr/bin:/bin";
    while (true) {
        const std::size_t end = dirs.find(':');
        std::string dir(dirs.substr(0, end));
        // An empty entry stands for the current folder: "/bin::/usr/bin" is searched as /bin, then
        // ".", then /usr/bin.
        if (dir.empty()) dir = ".";
        std::string candidate = dir + "/" + std::string(name);
        if (isExecutableFile(candidate)) return candidate;
        if (end == std::string_view::npos) return std::nullopt;
        dirs.remove_prefix(end + 1);
    }
}

std::vector<char*> argumentPointers(const std::vector<std::string>& argv) {
    std::vector<char*> pointers;
    pointers.reserve(argv.size() + 1);
    for (const std::string& a : argv) pointers.push_back(const_cast<char*>(a.c_str()));
    pointers.push_back(nullptr);
    return pointers;
}

Expected<void> startDetached(const std::vector<std::string>& argv, const std::string& workingFolder) {
    if (argv.empty()) return fail(ErrorCode::Failed, "nothing to start");
    std::optional<std::string> program = findExecutable(argv[0]);
    if (!program) return fail(ErrorCode::NotFound, "no program " + argv[0]);
    const std::string folder = isDirectory(workingFolder) ? workingFolder : homeDirectory();
    std::vector<char*> args = argumentPointers(argv);

    // The grandchild reports a failed exec through this pipe; a successful exec closes it.
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) return fail(ErrorCode::Failed, std::strerror(errno));
    // Everything the children need is prepared above: between fork and exec only
    // async-signal-safe calls.
    const pid_t middle = ::fork();
    if (middle < 0) {
        // Saved first, since close may overwrite errno.
        const int e = errno;
        ::close(report[0]);
        ::close(report[1]);
        return fail(ErrorCode::Failed, std::strerror(e));
    }
    if (middle == 0) {
        // The middle child starts the program and ends at once, so the program is
        // re-parented and never becomes our zombie.
        ::setsid();
        const pid_t grandchild = ::fork();
        if (grandchild != 0) ::_exit(grandchild < 0 ? 1 : 0);
        // A signal mask and ignored signals survive an exec, so both are reset here, or the
        // program would start with the caller's.
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        for (int s = 1; s < NSIG; ++s) ::signal(s, SIG_DFL);
        const int w = report[1];
        int e = 0;
        if (::chdir(folder.c_str()) != 0) (void)::chdir("/");
        // Keep 0-2 and the report pipe, close everything else we had open.
        for (int fd = 3; fd < w; ++fd) ::close(fd);
        // With w = 6, the loop above closes 3 to 5 and this closes 7 and up.
        closeFrom(w + 1);
        ::execve(program->c_str(), args.data(), environ);
        e = errno;
        (void)::write(w, &e, sizeof e);
        ::_exit(127);
    }
    ::close(report[1]);
    int status = 0;
    while (::waitpid(middle, &status, 0) < 0 && errno == EINTR) {
    }
    int childErrno = 0;
    ssize_t n;
    // Gives 0 bytes once a successful exec has closed the last write end, and a whole int when the
    // exec failed. Our own write end must be closed before this, or the read would wait forever
    // after a success.
    while ((n = ::read(report[0], &childErrno, sizeof childErrno)) < 0 && errno == EINTR) {
    }
    ::close(report[0]);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return fail(ErrorCode::Failed, "could not start " + argv[0]);
    if (n == static_cast<ssize_t>(sizeof childErrno))
        return fail(ErrorCode::Failed, argv[0] + ": " + std::strerror(childErrno));
    return succeeded();
}

}  // namespace ov::platform
