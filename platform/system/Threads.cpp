//===- Threads.cpp - detached threads and their priority ---*- C++ -*-===//
#include "platform/system/Threads.h"

#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <thread>

namespace ov::platform {

namespace {

constexpr int lowestPriorityNice = 19;

// The process's own nice value, taken once: the top of the scale. It is the thread-group
// leader's, so a worker that lowered itself before first use does not shift the scale.
int processNice() {
    static const int base = [] {
        errno = 0;
        const int nice = ::getpriority(PRIO_PROCESS, static_cast<id_t>(::getpid()));
        if (errno != 0) return 0;
        return nice < lowestPriorityNice ? nice : lowestPriorityNice;
    }();
    return base;
}

}  // namespace

std::size_t coresGiven() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) == 0) {
        const int count = CPU_COUNT(&set);
        if (count > 0) return static_cast<std::size_t>(count);
    }
    return std::max<std::size_t>(1, std::thread::hardware_concurrency());
}

void detachThread(std::function<void()> fn) { std::thread(std::move(fn)).detach(); }

void setCurrentThreadPriority(double priority) {
    if (std::isnan(priority)) return;
    if (priority < 0.0) priority = 0.0;
    if (priority > 1.0) priority = 1.0;
    const int base = processNice();
    const int nice = lowestPriorityNice - static_cast<int>(std::lround(priority * (lowestPriorityNice - base)));
    // On Linux a thread id names one thread here. Raising a thread back up after lowering
    // it may be refused without privileges; a priority is a wish, so errors are ignored.
    (void)::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), nice);
}

double currentThreadPriority() {
    const int base = processNice();
    errno = 0;
    const int nice = ::getpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()));
    if (errno != 0 || base >= lowestPriorityNice) return 1.0;
    const double priority = static_cast<double>(lowestPriorityNice - nice) / (lowestPriorityNice - base);
    return priority < 0.0 ? 0.0 : (priority > 1.0 ? 1.0 : priority);
}

}  // namespace ov::platform
