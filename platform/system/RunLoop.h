//===- RunLoop.h - the main thread's run loop ---*- C++ -*-===//
//
// Work handed to the main thread runs only while the main thread drives the loop
// (runUntil); programs and tests drive it. The thread that first asks standard() is the
// main thread unless markCurrentThreadAsMain() says otherwise.
//
// Owns: the queued work. Threads: perform*/wakeUp from any thread; run* on the main
// thread only.
//===----------------------------------------------------------------------------===//
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace ov::platform {

class MainRunLoop {
public:
    [[nodiscard]] static MainRunLoop& standard();

    void markCurrentThreadAsMain();
    [[nodiscard]] bool isMainThread() const;

    /// Queues fn for the main thread and returns at once.
    void perform(std::function<void()> fn);
    /// Runs fn on the main thread and waits until it has run; on the main thread it runs
    /// at once. The main thread must therefore never wait for the caller.
    void performAndWait(const std::function<void()>& fn);

    /// Runs queued work until done() is true (checked after each piece of work and each
    /// wakeUp) or the time limit passes; returns done()'s last value.
    bool runUntil(const std::function<bool()>& done, std::chrono::milliseconds limit);
    /// Runs what is queued now, without waiting.
    void runPending();
    /// Makes runUntil look at its condition again (call after changing what it tests).
    void wakeUp();

private:
    MainRunLoop();
    mutable std::mutex _lock;
    std::condition_variable _changed;
    std::deque<std::function<void()>> _queue;
    std::thread::id _mainThread;
    unsigned long _wakeups = 0;
};

}  // namespace ov::platform
