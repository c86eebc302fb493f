//===- StopRequests.cpp - signals and a closed output end ovbrowse watch ---*- C++ -*-===//
#include "app/ovbrowse/host/StopRequests.h"

#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "platform/system/RunLoop.h"

namespace ov::app::browse {
namespace {

sigset_t stopSignals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    return set;
}

}  // namespace

StopRequests::StopRequests() {
    // An ignored signal is dropped even while blocked, and a shell starts background
    // jobs with SIGINT ignored: take the default back so that the signalfd sees both.
    ::signal(SIGINT, SIG_DFL);
    ::signal(SIGTERM, SIG_DFL);
    sigset_t set = stopSignals();
    _masked = pthread_sigmask(SIG_BLOCK, &set, nullptr) == 0;
}

StopRequests::~StopRequests() {
    if (_thread.joinable()) {
        std::uint64_t one = 1;
        (void)!::write(_quitFd, &one, sizeof one);
        _thread.join();
    }
    if (_signalFd >= 0) ::close(_signalFd);
    if (_quitFd >= 0) ::close(_quitFd);
    // Left blocked: a signal pending now must not kill a process that is ending cleanly.
}

ov::platform::Expected<void> StopRequests::start() {
    sigset_t set = stopSignals();
    if (!_masked) return ov::platform::fail(ov::platform::ErrorCode::Failed, "cannot block SIGINT and SIGTERM");
    _signalFd = ::signalfd(-1, &set, SFD_CLOEXEC);
    _quitFd = ::eventfd(0, EFD_CLOEXEC);
    if (_signalFd < 0 || _quitFd < 0)
        return ov::platform::fail(ov::platform::ErrorCode::Failed,
                                  std::string("cannot watch for signals: ") + std::strerror(errno));
    _thread = std::thread([this] { run(); });
    return ov::platform::succeeded();
}

void StopRequests::run() {
    pollfd fds[3] = {
        {_signalFd, POLLIN, 0},
        {_quitFd, POLLIN, 0},
        // No events asked: poll reports POLLERR for a pipe whose reader went away, POLLHUP
        // for a hung-up terminal; a file or /dev/null reports nothing.
        {STDOUT_FILENO, 0, 0},
    };
    for (;;) {
        int ready = ::poll(fds, 3, -1);
        if (ready < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (fds[1].revents) return;
        if (fds[0].revents & POLLIN) {
            signalfd_siginfo info;
            (void)!::read(_signalFd, &info, sizeof info);
            break;
        }
        if (fds[2].revents & (POLLERR | POLLHUP | POLLNVAL)) break;
    }
    _stop.store(true);
    ov::platform::MainRunLoop::standard().wakeUp();
}

}  // namespace ov::app::browse
