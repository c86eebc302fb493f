//===- Processes.cpp - starting programs by argument vector, never through a shell ---*- C++ -*-===//
#include "platform/Processes.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/Files.h"

// Starts programs straight from an argument vector. The name is resolved to a path and the vector
// to a C pointer array before the first fork, then a double fork detaches the program and a
// close-on-exec pipe carries back the result of the exec. The caller therefore waits twice: for
// the middle child's exit status, then for the pipe to deliver an errno or end-of-file.
extern char** environ;

namespace ov::platform {
namespace {

// stat follows symbolic links, so a link to an executable file counts. The regular-file test is
// needed because access with X_OK also succeeds on a folder that may be searched.
bool isExecutableFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

std::vector<char*> pointersTo(const std::vector<std::string>& argv) {
    std::vector<char*> pointers;
    for (const std::string& a : argv) pointers.push_back(const_cast<char*>(a.c_str()));
    pointers.push_back(nullptr);
    return pointers;
}

// Whatever the caller's mask and dispositions, the program starts with none blocked and
// every signal at its default (a host may ignore SIGPIPE or block SIGCHLD).
void defaultSignals(posix_spawnattr_t& attributes) {
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
}

void closeFrom(int first) {
#ifdef SYS_close_range
    // One system call closes the whole range; when the kernel refuses it, the loop below closes
    // the descriptors one by one.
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
        // An empty PATH entry means the current folder: with "/bin::/usr/bin" the second pass
        // tries "./" plus the name.
        if (dir.empty()) dir = ".";
        std::string candidate = dir + "/" + std::string(name);
        if (isExecutableFile(candidate)) return candidate;
        if (end == std::string_view::npos) return std::nullopt;
        dirs.remove_prefix(end + 1);
    }
}

bool startDetached(const std::vector<std::string>& argv, const std::string& workingFolder, std::string* error) {
    auto fail = [&](std::string reason) {
        if (error) *error = std::move(reason);
        return false;
    };
    if (argv.empty()) return fail("nothing to start");
    std::optional<std::string> program = findExecutable(argv[0]);
    if (!program) return fail("no program " + argv[0]);
    const std::string folder = isDirectory(workingFolder) ? workingFolder : homeDirectory();
    std::vector<char*> args = pointersTo(argv);

    // The grandchild reports a failed exec through this pipe; a successful exec closes it.
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) return fail(std::strerror(errno));
    // Everything the children need is prepared above: between fork and exec only
    // async-signal-safe calls.
    const pid_t middle = ::fork();
    if (middle < 0) {
        const int e = errno;
        ::close(report[0]);
        ::close(report[1]);
        return fail(std::strerror(e));
    }
    if (middle == 0) {
        // The middle child starts the program and ends at once, so the program is
        // re-parented and never becomes our zombie.
        ::setsid();
        const pid_t grandchild = ::fork();
        if (grandchild != 0) ::_exit(grandchild < 0 ? 1 : 0);
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        for (int s = 1; s < NSIG; ++s) ::signal(s, SIG_DFL);
        const int w = report[1];
        int e = 0;
        if (::chdir(folder.c_str()) != 0) (void)::chdir("/");
        // Keep 0-2 and the report pipe, close everything else we had open.
        for (int fd = 3; fd < w; ++fd) ::close(fd);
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
    while ((n = ::read(report[0], &childErrno, sizeof childErrno)) < 0 && errno == EINTR) {
    }
    ::close(report[0]);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return fail("could not start " + argv[0]);
    if (n == static_cast<ssize_t>(sizeof childErrno)) return fail(argv[0] + ": " + std::strerror(childErrno));
    return true;
}

ProgramOutcome runWithInput(const std::vector<std::string>& argv, std::string_view input,
                            std::chrono::milliseconds limit) {
    ProgramOutcome outcome;
    if (argv.empty()) return outcome;
    std::optional<std::string> program = findExecutable(argv[0]);
    if (!program) return outcome;
    // A socket rather than a pipe for standard input: sending with MSG_NOSIGNAL to a
    // program that quit without reading gives an error, not SIGPIPE to the host.
    int channel[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, channel) != 0) return outcome;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, channel[1], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, STDERR_FILENO, STDOUT_FILENO);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    posix_spawnattr_setpgroup(&attributes, 0);
    defaultSignals(attributes);
    std::vector<char*> args = pointersTo(argv);
    pid_t pid = -1;
    const int spawned = ::posix_spawn(&pid, program->c_str(), &actions, &attributes, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    ::close(channel[1]);
    if (spawned != 0) {
        ::close(channel[0]);
        return outcome;
    }
    outcome.started = true;
    const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));

    const auto deadline = std::chrono::steady_clock::now() + limit;
    auto remainingMs = [&]() {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        return static_cast<int>(std::max<std::int64_t>(0, left.count()));
    };
    // Send the input while the program runs, never blocking past the limit.
    std::size_t sent = 0;
    ::fcntl(channel[0], F_SETFL, O_NONBLOCK);
    while (sent < input.size()) {
        pollfd fds[2] = {{channel[0], POLLOUT, 0}, {pidfd, POLLIN, 0}};
        if (::poll(fds, pidfd >= 0 ? 2 : 1, remainingMs()) <= 0) break;
        if (fds[0].revents & (POLLERR | POLLHUP)) break;
        if (pidfd >= 0 && (fds[1].revents & POLLIN)) break;
        const ssize_t n = ::send(channel[0], input.data() + sent, input.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno != EAGAIN && errno != EINTR) break;
        if (n > 0) sent += static_cast<std::size_t>(n);
    }
    ::shutdown(channel[0], SHUT_WR);

    bool ended = false;
    if (pidfd >= 0) {
        pollfd fd{pidfd, POLLIN, 0};
        int r;
        while ((r = ::poll(&fd, 1, remainingMs())) < 0 && errno == EINTR) {
        }
        ended = r > 0;
    } else {
        // No process descriptors on this kernel: wait without a limit.
        ended = true;
    }
    if (!ended) {
        outcome.timedOut = true;
        ::kill(-pid, SIGKILL);
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (!outcome.timedOut && WIFEXITED(status)) outcome.exitStatus = WEXITSTATUS(status);
    if (pidfd >= 0) ::close(pidfd);
    ::close(channel[0]);
    return outcome;
}

}  // namespace ov::platform
