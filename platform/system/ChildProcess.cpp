//===- ChildProcess.cpp - running a program in a child process, with a time limit ---*- C++ -*-===//
#include "platform/system/ChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <limits>

#include "platform/system/Processes.h"

extern char** environ;

namespace ov::platform {

namespace {

// How long the keeper has to end the tree once told to, before it is ended itself.
constexpr std::chrono::milliseconds kKeeperGrace{2000};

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

/// What the keeper (below) is given: all of it made before the fork, for after a fork of a
/// threaded host only async-signal-safe calls may run, and allocation is not one.
struct Launch {
    const char* program;
    char* const* argv;
    char* const* envp;
    int input;                 ///< the child's end of the input socket, or -1 for /dev/null
    const char* output;        ///< the standard output file, or nullptr
    bool outputToError;        ///< standard output to our standard error
    bool keepError;            ///< else standard error to /dev/null
    int control;               ///< read end: a byte, or the end of the host, means stop
    int report;                ///< write end: what became of the program
    int closeInKeeper[3];      ///< the host's ends, -1 where none
};

constexpr char kExecFailed = 'E';
constexpr char kEnded = 'S';

void writeAll(int fd, const void* data, std::size_t size) {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd, p, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        p += n;
        size -= static_cast<std::size_t>(n);
    }
}

void resetSignals() {
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    sigemptyset(&standard.sa_mask);
    for (int signal = 1; signal < NSIG; ++signal) ::sigaction(signal, &standard, nullptr);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
}

void redirect(int to, const char* path, int flags) {
    const int fd = ::open(path, flags | O_CLOEXEC, 0600);
    if (fd < 0) return;
    ::dup2(fd, to);
    ::close(fd);
}

/// Reads a decimal number at text; text moves past it.
long readNumber(const char*& text, const char* end) {
    long value = 0;
    while (text < end && *text >= '0' && *text <= '9') value = value * 10 + (*text++ - '0');
    return value;
}

/// Sends SIGKILL to every process whose parent is parent, by a scan of /proc; false when
/// /proc cannot be read.
bool killChildrenOf(pid_t parent) {
    const int proc = ::open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (proc < 0) return false;
    alignas(8) char entries[4096];
    for (;;) {
        const long n = ::syscall(SYS_getdents64, proc, entries, sizeof entries);
        if (n <= 0) break;
        for (long at = 0; at < n;) {
            // struct linux_dirent64: the record's length at byte 16, its name from byte 19.
            const char* name = entries + at + 19;
            unsigned short length = 0;
            ::memcpy(&length, entries + at + 16, sizeof length);
            if (length == 0) break;
            at += length;
            const char* digits = name;
            const char* nameEnd = name + ::strlen(name);
            const long pid = readNumber(digits, nameEnd);
            if (digits != nameEnd || pid <= 0) continue;
            char path[32] = "/proc/";
            char* q = path + 6;
            char reversed[16];
            int k = 0;
            for (long v = pid; v > 0; v /= 10) reversed[k++] = static_cast<char>('0' + v % 10);
            while (k > 0) *q++ = reversed[--k];
            ::memcpy(q, "/stat", 6);
            const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
            if (fd < 0) continue;
            char stat[512];
            const ssize_t got = ::read(fd, stat, sizeof stat);
            ::close(fd);
            if (got <= 0) continue;
            // "pid (name) state ppid ...": the name may hold anything, so the last ')' ends it.
            const char* end = stat + got;
            const char* close = end;
            while (close > stat && close[-1] != ')') --close;
            if (close == stat || end - close < 4) continue;
            const char* field = close + 3;  // past ") S "
            if (readNumber(field, end) == parent) ::kill(static_cast<pid_t>(pid), SIGKILL);
        }
    }
    ::close(proc);
    return true;
}

/// Ends the program's group and every descendant left. The keeper is a subreaper, so a
/// descendant whose parent dies becomes its child: each round kills the children it has
/// and reaps one, until it has none.
void endDescendants(pid_t program) {
    ::kill(-program, SIGKILL);
    const pid_t self = ::getpid();
    for (;;) {
        const bool listed = killChildrenOf(self);
        int status = 0;
        const pid_t reaped = ::waitpid(-1, &status, listed ? 0 : WNOHANG);
        if (reaped < 0 && errno == EINTR) continue;
        if (reaped <= 0) return;  // no children left (or, without /proc, none ended)
        while (::waitpid(-1, &status, WNOHANG) > 0) {
        }
    }
}

/// The process between the host and the program: it makes the program's whole tree its
/// own to end (a helper that starts a session of its own escapes a process group, not a
/// subreaper), reports the program's end, and at the host's word, or the host's end,
/// ends every descendant.
[[noreturn]] void runKeeper(const Launch& launch) {
    for (int fd : launch.closeInKeeper)
        if (fd >= 0) ::close(fd);
    ::setpgid(0, 0);
    ::prctl(PR_SET_CHILD_SUBREAPER, 1);
    resetSignals();
    if (launch.input >= 0) ::dup2(launch.input, STDIN_FILENO);
    else redirect(STDIN_FILENO, "/dev/null", O_RDONLY);
    if (launch.outputToError) ::dup2(STDERR_FILENO, STDOUT_FILENO);
    else redirect(STDOUT_FILENO, launch.output ? launch.output : "/dev/null", O_WRONLY | O_CREAT | O_TRUNC);
    if (!launch.keepError) redirect(STDERR_FILENO, "/dev/null", O_WRONLY);

    const pid_t program = ::fork();
    if (program == 0) {
        ::close(launch.control);
        // A group of its own, so that a stop reaches its helpers that keep to it at once.
        ::setpgid(0, 0);
        ::execve(launch.program, launch.argv, launch.envp);
        writeAll(launch.report, &kExecFailed, 1);
        ::_exit(127);
    }
    if (program < 0) ::_exit(127);
    ::setpgid(program, program);  // as the child does: whichever runs first

    const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, program, 0));
    pollfd watched[2] = {{launch.control, POLLIN, 0}, {pidfd, POLLIN, 0}};
    for (;;) {
        const int r = ::poll(watched, pidfd >= 0 ? 2 : 1, -1);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0 || (watched[0].revents & (POLLIN | POLLHUP | POLLERR))) {
            endDescendants(program);
            ::_exit(0);
        }
        if (watched[1].revents & POLLIN) break;
    }
    // Without a pidfd the program is waited for with no stop: as without a limit.
    int status = 0;
    while (::waitpid(program, &status, 0) < 0 && errno == EINTR) {
    }
    // What the program left running when it ended is not ended here: as when a process
    // group was all there was, a program may leave a helper behind on purpose.
    writeAll(launch.report, &kEnded, 1);
    writeAll(launch.report, &status, sizeof status);
    ::_exit(0);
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

    // The keeper is told to stop by a byte rather than by the end of the pipe: a keeper
    // forked meanwhile by another thread holds a copy of this end.
    int control[2] = {-1, -1};
    int report[2] = {-1, -1};
    auto closeAll = [&] {
        for (int fd : {control[0], control[1], report[0], report[1], channel[0], channel[1]})
            if (fd >= 0) ::close(fd);
    };
    if (::pipe2(control, O_CLOEXEC) != 0 || ::pipe2(report, O_CLOEXEC) != 0) {
        closeAll();
        return {};
    }
    const Launch launch{
        .program = program->c_str(),
        .argv = args.data(),
        .envp = envp.data(),
        .input = options.input ? channel[1] : -1,
        .output = options.standardOutputFile ? options.standardOutputFile->c_str() : nullptr,
        .outputToError = options.standardOutputToStandardError,
        .keepError = options.keepStandardError,
        .control = control[0],
        .report = report[1],
        .closeInKeeper = {control[1], report[0], channel[0]},
    };
    const pid_t keeper = ::fork();
    if (keeper == 0) runKeeper(launch);
    ::close(control[0]);
    ::close(report[1]);
    control[0] = report[1] = -1;
    if (options.input) {
        ::close(channel[1]);
        channel[1] = -1;
    }
    if (keeper < 0) {
        closeAll();
        return {};
    }

    // A pidfd becomes readable when the keeper ends: the wait needs no polling loop. Without
    // one (an old kernel) the wait has no limit.
    const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, keeper, 0));
    const auto deadline = std::chrono::steady_clock::now() + options.timeLimit;
    if (options.input) feedInput(channel[0], pidfd, *options.input, deadline);
    bool timedOut = false;
    if (pidfd >= 0) {
        pollfd entry{pidfd, POLLIN, 0};
        int r;
        while ((r = ::poll(&entry, 1, millisecondsUntil(deadline))) < 0 && errno == EINTR) {
        }
        timedOut = r == 0;
        if (timedOut) {
            const char stop = 0;
            writeAll(control[1], &stop, 1);
            // The keeper ends the tree at once; one that cannot is ended itself.
            while ((r = ::poll(&entry, 1, static_cast<int>(kKeeperGrace.count()))) < 0 && errno == EINTR) {
            }
            if (r == 0) ::kill(keeper, SIGKILL);
        }
        ::close(pidfd);
    }
    int status = 0;
    const pid_t waited = waitFor(keeper, &status);
    // The keeper wrote its report before it ended; another keeper may hold a copy of the
    // write end, so the read does not wait for the pipe's end.
    char reported[1 + sizeof(int)] = {};
    ::fcntl(report[0], F_SETFL, O_NONBLOCK);
    const ssize_t got = ::read(report[0], reported, sizeof reported);
    closeAll();
    if (waited < 0) return {};
    if (timedOut) return {ChildOutcome::Kind::TimedOut, 0};
    if (got >= 1 && reported[0] == kExecFailed) return {};
    if (got != static_cast<ssize_t>(sizeof reported) || reported[0] != kEnded) return {};
    int programStatus = 0;
    ::memcpy(&programStatus, reported + 1, sizeof programStatus);
    return outcomeOf(programStatus);
}

}  // namespace ov::platform
