//===- ChildProcess.cpp - running a program in a child process, with a time limit ---*- C++ -*-===//
#include "platform/ChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <limits>

#include "platform/Processes.h"

extern char** environ;

namespace ov::platform {

namespace {

std::vector<std::string> mergedEnvironment(const std::vector<std::string>& added) {
    std::vector<std::string> result;
    for (char** entry = environ; entry && *entry; ++entry) {
        const std::string_view text = *entry;
        const std::string_view name = text.substr(0, text.find('='));
        bool replaced = false;
        for (const std::string& a : added)
            if (std::string_view(a).substr(0, a.find('=')) == name) replaced = true;
        if (!replaced) result.emplace_back(text);
    }
    result.insert(result.end(), added.begin(), added.end());
    return result;
}

ChildOutcome outcomeOf(int status) {
    if (WIFEXITED(status)) return {ChildOutcome::Kind::Exited, WEXITSTATUS(status)};
    if (WIFSIGNALED(status)) return {ChildOutcome::Kind::Signalled, WTERMSIG(status)};
    return {ChildOutcome::Kind::Signalled, 0};
}

int waitFor(pid_t pid, int* status) {
    for (;;) {
        const pid_t r = ::waitpid(pid, status, 0);
        if (r >= 0 || errno != EINTR) return r;
    }
}

/// The time left before deadline, in whole milliseconds, never below zero (for poll).
int millisecondsUntil(std::chrono::steady_clock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    return static_cast<int>(std::clamp<std::int64_t>(left.count(), 0, std::numeric_limits<int>::max()));
}

/// Sends input on the socket while the child runs, never blocking past the deadline; then
/// ends the child's input.
void feedInput(int socket, int pidfd, std::string_view input, std::chrono::steady_clock::time_point deadline) {
    std::size_t sent = 0;
    ::fcntl(socket, F_SETFL, O_NONBLOCK);
    while (sent < input.size()) {
        pollfd fds[2] = {{socket, POLLOUT, 0}, {pidfd, POLLIN, 0}};
        if (::poll(fds, pidfd >= 0 ? 2 : 1, millisecondsUntil(deadline)) <= 0) break;
        if (fds[0].revents & (POLLERR | POLLHUP)) break;
        if (pidfd >= 0 && (fds[1].revents & POLLIN)) break;
        const ssize_t n = ::send(socket, input.data() + sent, input.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno != EAGAIN && errno != EINTR) break;
        if (n > 0) sent += static_cast<std::size_t>(n);
    }
    ::shutdown(socket, SHUT_WR);
}

}  // namespace

ChildOutcome runChildProcess(const std::vector<std::string>& argv, const ChildOptions& options) {
    if (argv.empty()) return {};
    const std::optional<std::string> program = findExecutable(argv[0]);
    if (!program) return {};
    std::vector<char*> args = argumentPointers(argv);
    std::vector<std::string> environment = mergedEnvironment(options.environment);
    std::vector<char*> envp;
    for (std::string& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);

    // A socket rather than a pipe for standard input: sending with MSG_NOSIGNAL to a
    // program that quit without reading gives an error, not SIGPIPE to the host.
    int channel[2] = {-1, -1};
    if (options.input && ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, channel) != 0) return {};

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
    if (options.input) posix_spawn_file_actions_adddup2(&actions, channel[1], STDIN_FILENO);
    else posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    if (options.standardOutputToStandardError) posix_spawn_file_actions_adddup2(&actions, STDERR_FILENO, STDOUT_FILENO);
    else
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO,
                                         options.standardOutputFile ? options.standardOutputFile->c_str() : "/dev/null",
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (!options.keepStandardError) posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    // A group of its own: the limit kills the child's helpers too. Default signal
    // handling and no blocked signals, whatever the host set for itself (a host may ignore
    // SIGPIPE or block SIGCHLD).
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    pid_t pid = -1;
    const int spawned = ::posix_spawn(&pid, program->c_str(), &actions, &attributes, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (options.input) ::close(channel[1]);
    if (spawned != 0) {
        if (options.input) ::close(channel[0]);
        return {};
    }

    // A pidfd becomes readable when the child ends: the wait needs no polling loop. Without
    // one (an old kernel) the wait has no limit.
    const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    const auto deadline = std::chrono::steady_clock::now() + options.timeLimit;
    if (options.input) feedInput(channel[0], pidfd, *options.input, deadline);
    bool timedOut = false;
    if (pidfd >= 0) {
        pollfd entry{pidfd, POLLIN, 0};
        int r;
        while ((r = ::poll(&entry, 1, millisecondsUntil(deadline))) < 0 && errno == EINTR) {
        }
        timedOut = r == 0;
        ::close(pidfd);
    }
    if (timedOut) ::kill(-pid, SIGKILL);
    int status = 0;
    const pid_t waited = waitFor(pid, &status);
    if (options.input) ::close(channel[0]);
    if (waited < 0) return {};
    if (timedOut) return {ChildOutcome::Kind::TimedOut, 0};
    return outcomeOf(status);
}

}  // namespace ov::platform
