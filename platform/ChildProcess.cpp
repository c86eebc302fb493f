//===- ChildProcess.cpp - running a program in a child process, with a time limit ---*- C++ -*-===//
#include "platform/ChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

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

}  // namespace

ChildOutcome runChildProcess(const std::vector<std::string>& argv, const ChildOptions& options) {
    if (argv.empty() || argv[0].empty()) return {};
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    std::vector<std::string> environment = mergedEnvironment(options.environment);
    std::vector<char*> envp;
    for (std::string& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, options.standardOutputFile ? options.standardOutputFile->c_str() : "/dev/null",
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (!options.keepStandardError) posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    // A group of its own: the limit kills the child's helpers too. Default signal
    // handling and no blocked signals, whatever the host set for itself.
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    pid_t pid = -1;
    const int spawned = argv[0].find('/') == std::string::npos
                            ? ::posix_spawnp(&pid, args[0], &actions, &attributes, args.data(), envp.data())
                            : ::posix_spawn(&pid, args[0], &actions, &attributes, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (spawned != 0) return {};

    // A pidfd becomes readable when the child ends: the wait needs no polling loop.
    const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    bool timedOut = false;
    if (pidfd >= 0) {
        pollfd entry{pidfd, POLLIN, 0};
        const auto deadline = std::chrono::steady_clock::now() + options.timeLimit;
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) {
                timedOut = true;
                break;
            }
            const int r = ::poll(&entry, 1, static_cast<int>(left.count()));
            if (r > 0) break;
            if (r < 0 && errno != EINTR) break;
        }
        ::close(pidfd);
    }
    if (timedOut) ::kill(-pid, SIGKILL);
    int status = 0;
    if (waitFor(pid, &status) < 0) return {};
    if (timedOut) return {ChildOutcome::Kind::TimedOut, 0};
    // A child that exited with 127 before exec is reported by posix_spawnp as started.
    return outcomeOf(status);
}

}  // namespace ov::platform
