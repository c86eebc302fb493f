//===- PipeWriteTest.cpp - writing to a reader that goes away, with SIGPIPE left alone ---*- C++ -*-===//
#include "platform/system/PipeWrite.h"

#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "PlatformTestSupport.h"
#include "platform/desktop/Clipboard.h"

namespace ov::platform {
namespace {

std::atomic<int> sigpipesDelivered{0};
void countSigpipe(int) { sigpipesDelivered.fetch_add(1); }

// More than a pipe holds, so that the write is still going on when the reader leaves.
const std::string kBytes(4 << 20, 'x');

// A counting handler stands in for the process's disposition: a SIGPIPE that reached the
// process shows as a count instead of ending the test program, and a write that swapped
// the disposition shows as a handler that is not ours.
class SigpipeLeftAlone : public ::testing::Test {
protected:
    void SetUp() override {
        struct sigaction counting {};
        counting.sa_handler = countSigpipe;
        sigemptyset(&counting.sa_mask);
        ASSERT_EQ(::sigaction(SIGPIPE, &counting, &_before), 0);
        sigpipesDelivered = 0;
    }
    void TearDown() override { ::sigaction(SIGPIPE, &_before, nullptr); }

    static bool dispositionIsOurs() {
        struct sigaction now {};
        return ::sigaction(SIGPIPE, nullptr, &now) == 0 && now.sa_handler == countSigpipe;
    }
    static bool blockedHere() {
        sigset_t mask;
        return ::pthread_sigmask(SIG_BLOCK, nullptr, &mask) == 0 && sigismember(&mask, SIGPIPE) == 1;
    }
    static bool pending() {
        sigset_t set;
        return ::sigpending(&set) == 0 && sigismember(&set, SIGPIPE) == 1;
    }

private:
    struct sigaction _before {};
};

TEST_F(SigpipeLeftAlone, AReaderThatWentAwayGivesEpipe) {
    struct Case {
        const char* what;
        bool leavesDuringTheWrite;
    } cases[] = {
        {.what = "reader closed before the write", .leavesDuringTheWrite = false},
        {.what = "reader closes after its first read", .leavesDuringTheWrite = true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        std::atomic<bool> oursDuringTheWrite{false};
        std::thread reader;
        if (c.leavesDuringTheWrite) {
            reader = std::thread([&] {
                char byte;
                // Once a byte has come, the writer is inside the call.
                if (::read(fds[0], &byte, 1) == 1) oursDuringTheWrite = dispositionIsOurs();
                ::close(fds[0]);
            });
        } else {
            ::close(fds[0]);
        }
        EXPECT_EQ(writeAllWithoutSigpipe(fds[1], kBytes), EPIPE);
        if (reader.joinable()) reader.join();
        ::close(fds[1]);
        if (c.leavesDuringTheWrite) {
            EXPECT_TRUE(oursDuringTheWrite);
        }
        EXPECT_TRUE(dispositionIsOurs());
        EXPECT_EQ(sigpipesDelivered, 0);
        EXPECT_FALSE(blockedHere());
        EXPECT_FALSE(pending());
    }
}

TEST_F(SigpipeLeftAlone, AReaderThatStaysGetsEveryByte) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    std::string got;
    std::thread reader([&] {
        char buffer[65536];
        ssize_t n;
        while ((n = ::read(fds[0], buffer, sizeof buffer)) > 0) got.append(buffer, static_cast<std::size_t>(n));
        ::close(fds[0]);
    });
    EXPECT_EQ(writeAllWithoutSigpipe(fds[1], kBytes), 0);
    ::close(fds[1]);
    reader.join();
    EXPECT_EQ(got, kBytes);
    EXPECT_FALSE(blockedHere());
}

// A SIGPIPE the caller holds blocked and pending is the caller's: the write leaves it.
TEST_F(SigpipeLeftAlone, ASigpipeAlreadyPendingStaysPending) {
    sigset_t sigpipe, before;
    sigemptyset(&sigpipe);
    sigaddset(&sigpipe, SIGPIPE);
    ASSERT_EQ(::pthread_sigmask(SIG_BLOCK, &sigpipe, &before), 0);
    ASSERT_EQ(::pthread_kill(::pthread_self(), SIGPIPE), 0);
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    ::close(fds[0]);
    EXPECT_EQ(writeAllWithoutSigpipe(fds[1], "x"), EPIPE);
    ::close(fds[1]);
    EXPECT_TRUE(blockedHere());
    EXPECT_TRUE(pending());
    const timespec now{0, 0};
    EXPECT_EQ(::sigtimedwait(&sigpipe, nullptr, &now), SIGPIPE);
    ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
    EXPECT_EQ(sigpipesDelivered, 0);
}

// A clipboard tool that quits without reading: the copy fails and says why, and the
// process's SIGPIPE disposition is what it was.
TEST_F(SigpipeLeftAlone, ClipboardToolThatQuitsEarly) {
    test::TempFolder tools;
    const std::string xclip = tools.write("xclip", "#!/bin/sh\nexit 0\n");
    ASSERT_EQ(::chmod(xclip.c_str(), 0755), 0);
    const char* path = std::getenv("PATH");
    test::ScopedEnv searched("PATH", tools.path() + ":" + (path ? path : "/usr/bin:/bin"));
    test::ScopedEnv wayland("WAYLAND_DISPLAY", std::nullopt);
    test::ScopedEnv display("DISPLAY", ":99");

    const ov::platform::Expected<void> copied = copyToClipboard("text/plain", kBytes);
    EXPECT_FALSE(copied);
    EXPECT_EQ(copied.message(), std::string("cannot hand the data to xclip: ") + std::strerror(EPIPE));
    EXPECT_TRUE(dispositionIsOurs());
    EXPECT_EQ(sigpipesDelivered, 0);
    EXPECT_FALSE(blockedHere());
}

}  // namespace
}  // namespace ov::platform
