//===- PipeWrite.cpp - writing to a pipe whose reader may be gone, without SIGPIPE ---*- C++ -*-===//
#include "platform/system/PipeWrite.h"

#include <pthread.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <ctime>

namespace ov::platform {

int writeAllWithoutSigpipe(int fd, std::string_view bytes) noexcept {
    sigset_t sigpipe, previous, pending;
    sigemptyset(&sigpipe);
    sigaddset(&sigpipe, SIGPIPE);
    sigemptyset(&pending);
    ::pthread_sigmask(SIG_BLOCK, &sigpipe, &previous);
    // Signals of one kind do not queue: one that was pending before is someone else's,
    // and it must still be delivered, so ours is then left with it.
    const bool pendingBefore = ::sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1;

    int failure = 0;
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            failure = n < 0 ? errno : EIO;
            break;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }

    if (failure == EPIPE && !pendingBefore) {
        // The write raised SIGPIPE for this thread; it is pending until taken here, and
        // would be delivered the moment the mask is restored.
        const timespec now{0, 0};
        while (::sigtimedwait(&sigpipe, nullptr, &now) < 0 && errno == EINTR) {
        }
    }
    ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    return failure;
}

}  // namespace ov::platform
