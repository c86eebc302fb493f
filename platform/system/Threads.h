//===- Threads.h - detached threads and their priority ---*- C++ -*-===//
//
// Owns: a started thread owns its function. Threads: any.
//===----------------------------------------------------------------------------===//
#pragma once

#include "platform/system/Export.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <exception>
#include <functional>
#include <system_error>
#include <thread>
#include <vector>

namespace ov::platform {

/// Starts fn on a new thread that nobody joins. Throws std::system_error when the system
/// cannot make a thread.
OV_PLATFORM_EXPORT void detachThread(std::function<void()> fn);

/// Sets the calling thread's scheduling priority, 0.0 lowest to 1.0 highest. On Linux a
/// per-thread nice value between 19 and the process's own: lowering is always allowed,
/// and it never asks for more than the process has. Values outside 0...1 are clamped;
/// NaN changes nothing. Refusals by the system are ignored.
OV_PLATFORM_EXPORT void setCurrentThreadPriority(double priority);
/// The calling thread's priority on the same scale.
[[nodiscard]] OV_PLATFORM_EXPORT double currentThreadPriority();

/// Runs body(k) for each k in [0, threads) at once: body(0) here, each other on a thread
/// of its own, or here after body(0) when its thread cannot be made. A failure of any is
/// rethrown here once all have ended (the lowest k's).
template <class Body>
void runOnThreads(std::size_t threads, const Body& body) {
    struct Run {
        std::thread thread;
        std::exception_ptr failure;
    };
    std::vector<Run> runs(std::max<std::size_t>(threads, 1));
    auto run = [&](std::size_t k) {
        try {
            body(k);
        } catch (...) {
            runs[k].failure = std::current_exception();
        }
    };
    for (std::size_t k = 1; k < runs.size(); ++k) {
        try {
            runs[k].thread = std::thread(run, k);
        } catch (const std::system_error&) {
            // No thread for this one: it runs here.
        }
    }
    for (std::size_t k = 0; k < runs.size(); ++k)
        if (!runs[k].thread.joinable()) run(k);
    for (Run& r : runs)
        if (r.thread.joinable()) r.thread.join();
    for (Run& r : runs)
        if (r.failure) std::rethrow_exception(r.failure);
}

/// Runs work(from, to) over [0, count) in chunks of `chunk` indices (the last may be
/// shorter), on `parts` threads that each take the next chunk as they finish one, when
/// count is at least minimum; otherwise as work(0, count) here. Threads that take chunks
/// as they go stay busy where the work's cost is uneven or the machine is busy.
template <class Work>
void runInChunks(std::size_t count, std::size_t minimum, std::size_t parts, std::size_t chunk, const Work& work) {
    chunk = std::max<std::size_t>(chunk, 1);
    const std::size_t chunks = (count + chunk - 1) / chunk;
    if (count < minimum || chunks < 2 || parts < 2) {
        work(std::size_t{0}, count);
        return;
    }
    std::atomic<std::size_t> next{0};
    runOnThreads(std::min(parts, chunks), [&](std::size_t) {
        for (std::size_t c; (c = next.fetch_add(1, std::memory_order_relaxed)) < chunks;)
            work(c * chunk, std::min(count, (c + 1) * chunk));
    });
}

/// Runs each(i) for every i in [0, count), one at a time per thread, as runInChunks does.
template <class Each>
void runEachInParts(std::size_t count, std::size_t minimum, std::size_t parts, const Each& each) {
    runInChunks(count, minimum, parts, 1, [&](std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to; ++i) each(i);
    });
}

/// The cores this process may run on now (its affinity, which taskset, a container or a
/// scheduler may narrow below the machine's), at least 1.
[[nodiscard]] OV_PLATFORM_EXPORT std::size_t coresGiven();

/// How many parts the process runs at once on the cores it is given, at most limit (at
/// least 1).
[[nodiscard]] inline std::size_t concurrentParts(std::size_t limit) {
    return std::max<std::size_t>(1, std::min(limit, coresGiven()));
}

}  // namespace ov::platform
