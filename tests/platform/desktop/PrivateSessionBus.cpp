//===- PrivateSessionBus.cpp - a session bus of the test's own ---*- C++ -*-===//
#include "PrivateSessionBus.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

// Runs a dbus-daemon as a child process, reads the address it prints through a pipe and exports it
// to this process's environment. Clients must therefore connect after construction; the destructor
// ends the daemon.
extern char** environ;

namespace desktoptest {

PrivateSessionBus::PrivateSessionBus() {
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The duplicate on standard output stays open across exec, while both original pipe ends are
    // close-on-exec.
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    const char* argv[] = {"dbus-daemon", "--session", "--nofork", "--nopidfile", "--print-address=1", nullptr};
    pid_t pid = -1;
    const int r = ::posix_spawnp(&pid, "dbus-daemon", &actions, nullptr, const_cast<char**>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    if (r != 0) {
        ::close(out[0]);
        return;
    }
    _pid = pid;
    // The daemon prints its address once it listens.
    std::string line;
    // The address may arrive in pieces, so reading goes on until a newline. Each wait is limited
    // to 20 seconds; a timeout, an error or end of file leaves _address empty.
    while (line.find('\n') == std::string::npos) {
        pollfd p{out[0], POLLIN, 0};
        if (::poll(&p, 1, 20000) <= 0) break;
        char buffer[512];
        const ssize_t n = ::read(out[0], buffer, sizeof buffer);
        if (n <= 0) break;
        line.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(out[0]);
    if (const auto nl = line.find('\n'); nl != std::string::npos) {
        _address = line.substr(0, nl);
        ::setenv("DBUS_SESSION_BUS_ADDRESS", _address.c_str(), 1);
    }
}

PrivateSessionBus::~PrivateSessionBus() {
    if (_pid <= 0) return;
    ::kill(_pid, SIGTERM);
    // Waiting reaps the child, so no zombie remains.
    int status = 0;
    ::waitpid(_pid, &status, 0);
}

}  // namespace desktoptest
