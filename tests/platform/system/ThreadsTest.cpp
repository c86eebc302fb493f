//===- ThreadsTest.cpp - detached threads and their priority ---*- C++ -*-===//
#include "platform/system/Threads.h"

#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <future>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace ov::platform {
namespace {

// Checks thread priorities, the number of cores given to a thread, and the splitting of work over
// threads. Priorities are judged by the nice value, which Linux keeps per thread: a thread ID
// selects that thread, and the process ID selects the main thread. Changes of priority or affinity
// that take effect are made on short-lived threads, so the test thread keeps its own settings.
// Splitting is judged by counting visits to each index and by which failure comes back.
int threadNice() { return ::getpriority(PRIO_PROCESS, static_cast<id_t>(::gettid())); }
int processNice() { return ::getpriority(PRIO_PROCESS, static_cast<id_t>(::getpid())); }

// Each case runs on a fresh thread: a lowered thread may not be allowed back up.
template <class Fn>
void onFreshThread(Fn fn) {
    // Joining before the return lets callers capture their locals by reference.
    std::thread(fn).join();
}

TEST(Threads, DetachedThreadRuns) {
    std::promise<std::thread::id> ran;
    // A detached thread cannot be joined, so the future is what the test waits on.
    auto id = ran.get_future();
    detachThread([&ran] { ran.set_value(std::this_thread::get_id()); });
    EXPECT_NE(id.get(), std::this_thread::get_id());
}

TEST(Threads, PriorityMapsToNiceValues) {
    const int base = processNice();
    struct Case {
        // Priorities outside 0 to 1 are clamped: -0.5 acts as 0.0 and gives nice 19, while 7.0
        // acts as 1.0 and gives the process's own value.
        double priority;
        int nice;
        // A negative value marks a priority that rounding to a whole nice value keeps from reading
        // back exactly.
        double readBack;
    } cases[] = {
        {0.0, 19, 0.0},   {-0.5, 19, 0.0},  {0.5, 19 - static_cast<int>(std::lround(0.5 * (19 - base))), -1.0},
        {1.0, base, 1.0}, {7.0, base, 1.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.priority);
        onFreshThread([&] {
            setCurrentThreadPriority(c.priority);
            EXPECT_EQ(threadNice(), c.nice);
            if (c.readBack >= 0.0) {
                EXPECT_DOUBLE_EQ(currentThreadPriority(), c.readBack);
            } else {
                // The tolerance is half a nice step. With base 0, priority 0.5 gives lround(9.5) =
                // 10 and so nice 9. Read back in proportion that is 10/19, which is off by exactly
                // 0.5/19, hence the small extra margin.
                EXPECT_NEAR(currentThreadPriority(), c.priority, 0.5 / (19 - base) + 1e-9);
            }
        });
    }
    EXPECT_EQ(processNice(), base);  // the other threads, this one included, are untouched
}

TEST(Threads, LoweringIsPerThreadAndNeverAboveTheProcess) {
    const int base = processNice();
    const int mine = threadNice();
    onFreshThread([&] {
        setCurrentThreadPriority(0.0);
        EXPECT_DOUBLE_EQ(currentThreadPriority(), 0.0);
        // Asking for the top afterwards may be refused, but never goes above the process.
        setCurrentThreadPriority(1.0);
        // A larger nice value means a lower priority, so this holds both when the raise is refused
        // and when it is granted.
        EXPECT_GE(threadNice(), base);
        EXPECT_LE(currentThreadPriority(), 1.0);
    });
    EXPECT_EQ(threadNice(), mine);
    // NaN compares false with every number, so it can slip through an ordinary range clamp.
    setCurrentThreadPriority(std::numeric_limits<double>::quiet_NaN());  // ignored
    EXPECT_EQ(threadNice(), mine);
}

TEST(Threads, PartsFollowTheCoresThisThreadIsGiven) {
    // On a thread of its own: its affinity, narrowed here, is its alone.
    std::thread([] {
        cpu_set_t all;
        CPU_ZERO(&all);
        ASSERT_EQ(::sched_getaffinity(0, sizeof all, &all), 0);
        EXPECT_EQ(coresGiven(), static_cast<std::size_t>(CPU_COUNT(&all)));
        // The search ends because a running thread has at least one core in its mask.
        int first = 0;
        while (!CPU_ISSET(first, &all)) ++first;
        for (int wanted : {1, 2}) {
            cpu_set_t some;
            CPU_ZERO(&some);
            int given = 0;
            // On a machine with one core, given stays at 1 even when 2 are wanted. The
            // expectations below therefore use given.
            for (int cpu = first; cpu < CPU_SETSIZE && given < wanted; ++cpu)
                if (CPU_ISSET(cpu, &all)) {
                    CPU_SET(cpu, &some);
                    ++given;
                }
            ASSERT_EQ(::sched_setaffinity(0, sizeof some, &some), 0);
            EXPECT_EQ(coresGiven(), static_cast<std::size_t>(given));
            // The four parts asked for are cut to the cores available: 1 on one core, 2 on two.
            EXPECT_EQ(concurrentParts(4), static_cast<std::size_t>(given));
        }
        EXPECT_EQ(concurrentParts(0), 1u);
    }).join();
}

TEST(Threads, PartsCoverEveryIndexOnce) {
    struct Case {
        // Work with a count below minimum stays in one piece, as 10 does with a minimum of 11.
        // More parts than items is allowed too, as with 5 items in 9 parts.
        std::size_t count, minimum, parts;
        bool split;  // ran in more than one piece
    } cases[] = {
        {.count = 0, .minimum = 0, .parts = 4, .split = false},
        {.count = 1, .minimum = 0, .parts = 4, .split = false},
        {.count = 2, .minimum = 0, .parts = 4, .split = true},
        {.count = 3, .minimum = 0, .parts = 4, .split = true},
        {.count = 10, .minimum = 0, .parts = 4, .split = true},
        {.count = 10, .minimum = 11, .parts = 4, .split = false},
        {.count = 10, .minimum = 10, .parts = 1, .split = false},
        {.count = 1000, .minimum = 100, .parts = 3, .split = true},
        {.count = 7, .minimum = 2, .parts = 7, .split = true},
        {.count = 5, .minimum = 0, .parts = 9, .split = true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.count << " in " << c.parts << " from " << c.minimum);
        // Parts may run at the same time, so the counters are atomic: an index handed out twice is
        // then counted reliably.
        std::vector<std::atomic<int>> each(c.count);
        runEachInParts(c.count, c.minimum, c.parts, [&](std::size_t i) { ++each[i]; });
        runInChunks(c.count, c.minimum, c.parts, 3, [&](std::size_t from, std::size_t to) {
            // The chunk size of 3 is only required of split work; an unsplit run may cover its
            // range in one call.
            if (c.split) {
                EXPECT_LE(to - from, 3u);
            }
            for (std::size_t i = from; i < to; ++i) ++each[i];
        });
        for (std::size_t i = 0; i < c.count; ++i) EXPECT_EQ(each[i].load(), 2) << i;  // once each way
    }
}

TEST(Threads, AFailingPartIsRethrownOnceAllHaveEnded) {
    std::atomic<int> ended{0};
    try {
        runOnThreads(4, [&](std::size_t k) {
            ++ended;
            // Two parts fail, and the expected message is that of the lower index, whichever threw
            // first. The count is raised before the throw, so failing parts are included in the 4.
            if (k == 2 || k == 3) throw std::runtime_error("part " + std::to_string(k));
        });
        ADD_FAILURE() << "no failure came back";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "part 2");
    }
    EXPECT_EQ(ended.load(), 4);
}

}  // namespace
}  // namespace ov::platform
