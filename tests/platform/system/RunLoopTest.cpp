//===- RunLoopTest.cpp - the main thread's run loop ---*- C++ -*-===//
#include "platform/system/RunLoop.h"

#include <poll.h>

#include <atomic>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace ov::platform {
namespace {

using namespace std::chrono_literals;

// Generous: a correct loop returns as soon as the condition holds, long before this.
constexpr auto patience = 30s;

// The tests share this one loop, so work or a wake-up left behind by one test is still there for
// the next.
MainRunLoop& loop() { return MainRunLoop::standard(); }

TEST(RunLoop, TheTestThreadIsMain) {
    EXPECT_TRUE(loop().isMainThread());
    bool worker = true;
    // The join comes before worker is read, so a plain bool will do. It starts as true so that
    // only a real answer from the thread can make the check pass.
    std::thread([&] { worker = loop().isMainThread(); }).join();
    EXPECT_FALSE(worker);
}

TEST(RunLoop, PerformAndWaitFromWorkersRunsOnTheMainThread) {
    constexpr int workers = 4;
    std::atomic<int> finished{0};
    std::vector<std::thread::id> ranOn;  // touched on the main thread only
    std::vector<std::thread> threads;
    for (int i = 0; i < workers; ++i)
        threads.emplace_back([&] {
            int seen = -1;
            // The call blocks until the closure has run, which is why it may write to this
            // thread's local seen by reference.
            loop().performAndWait([&] {
                ranOn.push_back(std::this_thread::get_id());
                seen = static_cast<int>(ranOn.size());
            });
            EXPECT_GT(seen, 0);  // the caller sees what the main thread did
            // The count goes up before the wake-up, so the woken loop finds the new value. The
            // counter is no work of the loop's own, and without the wake-up a sleeping loop would
            // not look at the condition again.
            ++finished;
            loop().wakeUp();
        });
    // The loop has to run before the joins: the workers are waiting for this thread to run their
    // closures, and joining first would deadlock.
    EXPECT_TRUE(loop().runUntil([&] { return finished == workers; }, patience));
    for (auto& t : threads) t.join();
    ASSERT_EQ(ranOn.size(), static_cast<std::size_t>(workers));
    for (auto id : ranOn) EXPECT_EQ(id, std::this_thread::get_id());
}

TEST(RunLoop, PerformAndWaitOnTheMainThreadRunsInline) {
    bool ran = false;
    // Queuing the closure and then waiting for it would hang here, since the waiting thread is the
    // one that runs the queue.
    loop().performAndWait([&] { ran = true; });
    EXPECT_TRUE(ran);
}

TEST(RunLoop, PerformAndWaitPassesExceptionsBack) {
    std::atomic<bool> caught{false};
    std::thread worker([&] {
        try {
            // The closure throws on the main thread, yet the catch is on the worker: the exception
            // must cross back to the caller and not escape from runUntil.
            loop().performAndWait([] { throw std::runtime_error("boom"); });
        } catch (const std::runtime_error&) {
            caught = true;
        }
        loop().wakeUp();
    });
    EXPECT_TRUE(loop().runUntil([&] { return caught.load(); }, patience));
    worker.join();
}

TEST(RunLoop, WakeUpEndsTheWaitWithoutWork) {
    std::atomic<bool> flag{false};
    std::thread worker([&] {
        flag = true;
        loop().wakeUp();
    });
    // Nothing is ever queued here, so only the wake-up can make a sleeping loop test the flag
    // again before the time limit.
    EXPECT_TRUE(loop().runUntil([&] { return flag.load(); }, patience));
    worker.join();
}

TEST(RunLoop, TimeLimitEndsTheRun) {
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(loop().runUntil([] { return false; }, 20ms));
    EXPECT_GE(std::chrono::steady_clock::now() - start, 20ms);
    EXPECT_FALSE(loop().runUntil([] { return false; }, 0ms));
    // The largest limit would overflow if it were simply added to the present time. A condition
    // that already holds must still give true.
    EXPECT_TRUE(loop().runUntil([] { return true; }, std::chrono::milliseconds::max()));
}

TEST(RunLoop, QueuedWorkRunsInOrderOnlyWhenDriven) {
    std::vector<int> order;
    loop().perform([&] { order.push_back(1); });
    loop().perform([&] {
        order.push_back(2);
        loop().perform([&] { order.push_back(3); });  // queued for a later pass
    });
    // Unlike performAndWait, perform does not run the closure inline even on the main thread.
    EXPECT_TRUE(order.empty());
    loop().runPending();
    // A pass runs what was queued when it began. The second closure queues the third during the
    // pass, so the result is 1, 2 and the 3 waits for the next pass.
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    EXPECT_TRUE(loop().runUntil([&] { return order.size() == 3; }, patience));
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

// Polling does not consume anything, so asking leaves the loop's state alone. The default timeout
// of 0 asks without waiting.
bool descriptorReadable(int timeoutMs = 0) {
    pollfd watched{.fd = loop().pollDescriptor(), .events = POLLIN, .revents = 0};
    return ::poll(&watched, 1, timeoutMs) == 1 && (watched.revents & POLLIN);
}

TEST(RunLoop, DescriptorIsReadableExactlyWhileSomethingIsPending) {
    ASSERT_GE(loop().pollDescriptor(), 0);
    // Drains whatever earlier tests left in the shared loop, so that the descriptor starts out
    // unreadable.
    loop().runPending();
    EXPECT_FALSE(descriptorReadable());
    bool ran = false;
    loop().perform([&] { ran = true; });
    EXPECT_TRUE(descriptorReadable());
    loop().runPending();
    EXPECT_TRUE(ran);
    EXPECT_FALSE(descriptorReadable());
    loop().wakeUp();
    EXPECT_TRUE(descriptorReadable());
    loop().runPending();
    EXPECT_FALSE(descriptorReadable());
    // Work queued by work: the descriptor says there is more.
    loop().perform([&] { loop().perform([] {}); });
    // This pass runs the outer closure, which queues the inner one. The descriptor must stay
    // readable, or an embedder sleeping in poll would leave the inner closure waiting.
    loop().runPending();
    EXPECT_TRUE(descriptorReadable());
    loop().runPending();
    EXPECT_FALSE(descriptorReadable());
}

// An embedder's own poll loop: it sleeps in poll, never in our code, and runs what is
// pending when the descriptor says so; workers' performAndWait calls all come back.
TEST(RunLoop, APollLoopServesPerformAndWaitFromWorkers) {
    constexpr int workers = 4;
    constexpr int callsEach = 50;
    std::atomic<int> finished{0};
    int ran = 0;  // main thread only
    std::vector<std::thread> threads;
    for (int i = 0; i < workers; ++i)
        threads.emplace_back([&] {
            for (int call = 0; call < callsEach; ++call) loop().performAndWait([&] { ++ran; });
            ++finished;
            loop().wakeUp();
        });
    const auto deadline = std::chrono::steady_clock::now() + patience;
    // Each poll waits at most a second, so the deadline is looked at even when nothing arrives.
    // With all calls served, ran reaches 4 * 50 = 200.
    while (finished != workers && std::chrono::steady_clock::now() < deadline)
        if (descriptorReadable(1000)) loop().runPending();
    for (auto& t : threads) t.join();
    EXPECT_EQ(ran, workers * callsEach);
}

}  // namespace
}  // namespace ov::platform
