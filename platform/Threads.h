//===- Threads.h - detached threads and their priority ---*- C++ -*-===//
//
// Owns: a started thread owns its function. Threads: any.
//===----------------------------------------------------------------------------===//
#pragma once

#include <cstddef>
#include <exception>
#include <functional>
#include <system_error>
#include <thread>

namespace ov::platform {

/// Starts fn on a new thread that nobody joins. Throws std::system_error when the system
/// cannot make a thread.
void detachThread(std::function<void()> fn);

/// Sets the calling thread's scheduling priority, 0.0 lowest to 1.0 highest. On Linux a
/// per-thread nice value between 19 and the process's own: lowering is always allowed,
/// and it never asks for more than the process has. Values outside 0...1 are clamped;
/// NaN changes nothing. Refusals by the system are ignored.
void setCurrentThreadPriority(double priority);
/// The calling thread's priority on the same scale.
[[nodiscard]] double currentThreadPriority();

/// Runs work(from, to) over [0, count): when count is at least minimum, as two halves at
/// once, work(0, half) here and work(half, count) on a second thread; otherwise, or when
/// no thread can be made, as work(0, count) here. A failure of either half is rethrown
/// here once both have ended (the first half's first). True when two halves ran.
template <class Work>
bool runInTwoHalves(std::size_t count, std::size_t minimum, const Work& work) {
    if (count >= minimum && count >= 2) {
        const std::size_t half = count / 2;
        std::exception_ptr secondFailure;
        std::thread second;
        try {
            second = std::thread([&] {
                try {
                    work(half, count);
                } catch (...) {
                    secondFailure = std::current_exception();
                }
            });
        } catch (const std::system_error&) {
            // No second thread: all on this one.
        }
        if (second.joinable()) {
            std::exception_ptr firstFailure;
            try {
                work(std::size_t{0}, half);
            } catch (...) {
                firstFailure = std::current_exception();
            }
            second.join();
            if (firstFailure) std::rethrow_exception(firstFailure);
            if (secondFailure) std::rethrow_exception(secondFailure);
            return true;
        }
    }
    work(std::size_t{0}, count);
    return false;
}

}  // namespace ov::platform
